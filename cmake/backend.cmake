# The program: the entry, the configuration, the core and one backend.
add_executable(meludora ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(meludora PRIVATE meludora_config porthole_core porthole_platform)
meludora_service_address(meludora "${MELUDORA_SERVICE_URL}")
meludora_warnings(meludora)

# A platform backend that cannot be built is a configure error, never a quiet fall back to the
# headless double: that would leave the shipped program and its tests without their platform.
if(MELUDORA_BACKEND STREQUAL "gtk")
  file(GLOB PORTHOLE_GTK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/gtk/*.cpp)
  if(NOT PORTHOLE_GTK_SOURCES)
    message(FATAL_ERROR "MELUDORA_BACKEND is gtk but shell/gtk/ has no sources")
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GTK IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
  # The tray icon library: its headers at build time; the library itself is opened at run time, the
  # first time a page makes a tray icon (shell/gtk/indicator_library.cpp).
  pkg_check_modules(INDICATOR ayatana-appindicator3-0.1)
  if(NOT GTK_FOUND OR NOT INDICATOR_FOUND)
    message(FATAL_ERROR "the GTK backend needs gtk+-3.0, webkit2gtk-4.1 and ayatana-appindicator3-0.1 "
                        "(Debian: libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev); "
                        "pkg-config did not find them")
  endif()
  # gmodule asks every program to export all its symbols, for GtkBuilder to find signal handlers by
  # name. Nothing here is looked up by name, and an exported symbol table is bytes to load and a
  # longer lookup for every library at start.
  get_target_property(_gtk_link_options PkgConfig::GTK INTERFACE_LINK_OPTIONS)
  if(_gtk_link_options)
    list(REMOVE_ITEM _gtk_link_options "-Wl,--export-dynamic")
    set_target_properties(PkgConfig::GTK PROPERTIES INTERFACE_LINK_OPTIONS "${_gtk_link_options}")
  endif()
  set_property(TARGET PkgConfig::GTK APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${INDICATOR_INCLUDE_DIRS})
  add_library(porthole_backend STATIC ${PORTHOLE_GTK_SOURCES})
  target_link_libraries(porthole_backend PUBLIC porthole_core PkgConfig::GTK)
  target_compile_definitions(porthole_backend PUBLIC PORTHOLE_BACKEND_GTK=1)
elseif(MELUDORA_BACKEND STREQUAL "win32")
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/shell/win32/backend.cpp)
    message(FATAL_ERROR "MELUDORA_BACKEND is win32 but shell/win32/backend.cpp is missing")
  endif()
  file(GLOB PORTHOLE_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/win32/*.cpp)
  list(REMOVE_ITEM PORTHOLE_WIN32_SOURCES ${CMAKE_SOURCE_DIR}/shell/win32/wide_text.cpp)  # in porthole_platform
  add_library(porthole_backend STATIC ${PORTHOLE_WIN32_SOURCES})
  target_link_libraries(porthole_backend PUBLIC porthole_core porthole_platform ole32 oleaut32 uuid comctl32 shell32 shlwapi
                                                dwmapi uxtheme advapi32 user32 gdi32 version windowscodecs)
  target_compile_definitions(porthole_backend PUBLIC PORTHOLE_BACKEND_WIN32=1 UNICODE _UNICODE
                                                     WIN32_LEAN_AND_MEAN NOMINMAX)
  set_target_properties(meludora PROPERTIES WIN32_EXECUTABLE ON)
elseif(MELUDORA_BACKEND STREQUAL "none")
  # Headless: the program runs over the recording test double (tests and CI without a display).
  add_library(porthole_backend STATIC ${CMAKE_SOURCE_DIR}/tests/double/recording_backend.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/double/headless_backend.cpp)
  target_include_directories(porthole_backend PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(porthole_backend PUBLIC porthole_core)
  target_compile_definitions(porthole_backend PUBLIC PORTHOLE_BACKEND_NONE=1)
else()
  message(FATAL_ERROR "MELUDORA_BACKEND is `${MELUDORA_BACKEND}`: expected gtk, win32 or none")
endif()
target_include_directories(porthole_backend PUBLIC ${CMAKE_SOURCE_DIR}/shell)
meludora_warnings(porthole_backend)
target_link_libraries(meludora PRIVATE porthole_backend)
