# The Windows program with the scripted stand-in engine, whose content window has the engine's own
# drop target: a drag inside the page and a text drag from outside reach it, a file drag becomes the
# window's drag events and never does. Once per capability mode. Runs under wine with a display.
if(NOT MELUDORA_BACKEND STREQUAL "win32" OR NOT TARGET window_probe OR NOT TARGET stand_in_engine)
  return()
endif()

add_executable(drag_probe ${CMAKE_SOURCE_DIR}/tests/win/drag_probe.cpp)
target_link_libraries(drag_probe PRIVATE ole32)
target_link_options(drag_probe PRIVATE -municode -static -static-libgcc -static-libstdc++)
meludora_win_test_target(drag_probe)
add_dependencies(drag_probe stand_in_engine)

foreach(mode base extended)
  add_test(NAME win32_drag_drop_${mode}
           COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/drag_drop_test.py
                   --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                   --probe $<TARGET_FILE:window_probe> --drag-probe $<TARGET_FILE:drag_probe>
                   --engine $<TARGET_FILE:stand_in_engine> --main-class ${MELUDORA_MAIN_WINDOW_CLASS}
                   --names ${MELUDORA_NAMES_FILE} --mode ${mode})
  set_tests_properties(win32_drag_drop_${mode} PROPERTIES LABELS wine TIMEOUT 600 RUN_SERIAL TRUE)
endforeach()
