# End to end in the real engine when the service cannot be reached: the offline page, the tries
# that bring the service back, an HTTP error page, and a certificate that is not trusted. Uses the
# end-to-end build of the program, plus one whose service address is the same stand-in over HTTPS.
if(NOT TARGET meludora_e2e OR NOT TARGET e2e_close_window)
  return()
endif()

add_executable(meludora_e2e_tls ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(meludora_e2e_tls PRIVATE meludora_config porthole_core porthole_platform porthole_gtk_e2e)
meludora_service_address(meludora_e2e_tls "https://127.0.0.1:${MELUDORA_E2E_PORT}/")

add_test(NAME e2e_offline
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/offline_test.py
                 --program $<TARGET_FILE:meludora_e2e> --tls-program $<TARGET_FILE:meludora_e2e_tls>
                 --close-window $<TARGET_FILE:e2e_close_window>
                 --port ${MELUDORA_E2E_PORT} --artefacts ${CMAKE_BINARY_DIR}/e2e-offline)
set_tests_properties(e2e_offline PROPERTIES LABELS e2e TIMEOUT 600 RUN_SERIAL TRUE)
