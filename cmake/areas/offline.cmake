# End to end in the real engine when the service cannot be reached: the offline page, the tries
# that bring the service back, an HTTP error page, and a certificate that is not trusted. Uses the
# end-to-end build of the program, pointed by the test at loopback stand-ins (HTTP and HTTPS) on a
# port chosen at run time.
if(NOT TARGET meludora_e2e OR NOT TARGET e2e_close_window)
  return()
endif()

add_test(NAME e2e_offline
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/offline_test.py
                 --program $<TARGET_FILE:meludora_e2e> --close-window $<TARGET_FILE:e2e_close_window>
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE}
                 --artefacts ${CMAKE_BINARY_DIR}/e2e-offline)
set_tests_properties(e2e_offline PROPERTIES LABELS e2e TIMEOUT 600 ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} RUN_SERIAL TRUE)
