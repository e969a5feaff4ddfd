# Runs CheckEngineLayer.cmake on two small source trees written under WORK_DIR: one whose engine
# and model include only themselves, Qt and the standard library, which must pass, and one with an
# offending include of each kind, which must fail and name exactly those includes.
#
#   cmake -DWORK_DIR=… -P TestEngineLayerCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR is not set")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckEngineLayer.cmake)

# Writes a tree under WORK_DIR/NAME with the feature folders and the allowed sources every case
# shares.
function(write_layer_tree name)
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  foreach(folder app/shell planning integration)
    file(MAKE_DIRECTORY "${root}/${folder}")
  endforeach()
  file(WRITE "${root}/app/shell/AppRoot.h" "#pragma once\n")
  file(WRITE "${root}/planning/PlanningSession.h" "#pragma once\n")
  file(WRITE "${root}/integration/CalendarManager.h" "#pragma once\n")
  file(WRITE "${root}/model/Models.h" "#pragma once\n#include <QString>\n")
  file(WRITE "${root}/model/Models.cpp" "#include \"Models.h\"\n#include \"model/Models.h\"\n")
  file(WRITE "${root}/engine/DayState.h"
       "#pragma once\n#include \"model/Models.h\"\n#include <QtCore/QObject>\n#include <vector>\n")
  file(WRITE "${root}/engine/DayState.cpp"
       "#include \"DayState.h\"\n#include \"../model/Models.h\"\n  #  include \"engine/DayState.h\"\n")
endfunction()

function(run_check name out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}/${name} -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

write_layer_tree(clean)
run_check(clean result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The check failed on a tree without offending includes:\n${output}")
endif()

write_layer_tree(offending)
set(root "${WORK_DIR}/offending")
file(APPEND "${root}/engine/DayState.h" "#include \"planning/PlanningSession.h\"\n")
file(APPEND "${root}/engine/DayState.cpp" "#include \"../app/shell/AppRoot.h\"\n")
file(WRITE "${root}/engine/Services.h" "#pragma once\n#include <integration/CalendarManager.h>\n")
file(APPEND "${root}/model/Models.cpp" "#include \"engine/DayState.h\"\n")
set(expected
    "engine/DayState.cpp: ../app/shell/AppRoot.h"
    "engine/DayState.h: planning/PlanningSession.h"
    "engine/Services.h: integration/CalendarManager.h"
    "model/Models.cpp: engine/DayState.h")
run_check(offending result output)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed a tree with offending includes:\n${output}")
endif()
string(REGEX MATCHALL "(engine|model)/[A-Za-z]+\\.(h|cpp): [^\n]+" listed "${output}")
list(SORT listed)
if(NOT listed STREQUAL expected)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "The check named other includes than\n  ${expected_text}\n:\n${output}")
endif()
message(STATUS "The engine layer check passes the clean tree and names each offending include")
