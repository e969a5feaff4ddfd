# Runs CheckCheckedQt.cmake against the sources for the Qt the reliances were checked on, a later
# patch of it, and a later minor with and without LUMENRAKE_ACCEPT_UNCHECKED_QT: only the later
# minor stops, and its message names every reliance; accepted, it warns with the same list.
#
#   cmake -DSOURCE_DIR=… -P TestCheckedQtCheck.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/CheckCheckedQt.cmake)
lumenrake_checked_qt(${SOURCE_DIR} checked)
string(REPLACE "." ";" parts "${checked}")
list(GET parts 0 major)
list(GET parts 1 minor)
math(EXPR next_minor "${minor} + 1")

function(run_check version accept out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DQT_VERSION=${version}
                          -DLUMENRAKE_ACCEPT_UNCHECKED_QT=${accept} -P ${CMAKE_CURRENT_LIST_DIR}/CheckCheckedQt.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(same ${major}.${minor}.0 ${major}.${minor}.9)
  run_check(${same} OFF result output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    string(APPEND failures "Qt ${same} did not pass quietly: ${output}\n")
  endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/src/kit/ui/QtInternals.cpp declared REGEX "^Reliance [A-Za-z]+\\{")
list(LENGTH declared reliance_count)
foreach(accept OFF ON)
  run_check(${major}.${next_minor}.0 ${accept} result output)
  if(accept AND NOT result EQUAL 0)
    string(APPEND failures "accepted, Qt ${major}.${next_minor} still stopped: ${output}\n")
  elseif(NOT accept AND result EQUAL 0)
    string(APPEND failures "Qt ${major}.${next_minor} did not stop the configuration\n")
  endif()
  string(REGEX MATCHALL "\n +- [^\n]+" named "${output}")
  list(LENGTH named named_count)
  if(NOT named_count EQUAL reliance_count OR NOT output MATCHES "\"a11y\"")
    string(APPEND failures "Qt ${major}.${next_minor} (accepted: ${accept}) named ${named_count} of "
                           "${reliance_count} reliances: ${output}\n")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
