# Executable image: default window icon, resources, image header, installer-type marker, packages.

set(_image_dir ${CMAKE_BINARY_DIR}/image)
file(MAKE_DIRECTORY ${_image_dir})
set(_package_dir ${CMAKE_BINARY_DIR}/package)

# --- Default window icon: icons/128x128.png as RGBA pixels in read-only data ---------------------
add_custom_command(
  OUTPUT ${MELUDORA_GENERATED_DIR}/default_icon.cpp
  COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/icons/png_to_rgba.py
          ${CMAKE_SOURCE_DIR}/icons/128x128.png ${MELUDORA_GENERATED_DIR}/default_icon.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/icons/png_to_rgba.py ${CMAKE_SOURCE_DIR}/icons/128x128.png
  COMMENT "Converting icons/128x128.png into the default window icon"
  VERBATIM)
target_sources(meludora_config PRIVATE ${MELUDORA_GENERATED_DIR}/default_icon.cpp)

# --- Installer-type marker --------------------------------------------------------------------
target_sources(porthole_platform PRIVATE ${CMAKE_SOURCE_DIR}/shell/platform/installer_marker.cpp)
# Keep the marker in the program even before anything calls the reader.
target_link_options(meludora PRIVATE LINKER:-u,porthole_installer_marker)

