# What the include checks share: reading a source's included headers, finding where one lies, and
# failing with the list of offending includes or reporting how many sources passed.

# Sets OUT to the headers SOURCE_DIR/SOURCE includes, as written between the quotes or brackets.
function(included_headers source_dir source out)
  file(STRINGS "${source_dir}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(headers "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    list(APPEND headers "${header}")
  endforeach()
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

# Sets OUT to the number of the line (from 1) where SOURCE_DIR/SOURCE first includes HEADER.
function(include_line source_dir source header out)
  file(READ "${source_dir}/${source}" content)
  string(REGEX MATCH "(^|\n)[ \t]*#[ \t]*include[ \t]*[<\"]${header}[>\"]" found "${content}")
  string(FIND "${content}" "${found}" position)
  set(line 0)
  if(position GREATER_EQUAL 0)
    if(found MATCHES "^\n")
      math(EXPR position "${position} + 1")
    endif()
    string(SUBSTRING "${content}" 0 ${position} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks line)
    math(EXPR line "${line} + 1")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Sets OUT to the path, relative to SOURCE_ROOT (absolute), of HEADER as SOURCE (relative to
# SOURCE_ROOT) includes it: read as the compiler finds it, beside the source first ("Foo.h",
# "../planning/Foo.h"), then from SOURCE_ROOT ("planning/Foo.h").
function(included_path source_root source header out)
  cmake_path(GET source PARENT_PATH source_folder)
  cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY "${source_root}/${source_folder}" NORMALIZE
             OUTPUT_VARIABLE beside)
  if(EXISTS "${beside}")
    cmake_path(RELATIVE_PATH beside BASE_DIRECTORY "${source_root}" OUTPUT_VARIABLE path)
  else()
    cmake_path(NORMAL_PATH header OUTPUT_VARIABLE path)
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Sets OUT to the folder of SOURCE_ROOT (absolute) that PATH (relative to it) lies in: its first
# folder, except that app/'s subfolders (app/shell, app/today …) are folders of their own;
# empty when PATH lies in none (a source directly in SOURCE_ROOT, Qt, the standard library).
function(source_folder source_root path out)
  set(folder "")
  # Apart, since an if() expands its ${…} before its MATCHES sets the match variables.
  set(subfolder "")
  if(path MATCHES "^app/([^/]+)/")
    set(subfolder "app/${CMAKE_MATCH_1}")
  endif()
  if(subfolder AND IS_DIRECTORY "${source_root}/${subfolder}")
    set(folder "${subfolder}")
  elseif(path MATCHES "^([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL "..")
    if(IS_DIRECTORY "${source_root}/${CMAKE_MATCH_1}")
      set(folder "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Fails with FAILURE and the offending "source: header" lines when there are any; otherwise reports
# that COUNT sources passed, followed by SUCCESS.
function(report_includes count offenders failure success)
  if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "${failure}:\n  ${text}")
  endif()
  message(STATUS "${count} ${success}")
endfunction()
