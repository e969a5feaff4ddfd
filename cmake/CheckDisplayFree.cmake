# Fails when a display-free source includes a header of QtGui or QtWidgets. Display-free are all
# sources under SOURCE_DIR outside the ui/ folders, except the application's main.cpp, and every
# source of the core library, whose list (paths relative to SOURCE_DIR, one a line) CORE_SOURCES
# names; the check fails too when that list is empty or holds a source of a ui/ folder, since the
# library would then be sorted by something else than the sources' own paths. A header counts as
# QtGui's or QtWidgets' when its name (or QtGui/<name>, QtWidgets/<name>) is one of the files in
# GUI_HEADERS or WIDGETS_HEADERS (the two modules' include folders).
#
#   cmake -DSOURCE_DIR=… -DCORE_SOURCES=… -DGUI_HEADERS=… -DWIDGETS_HEADERS=… -P CheckDisplayFree.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeChecks.cmake)

foreach(var SOURCE_DIR GUI_HEADERS WIDGETS_HEADERS)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} is not a folder: '${${var}}'")
  endif()
endforeach()

file(GLOB display_headers RELATIVE "${GUI_HEADERS}" "${GUI_HEADERS}/*")
file(GLOB widget_headers RELATIVE "${WIDGETS_HEADERS}" "${WIDGETS_HEADERS}/*")
list(APPEND display_headers ${widget_headers} QtGui QtWidgets)

if(NOT EXISTS "${CORE_SOURCES}")
  message(FATAL_ERROR "CORE_SOURCES names no file: '${CORE_SOURCES}'")
endif()
file(STRINGS "${CORE_SOURCES}" core_sources)
if(NOT core_sources)
  message(FATAL_ERROR "The core library has no sources (${CORE_SOURCES})")
endif()
set(core_display_sources ${core_sources})
list(FILTER core_display_sources INCLUDE REGEX "(^|/)ui/")
if(core_display_sources)
  list(JOIN core_display_sources "\n  " text)
  message(FATAL_ERROR "The core library holds sources of ui/ folders:\n  ${text}")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
list(FILTER sources EXCLUDE REGEX "(^|/)ui/")
list(REMOVE_ITEM sources main.cpp)
list(APPEND sources ${core_sources})
list(REMOVE_DUPLICATES sources)

set(offenders "")
foreach(source IN LISTS sources)
  included_headers("${SOURCE_DIR}" "${source}" headers)
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "^(QtGui|QtWidgets)/" "" name "${header}")
    if(header MATCHES "^(QtGui|QtWidgets)/" OR name IN_LIST display_headers)
      list(APPEND offenders "${source}: ${header}")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
report_includes(${count} "${offenders}" "Display-free sources include QtGui or QtWidgets headers"
                "display-free sources include no QtGui or QtWidgets header")
