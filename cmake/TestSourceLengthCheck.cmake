# Runs CheckSourceLength.cmake on a small tree written under WORK_DIR: files of exactly the limit
# (with and without a last newline, with empty lines among them) must pass; a source and a header
# one line over it, in a subfolder or not, must each be named with their length, and nothing else.
#
#   cmake -DWORK_DIR=… -P TestSourceLengthCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR is not set")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckSourceLength.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")

# Writes `count` lines, every third one empty, to WORK_DIR/PATH, the last one ending in a newline
# unless `open_end`.
function(write_lines path count open_end)
  set(text "")
  foreach(i RANGE 1 ${count})
    math(EXPR third "${i} % 3")
    if(third EQUAL 0)
      string(APPEND text "\n")
    else()
      string(APPEND text "int line${i};\n")
    endif()
  endforeach()
  if(open_end)
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(APPEND text "int last;")
  endif()
  file(WRITE "${WORK_DIR}/${path}" "${text}")
endfunction()

function(run_check tree out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}/${tree} -DMAX_LINES=30 -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

write_lines(good/Short.cpp 30 FALSE)
write_lines(good/ui/Short.h 30 TRUE)
write_lines(good/Notes.txt 90 FALSE)
run_check(good result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The check refused sources of the limit's length:\n${output}")
endif()
if(NOT output MATCHES "2 sources")
  message(FATAL_ERROR "The check did not read every source:\n${output}")
endif()

write_lines(bad/Short.cpp 30 FALSE)
write_lines(bad/Long.cpp 31 FALSE)
write_lines(bad/ui/Long.h 31 TRUE)
run_check(bad result output)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed sources longer than the limit:\n${output}")
endif()
string(REGEX MATCHALL "[A-Za-z/]+\\.(h|cpp): [0-9]+ lines" named "${output}")
if(NOT named STREQUAL "Long.cpp: 31 lines;ui/Long.h: 31 lines")
  message(FATAL_ERROR "The check named other sources than Long.cpp and ui/Long.h, 31 lines each:\n${output}")
endif()
message(STATUS "The source length check names exactly the sources over the limit")
