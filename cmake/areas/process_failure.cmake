# End to end in the real engine: the program's web process is killed, and the page comes back by
# itself with its bridge answering; killed too often, the stopped page and its try-again.
if(NOT TARGET meludora_e2e OR NOT TARGET e2e_close_window)
  return()
endif()

add_test(NAME e2e_process_failure
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/process_failure_test.py
                 --program $<TARGET_FILE:meludora_e2e> --close-window $<TARGET_FILE:e2e_close_window>
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE}
                 --artefacts ${CMAKE_BINARY_DIR}/e2e-process-failure)
set_tests_properties(e2e_process_failure PROPERTIES ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} LABELS e2e TIMEOUT 400 RUN_SERIAL TRUE)
