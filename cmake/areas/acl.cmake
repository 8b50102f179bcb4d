# Permission table: config/permissions.json -> generated constant tables (tools/acl_tables).
set(ACL_GENERATOR ${CMAKE_SOURCE_DIR}/tools/acl_tables/generate.py)
set(ACL_DATA ${CMAKE_SOURCE_DIR}/config/permissions.json)
set(ACL_NAMES ${MELUDORA_NAMES_FILE})
set(ACL_TABLES ${MELUDORA_GENERATED_DIR}/acl/permission_data.h)

add_custom_command(
  OUTPUT ${ACL_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MELUDORA_GENERATED_DIR}/acl
  COMMAND ${MELUDORA_PYTHON} ${ACL_GENERATOR} --data ${ACL_DATA} --names ${ACL_NAMES} --output ${ACL_TABLES}
  DEPENDS ${ACL_GENERATOR} ${ACL_DATA} ${ACL_NAMES}
  COMMENT "Generating the permission tables"
  VERBATIM)
target_sources(meludora_config PRIVATE ${ACL_TABLES})

add_test(NAME acl_generator COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/acl_tables/test_generate.py)
set_tests_properties(acl_generator PROPERTIES LABELS core TIMEOUT 120)