if(WIN32)
  # --- Resources: icon, version record, manifest (windres) ------------------------------------
  file(SIZE ${CMAKE_SOURCE_DIR}/icons/128x128.png _icon_bytes)
  file(CONFIGURE OUTPUT ${_image_dir}/meludora_icon_bytes.h
       CONTENT "#define MELUDORA_ICON_BYTES ${_icon_bytes}L\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/icons/128x128.png)

  if(NOT CMAKE_RC_COMPILER)
    find_program(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres REQUIRED)
  endif()
  set(_resource_object ${_image_dir}/meludora_resources.o)
  add_custom_command(
    OUTPUT ${_resource_object}
    COMMAND ${CMAKE_RC_COMPILER} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
            -I ${_image_dir} -I ${CMAKE_SOURCE_DIR}/icons -I ${CMAKE_SOURCE_DIR}/resources
            --input-format=rc --output-format=coff
            -o ${_resource_object} ${CMAKE_SOURCE_DIR}/resources/meludora.rc
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/meludora.rc ${CMAKE_SOURCE_DIR}/resources/meludora.manifest
            ${CMAKE_SOURCE_DIR}/icons/128x128.png ${_image_dir}/meludora_icon_bytes.h
    COMMENT "Compiling the executable's resources"
    VERBATIM)
  set_source_files_properties(${_resource_object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(meludora PRIVATE ${_resource_object})

  # --- Image header -------------------------------------------------------------------------
  configure_file(${CMAKE_SOURCE_DIR}/resources/marker.ld.in ${_image_dir}/marker.ld @ONLY)
  target_link_options(meludora PRIVATE
    LINKER:--major-subsystem-version,6,--minor-subsystem-version,0
    LINKER:--major-os-version,6,--minor-os-version,0
    LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--tsaware
    "SHELL:-Xlinker --stack -Xlinker 0x100000,0x1000"
    "SHELL:-Xlinker --heap -Xlinker 0x100000,0x1000"
    # CodeView debug record naming meludora.pdb; the link runs in the build folder, beside the exe.
    LINKER:--pdb=meludora.pdb
    # Where every byte comes from, for tools/image_size/size_table.py.
    LINKER:-Map=meludora.map
    LINKER:-T,${_image_dir}/marker.ld
    # Reproducible: no link time in the image header.
    LINKER:--no-insert-timestamp
    # The shipped image carries no DWARF from the static runtime libraries.
    $<$<CONFIG:Release,MinSizeRel>:-s>)
  set_property(TARGET meludora APPEND PROPERTY LINK_DEPENDS ${_image_dir}/marker.ld)

  # --- MSI --------------------------------------------------------------------------------
  # Signing: a certificate the build is given, never one from the repository. Each setting is a
  # cache variable or, when that is empty, the variable of the same name in the build's environment
  # (see package_msi.sh). The password itself only comes from the environment or its file, so that
  # it is never written into CMakeCache.txt.
  set(MELUDORA_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the Authenticode signing key and chain")
  set(MELUDORA_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of MELUDORA_SIGN_PKCS12")
  set(MELUDORA_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server for the signatures")
  set(_sign_settings "")
  foreach(_setting MELUDORA_SIGN_PKCS12 MELUDORA_SIGN_PASSWORD_FILE MELUDORA_SIGN_TIMESTAMP_URL)
    if(NOT "${${_setting}}" STREQUAL "")
      list(APPEND _sign_settings "${_setting}=${${_setting}}")
    endif()
  endforeach()
  set(MELUDORA_MSI ${_package_dir}/MELUDORA-${PROJECT_VERSION}-x64.msi)
  set(_msi_exe ${_package_dir}/msi/meludora.exe)
  add_custom_command(
    OUTPUT ${MELUDORA_MSI} ${_msi_exe}
    COMMAND ${CMAKE_COMMAND} -E env ${_sign_settings}
            sh ${CMAKE_SOURCE_DIR}/tools/package/package_msi.sh ${MELUDORA_PYTHON} ${MELUDORA_MARKER_SECTION}
            $<TARGET_FILE:meludora> ${CMAKE_SOURCE_DIR}/icons/icon.ico ${PROJECT_VERSION} ${MELUDORA_SERVICE_URL}
            ${_package_dir}/msi ${MELUDORA_MSI}
    DEPENDS meludora ${CMAKE_SOURCE_DIR}/tools/package/package_msi.sh
            ${CMAKE_SOURCE_DIR}/tools/package/set_marker.py ${CMAKE_SOURCE_DIR}/tools/package/meludora.wxs
            ${CMAKE_SOURCE_DIR}/tools/package/msi_summary_times.py ${CMAKE_SOURCE_DIR}/icons/icon.ico
    COMMENT "Packaging MELUDORA-${PROJECT_VERSION}-x64.msi"
    VERBATIM)
  add_custom_target(meludora_msi ALL DEPENDS ${MELUDORA_MSI})
elseif(MELUDORA_BACKEND STREQUAL "gtk" AND NOT MELUDORA_SANITIZE)
  # --- Debian package ---------------------------------------------------------------------
  # The package depends on the tray library the program opens at run time (MELUDORA_TRAY_LIBRARY)
  # beside what the program is linked against.
  set(MELUDORA_DEB ${_package_dir}/meludora_${PROJECT_VERSION}_amd64.deb)
  set(_deb_exe ${_package_dir}/deb/meludora)
  set(_deb_sources com.meludora.app.desktop com.meludora.app.metainfo.xml.in meludora.1.in copyright.in
                   changelog.in lintian-overrides deb-control.in package_deb.sh set_marker.py)
  list(TRANSFORM _deb_sources PREPEND ${CMAKE_SOURCE_DIR}/tools/package/)
  add_custom_command(
    OUTPUT ${MELUDORA_DEB} ${_deb_exe}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/package/package_deb.sh ${MELUDORA_PYTHON} ${MELUDORA_MARKER_SECTION}
            $<TARGET_FILE:meludora> ${CMAKE_SOURCE_DIR}/icons ${PROJECT_VERSION}
            ${_package_dir}/deb ${MELUDORA_DEB} ${MELUDORA_SOURCE_DATE_EPOCH_FILE} ${MELUDORA_SERVICE_URL}
            ${MELUDORA_TRAY_LIBRARY}
    DEPENDS meludora ${_deb_sources} ${MELUDORA_SOURCE_DATE_EPOCH_FILE}
            ${CMAKE_SOURCE_DIR}/icons/32x32.png ${CMAKE_SOURCE_DIR}/icons/128x128.png
            ${CMAKE_SOURCE_DIR}/icons/128x128@2x.png
    COMMENT "Packaging meludora_${PROJECT_VERSION}_amd64.deb"
    VERBATIM)
  add_custom_target(meludora_deb ALL DEPENDS ${MELUDORA_DEB})
endif()

# --- Tests ------------------------------------------------------------------------------------
set(_image_tests ${CMAKE_SOURCE_DIR}/tests/image)

# A small program that prints what its own marker answers; patched copies prove the whole path
# from the packaging step to the running reader.
add_executable(marker_probe ${_image_tests}/marker_probe.cpp)
target_link_libraries(marker_probe PRIVATE porthole_core porthole_platform)
meludora_warnings(marker_probe)
set(_emulator "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(_emulator --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
add_test(NAME image_marker_probe
         COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_marker_probe.py --section ${MELUDORA_MARKER_SECTION}
                 --set-marker ${CMAKE_SOURCE_DIR}/tools/package/set_marker.py
                 --probe $<TARGET_FILE:marker_probe> --work ${_image_dir}/probe ${_emulator})

add_test(NAME image_default_icon
         COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_default_icon.py
                 --png ${CMAKE_SOURCE_DIR}/icons/128x128.png --cpp ${MELUDORA_GENERATED_DIR}/default_icon.cpp
                 --icons ${CMAKE_SOURCE_DIR}/icons)
set(_image_test_names image_marker_probe image_default_icon)

if(WIN32)
  add_test(NAME image_pe
           COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_pe_image.py --section ${MELUDORA_MARKER_SECTION}
                   --built $<TARGET_FILE:meludora> --packaged ${_msi_exe}
                   --icon ${CMAKE_SOURCE_DIR}/icons/128x128.png
                   --manifest ${CMAKE_SOURCE_DIR}/resources/meludora.manifest)
  add_test(NAME image_msi
           COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_msi.py --msi ${MELUDORA_MSI} --exe ${_msi_exe}
                   --service-url ${MELUDORA_SERVICE_URL}
                   --engine-dialog ${CMAKE_SOURCE_DIR}/shell/win32/missing_engine_dialog.cpp
                   --icon ${CMAKE_SOURCE_DIR}/icons/icon.ico --work ${_image_dir}/msi-extract)
  # The map is written beside the executable by the link (see above).
  add_test(NAME image_linked_members
           COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_linked_members.py
                   --map $<TARGET_FILE_DIR:meludora>/meludora.map)
  # Signing with a throwaway certificate and a loopback time-stamping authority made at test time.
  add_test(NAME image_msi_signing
           COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_msi_signing.py
                   --package-script ${CMAKE_SOURCE_DIR}/tools/package/package_msi.sh --python ${MELUDORA_PYTHON}
                   --section ${MELUDORA_MARKER_SECTION} --exe $<TARGET_FILE:meludora>
                   --icon ${CMAKE_SOURCE_DIR}/icons/icon.ico --version ${PROJECT_VERSION}
                   --service-url ${MELUDORA_SERVICE_URL} --work ${_image_dir}/signing)
  # A second clean build of the program from a copy of the working tree in another folder.
  add_test(NAME image_reproducible
           COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_reproducible_msi.py
                   --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR} --exe $<TARGET_FILE:meludora>
                   --preset windows-cross --service-url ${MELUDORA_SERVICE_URL}
                   --package-script ${CMAKE_SOURCE_DIR}/tools/package/package_msi.sh --python ${MELUDORA_PYTHON}
                   --section ${MELUDORA_MARKER_SECTION} --icon ${CMAKE_SOURCE_DIR}/icons/icon.ico
                   --version ${PROJECT_VERSION} --work ${_image_dir}/reproducible)
  set_tests_properties(image_reproducible PROPERTIES RUN_SERIAL TRUE)
  list(APPEND _image_test_names image_pe image_msi image_linked_members image_msi_signing image_reproducible)
elseif(TARGET meludora_deb)
  add_test(NAME image_deb
           COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_deb.py --deb ${MELUDORA_DEB} --exe ${_deb_exe}
                   --section ${MELUDORA_MARKER_SECTION} --icons ${CMAKE_SOURCE_DIR}/icons
                   --work ${_image_dir}/deb-extract --source ${CMAKE_SOURCE_DIR} --identifier ${MELUDORA_IDENTIFIER}
                   --sandbox-variable ${MELUDORA_WEB_SANDBOX_VARIABLE} --runtime-library ${MELUDORA_TRAY_LIBRARY})
  # Debian's own checkers, each on the package as it is. lintian: every tag counts, those that the
  # package overrides (with its reasons) excepted; the explanations are printed with each tag.
  add_test(NAME image_deb_lintian
           COMMAND lintian --pedantic --display-info --display-experimental --info
                   --fail-on error,warning,info,pedantic,experimental ${MELUDORA_DEB})
  set(_member ${MELUDORA_PYTHON} ${_image_tests}/check_deb_member.py --deb ${MELUDORA_DEB} --member)
  add_test(NAME image_deb_desktop_entry
           COMMAND ${_member} usr/share/applications/${MELUDORA_IDENTIFIER}.desktop -- desktop-file-validate)
  add_test(NAME image_deb_metainfo
           COMMAND ${_member} usr/share/metainfo/${MELUDORA_IDENTIFIER}.metainfo.xml
                   -- appstreamcli validate --no-net --pedantic --strict --explain)
  # Debian's C library start files (Scrt1.o, crti.o, crtn.o) carry no control-flow protection
  # property, so no program linked on Debian 12 can have one; the program's own code is still
  # built with -fcf-protection.
  add_test(NAME image_deb_hardening
           COMMAND ${_member} usr/bin/meludora -- hardening-check --nocfprotection)
  # Two more builds of the program and the package, from nothing, in folders of their own.
  add_test(NAME image_deb_reproducible
           COMMAND ${MELUDORA_PYTHON} ${_image_tests}/check_reproducible_deb.py --source ${CMAKE_SOURCE_DIR}
                   --this-build ${CMAKE_BINARY_DIR} --version ${PROJECT_VERSION}
                   --service-url ${MELUDORA_SERVICE_URL})
  list(APPEND _image_test_names image_deb image_deb_lintian image_deb_desktop_entry image_deb_metainfo
                                image_deb_hardening)
endif()
set_tests_properties(${_image_test_names} PROPERTIES LABELS image TIMEOUT 300)
if(WIN32)
  set_tests_properties(image_reproducible PROPERTIES TIMEOUT 3600)
endif()
if(TEST image_deb_reproducible)
  set_tests_properties(image_deb_reproducible PROPERTIES LABELS image TIMEOUT 1500)
endif()
