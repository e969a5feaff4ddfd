# Runs CheckFolderLayers.cmake on small source trees written under WORK_DIR, each with a map of its
# own: one whose includes run one way along the map's edges, which must pass; one with an include
# into the composition root's folder, two circles (between two subsystems, and between two
# folders of the application layer) and an include along an edge the map does not list, which
# must fail and name exactly those includes with their lines; and one with a folder that has no
# row on the map.
#
#   cmake -DWORK_DIR=… -P TestFolderLayerCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR is not set")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckFolderLayers.cmake)

# Writes a tree under WORK_DIR/NAME whose includes run one way: the model at the bottom, the
# engine on it, the kit on the engine, planning on learning, the root above all and main.cpp on
# the root.
function(write_layer_tree name)
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/model/Models.h" "#pragma once\n#include <QString>\n")
  file(WRITE "${root}/engine/DayState.h" "#pragma once\n#include \"model/Models.h\"\n#include <vector>\n")
  file(WRITE "${root}/app/kit/Labels.h" "#pragma once\n#include \"engine/DayState.h\"\n")
  file(WRITE "${root}/app/kit/ui/Widgets.cpp" "#include \"../Labels.h\"\n#include <QWidget>\n")
  file(WRITE "${root}/app/today/TodayPane.h" "#pragma once\n#include \"app/kit/Labels.h\"\n")
  file(WRITE "${root}/learning/Insights.h" "#pragma once\n#include \"../engine/DayState.h\"\n")
  file(WRITE "${root}/learning/Insights.cpp" "#include \"Insights.h\"\n#include \"model/Models.h\"\n")
  file(WRITE "${root}/planning/PlanningSession.h"
       "#pragma once\n#include \"learning/Insights.h\"\n#include \"app/kit/Labels.h\"\n")
  file(WRITE "${root}/planning/ui/PlanningView.cpp"
       "#include \"../PlanningSession.h\"\n  #  include \"planning/PlanningSession.h\"\n")
  file(WRITE "${root}/app/shell/AppRoot.h"
       "#pragma once\n#include \"planning/PlanningSession.h\"\n#include \"app/today/TodayPane.h\"\n")
  file(WRITE "${root}/app/shell/ui/MainWindow.cpp" "#include \"../AppRoot.h\"\n")
  file(WRITE "${root}/main.cpp" "#include \"app/shell/AppRoot.h\"\n")
  # The map as docs/architecture.md writes it: other tables and prose around it are skipped.
  file(WRITE "${root}.md" "# Map\n\n| layer | may include |\n|---|---|\n| model | the model |\n\n"
       "| layer | folder | may include |\n|---|---|---|\n"
       "| model | `src/model/` | — |\n"
       "| engine | `src/engine/` | `model/` |\n"
       "| kit | `src/app/kit/` | `engine/`, `model/` |\n"
       "| screens | `src/app/today/` | `app/kit/`, `engine/`, `model/` |\n"
       "| subsystems | `src/learning/` | `engine/`, `model/` |\n"
       "| subsystems | `src/planning/` | `learning/`, `app/kit/`, `engine/`, `model/` |\n"
       "| root | `src/app/shell/` | everything |\n\nText after the table.\n")
endfunction()

# Adds the offending includes to the tree under WORK_DIR/NAME.
function(add_offending_includes name)
  set(root "${WORK_DIR}/${name}")
  file(APPEND "${root}/planning/ui/PlanningView.cpp" "#include \"app/shell/AppRoot.h\"\n")
  file(APPEND "${root}/learning/Insights.cpp" "#include \"../planning/PlanningSession.h\"\n")
  file(APPEND "${root}/app/kit/ui/Widgets.cpp" "#include <app/today/TodayPane.h>\n")
  # No circle, but learning/ does not build on the Today pane.
  file(APPEND "${root}/learning/Insights.h" "\n#include \"app/today/TodayPane.h\"\n")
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

# The rows in another order, the root's first: the folders of the application layer are still read
# as folders of their own, whatever the map's last row.
write_layer_tree(reordered)
file(WRITE "${WORK_DIR}/reordered.md" "| layer | folder | may include |\n|---|---|---|\n"
     "| root | `src/app/shell/` | everything |\n"
     "| model | `src/model/` | — |\n"
     "| engine | `src/engine/` | `model/` |\n"
     "| kit | `src/app/kit/` | `engine/`, `model/` |\n"
     "| screens | `src/app/today/` | `app/kit/`, `engine/`, `model/` |\n"
     "| subsystems | `src/learning/` | `engine/`, `model/` |\n"
     "| subsystems | `src/planning/` | `learning/`, `app/kit/`, `engine/`, `model/` |\n")
run_check(reordered result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The check failed on a tree whose includes run one way, its map reordered:\n${output}")
endif()

write_layer_tree(offending)
add_offending_includes(offending)
run_check(offending result output)
expect_named("${result}" "${output}"
             "app/kit/ui/Widgets.cpp:3: app/today/TodayPane.h (app/today/ leads back to app/kit/)"
             "app/today/TodayPane.h:2: app/kit/Labels.h (app/kit/ leads back to app/today/)"
             "learning/Insights.cpp:3: ../planning/PlanningSession.h (planning/ leads back to learning/)"
             "learning/Insights.h:4: app/today/TodayPane.h (learning/ may not include app/today/: not on the map)"
             "planning/PlanningSession.h:2: learning/Insights.h (learning/ leads back to planning/)"
             "planning/ui/PlanningView.cpp:3: app/shell/AppRoot.h (into app/shell/)")

# A new folder needs its row on the map before anything includes it or it includes anything.
write_layer_tree(unmapped)
file(WRITE "${WORK_DIR}/unmapped/review/Review.h" "#pragma once\n#include \"engine/DayState.h\"\n")
run_check(unmapped result output)
expect_named("${result}" "${output}" "src/review/ has no row on the map (${WORK_DIR}/unmapped.md)")

message(STATUS "The folder layer check passes the clean tree and names each offending include")
