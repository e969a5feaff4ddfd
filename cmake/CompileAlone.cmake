# The application ships built from one source at a time (the app preset and the Debian package),
# while the test preset compiles unity batches, where a source or header that misses an include
# still compiles whenever an earlier file of its batch included it. This check compiles every
# source of a library on its own, and every header on its own as a source that includes only it,
# with the library's flags and warnings, checking syntax and types only (cmake/syntax-only.sh), so
# that it meets what a build without batches meets for a fraction of its cost. The test command
# builds it (the target `compile_alone`); a plain build of the preset leaves it out, so that a
# change to a header does not recheck every file that includes it while one works.
#
# A header whose own source (the same name, .cpp, in its folder) includes it first, with nothing
# but comments and blank lines above, is already compiled alone when that source is: the compiler
# meets the header before anything else could supply what it misses. Such a header gets no unit of
# its own, which halves the check; every other header keeps one. Whether a source still includes
# its header first is read when the tree is configured, and each source read is a configure
# dependency, so that a source that stops doing so gives its header a unit back at the next build.

# Sets ${out} to TRUE when ${source} opens with an include of ${header} (both absolute paths), read
# as the compiler resolves a quoted include: beside the source first, then below ${source_dir} (the
# libraries' include folder).
function(lumenrake_source_includes_first source header source_dir out)
  set(${out} FALSE PARENT_SCOPE)
  file(READ "${source}" opening LIMIT 8192)
  if(NOT opening MATCHES "^(([ \t]*(//[^\n]*)?\n)*)[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
    return()
  endif()
  set(name "${CMAKE_MATCH_4}")
  get_filename_component(source_folder "${source}" DIRECTORY)
  if(EXISTS "${source_folder}/${name}")
    set(resolved "${source_folder}/${name}")
  else()
    set(resolved "${source_dir}/${name}")
  endif()
  cmake_path(NORMAL_PATH resolved)
  set(expected "${header}")
  cmake_path(NORMAL_PATH expected)
  if(resolved STREQUAL expected)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(lumenrake_compile_alone target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths "")
  foreach(source IN LISTS sources)
    set(path "${source}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${source_dir}/${path}")
    endif()
    list(APPEND paths "${path}")
  endforeach()
  get_target_property(unity ${target} UNITY_BUILD)
  set(checked "")
  set(covered 0)
  set(built_alone 0)
  foreach(path IN LISTS paths)
    if(path MATCHES "\\.cpp$")
      # A source kept out of the batches (UnityBuild.cmake) is compiled on its own by the build
      # itself, with these flags, so a second pass over it here would find nothing new.
      get_source_file_property(outside_batches "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(unity AND outside_batches)
        math(EXPR built_alone "${built_alone} + 1")
        continue()
      endif()
      list(APPEND checked "${path}")
    elseif(path MATCHES "\\.h$")
      string(REGEX REPLACE "\\.h$" ".cpp" own_source "${path}")
      if(own_source IN_LIST paths)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${own_source}")
        lumenrake_source_includes_first("${own_source}" "${path}" "${source_dir}" first)
        if(first)
          math(EXPR covered "${covered} + 1")
          continue()
        endif()
      endif()
      file(RELATIVE_PATH relative "${source_dir}" "${path}")
      set(unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_alone/${relative}.cpp")
      file(GENERATE OUTPUT "${unit}" CONTENT "#include \"${relative}\"\n")
      list(APPEND checked "${unit}")
    endif()
  endforeach()
  list(LENGTH checked units)
  message(STATUS "${target}: ${units} units compiled alone, ${covered} headers checked through their own"
                 " source, ${built_alone} sources compiled alone by the build")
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
