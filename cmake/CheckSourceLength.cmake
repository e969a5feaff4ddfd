# Fails when a source or header under SOURCE_DIR is longer than MAX_LINES lines, naming each such
# file with its length. A file that long holds more than one concern: split it along them (a class
# of its own for each) rather than raise the limit.
#
#   cmake -DSOURCE_DIR=… -DMAX_LINES=900 -P CheckSourceLength.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is no folder: '${SOURCE_DIR}'")
endif()
if(NOT MAX_LINES MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "MAX_LINES is no number of lines: '${MAX_LINES}'")
endif()

cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE OUTPUT_VARIABLE source_root)
file(GLOB_RECURSE sources RELATIVE "${source_root}" "${source_root}/*.cpp" "${source_root}/*.h")
list(SORT sources)
set(offences "")
foreach(source IN LISTS sources)
  file(READ "${source_root}/${source}" text)
  # The lines as wc -l and an editor count them: a last line without its newline counts too.
  string(REGEX REPLACE "[^\n]" "" newlines "${text}")
  string(LENGTH "${newlines}" lines)
  if(NOT text STREQUAL "" AND NOT text MATCHES "\n$")
    math(EXPR lines "${lines} + 1")
  endif()
  if(lines GREATER MAX_LINES)
    string(APPEND offences "\n  ${source}: ${lines} lines")
  endif()
endforeach()

list(LENGTH sources count)
if(offences)
  message(FATAL_ERROR "Sources longer than ${MAX_LINES} lines:${offences}")
endif()
message(STATUS "${count} sources, none longer than ${MAX_LINES} lines")
