# What the include checks share: reading a source's included headers, and failing with the list of
# offending includes or reporting how many sources passed.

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

# Fails with FAILURE and the offending "source: header" lines when there are any; otherwise reports
# that COUNT sources passed, followed by SUCCESS.
function(report_includes count offenders failure success)
  if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "${failure}:\n  ${text}")
  endif()
  message(STATUS "${count} ${success}")
endfunction()
