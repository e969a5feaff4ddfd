# The application ships built from one source at a time (the app preset and the Debian package),
# each given its library's precompiled header first (cmake/PrecompiledHeaders.cmake), while the
# test preset compiles unity batches, where a source or header that misses an include still
# compiles whenever an earlier file of its batch included it. So a library registered here is
# built one source at a time in every tree, and the check compiles each of its headers that no
# source compiles first on its own, as a source that includes only it, with the library's flags and
# warnings, checking syntax and types only (cmake/syntax-only.sh). The test command builds it (the
# target `compile_alone`); a plain build of the preset leaves it out, so that a change to a header
# does not recheck every file that includes it while one works. With the precompiled header, a
# source built alone costs about a second of clang's time, less than a second pass over it would.
# A header's unit here is compiled without the precompiled header, as strictly as before.
#
# A header whose own source (the same name, .cpp, in its folder) includes it first, with nothing
# but comments and blank lines above, is already compiled alone when that source is, as every build
# compiles it: the compiler meets the header before anything but the library's precompiled header
# could supply what it misses. Such a header gets no unit of its own; every other header keeps one.
# Whether a source still includes its header first is read when the tree is configured, and each
# source read is a configure dependency, so that a source that stops doing so gives its header a
# unit back at the next build.
#
# The test preset builds with clang++, whose code generation with the sanitizers takes about half
# g++'s time, while the application ships built with g++. LUMENRAKE_SHIPPING_CXX names that
# compiler (the test preset sets g++): the check then also reads every source of the library with
# it, in unity batches, syntax and types only with warnings as errors, so that a source the
# shipping compiler rejects fails the test command. Batched, that costs about a tenth of reading
# each source alone.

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

# Gives ${target} the include paths, definitions, options and links of ${library}, its private ones
# too, and runs its compiles through cmake/syntax-only.sh with the launcher arguments that follow.
function(lumenrake_checks_like target library)
  get_target_property(links ${library} LINK_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${links})
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
    get_target_property(values ${library} ${property})
    if(values)
      set_property(TARGET ${target} APPEND PROPERTY ${property} ${values})
    endif()
  endforeach()
  set(launcher "${PROJECT_SOURCE_DIR}/cmake/syntax-only.sh" ${ARGN})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()

# Builds ${target} one source at a time and makes the target ${target}_alone, which checks it.
function(lumenrake_compile_alone target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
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
  set(library_sources "")
  set(checked "")
  set(covered 0)
  foreach(path IN LISTS paths)
    if(path MATCHES "\\.cpp$")
      list(APPEND library_sources "${path}")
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
  message(STATUS "${target}: built one source at a time, ${units} headers compiled alone, ${covered} checked"
                 " through their own source")
  add_custom_target(${target}_alone)
  if(checked)
    add_library(${target}_headers_alone OBJECT EXCLUDE_FROM_ALL ${checked})
    set_target_properties(${target}_headers_alone PROPERTIES UNITY_BUILD OFF)
    lumenrake_checks_like(${target}_headers_alone ${target})
    add_dependencies(${target}_alone ${target}_headers_alone)
  endif()
  if(LUMENRAKE_SHIPPING_CXX AND library_sources)
    add_library(${target}_shipping_compiler OBJECT EXCLUDE_FROM_ALL ${library_sources})
    set_target_properties(${target}_shipping_compiler PROPERTIES UNITY_BUILD ON)
    lumenrake_checks_like(${target}_shipping_compiler ${target} --compiler "${LUMENRAKE_SHIPPING_CXX}" --)
    # What the tree sets for g++'s unity batches (CMakeLists.txt) when g++ is the tree's compiler.
    target_compile_options(${target}_shipping_compiler PRIVATE -Wno-subobject-linkage)
    add_dependencies(${target}_alone ${target}_shipping_compiler)
  endif()
endfunction()

# Every library's check, as one target.
function(lumenrake_compile_alone_target)
  set(checks "")
  foreach(target IN LISTS ARGN)
    lumenrake_compile_alone(${target})
    list(APPEND checks ${target}_alone)
  endforeach()
  add_custom_target(compile_alone)
  add_dependencies(compile_alone ${checks})
endfunction()
