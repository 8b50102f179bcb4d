# Page scripts: shell/scripts/*.js with the platform's names from config/names.json filled in,
# embedded into the core as core/bridge/page_script_sources.h. A script kept in parts is a list,
# shell/scripts/<name>.parts, naming the files of shell/scripts/<name>/ in the order they are joined.
file(GLOB PORTHOLE_PAGE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/scripts/*.js
                                                  ${CMAKE_SOURCE_DIR}/shell/scripts/*.parts)
list(SORT PORTHOLE_PAGE_SCRIPTS)
file(GLOB PORTHOLE_PAGE_SCRIPT_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/scripts/*/*.js)
set(PORTHOLE_PAGE_SCRIPT_SOURCES ${MELUDORA_GENERATED_DIR}/core/bridge/page_script_sources.h)
add_custom_command(
  OUTPUT ${PORTHOLE_PAGE_SCRIPT_SOURCES}
  COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/names/embed_scripts.py
          --names ${MELUDORA_NAMES_FILE}
          --output ${PORTHOLE_PAGE_SCRIPT_SOURCES}
          ${PORTHOLE_PAGE_SCRIPTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/names/embed_scripts.py ${CMAKE_SOURCE_DIR}/tools/names/write_headers.py
          ${MELUDORA_NAMES_FILE}
          ${PORTHOLE_PAGE_SCRIPTS} ${PORTHOLE_PAGE_SCRIPT_PARTS}
  COMMENT "Embedding the page scripts"
  VERBATIM)
target_sources(porthole_core PRIVATE ${PORTHOLE_PAGE_SCRIPT_SOURCES})

# Script tests: Node's test runner over the scripts as the shell assembles them (printed by
# dump_page_scripts). Native builds only.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(dump_page_scripts ${CMAKE_SOURCE_DIR}/tests/scripts/dump_page_scripts.cpp)
  target_link_libraries(dump_page_scripts PRIVATE porthole_core)
  meludora_warnings(dump_page_scripts)

  find_program(MELUDORA_NODE node)
  if(NOT MELUDORA_NODE)
    message(FATAL_ERROR "node not found: the page-script tests need Node.js (Debian: nodejs)")
  endif()
  file(GLOB PORTHOLE_SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.test.mjs)
  list(SORT PORTHOLE_SCRIPT_TESTS)
  if(PORTHOLE_SCRIPT_TESTS)
    add_test(NAME page_scripts COMMAND ${MELUDORA_NODE} --test ${PORTHOLE_SCRIPT_TESTS})
    set_tests_properties(page_scripts PROPERTIES
      LABELS scripts
      TIMEOUT 300
      ENVIRONMENT "PORTHOLE_PAGE_SCRIPTS_DUMP=$<TARGET_FILE:dump_page_scripts>")
  endif()
endif()
