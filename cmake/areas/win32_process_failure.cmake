# The Windows program with the scripted stand-in engine: the engine's processes fail (the page's
# renderer, the browser process) and the page comes back, within a bound. Runs under wine with a
# display, in both capability modes of the stand-in.
if(NOT MELUDORA_BACKEND STREQUAL "win32" OR NOT TARGET window_probe OR NOT TARGET stand_in_engine)
  return()
endif()

foreach(mode base extended)
  add_test(NAME win32_process_failure_${mode}
           COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/process_failure_test.py
                   --wine-run ${CMAKE_SOURCE_DIR}/tools/wine-run --program $<TARGET_FILE:meludora>
                   --probe $<TARGET_FILE:window_probe> --engine $<TARGET_FILE:stand_in_engine>
                   --main-class ${MELUDORA_MAIN_WINDOW_CLASS} --start-address ${MELUDORA_SERVICE_URL}
                   --names ${MELUDORA_NAMES_FILE} --mode ${mode})
  set_tests_properties(win32_process_failure_${mode} PROPERTIES LABELS wine TIMEOUT 600 RUN_SERIAL TRUE)
endforeach()
