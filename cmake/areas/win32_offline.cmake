# The Windows program with the scripted stand-in engine: a failed navigation of the service ends on
# the offline page, and the tries go to the configured address. Runs under wine with a display.
if(NOT MELUDORA_BACKEND STREQUAL "win32" OR NOT TARGET window_probe OR NOT TARGET stand_in_engine)
  return()
endif()

add_test(NAME win32_offline_navigation
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/offline_navigation_test.py
                 --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                 --probe $<TARGET_FILE:window_probe> --engine $<TARGET_FILE:stand_in_engine>
                 --main-class ${MELUDORA_MAIN_WINDOW_CLASS} --start-address ${MELUDORA_SERVICE_URL})
set_tests_properties(win32_offline_navigation PROPERTIES LABELS wine TIMEOUT 600 RUN_SERIAL TRUE)
