# Fails when an include between the folders of SOURCE_DIR runs along an edge the map does not list,
# or against the direction of the folders: when a source includes a header of another folder that
# the map's row for its folder does not name, when a source outside the composition root's folder
# (app/shell/) includes a header of it, or when folders include each other in a circle (planning/
# includes learning/, which includes planning/, directly or through other folders). Each offending
# include is named with its file and line.
#
# The report names the culprits first: the folders without a row, then the includes against the
# map. The circles come last and are looked for only among the includes the map allows, since the
# map's rows run one way: an include against the map would otherwise make every legitimate include
# back along it read as part of a circle, and hide among them. A circle is then reported only where
# the map itself lists both ways.
#
# This covers the engine and the model too: their rows list only the model below them, so any
# include of theirs into a folder above is against the map.
#
# The map is the table of MAP (docs/architecture.md) whose rows read
#   | <layer> | `src/<folder>/` | `<folder>/`, `<folder>/` … |
# the third column listing the folders that folder may include, "—" for none or "everything".
# Every folder of SOURCE_DIR must have its row, and every row its folder.
#
# A folder is as IncludeChecks.cmake's source_folder says: a first-level folder of SOURCE_DIR with
# its ui/ and other subfolders, except that app/'s subfolders (app/shell/, app/today/ …) are
# folders of their own; sources directly in SOURCE_DIR (main.cpp) sit above everything and
# are left alone. Includes are read as the compiler finds them (see IncludeChecks.cmake); one
# whose first folder is no folder of SOURCE_DIR (Qt, the standard library) is left alone.
#
#   cmake -DSOURCE_DIR=… -DMAP=… -P CheckFolderLayers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeChecks.cmake)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is no folder: '${SOURCE_DIR}'")
endif()
if(NOT EXISTS "${MAP}")
  message(FATAL_ERROR "MAP names no file: '${MAP}'")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE OUTPUT_VARIABLE source_root)
set(shell_folder app/shell)

# The map's rows: allowed_<folder> lists what the folder may include, "*" for everything.
file(STRINGS "${MAP}" rows ENCODING UTF-8 REGEX "^\\|[^|]*\\| *`src/[^`]+/` *\\|[^|]*\\| *$")
set(mapped "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\|[^|]*\\| *`src/([^`]+)/` *\\|([^|]*)\\| *$" "\\1;\\2" parts "${row}")
  list(GET parts 0 folder)
  list(GET parts 1 targets)
  list(APPEND mapped "${folder}")
  if(targets MATCHES "everything")
    set(allowed_${folder} "*")
  else()
    string(REGEX MATCHALL "`[^`]+/`" names "${targets}")
    list(TRANSFORM names REPLACE "^`(.+)/`$" "\\1")
    set(allowed_${folder} "${names}")
  endif()
endforeach()
if(NOT mapped)
  message(FATAL_ERROR "${MAP} lists no folder and what it may include")
endif()

file(GLOB_RECURSE sources RELATIVE "${source_root}" "${source_root}/*.cpp" "${source_root}/*.h")
set(folders "")
set(edges "") # "from|to|source|header", one per include from one folder into another
foreach(source IN LISTS sources)
  source_folder("${source_root}" "${source}" from)
  if(NOT from)
    continue()
  endif()
  list(APPEND folders "${from}")
  included_headers("${source_root}" "${source}" headers)
  foreach(header IN LISTS headers)
    included_path("${source_root}" "${source}" "${header}" path)
    source_folder("${source_root}" "${path}" to)
    if(NOT to OR to STREQUAL from)
      continue()
    endif()
    list(APPEND folders "${to}")
    list(APPEND edges "${from}|${to}|${source}|${header}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES folders)

set(offenders "")
foreach(folder IN LISTS folders)
  if(NOT folder IN_LIST mapped)
    list(APPEND offenders "src/${folder}/ has no row on the map (${MAP})")
  endif()
endforeach()
foreach(folder IN LISTS mapped)
  if(NOT IS_DIRECTORY "${source_root}/${folder}")
    list(APPEND offenders "src/${folder}/ is on the map (${MAP}) but is no folder")
  endif()
endforeach()

# The includes against the map, each named with its reason: into the root, or along an edge its
# folder's row does not list. The others, which the map allows, are the ones a circle is looked
# for in. A folder without a row is already named above.
set(against_map "")
set(allowed_edges "")
foreach(edge IN LISTS edges)
  string(REPLACE "|" ";" parts "${edge}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  list(GET parts 2 source)
  list(GET parts 3 header)
  if(to STREQUAL shell_folder)
    set(reason "into ${shell_folder}/")
  elseif(NOT DEFINED allowed_${from})
    continue()
  elseif(NOT allowed_${from} STREQUAL "*" AND NOT to IN_LIST allowed_${from})
    set(reason "${from}/ may not include ${to}/: not on the map")
  else()
    list(APPEND allowed_edges "${edge}")
    list(APPEND deps_${from} "${to}")
    continue()
  endif()
  include_line("${source_root}" "${source}" "${header}" line)
  list(APPEND against_map "${source}:${line}: ${header} (${reason})")
endforeach()

# The folders each folder reaches through the includes the map allows.
foreach(folder IN LISTS folders)
  set(reached "")
  set(pending ${deps_${folder}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reached)
      list(APPEND reached "${next}")
      list(APPEND pending ${deps_${next}})
    endif()
  endwhile()
  set(reaches_${folder} "${reached}")
endforeach()

# An allowed include from one folder into another that leads back to it closes a circle.
set(circles "")
foreach(edge IN LISTS allowed_edges)
  string(REPLACE "|" ";" parts "${edge}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  list(GET parts 2 source)
  list(GET parts 3 header)
  if(from IN_LIST reaches_${to})
    include_line("${source_root}" "${source}" "${header}" line)
    list(APPEND circles "${source}:${line}: ${header} (${to}/ leads back to ${from}/)")
  endif()
endforeach()

list(SORT offenders)
list(SORT against_map)
list(SORT circles)
list(APPEND offenders ${against_map} ${circles})
list(LENGTH sources count)
report_includes(${count} "${offenders}"
                "Includes run along edges the map does not list or against the direction of the folders"
                "sources include only along the map's edges, nothing of ${shell_folder}/ from outside it and no folder in a circle")
