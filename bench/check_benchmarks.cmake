# cmake -DBENCH=pixolo_bench -P check_benchmarks.cmake
# Runs every benchmark once, as briefly as it goes, so that the checks the
# benchmarks make (each fast stage against its plain form, each whole run's
# outcome) fail the tests when they find a difference. The timings of such a
# run mean nothing.
execute_process(COMMAND ${BENCH} --benchmark_min_time=0 --benchmark_repetitions=1
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pixolo_bench exited with ${result}:\n${output}${errors}")
endif()
string(REGEX MATCHALL "[^\n]*ERROR OCCURRED[^\n]*" failures "${output}")
if(failures)
  list(JOIN failures "\n" failed)
  message(FATAL_ERROR "benchmark checks failed:\n${failed}")
endif()
