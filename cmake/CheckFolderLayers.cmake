# Fails when the includes between the folders of SOURCE_DIR stop running one way: when a source
# outside the composition root's folder (app/shell/) includes a header of it, or when folders
# include each other in a circle (planning/ includes learning/, which includes planning/, directly
# or through other folders). A folder is as IncludeChecks.cmake's source_folder says: a first-level
# folder of SOURCE_DIR with its ui/ and other subfolders, except that app/'s subfolders (app/kit/,
# app/shell/, app/today/ …) are folders of their own; sources directly in SOURCE_DIR (main.cpp)
# sit above everything and are left alone.
# Includes are read as the compiler finds them (see IncludeChecks.cmake); one whose first folder
# is no folder of SOURCE_DIR (Qt, the standard library) is left alone.
#
#   cmake -DSOURCE_DIR=… -P CheckFolderLayers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeChecks.cmake)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is no folder: '${SOURCE_DIR}'")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE OUTPUT_VARIABLE source_root)
set(shell_folder app/shell)

file(GLOB_RECURSE sources RELATIVE "${source_root}" "${source_root}/*.cpp" "${source_root}/*.h")
set(folders "")
set(edges "") # "from|to|source: header", one per include from one folder into another
set(offenders "")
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
    set(include "${source}: ${header}")
    if(to STREQUAL shell_folder)
      list(APPEND offenders "${include} (into ${shell_folder}/)")
    else()
      list(APPEND folders "${to}")
      list(APPEND edges "${from}|${to}|${include}")
      list(APPEND deps_${from} "${to}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES folders)

# The folders each folder reaches through its includes.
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

# An include from one folder into another that leads back to it closes a circle.
foreach(edge IN LISTS edges)
  string(REPLACE "|" ";" parts "${edge}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  list(GET parts 2 include)
  if(from IN_LIST reaches_${to})
    list(APPEND offenders "${include} (${to}/ leads back to ${from}/)")
  endif()
endforeach()

list(SORT offenders)
list(LENGTH sources count)
report_includes(${count} "${offenders}"
                "Includes run against the direction of the folders (into ${shell_folder}/ or in a circle)"
                "sources include nothing of ${shell_folder}/ from outside it and no folder in a circle")
