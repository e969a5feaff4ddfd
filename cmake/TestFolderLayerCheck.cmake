# Runs CheckFolderLayers.cmake on small source trees written under WORK_DIR, each with a map of its
# own: one whose includes run one way along the map's edges, which must pass (with the map's rows
# in another order too); one with includes against the map (into the composition root's folder,
# along edges the map does not list, the engine's and the model's into the folders above them),
# which must fail and name exactly those includes with their lines; one with a single kit file
# including a planning header that planning itself builds on, whose report must name that include
# first and alone; one whose map lists a circle, whose report must name the include against the
# map first and then the circle; and one with a folder that has no row on the map.
#
#   cmake -DWORK_DIR=… -P TestFolderLayerCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR is not set")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckFolderLayers.cmake)

# The map as docs/architecture.md writes it: other tables and prose around it are skipped. ARGN
# adds rows or replaces them (a later row for the same folder wins).
function(write_map name)
  set(rows
      "| model | `src/model/` | — |\n"
      "| engine | `src/engine/` | `model/` |\n"
      "| kit | `src/kit/` | `engine/`, `model/` |\n"
      "| screens | `src/app/today/` | `kit/`, `engine/`, `model/` |\n"
      "| subsystems | `src/learning/` | `engine/`, `model/` |\n"
      "| subsystems | `src/planning/` | `learning/`, `kit/`, `engine/`, `model/` |\n"
      "| root | `src/app/shell/` | everything |\n")
  list(APPEND rows ${ARGN})
  string(JOIN "" table ${rows})
  file(WRITE "${WORK_DIR}/${name}.md" "# Map\n\n| layer | may include |\n|---|---|\n| model | the model |\n\n"
       "| layer | folder | may include |\n|---|---|---|\n${table}\nText after the table.\n")
endfunction()

# Writes a tree under WORK_DIR/NAME whose includes run one way: the model at the bottom, the
# engine on it, the kit on the engine, planning on learning and the kit, the Today pane on the
# kit, the root above all and main.cpp on the root.
function(write_layer_tree name)
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/model/Models.h" "#pragma once\n#include <QString>\n")
  file(WRITE "${root}/model/Models.cpp" "#include \"Models.h\"\n#include \"model/Models.h\"\n")
  file(WRITE "${root}/engine/DayState.h" "#pragma once\n#include \"model/Models.h\"\n#include <vector>\n")
  file(WRITE "${root}/engine/DayState.cpp"
       "#include \"DayState.h\"\n#include \"../model/Models.h\"\n  #  include \"engine/DayState.h\"\n")
  file(WRITE "${root}/kit/Labels.h" "#pragma once\n#include \"engine/DayState.h\"\n")
  file(WRITE "${root}/kit/ui/Widgets.cpp" "#include \"../Labels.h\"\n#include <QWidget>\n")
  file(WRITE "${root}/app/today/TodayPane.h" "#pragma once\n#include \"kit/Labels.h\"\n")
  file(WRITE "${root}/learning/Insights.h" "#pragma once\n#include \"../engine/DayState.h\"\n")
  file(WRITE "${root}/learning/Insights.cpp" "#include \"Insights.h\"\n#include \"model/Models.h\"\n")
  file(WRITE "${root}/planning/PlanningSession.h"
       "#pragma once\n#include \"learning/Insights.h\"\n#include \"kit/Labels.h\"\n")
  file(WRITE "${root}/planning/PlanningSession.cpp" "#include \"PlanningSession.h\"\n#include \"kit/Labels.h\"\n")
  file(WRITE "${root}/planning/ui/PlanningView.cpp"
       "#include \"../PlanningSession.h\"\n  #  include \"planning/PlanningSession.h\"\n#include <kit/ui/../Labels.h>\n")
  file(WRITE "${root}/app/shell/AppRoot.h"
       "#pragma once\n#include \"planning/PlanningSession.h\"\n#include \"app/today/TodayPane.h\"\n")
  file(WRITE "${root}/app/shell/ui/MainWindow.cpp" "#include \"../AppRoot.h\"\n")
  file(WRITE "${root}/main.cpp" "#include \"app/shell/AppRoot.h\"\n")
  write_map(${name})
endfunction()

function(run_check name out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}/${name} -DMAP=${WORK_DIR}/${name}.md
                          -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# Fails unless the check failed and named exactly EXPECTED (sorted), each with its reason.
function(expect_named result output)
  set(expected ${ARGN})
  if(result EQUAL 0)
    message(FATAL_ERROR "The check passed a tree with offending includes:\n${output}")
  endif()
  string(REGEX MATCHALL "(src/[a-z/]+/ [^\n]+|[a-z/]+/[A-Za-z]+\\.(h|cpp):[0-9]+: [^\n]+)" listed "${output}")
  if(NOT listed STREQUAL expected)
    list(JOIN expected "\n  " expected_text)
    message(FATAL_ERROR "The check named other includes than\n  ${expected_text}\n:\n${output}")
  endif()
