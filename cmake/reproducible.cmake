# Reproducible builds: the same sources give the same bytes, whatever folder they are built in.
#
# Paths the compiler writes into objects (__FILE__, std::source_location, debug information) are
# made relative: source files to the source tree, generated files to the build folder. The last
# matching map wins, so the build folder's maps come after the source tree's (a build folder may sit
# inside the source tree). The folder a compilation runs in (the debug information's compilation
# folder, the build folder itself) becomes ".". Debug information takes part in the linked image's
# build id, so it must be free of paths too even where the shipped program is stripped.
add_compile_options(
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# Timestamps that end up in packages come from the last commit, so that two builds of the same
# commit agree: SOURCE_DATE_EPOCH from the environment when the builder sets it (the common
# convention), otherwise the commit time of HEAD. The value is kept in a file that the packaging
# steps depend on; the configuration is re-run whenever HEAD moves.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MELUDORA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_program(MELUDORA_GIT git)
  set(MELUDORA_SOURCE_DATE_EPOCH "")
  if(MELUDORA_GIT)
    execute_process(COMMAND ${MELUDORA_GIT} -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE MELUDORA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    execute_process(COMMAND ${MELUDORA_GIT} -C ${CMAKE_SOURCE_DIR} rev-parse --path-format=absolute
                            --git-path logs/HEAD
                    OUTPUT_VARIABLE _head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_head_log AND EXISTS "${_head_log}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_head_log}")
    endif()
  endif()
endif()
if(NOT MELUDORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  # Outside a git checkout, without SOURCE_DATE_EPOCH: the build still works, but is not repeatable.
  string(TIMESTAMP MELUDORA_SOURCE_DATE_EPOCH "%s" UTC)
  message(STATUS "the package's times come from the clock: no SOURCE_DATE_EPOCH and no commit to take them from")
endif()
set(MELUDORA_SOURCE_DATE_EPOCH_FILE ${CMAKE_BINARY_DIR}/source_date_epoch)
file(CONFIGURE OUTPUT ${MELUDORA_SOURCE_DATE_EPOCH_FILE} CONTENT "${MELUDORA_SOURCE_DATE_EPOCH}\n")
