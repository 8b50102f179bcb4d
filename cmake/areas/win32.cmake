# Windows backend: the engine's COM declarations, our loader of the engine, and their tests under wine.
# The portable runtime search (shell/core/webview2) and its table tests (tests/unit) need nothing here.
if(NOT WIN32)
  return()
endif()

set(MELUDORA_WEBVIEW2_ABI_FILE "${CMAKE_SOURCE_DIR}/tests/win/webview2-abi.json" CACHE FILEPATH
    "The engine's published ABI facts that the COM declarations are checked against")
set(MELUDORA_WIN_TESTS_DIR ${CMAKE_BINARY_DIR}/tests/win)

function(meludora_win_test_target target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/shell ${MELUDORA_GENERATED_DIR} ${CMAKE_SOURCE_DIR}/tests/win)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MELUDORA_WIN_TESTS_DIR})
  meludora_warnings(${target})
endfunction()

# Slot-by-slot check of shell/win32/webview2_abi.h: the dump lists the vtable the compiler laid out,
# the script compares it with the ABI facts.
add_executable(webview2_abi_dump ${CMAKE_SOURCE_DIR}/tests/win/webview2_abi_dump.cpp)
target_link_libraries(webview2_abi_dump PRIVATE meludora_json)
meludora_win_test_target(webview2_abi_dump)
add_test(NAME webview2_abi
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/check_webview2_abi.py
                 --abi ${MELUDORA_WEBVIEW2_ABI_FILE} -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:webview2_abi_dump>)
set_tests_properties(webview2_abi PROPERTIES LABELS wine TIMEOUT 300)

# The stand-in engine: a DLL with the runtime client library's entry point and version resource.
enable_language(RC)
set(_stand_in ${CMAKE_SOURCE_DIR}/tests/win/stand_in_engine)
add_library(stand_in_engine SHARED ${_stand_in}/stand_in_engine.cpp ${_stand_in}/engine.cpp ${_stand_in}/requests.cpp
                                   ${_stand_in}/player.cpp ${_stand_in}/scenario.cpp ${_stand_in}/content_window.cpp
                                   ${_stand_in}/stand_in_engine.rc)
set_target_properties(stand_in_engine PROPERTIES PREFIX "")
target_link_libraries(stand_in_engine PRIVATE meludora_json ole32 shell32 shlwapi)
target_link_options(stand_in_engine PRIVATE -static -static-libgcc -static-libstdc++)
meludora_win_test_target(stand_in_engine)

# Our loader against the stand-in engine, and the Windows side of the runtime search. The loader's
# sources are built in directly: the backend library only exists once the whole backend does.
set(MELUDORA_WIN32_LOADER_SOURCES ${CMAKE_SOURCE_DIR}/shell/win32/loader_system.cpp
                                  ${CMAKE_SOURCE_DIR}/shell/win32/runtime_entry.cpp
                                  ${CMAKE_SOURCE_DIR}/shell/win32/webview2_loader.cpp)
add_executable(win32_loader_tests ${CMAKE_SOURCE_DIR}/tests/win/loader_win_test.cpp ${MELUDORA_WIN32_LOADER_SOURCES}
                                  ${CMAKE_SOURCE_DIR}/shell/win32/environment_options.cpp)
target_link_libraries(win32_loader_tests PRIVATE porthole_core GTest::gtest_main ole32 shell32 advapi32 version)
add_dependencies(win32_loader_tests stand_in_engine)
meludora_win_test_target(win32_loader_tests)
add_test(NAME win32_loader COMMAND win32_loader_tests --gtest_color=no)
set_tests_properties(win32_loader PROPERTIES LABELS wine TIMEOUT 300)

# The shell's drop target against a data object that owns its file list.
add_executable(win32_drop_target_tests ${CMAKE_SOURCE_DIR}/tests/win/drop_target_win_test.cpp
                                       ${CMAKE_SOURCE_DIR}/shell/win32/drop_target.cpp
                                       ${CMAKE_SOURCE_DIR}/shell/win32/wide_text.cpp)
