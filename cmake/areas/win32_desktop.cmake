# The Windows backend's desktop parts (WIC images, Win32 menu bar, notification icons) under wine.
if(NOT WIN32 OR NOT MELUDORA_BACKEND STREQUAL "win32" OR NOT TARGET porthole_backend)
  return()
endif()

add_executable(win32_desktop_tests ${CMAKE_SOURCE_DIR}/tests/win/desktop_win_test.cpp)
target_link_libraries(win32_desktop_tests PRIVATE porthole_backend porthole_core porthole_platform GTest::gtest_main)
target_compile_definitions(win32_desktop_tests PRIVATE MELUDORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
meludora_win_test_target(win32_desktop_tests)
add_test(NAME win32_desktop COMMAND win32_desktop_tests --gtest_color=no)
set_tests_properties(win32_desktop PROPERTIES LABELS wine TIMEOUT 300 RUN_SERIAL TRUE)
