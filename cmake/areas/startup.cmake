# Start-up tests against the real program over the headless backend: the exit status and fatal
# reports of each start-up path. Native builds only (they preload a shim into the process).
if(CMAKE_CROSSCOMPILING)
  return()
endif()

add_library(porthole_headless_backend STATIC ${CMAKE_SOURCE_DIR}/tests/double/recording_backend.cpp
                                             ${CMAKE_SOURCE_DIR}/tests/double/headless_backend.cpp)
target_include_directories(porthole_headless_backend PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(porthole_headless_backend PUBLIC porthole_core)

foreach(variant headless bad_service test_address)
  add_executable(meludora_${variant} ${CMAKE_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(meludora_${variant} PRIVATE meludora_config porthole_core porthole_platform
                                                    porthole_headless_backend)
endforeach()
meludora_service_address(meludora_headless "${MELUDORA_SERVICE_URL}")
meludora_service_address(meludora_bad_service "https://exa mple.invalid/")
meludora_service_address(meludora_test_address "${MELUDORA_SERVICE_URL}" FROM_ENVIRONMENT)

# Refuses to create any thread whose stack reservation is 8 MiB.
add_library(refuse_big_stack_threads SHARED ${CMAKE_SOURCE_DIR}/tests/startup/refuse_big_stack_threads.c)
target_link_libraries(refuse_big_stack_threads PRIVATE dl)

# The headless preset's `meludora` is the program itself over the headless backend: test that one,
# under the sanitizers. The sanitizer runtime must come first among preloaded libraries.
set(_startup_program meludora_headless)
set(_startup_preload "")
if(MELUDORA_BACKEND STREQUAL "none")
  set(_startup_program meludora)
endif()
if(MELUDORA_SANITIZE)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE _asan_runtime
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_asan_runtime}" OR NOT EXISTS "${_asan_runtime}")
    message(FATAL_ERROR "cannot find the AddressSanitizer runtime (libasan.so) of ${CMAKE_C_COMPILER}")
  endif()
  set(_startup_preload --preload-first ${_asan_runtime})
endif()

add_test(NAME startup
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/startup/startup_test.py
                 --headless $<TARGET_FILE:${_startup_program}>
                 --bad-service $<TARGET_FILE:meludora_bad_service>
                 --test-address $<TARGET_FILE:meludora_test_address>
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE}
                 --refuse-threads $<TARGET_FILE:refuse_big_stack_threads> ${_startup_preload})
set_tests_properties(startup PROPERTIES LABELS startup TIMEOUT 300)
