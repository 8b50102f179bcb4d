# How the program's own code is compiled (the libraries under shell/ and config/, and the program).
#
# It gives each function and datum its own section so that the link drops what nothing reaches,
# and is optimised for size except where speed counts (meludora_speed_code). The Windows image is
# shipped for download; on both platforms a smaller image is less code to page in at every start.
# Tests and their frameworks keep their own flags. The sanitizer and fuzz builds are left as they
# are.
set(MELUDORA_SIZE_OPTIMISED OFF)
if(NOT MELUDORA_SANITIZE AND NOT MELUDORA_FUZZ)
  set(MELUDORA_SIZE_OPTIMISED ON)
  # Every Linux link drops unreached sections: the program and its test builds alike, so the
  # end-to-end tests and the benchmarks run the code as shipped. (The Windows program asks for it
  # itself, src/CMakeLists.txt.)
  if(NOT WIN32)
    add_link_options(LINKER:--gc-sections)
    # Relative relocations packed as a bitmap (DT_RELR, glibc 2.36): the position-independent
    # image's table of them shrinks from about 80 KiB to a few, and the loader reads it all at
    # every start.
    add_link_options(LINKER:-z,pack-relative-relocs)
  endif()
endif()

#   meludora_program_code(<target>): the program's warnings and, in a size-optimised build, its
#   sections and size optimisation.
function(meludora_program_code target)
  meludora_warnings(${target})
  if(MELUDORA_SIZE_OPTIMISED)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections
                                             $<$<CONFIG:Release,MinSizeRel,RelWithDebInfo>:-Os>)
  endif()
endfunction()

#   meludora_speed_code(<source>...): sources of the current folder's libraries optimised for speed
#   in a size-optimised build.
function(meludora_speed_code)
  if(MELUDORA_SIZE_OPTIMISED)
    set_source_files_properties(${ARGN} PROPERTIES
                                COMPILE_OPTIONS $<$<CONFIG:Release,MinSizeRel,RelWithDebInfo>:-O2>)
  endif()
endfunction()
