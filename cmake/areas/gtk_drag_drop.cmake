# End-to-end test of drag and drop over the window in the real engine under Xvfb: a drag inside the
# local page stays the engine's and reaches the page's drop handler; a file dragged in from another
# program becomes the window's drag events.
if(NOT TARGET meludora_e2e OR NOT TARGET e2e_drag_source)
  return()
endif()

add_test(NAME e2e_gtk_drag_drop
         COMMAND ${MELUDORA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/drag_drop_e2e_test.py
                 --program $<TARGET_FILE:meludora_e2e> --close-window $<TARGET_FILE:e2e_close_window>
                 --drag-source $<TARGET_FILE:e2e_drag_source>
                 --address-variable ${MELUDORA_TEST_SERVICE_VARIABLE} --artefacts ${CMAKE_BINARY_DIR}/e2e)
set_tests_properties(e2e_gtk_drag_drop PROPERTIES LABELS e2e TIMEOUT 300 ENVIRONMENT ${MELUDORA_TEST_HARNESS_ENV} RUN_SERIAL TRUE)
