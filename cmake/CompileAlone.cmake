# The application ships built from one source at a time (the app preset and the Debian package),
# while the test preset compiles unity batches, where a source or header that misses an include
# still compiles whenever an earlier file of its batch included it. This check compiles every
# source of a library on its own, and every header on its own as a source that includes only it,
# with the library's flags and warnings, checking syntax and types only (cmake/syntax-only.sh), so
# that it meets what a build without batches meets for a fraction of its cost. The test command
# builds it (the target `compile_alone`); a plain build of the preset leaves it out, so that a
# change to a header does not recheck every file that includes it while one works.
function(lumenrake_compile_alone target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(checked "")
  foreach(source IN LISTS sources)
    set(path "${source}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${source_dir}/${path}")
    endif()
    if(path MATCHES "\\.cpp$")
      list(APPEND checked "${path}")
    elseif(path MATCHES "\\.h$")
      file(RELATIVE_PATH relative "${source_dir}" "${path}")
      set(unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_alone/${relative}.cpp")
      file(GENERATE OUTPUT "${unit}" CONTENT "#include \"${relative}\"\n")
      list(APPEND checked "${unit}")
    endif()
  endforeach()
  add_library(${target}_alone OBJECT EXCLUDE_FROM_ALL ${checked})
  set_target_properties(${target}_alone PROPERTIES
    UNITY_BUILD OFF AUTOMOC OFF AUTORCC OFF
    CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/syntax-only.sh")
  # The same include paths, definitions and options as the library itself, its private ones too.
  get_target_property(links ${target} LINK_LIBRARIES)
  target_link_libraries(${target}_alone PRIVATE ${links})
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
    get_target_property(values ${target} ${property})
    if(values)
      set_property(TARGET ${target}_alone APPEND PROPERTY ${property} ${values})
    endif()
  endforeach()
endfunction()

# Every library's check, as one target.
function(lumenrake_compile_alone_target)
  set(checks "")
  foreach(target IN LISTS ARGN)
    lumenrake_compile_alone(${target})
    list(APPEND checks ${target}_alone)
  endforeach()
  add_custom_target(compile_alone DEPENDS ${checks})
endfunction()
