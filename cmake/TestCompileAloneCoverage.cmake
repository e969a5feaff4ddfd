# Checks the rule by which the compile-alone check (CompileAlone.cmake) leaves a header without a
# unit of its own: only when its own source includes it before anything else. Each case writes a
# header and a source under WORK_DIR and says whether the source covers the header; a rule that
# skipped too many headers would let a missing include through, one that skipped none would only
# cost time, so both directions are cases.
#
#   cmake -DWORK_DIR=… -P TestCompileAloneCoverage.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/CompileAlone.cmake)

# name | the source's opening (\n between lines) | covered
set(cases
  "first|#include \"Widget.h\"\n#include <QString>\n|TRUE"
  "by its path below the include folder|#include \"shop/Widget.h\"\n|TRUE"
  "below comments and blank lines|// Why the widget exists.\n\n  // More.\n#include \"Widget.h\"\n|TRUE"
  "spaced directive|  #  include \"Widget.h\"\n|TRUE"
  "second|#include <QString>\n#include \"Widget.h\"\n|FALSE"
  "after a definition|#define WIDGET_EXTRA 1\n#include \"Widget.h\"\n|FALSE"
  "after a pragma|#pragma GCC diagnostic ignored \"-Wshadow\"\n#include \"Widget.h\"\n|FALSE"
  "after a block comment|/* licence */\n#include \"Widget.h\"\n|FALSE"
  "another header first|#include \"Gadget.h\"\n#include \"Widget.h\"\n|FALSE"
  "a header of the same name elsewhere|#include \"other/Widget.h\"\n|FALSE"
  "angle brackets|#include <Widget.h>\n|FALSE"
  "no include|namespace shop {}\n|FALSE")

set(root "${WORK_DIR}/tree")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 opening)
  list(GET fields 2 expected)
  string(REPLACE "\\n" "\n" opening "${opening}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/shop/Widget.h" "#pragma once\n")
  file(WRITE "${root}/shop/Gadget.h" "#pragma once\n")
  file(WRITE "${root}/other/Widget.h" "#pragma once\n")
  file(WRITE "${root}/shop/Widget.cpp" "${opening}namespace shop {}\n")
  lumenrake_source_includes_first("${root}/shop/Widget.cpp" "${root}/shop/Widget.h" "${root}" covered)
  if(NOT covered STREQUAL expected)
    string(APPEND failures "\n  ${name}: covered is ${covered}, expected ${expected}")
  endif()
endforeach()
file(REMOVE_RECURSE "${root}")
if(failures)
  message(FATAL_ERROR "The compile-alone check decides wrongly whether a source covers its header:${failures}")
endif()
