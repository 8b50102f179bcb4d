# End-to-end test of the desktop parts a local page drives (images, window menu, popup, tray icon)
# in the real engine under Xvfb, with a stand-in status-notifier host on a private session bus.
if(NOT TARGET meludora_e2e)
  return()
endif()

pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_executable(e2e_status_watcher ${CMAKE_SOURCE_DIR}/tests/e2e/status_watcher.c)
target_link_libraries(e2e_status_watcher PRIVATE PkgConfig::GIO)

add_test(NAME e2e_gtk_desktop
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/desktop_e2e_test.py
                 --program $<TARGET_FILE:meludora_e2e> --close-window $<TARGET_FILE:e2e_close_window>
                 --status-watcher $<TARGET_FILE:e2e_status_watcher>
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE} --artefacts ${CMAKE_BINARY_DIR}/e2e)
set_tests_properties(e2e_gtk_desktop PROPERTIES LABELS e2e TIMEOUT 300 ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} RUN_SERIAL TRUE)
