# Fails when a source of the engine or the model includes a header of the application layer: the
# engine talks to the window only through its Presentation interface, and the model knows neither.
# Sources are those under SOURCE_DIR/engine and SOURCE_DIR/model; a header of the application layer
# is one included as "app/…".
#
#   cmake -DSOURCE_DIR=… -P CheckEngineLayer.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeChecks.cmake)

if(NOT IS_DIRECTORY "${SOURCE_DIR}/engine" OR NOT IS_DIRECTORY "${SOURCE_DIR}/model")
  message(FATAL_ERROR "SOURCE_DIR holds no engine and model folders: '${SOURCE_DIR}'")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/engine/*.cpp" "${SOURCE_DIR}/engine/*.h"
     "${SOURCE_DIR}/model/*.cpp" "${SOURCE_DIR}/model/*.h")

set(offenders "")
foreach(source IN LISTS sources)
  included_headers("${SOURCE_DIR}" "${source}" headers)
  foreach(header IN LISTS headers)
    if(header MATCHES "^app/")
      list(APPEND offenders "${source}: ${header}")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
report_includes(${count} "${offenders}" "Engine and model sources include application headers"
                "engine and model sources include no application header")
