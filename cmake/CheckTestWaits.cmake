# Fails when a test waits with a limit that a loaded machine can reach, or rests for a set time
# outside the files allowed to. Every source and header under TESTS_DIR is read:
# - a wait with a limit must pass kHangGuardMs (tests/support/Waits.h) among its arguments, unless
#   the comment right above the call or one on the lines of the call says "short wait": a wait that
#   shows that something does NOT happen keeps a short limit, and says so. The waits with a limit
#   are QTest's qWaitFor… (qWaitFor, qWaitForWindowActive …), a process's or a socket's
#   waitForStarted, waitForReadyRead, waitForConnected, waitForBytesWritten, waitForDisconnected
#   and waitForFinished (whose default is 30 seconds), and wait on a QSignalSpy that the file
#   declares, by value or through a pointer (whose default is five); a spy held in a container of
#   pointers makes every wait through a pointer (->wait) of the file one. A waitForFinished()
#   without arguments is a transfer job's, which has no limit, and passes;
# - a helper of the tests that takes a time limit defaulting to the hang guard
#   (processEventsUntil) passes on its default, and a limit given must be kHangGuardMs as above;
# - a time limit a function takes (a parameter named …Ms, …Milliseconds or …Timeout…) may not
#   default to a set number: its default is kHangGuardMs, so that a helper's callers are held to
#   the rule too;
# - a rest for a set time (QTest::qWait(N), std::this_thread::sleep_for or sleep_until, QThread's
#   msleep, usleep or sleep) is allowed only in the files ALLOWED_SLEEPS lists (paths relative to
#   TESTS_DIR, separated by commas), and there only with such a comment too.
# Each offending call is named with its file and line.
#
#   cmake -DTESTS_DIR=… [-DALLOWED_SLEEPS=a/FooTest.cpp,b/BarTest.cpp] -P CheckTestWaits.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${TESTS_DIR}")
  message(FATAL_ERROR "TESTS_DIR is not a folder: '${TESTS_DIR}'")
endif()
string(REPLACE "," ";" allowed_sleeps "${ALLOWED_SLEEPS}")

file(GLOB_RECURSE sources RELATIVE "${TESTS_DIR}" "${TESTS_DIR}/*.cpp" "${TESTS_DIR}/*.h")
list(SORT sources)
set(limited_waits "QTest::qWait[A-Za-z]*|waitFor(Started|ReadyRead|Connected|BytesWritten|Disconnected|Finished)")
# The helpers whose limit, their last argument, defaults to the hang guard.
set(guarded_helpers "processEventsUntil")
set(limit_parameter "[(,][ \t\n]*(int|qint64|long)[ \t]+[A-Za-z_]*(Ms|Milliseconds|milliseconds|[Tt]imeout[A-Za-z]*)[ \t]*=[ \t]*[0-9][0-9']*")
set(rests "sleep_for|sleep_until|QThread::sleep|msleep|usleep")
set(offences "")
set(calls_seen 0)

