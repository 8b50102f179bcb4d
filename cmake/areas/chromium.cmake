# The Windows web path in Chromium: a test build of the program whose backend drives Debian's
# Chromium over the DevTools pipe as WebView2's web side (the Windows form of the page scripts,
# pseudo-host interception, document-created scripts in every frame, the top document's messages
# only), against the loopback stand-in of the service served as a public HTTPS site. Native
# Linux builds only; the shipped programs never link this backend.
if(CMAKE_CROSSCOMPILING OR WIN32 OR MELUDORA_SANITIZE OR MELUDORA_FUZZ)
  return()
endif()

file(GLOB _chromium_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/chromium/*.cpp)
add_executable(meludora_chromium ${CMAKE_SOURCE_DIR}/src/main.cpp ${_chromium_sources})
target_include_directories(meludora_chromium PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(meludora_chromium PRIVATE meludora_config porthole_core porthole_platform)
meludora_warnings(meludora_chromium)
meludora_service_address(meludora_chromium "${MELUDORA_SERVICE_URL}" FROM_ENVIRONMENT)

add_test(NAME chromium_web_path
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/chromium/chromium_test.py
                 --program $<TARGET_FILE:meludora_chromium> --chromium chromium
                 --permissions ${CMAKE_SOURCE_DIR}/config/permissions.json
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE} --artefacts ${CMAKE_BINARY_DIR}/chromium)
set_tests_properties(chromium_web_path PROPERTIES ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} LABELS chromium TIMEOUT 300)
