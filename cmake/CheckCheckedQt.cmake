# The application counts on what Qt does without promising it (src/kit/ui/QtInternals.h), each
# reliance checked on one Qt, kWrittenForQt there. A newer Qt satisfies find_package all the same,
# so a distribution's update of Qt would build silently and break a reliance unseen until the
# desktop tests run on a real bus. This makes configuring against another major.minor fail, naming
# every reliance, unless LUMENRAKE_ACCEPT_UNCHECKED_QT is ON, which turns it into a warning.
#
# Used by the top CMakeLists.txt (lumenrake_check_qt_internals(<version>)) and alone, as its test
# runs it:
#   cmake -DQT_VERSION=6.5.0 -DSOURCE_DIR=… [-DLUMENRAKE_ACCEPT_UNCHECKED_QT=ON] -P CheckCheckedQt.cmake

# The major.minor the reliances were checked on, read where the code reads it.
function(lumenrake_checked_qt source_dir out_version)
  file(STRINGS ${source_dir}/src/kit/ui/QtInternals.h line REGEX "kWrittenForQt = QT_VERSION_CHECK")
  if(NOT line MATCHES "QT_VERSION_CHECK\\(([0-9]+), *([0-9]+)")
    message(FATAL_ERROR "kWrittenForQt is not found in src/kit/ui/QtInternals.h")
  endif()
  set(${out_version} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# The reliances' names, one a line, as the warnings at run time name them.
function(lumenrake_qt_reliances source_dir out_text)
  # A declaration may run over two lines as adjacent string literals; no name holds a semicolon.
  file(READ ${source_dir}/src/kit/ui/QtInternals.cpp source)
  string(REGEX MATCHALL "\nReliance [A-Za-z]+\\{[^;]*\\}" declarations "${source}")
  set(text "")
  foreach(declaration IN LISTS declarations)
    string(REPLACE "\\\"" "<quote>" declaration "${declaration}")
    string(REGEX REPLACE "\"[ ]*\n[ ]*\"" "" declaration "${declaration}")
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" name "${declaration}")
    string(REPLACE "<quote>" "\"" name "${name}")
    string(APPEND text "  - ${name}\n")
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "no reliance is found in src/kit/ui/QtInternals.cpp")
  endif()
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

function(lumenrake_check_qt_internals source_dir qt_version)
  lumenrake_checked_qt(${source_dir} checked)
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" found "${qt_version}")
  if(found VERSION_EQUAL checked)
    return()
  endif()
  lumenrake_qt_reliances(${source_dir} reliances)
  set(text "Qt ${qt_version} is not the Qt ${checked} that the reliances on Qt's internals were "
           "checked on (src/kit/ui/QtInternals.h). Each of these may no longer hold:\n${reliances}"
           "Run the tests that check them (tests/kit/ui/QtInternalsTest.cpp, and on an "
           "accessibility bus tests/app/shell/desktop/QtBridgeTest.cpp and the screen reader's tests "
           "beside it), mend what fails, then move kWrittenForQt to ${found}.")
  if(LUMENRAKE_ACCEPT_UNCHECKED_QT)
    message(WARNING ${text})
  else()
    message(FATAL_ERROR ${text} "\nTo build all the same, configure with -DLUMENRAKE_ACCEPT_UNCHECKED_QT=ON.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  lumenrake_check_qt_internals(${SOURCE_DIR} ${QT_VERSION})
endif()
