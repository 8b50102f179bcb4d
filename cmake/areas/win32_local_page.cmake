# The Windows program with the scripted stand-in engine: a local page drives images, the window menu,
# a popup menu and a notification icon through the bridge, and a probe looks at the native results
# from outside. Runs under wine with a display.
if(NOT MELUDORA_BACKEND STREQUAL "win32" OR NOT TARGET window_probe OR NOT TARGET stand_in_engine)
  return()
endif()

add_executable(desktop_probe ${CMAKE_SOURCE_DIR}/tests/win/desktop_probe.cpp)
target_link_libraries(desktop_probe PRIVATE shell32)
target_link_options(desktop_probe PRIVATE -municode -static -static-libgcc -static-libstdc++)
meludora_win_test_target(desktop_probe)
add_dependencies(desktop_probe stand_in_engine)

add_test(NAME win32_desktop_local_page
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/desktop_local_page_test.py
                 --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                 --probe $<TARGET_FILE:desktop_probe> --window-probe $<TARGET_FILE:window_probe>
                 --engine $<TARGET_FILE:stand_in_engine> --main-class ${MELUDORA_MAIN_WINDOW_CLASS}
                 --names ${MELUDORA_NAMES_FILE}
                 --icon ${CMAKE_SOURCE_DIR}/icons/icon.ico --artefacts ${CMAKE_BINARY_DIR}/win-artefacts)
set_tests_properties(win32_desktop_local_page PROPERTIES LABELS wine TIMEOUT 600 RUN_SERIAL TRUE)
