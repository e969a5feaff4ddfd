# Fails when a source of the engine or the model includes a header of a layer above it. The model
# includes only the model; the engine only itself and the model. Every other folder of SOURCE_DIR
# (the subsystems: integration/, planning/, review/ …, and the application layer app/, where the
# composition root lives) sits above both: the engine talks to the window only through its
# Presentation interface and to the subsystems through the interfaces of Services.h.
# Sources are those under SOURCE_DIR/engine and SOURCE_DIR/model. An include is read as the
# compiler finds it: beside the source first ("Foo.h", "../planning/Foo.h"), then from SOURCE_DIR
# ("planning/Foo.h"); one whose first folder is no folder of SOURCE_DIR (Qt, the standard library)
# is left alone.
#
#   cmake -DSOURCE_DIR=… -P CheckEngineLayer.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeChecks.cmake)

if(NOT IS_DIRECTORY "${SOURCE_DIR}/engine" OR NOT IS_DIRECTORY "${SOURCE_DIR}/model")
  message(FATAL_ERROR "SOURCE_DIR holds no engine and model folders: '${SOURCE_DIR}'")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE OUTPUT_VARIABLE source_root)

set(allowed_engine engine model)
set(allowed_model model)

set(sources "")
set(offenders "")
foreach(layer engine model)
  file(GLOB_RECURSE layer_sources RELATIVE "${source_root}" "${source_root}/${layer}/*.cpp"
       "${source_root}/${layer}/*.h")
  list(APPEND sources ${layer_sources})
  foreach(source IN LISTS layer_sources)
    included_headers("${source_root}" "${source}" headers)
    foreach(header IN LISTS headers)
      included_path("${source_root}" "${source}" "${header}" path)
      source_folder("${source_root}" "${path}" folder)
      if(folder AND NOT folder IN_LIST allowed_${layer})
        list(APPEND offenders "${source}: ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH sources count)
report_includes(${count} "${offenders}" "Engine and model sources include headers of the layers above them"
                "engine and model sources include no header of the layers above them")
