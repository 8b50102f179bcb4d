# nlohmann-json is header-only. The cross build must not see the host's /usr/include, so it gets
# a folder that holds only Debian's nlohmann headers.
add_library(meludora_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_json_root ${CMAKE_BINARY_DIR}/third_party/json/include)
  file(MAKE_DIRECTORY ${_json_root})
  if(NOT EXISTS ${_json_root}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${_json_root}/nlohmann SYMBOLIC)
  endif()
  target_include_directories(meludora_json SYSTEM INTERFACE ${_json_root})
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  target_link_libraries(meludora_json INTERFACE nlohmann_json::nlohmann_json)
endif()

# GoogleTest from Debian's source tree, built with the project's own compiler (mingw included).
set(MELUDORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${MELUDORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL SYSTEM)

find_package(Threads REQUIRED)

# The Linux backend's libraries. A backend that cannot be built is a configure error, never a quiet
# fall back to the headless double: that would leave the shipped program and its tests without their
# platform.
if(MELUDORA_BACKEND STREQUAL "gtk")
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
endif()

# Debian's brotli libraries, the reference the decoder is checked and measured against (native
# builds only).
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLI_REFERENCE REQUIRED IMPORTED_TARGET libbrotlicommon libbrotlienc libbrotlidec)
endif()
