# cmake -DCOMMAND=program -DARGUMENT=argument -P run_silent.cmake
# Passes when the program succeeds and prints nothing.
execute_process(COMMAND ${COMMAND} ${ARGUMENT}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "" OR NOT errors STREQUAL "")
  message(FATAL_ERROR "${COMMAND} ${ARGUMENT}: exit ${result}\n${output}${errors}")
endif()