foreach(source IN LISTS sources)
  file(READ "${TESTS_DIR}/${source}" text)
  # A signal spy's wait is one with a limit: the spies the file declares, by name.
  set(call_pattern "(${limited_waits}|${guarded_helpers}|${rests})[ \t]*\\(")
  string(REGEX MATCHALL "QSignalSpy[ \t*&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({=;]" spies "${text}")
  list(TRANSFORM spies REPLACE "^QSignalSpy[ \t*&]+([A-Za-z_][A-Za-z0-9_]*).*$" "\\1")
  # Spies held through a smart pointer, by name.
  string(REGEX MATCHALL "_ptr<QSignalSpy>[ \t&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({=;]" held "${text}")
  list(TRANSFORM held REPLACE "^_ptr<QSignalSpy>[ \t&]+([A-Za-z_][A-Za-z0-9_]*).*$" "\\1")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*std::make_(unique|shared)<QSignalSpy>" made "${text}")
  list(TRANSFORM made REPLACE "^([A-Za-z_][A-Za-z0-9_]*).*$" "\\1")
  list(APPEND spies ${held} ${made})
  set(spy_waits "")
  if(spies)
    list(REMOVE_DUPLICATES spies)
    list(JOIN spies "|" spy_names)
    set(spy_waits "|(${spy_names})(\\.|->)wait")
  endif()
  # Spies in a container of pointers are reached through an element: any wait through a pointer.
  if(text MATCHES "_ptr<QSignalSpy>[ \t]*>")
    string(APPEND spy_waits "|->wait")
  endif()
  set(call_pattern "(${limited_waits}|${guarded_helpers}|${rests}${spy_waits})[ \t]*\\(")
  # Time limits that default to a set number, each named with its line.
  set(rest_of_text "${text}")
  set(declaration_line 1)
  while(rest_of_text MATCHES "${limit_parameter}")
    string(REGEX REPLACE "^[(,][ \t\n]*" "" declaration "${CMAKE_MATCH_0}")
    string(FIND "${rest_of_text}" "${declaration}" at)
    string(SUBSTRING "${rest_of_text}" 0 ${at} skipped)
    string(REGEX MATCHALL "\n" newlines "${skipped}")
    list(LENGTH newlines skipped_lines)
    math(EXPR declaration_line "${declaration_line} + ${skipped_lines}")
    string(REGEX MATCH "[A-Za-z_]+[ \t]*=" parameter "${declaration}")
    string(REGEX REPLACE "[ \t]*=$" "" parameter "${parameter}")
    list(APPEND offences "${source}:${declaration_line}: ${parameter} defaults to a set time: default to kHangGuardMs")
    string(LENGTH "${skipped}${declaration}" consumed)
    string(SUBSTRING "${rest_of_text}" ${consumed} -1 rest_of_text)
    string(REGEX MATCHALL "\n" newlines "${declaration}")
    list(LENGTH newlines declaration_lines)
    math(EXPR declaration_line "${declaration_line} + ${declaration_lines}")
  endwhile()
  string(LENGTH "${text}" text_length)
  set(offset 0)
  set(line 1)
  while(offset LESS text_length)
    string(SUBSTRING "${text}" ${offset} -1 tail)
    string(REGEX MATCH "${call_pattern}" call "${tail}")
    if(NOT call)
      break()
    endif()
    string(FIND "${tail}" "${call}" at)
    string(SUBSTRING "${tail}" 0 ${at} skipped)
    string(REGEX MATCHALL "\n" newlines "${skipped}")
    list(LENGTH newlines skipped_lines)
    math(EXPR line "${line} + ${skipped_lines}")
    string(LENGTH "${call}" call_length)
    math(EXPR call_start "${offset} + ${at}")
    math(EXPR args_start "${call_start} + ${call_length}")
    math(EXPR offset "${args_start}")
    math(EXPR calls_seen "${calls_seen} + 1")

    # The arguments run to the parenthesis that closes the call: balanced groups inside them
    # (parentheses, a lambda's braces) are taken out, innermost first, until the first ")" left is
    # the closing one. What is left are the call's own arguments: a guard inside a lambda or a
    # nested call is not the wait's limit.
    string(SUBSTRING "${text}" ${args_start} 3000 args)
    set(marked "${args}")
    while(TRUE)
      string(REGEX REPLACE "\\([^()]*\\)|{[^{}]*}" "" next "${marked}")
      if(next STREQUAL marked)
        break()
      endif()
      set(marked "${next}")
    endwhile()
    string(FIND "${marked}" ")" close)
    if(close LESS 0)
      set(close 0)
    endif()
    string(SUBSTRING "${marked}" 0 ${close} arguments)
    # The text a comment may stand in: the comment lines right above the call, the call's lines.
    math(EXPR before_start "${call_start} - 1000")
    if(before_start LESS 0)
      set(before_start 0)
    endif()
    math(EXPR before_length "${call_start} - ${before_start}")
    string(SUBSTRING "${text}" ${before_start} ${before_length} before)
    string(REGEX MATCH "(\n[ \t]*//[^\n]*)*\n[^\n]*$" before "\n${before}")
    string(SUBSTRING "${marked}" ${close} 400 after)
    string(REGEX MATCH "^[^\n]*" after "${after}")
    string(TOLOWER "${before}${call}${arguments}${after}" context)
    string(FIND "${context}" "short wait" said_short)

    string(REGEX REPLACE "[ \t]*\\($" "" name "${call}")
    string(REGEX REPLACE "^(.*(\\.|->)|->)wait$" "QSignalSpy::wait" name "${name}")
    string(REGEX MATCH "^(QTest::qWait|${rests})$" rest "${name}")
    string(STRIP "${arguments}" bare_arguments)
    if(rest)
      list(FIND allowed_sleeps "${source}" allowed)
      if(allowed LESS 0)
        list(APPEND offences "${source}:${line}: ${name} rests for a set time: wait for a condition")
      elseif(said_short LESS 0)
        list(APPEND offences "${source}:${line}: ${name} without a comment saying it is a short wait")
      endif()
    elseif(name STREQUAL "waitForFinished" AND bare_arguments STREQUAL "")
      # A transfer job's wait, which has no limit.
    elseif(name MATCHES "^(${guarded_helpers})$" AND NOT arguments MATCHES ",")
      # On its default, the hang guard.
    else()
      string(FIND "${arguments}" "kHangGuardMs" guarded)
      if(guarded LESS 0 AND said_short LESS 0)
        list(APPEND offences "${source}:${line}: ${name} without kHangGuardMs")
      endif()
    endif()
  endwhile()
endforeach()

if(offences)
  list(LENGTH offences count)
  list(JOIN offences "\n  " listed)
  message(FATAL_ERROR
          "${count} test waits can run out on a loaded machine (pass kHangGuardMs, or say \"short wait\" "
          "in a comment where the wait shows that something does not happen):\n  ${listed}")
endif()
message(STATUS "${calls_seen} test waits, each with the hang guard or a short wait said")
