# Runs CheckTestWaits.cmake on a small test tree written under WORK_DIR: waits with the hang guard
# (on one line, across lines, inside nested calls), short waits that say so (in a comment above
# the call or after it), a transfer job's wait without a limit and a rest in a file of the allowed
# list must pass; a wait with a limit of its own (QTest's, a process's, a socket's, a signal
# spy's, held by value or through a pointer, a helper's), a process wait on its default, a helper's
# limit that defaults to a set time, a rest outside the list (QTest's, a thread's sleep) and a
# rest of the list without the comment must each be named with its line, and nothing else.
#
#   cmake -DWORK_DIR=… -P TestTestWaitsCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR is not set")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckTestWaits.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_check tree out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTESTS_DIR=${WORK_DIR}/${tree} -DALLOWED_SLEEPS=a/Rests.cpp,b/Other.cpp
                          -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# Waits that keep the rule.
file(WRITE "${WORK_DIR}/good/a/Waits.cpp"
     "TEST(A, B)\n{\n"
     "    ASSERT_TRUE(QTest::qWaitFor([&] { return f(g(1), 2); }, kHangGuardMs));\n"
     "    ASSERT_TRUE(QTest::qWaitFor(\n        [&] {\n            return done;\n        },\n        kHangGuardMs));\n"
     "    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));\n"
     "    ASSERT_TRUE(process.waitForStarted(kHangGuardMs));\n"
     "    // The button does nothing while it is off: a short wait,\n    // to show that nothing starts.\n"
     "    EXPECT_FALSE(QTest::qWaitFor([&] { return started; }, 1000));\n"
     "    EXPECT_FALSE(process.waitForReadyRead(100)); // a Short Wait: nothing is written\n"
     "    ASSERT_TRUE(process.waitForFinished(kHangGuardMs));\n"
     "    job->waitForFinished();\n"
     "    QSignalSpy shown(&panel, &Panel::shown);\n"
     "    ASSERT_TRUE(shown.wait(kHangGuardMs));\n"
     "    released.wait();\n"
     "    ASSERT_TRUE(processEventsUntil([&] { return done; }));\n"
     "    ASSERT_TRUE(processEventsUntil([&] { return g(1, 2); }, kHangGuardMs));\n"
     "    auto saved = std::make_unique<QSignalSpy>(&store, &Store::saved);\n"
     "    ASSERT_TRUE(saved->wait(kHangGuardMs));\n"
     "}\n"
     "bool startHelper(const QString &program, int timeoutMs = kHangGuardMs);\n")
file(WRITE "${WORK_DIR}/good/a/Rests.cpp"
     "void f()\n{\n    QTest::qWait(300); // a short wait, to show that nothing closes\n"
     "    // a short wait that hangs the thread on purpose\n    QThread::msleep(900);\n}\n")
run_check(good result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The check refused waits that keep the rule:\n${output}")
endif()
if(NOT output MATCHES "14 test waits")
  message(FATAL_ERROR "The check did not read every wait:\n${output}")
endif()

# Waits that a loaded machine can see run out.
file(WRITE "${WORK_DIR}/bad/a/Waits.cpp"
     "TEST(A, B)\n{\n"
     "    ASSERT_TRUE(QTest::qWaitFor([&] { return f(kHangGuardMs); }, 60000));\n"
     "    // kHangGuardMs is not passed below\n    ASSERT_TRUE(other());\n"
     "    ASSERT_TRUE(QTest::qWaitFor(\n        [&] { return done; },\n        10'000));\n"
     "    ASSERT_TRUE(app.waitForStarted());\n"
     "    QTest::qWait(200);\n"
     "    ASSERT_TRUE(QTest::qWaitForWindowActive(window));\n"
     "    ASSERT_TRUE(crashing.waitForFinished(60000));\n"
     "    ASSERT_TRUE(socket.waitForConnected());\n"
     "    QSignalSpy *shown = new QSignalSpy(&panel, &Panel::shown);\n"
     "    ASSERT_TRUE(shown->wait());\n"
     "    std::this_thread::sleep_for(std::chrono::milliseconds(200));\n"
     "    QThread::msleep(50);\n"
     "    ASSERT_TRUE(processEventsUntil([&] { return f(1, 2); }, 10000));\n"
     "    auto saved = std::make_unique<QSignalSpy>(&store, &Store::saved);\n"
     "    ASSERT_TRUE(saved->wait());\n"
     "}\n"
     "QByteArray start(const QString &program,\n                 int timeoutMs = 60000);\n")
file(WRITE "${WORK_DIR}/bad/b/Spies.cpp"
     "std::map<int, std::unique_ptr<QSignalSpy>> spies;\n"
     "TEST(A, C)\n{\n    ASSERT_TRUE(spies.at(1)->wait(500));\n}\n")
file(WRITE "${WORK_DIR}/bad/a/Rests.cpp"
     "void f()\n{\n    // the loop turns\n    QTest::qWait(300);\n    QTest::qWait(10); // a short wait\n}\n")
run_check(bad result output)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed waits that can run out:\n${output}")
endif()
string(REGEX MATCHALL "[ab]/[A-Za-z]+\\.cpp:[0-9]+: [^\n]+" listed "${output}")
set(expected
    "a/Rests.cpp:4: QTest::qWait without a comment saying it is a short wait"
    "a/Waits.cpp:23: timeoutMs defaults to a set time: default to kHangGuardMs"
    "a/Waits.cpp:3: QTest::qWaitFor without kHangGuardMs"
    "a/Waits.cpp:6: QTest::qWaitFor without kHangGuardMs"
    "a/Waits.cpp:9: waitForStarted without kHangGuardMs"
    "a/Waits.cpp:10: QTest::qWait rests for a set time: wait for a condition"
    "a/Waits.cpp:11: QTest::qWaitForWindowActive without kHangGuardMs"
    "a/Waits.cpp:12: waitForFinished without kHangGuardMs"
    "a/Waits.cpp:13: waitForConnected without kHangGuardMs"
    "a/Waits.cpp:15: QSignalSpy::wait without kHangGuardMs"
    "a/Waits.cpp:16: sleep_for rests for a set time: wait for a condition"
    "a/Waits.cpp:17: msleep rests for a set time: wait for a condition"
    "a/Waits.cpp:18: processEventsUntil without kHangGuardMs"
    "a/Waits.cpp:20: QSignalSpy::wait without kHangGuardMs"
    "b/Spies.cpp:4: QSignalSpy::wait without kHangGuardMs")
if(NOT listed STREQUAL expected)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "The check named other waits than\n  ${expected_text}\n:\n${output}")
endif()
message(STATUS "The check passes waits that keep the rule and names each one that does not")
