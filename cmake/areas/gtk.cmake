# The Linux backend's end-to-end test: a test build of the real program that takes its service
# address from the environment, pointed by the test at a loopback stand-in on a port chosen at run
# time, run in the real engine under Xvfb. Native GTK builds only.
if(CMAKE_CROSSCOMPILING OR NOT MELUDORA_BACKEND STREQUAL "gtk")
  return()
endif()

file(GLOB _gtk_e2e_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/gtk/*.cpp)
list(REMOVE_ITEM _gtk_e2e_sources ${CMAKE_SOURCE_DIR}/shell/gtk/make_backend.cpp)
add_library(porthole_gtk_e2e STATIC ${_gtk_e2e_sources} ${CMAKE_SOURCE_DIR}/tests/e2e/probe_backend.cpp)
target_include_directories(porthole_gtk_e2e PUBLIC ${CMAKE_SOURCE_DIR}/shell)
target_link_libraries(porthole_gtk_e2e PUBLIC porthole_core PkgConfig::GTK)
meludora_warnings(porthole_gtk_e2e)

add_executable(meludora_e2e ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(meludora_e2e PRIVATE meludora_config porthole_core porthole_platform porthole_gtk_e2e)
meludora_service_address(meludora_e2e "${MELUDORA_SERVICE_URL}" FROM_ENVIRONMENT)

pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(e2e_close_window ${CMAKE_SOURCE_DIR}/tests/e2e/close_window.c)
target_link_libraries(e2e_close_window PRIVATE PkgConfig::X11)

# Which X display the end-to-end scripts and benchmarks take when they start a server of their own.
add_test(NAME e2e_display_choice COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/program_env_test.py)
set_tests_properties(e2e_display_choice PROPERTIES LABELS e2e TIMEOUT 60 ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV})

add_test(NAME e2e_gtk
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_test.py
                 --program $<TARGET_FILE:meludora_e2e> --close-window $<TARGET_FILE:e2e_close_window>
                 --shipped $<TARGET_FILE:meludora> --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE}
                 --artefacts ${CMAKE_BINARY_DIR}/e2e)
set_tests_properties(e2e_gtk PROPERTIES LABELS e2e TIMEOUT 300 ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} RUN_SERIAL TRUE)

add_executable(e2e_drag_source ${CMAKE_SOURCE_DIR}/tests/e2e/drag_source.c)
target_link_libraries(e2e_drag_source PRIVATE PkgConfig::GTK)

# What a page may and may not make the program do: downloads, foreign links, the content sandbox,
# reload keys, oversized bodies and frames.
add_test(NAME e2e_hardening
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/hardening_test.py
                 --program $<TARGET_FILE:meludora_e2e> --close-window $<TARGET_FILE:e2e_close_window>
                 --drag-source $<TARGET_FILE:e2e_drag_source>
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE} --artefacts ${CMAKE_BINARY_DIR}/e2e)
set_tests_properties(e2e_hardening PROPERTIES LABELS e2e TIMEOUT 400 ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} RUN_SERIAL TRUE)

# The main window closed while a download's save dialog is open: the download is cancelled and
# the program ends normally.
add_test(NAME e2e_save_dialog_close
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/save_dialog_close_test.py
                 --program $<TARGET_FILE:meludora_e2e> --close-window $<TARGET_FILE:e2e_close_window>
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE} --artefacts ${CMAKE_BINARY_DIR}/e2e)
set_tests_properties(e2e_save_dialog_close PROPERTIES LABELS e2e TIMEOUT 180 ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} RUN_SERIAL TRUE)

# Whole-process benchmarks against a minimal GTK + WebKitGTK reference program.
if(MELUDORA_BUILD_BENCH)
  add_executable(reference_webview ${CMAKE_SOURCE_DIR}/bench/reference/reference_webview.c)
  target_link_libraries(reference_webview PRIVATE PkgConfig::GTK)
  add_executable(meludora_bench_probe ${CMAKE_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(meludora_bench_probe PRIVATE meludora_config porthole_core porthole_platform porthole_gtk_e2e)
  meludora_service_address(meludora_bench_probe "porthole://localhost/")
  add_custom_target(bench_gtk
                    COMMAND ${CMAKE_COMMAND} -E env ${MELUDORA_TEST_HARNESS_ENV}
                            ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/bench/gtk_process_bench.py
                            --program $<TARGET_FILE:meludora_bench_probe>
                            --service-program $<TARGET_FILE:meludora_e2e>
                            --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE}
                            --reference $<TARGET_FILE:reference_webview>
                            --page-scripts-dump $<TARGET_FILE:dump_page_scripts>
                    DEPENDS meludora_bench_probe meludora_e2e reference_webview dump_page_scripts
                    USES_TERMINAL)
endif()
