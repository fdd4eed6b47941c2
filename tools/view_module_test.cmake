# Writes the parts of the demo the viewer reads and draws the start area, which fails when the
# picture is blank or the entities change nothing over the panorama.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${VIEW_MODULE} --write-demo ${WORK}/demo RESULT_VARIABLE written)
if(NOT written EQUAL 0)
    message(FATAL_ERROR "view_module --write-demo failed: ${written}")
endif()
execute_process(COMMAND ${VIEW_MODULE} ${WORK}/demo ${WORK}/start 1 RESULT_VARIABLE viewed)
if(NOT viewed EQUAL 0)
    message(FATAL_ERROR "view_module failed: ${viewed}")
endif()
file(REMOVE_RECURSE ${WORK})
