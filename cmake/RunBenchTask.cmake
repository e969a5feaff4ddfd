# Runs one of the benchmark harness's measuring processes alone, as ./scripts/bench.sh
# --peak-memory-task=<task> does (docs/performance.md tells a maintainer to), with a cache folder of
# its own made afresh, and fails unless it ends well and prints each figure it should. No figure is judged: this only keeps the documented
# command working (the test tree's harness is sanitized and far slower than the optimised one).
#
#   cmake -DBENCH=<lumenrake_bench> -DWORK_DIR=<folder> -DTASK=<task> -DFIGURES=a,b -P RunBenchTask.cmake
foreach(variable BENCH WORK_DIR TASK FIGURES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RunBenchTask.cmake needs -D${variable}=…")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${BENCH}" "--cache-dir=${WORK_DIR}" "--peak-memory-task=${TASK}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "--peak-memory-task=${TASK} ended with ${result}:\n${output}${errors}")
endif()
string(REPLACE "," ";" FIGURES "${FIGURES}")
foreach(figure IN LISTS FIGURES)
  if(NOT output MATCHES "(^|\n)${figure}=[0-9]+\n")
    message(FATAL_ERROR "--peak-memory-task=${TASK} printed no ${figure}:\n${output}${errors}")
  endif()
endforeach()
message(STATUS "${output}")
file(REMOVE_RECURSE "${WORK_DIR}")