endfunction()

write_layer_tree(clean)
run_check(clean result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The check failed on a tree whose includes run one way:\n${output}")
endif()

# The root's row not last: the folders of the application layer are still read as folders of
# their own, whatever the map's last row.
write_layer_tree(reordered)
write_map(reordered "| subsystems | `src/planning/` | `learning/`, `kit/`, `engine/`, `model/` |\n")
run_check(reordered result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The check failed on a tree whose includes run one way, its map reordered:\n${output}")
endif()

# Includes against the map, the engine's and the model's among them.
write_layer_tree(offending)
set(root "${WORK_DIR}/offending")
file(APPEND "${root}/planning/ui/PlanningView.cpp" "#include \"app/shell/AppRoot.h\"\n")
file(APPEND "${root}/learning/Insights.cpp" "#include \"../planning/PlanningSession.h\"\n")
file(APPEND "${root}/kit/ui/Widgets.cpp" "#include <app/today/TodayPane.h>\n")
file(APPEND "${root}/learning/Insights.h" "\n#include \"app/today/TodayPane.h\"\n")
file(APPEND "${root}/engine/DayState.h" "#include \"planning/PlanningSession.h\"\n")
file(APPEND "${root}/engine/DayState.cpp" "#include \"../app/shell/AppRoot.h\"\n")
file(WRITE "${root}/engine/Services.h" "#pragma once\n#include <kit/Labels.h>\n")
file(APPEND "${root}/model/Models.cpp" "#include \"engine/DayState.h\"\n")
run_check(offending result output)
expect_named("${result}" "${output}"
             "engine/DayState.cpp:4: ../app/shell/AppRoot.h (into app/shell/)"
             "engine/DayState.h:4: planning/PlanningSession.h (engine/ may not include planning/: not on the map)"
             "engine/Services.h:2: kit/Labels.h (engine/ may not include kit/: not on the map)"
             "kit/ui/Widgets.cpp:3: app/today/TodayPane.h (kit/ may not include app/today/: not on the map)"
             "learning/Insights.cpp:3: ../planning/PlanningSession.h (learning/ may not include planning/: not on the map)"
             "learning/Insights.h:4: app/today/TodayPane.h (learning/ may not include app/today/: not on the map)"
             "model/Models.cpp:3: engine/DayState.h (model/ may not include engine/: not on the map)"
             "planning/ui/PlanningView.cpp:4: app/shell/AppRoot.h (into app/shell/)")

# One kit file including a header of planning, which includes the kit from three files: the report
# opens with that include and names nothing else.
write_layer_tree(one_culprit)
file(APPEND "${WORK_DIR}/one_culprit/kit/Labels.h" "#include \"planning/PlanningSession.h\"\n")
run_check(one_culprit result output)
set(culprit "kit/Labels.h:3: planning/PlanningSession.h (kit/ may not include planning/: not on the map)")
expect_named("${result}" "${output}" "${culprit}")
string(REGEX MATCH "[a-z/]+/[A-Za-z]+\\.(h|cpp):[0-9]+: [^\n]+" first "${output}")
if(NOT first STREQUAL culprit)
  message(FATAL_ERROR "The report does not open with the include against the map:\n${output}")
endif()

# A map that lists a circle (learning/ and app/today/ each on the other's row, and including each
# other) and an include against it: that include comes first, then the includes of the circle.
write_layer_tree(circular)
set(root "${WORK_DIR}/circular")
write_map(circular "| subsystems | `src/learning/` | `app/today/`, `engine/`, `model/` |\n"
          "| screens | `src/app/today/` | `learning/`, `kit/`, `engine/`, `model/` |\n")
file(APPEND "${root}/learning/Insights.h" "#include \"app/today/TodayPane.h\"\n")
file(APPEND "${root}/app/today/TodayPane.h" "#include \"learning/Insights.h\"\n")
file(APPEND "${root}/model/Models.h" "#include \"kit/Labels.h\"\n")
run_check(circular result output)
expect_named("${result}" "${output}"
             "model/Models.h:3: kit/Labels.h (model/ may not include kit/: not on the map)"
             "app/today/TodayPane.h:3: learning/Insights.h (learning/ leads back to app/today/)"
             "learning/Insights.h:3: app/today/TodayPane.h (app/today/ leads back to learning/)")

# A new folder needs its row on the map before anything includes it or it includes anything.
write_layer_tree(unmapped)
file(WRITE "${WORK_DIR}/unmapped/review/Review.h" "#pragma once\n#include \"engine/DayState.h\"\n")
run_check(unmapped result output)
expect_named("${result}" "${output}" "src/review/ has no row on the map (${WORK_DIR}/unmapped.md)")

message(STATUS "The folder layer check passes the clean tree and names each offending include, the ones against the map first")
