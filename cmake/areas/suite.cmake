# The suite's own guards (tools/ci): the list check ./test runs after ctest, and the tool check.
# Host scripts only, so once is enough: the Linux build.
if(CMAKE_CROSSCOMPILING OR MELUDORA_SANITIZE)
  return()
endif()

add_test(NAME suite_checks COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/ci/test_suite_checks.py)
set_tests_properties(suite_checks PROPERTIES LABELS core TIMEOUT 120)