target_link_libraries(win32_drop_target_tests PRIVATE porthole_core GTest::gtest_main ole32 shell32)
meludora_win_test_target(win32_drop_target_tests)
add_test(NAME win32_drop_target COMMAND win32_drop_target_tests --gtest_color=no)
set_tests_properties(win32_drop_target PROPERTIES LABELS wine TIMEOUT 300)

# The program without an engine: the missing-engine dialog, exit status 101 and the profile folder.
# Needs a display (./test starts Xvfb) and xdotool and imagemagick for the dialog and its screenshot.
if(MELUDORA_BACKEND STREQUAL "win32")
  add_executable(window_probe ${CMAKE_SOURCE_DIR}/tests/win/window_probe.cpp)
  target_link_options(window_probe PRIVATE -municode -static -static-libgcc -static-libstdc++)
  meludora_win_test_target(window_probe)
  add_test(NAME win32_missing_engine
           COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/missing_engine_test.py
                   --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                   --probe $<TARGET_FILE:window_probe> --main-class ${MELUDORA_MAIN_WINDOW_CLASS}
                   --identifier ${MELUDORA_IDENTIFIER} --artefacts ${CMAKE_BINARY_DIR}/win-artefacts)
  set_tests_properties(win32_missing_engine PROPERTIES LABELS wine TIMEOUT 420 RUN_SERIAL TRUE)

  # The program with the stand-in engine installed as the stable runtime: creation order and values.
  add_dependencies(window_probe stand_in_engine)
  add_test(NAME win32_engine_creation
           COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/engine_creation_test.py
                   --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                   --probe $<TARGET_FILE:window_probe> --engine $<TARGET_FILE:stand_in_engine>
                   --main-class ${MELUDORA_MAIN_WINDOW_CLASS} --start-address ${MELUDORA_SERVICE_URL}
                   --local-scheme ${MELUDORA_LOCAL_SCHEME} --ipc-scheme ${MELUDORA_IPC_SCHEME} --identifier ${MELUDORA_IDENTIFIER}
                   --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE})
  set_tests_properties(win32_engine_creation PROPERTIES LABELS wine TIMEOUT 420 RUN_SERIAL TRUE)

  # The signed MSI under msiexec: the runtime check, the install, the installed program with and
  # without a runtime, upgrades, the refused downgrade and the uninstall.
  add_test(NAME win32_msi_install
           COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/msi_install_test.py
                   --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                   --probe $<TARGET_FILE:window_probe> --engine $<TARGET_FILE:stand_in_engine>
                   --main-class ${MELUDORA_MAIN_WINDOW_CLASS} --package-script ${CMAKE_SOURCE_DIR}/tools/package/package_msi.sh
                   --python ${MELUDORA_PYTHON} --section ${MELUDORA_MARKER_SECTION}
                   --icon ${CMAKE_SOURCE_DIR}/icons/icon.ico --version ${PROJECT_VERSION}
                   --service-url ${MELUDORA_SERVICE_URL} --names ${MELUDORA_NAMES_FILE}
                   --identifier ${MELUDORA_IDENTIFIER} --artefacts ${CMAKE_BINARY_DIR}/win-artefacts/msi)
  set_tests_properties(win32_msi_install PROPERTIES LABELS wine TIMEOUT 900 RUN_SERIAL TRUE)

  # The program driven by the scripted stand-in engine, once per capability mode: the bridge, the
  # schemes and the engine's events end to end, and the faults a real engine would hit.
  foreach(mode base extended)
    add_test(NAME win32_windows_paths_${mode}
             COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/windows_paths_test.py
                     --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                     --probe $<TARGET_FILE:window_probe> --engine $<TARGET_FILE:stand_in_engine>
                     --main-class ${MELUDORA_MAIN_WINDOW_CLASS} --title "${MELUDORA_WINDOW_TITLE}"
                     --names ${MELUDORA_NAMES_FILE}
                     --permissions ${CMAKE_SOURCE_DIR}/config/permissions.json --mode ${mode})
    set_tests_properties(win32_windows_paths_${mode} PROPERTIES LABELS wine TIMEOUT 600 RUN_SERIAL TRUE)
  endforeach()
endif()
