# Fixed names: the headers are written at configure time (cmake/names.cmake); this is the writer's test.
add_test(NAME names_generator COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/names/test_write_headers.py)
set_tests_properties(names_generator PROPERTIES LABELS core TIMEOUT 120)
