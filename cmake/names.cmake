# Fixed names: config/names.json is their one definition. The C++ headers are written from it here
# (tools/names/write_headers.py, at configure time), and the build takes what it needs from it.
# Included before project(), which takes the version from it.

set(MELUDORA_PYTHON "/usr/bin/python3" CACHE FILEPATH "Python used by build-time generators")
set(MELUDORA_NAMES_FILE ${CMAKE_SOURCE_DIR}/config/names.json)
set(MELUDORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${MELUDORA_GENERATED_DIR})

set(_names_writer ${CMAKE_SOURCE_DIR}/tools/names/write_headers.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MELUDORA_NAMES_FILE} ${_names_writer})
# The writer checks the data first, so what is read below is well formed.
execute_process(COMMAND ${MELUDORA_PYTHON} ${_names_writer} --names ${MELUDORA_NAMES_FILE}
                        --output-dir ${MELUDORA_GENERATED_DIR}
                RESULT_VARIABLE _names_result ERROR_VARIABLE _names_error)
if(NOT _names_result EQUAL 0)
  message(FATAL_ERROR "cannot write the names headers: ${_names_error}")
endif()

file(READ ${MELUDORA_NAMES_FILE} _names_json)

#   meludora_fixed_name(<variable> <table> <name> <form>): the value of constant <name> in <table>,
#   which must match the regular expression <form> (it goes into project(), the linker script, file
#   names or command lines).
function(meludora_fixed_name variable table name form)
  string(JSON _groups LENGTH "${_names_json}" ${table})
  math(EXPR _last "${_groups} - 1")
  foreach(_group RANGE ${_last})
    string(JSON _value ERROR_VARIABLE _missing GET "${_names_json}" ${table} ${_group} names ${name})
    if(_missing STREQUAL "NOTFOUND")
      if(NOT _value MATCHES "${form}")
        message(FATAL_ERROR "${MELUDORA_NAMES_FILE}: ${name} \"${_value}\" does not match ${form}")
      endif()
      set(${variable} "${_value}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${MELUDORA_NAMES_FILE}: table \"${table}\" has no ${name}")
endfunction()

meludora_fixed_name(MELUDORA_VERSION application kVersion "^[0-9]+\\.[0-9]+\\.[0-9]+$")
meludora_fixed_name(MELUDORA_IDENTIFIER application kIdentifier "^[a-z][a-z0-9]*(\\.[a-z][a-z0-9]*)+$")
meludora_fixed_name(MELUDORA_WINDOW_TITLE application kWindowTitle ".")
meludora_fixed_name(MELUDORA_TEST_SERVICE_VARIABLE application kTestServiceAddressVariable "^[A-Z][A-Z0-9_]*$")
meludora_fixed_name(MELUDORA_MARKER_SECTION platform kMarkerSection "^\\.[a-z]+$")
meludora_fixed_name(MELUDORA_WEB_SANDBOX_VARIABLE platform kWebSandboxOptOutVariable "^[A-Z][A-Z0-9_]*$")
meludora_fixed_name(MELUDORA_TRAY_LIBRARY platform kTrayLibrary "^lib[a-z0-9-]+\\.so\\.[0-9]+$")
meludora_fixed_name(MELUDORA_MAIN_WINDOW_CLASS platform kWindowClassName "^[A-Za-z][A-Za-z0-9]*$")
meludora_fixed_name(MELUDORA_LOCAL_SCHEME platform kLocalScheme "^[a-z][a-z0-9]*$")
meludora_fixed_name(MELUDORA_IPC_SCHEME platform kIpcScheme "^[a-z][a-z0-9]*$")
