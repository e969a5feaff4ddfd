/*
 * Checks the value types and free functions behind the compact panel, without a controller or a
 * window. The stored setting becomes a display mode, and the policy combines that mode with the
 * day to decide whether the panel is enabled. `CompactExecutionPanelState::make` turns the running
 * task, today's active tasks and a given time into a state, and
 * `CompactExecutionPanelPresentation::make` turns a state into the texts and flags of the view.
 * The last test covers where the panel is placed. Times are passed in as fixed values, so the
 * results do not depend on when the tests run.
 */
#include "integration/CompactExecutionPanel.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Tokyo has no daylight saving time, so the times in the tables differ by plain seconds and no row
// meets a skipped or repeated hour.
constexpr const char *kZone = "Asia/Tokyo";

// Today's active list, built from (title, estimate, status) rows; the task named "run" runs since
// `startedAt` with `recorded` seconds before that.
struct TodayList
{
    // Owns the tasks, while `active` holds plain pointers to them. Growing this vector moves the
    // smart pointers but not the tasks, so the pointers in `active` stay valid as long as the list
    // lives.
    std::vector<std::unique_ptr<TaskItem>> owned;
    std::vector<TaskItem *> active;

    TaskItem *add(const QString &title, qint64 estimate, const QString &status)
    {
        // The arguments are evaluated before the push, so `owned.size()` is still the old size:
        // the first task gets 0, the second 1, and the numbers follow the order of the calls.
        owned.push_back(std::make_unique<TaskItem>(title, estimate, zonedTime(kZone, 2026, 12, 14, 9, 0),
                                                   TaskSource::planned, double(owned.size())));
        owned.back()->setStatusRaw(status);
        active.push_back(owned.back().get());
        return owned.back().get();
    }
};

} // namespace

TEST(CompactPanelDisplayMode, RawValuesAndHowTheStoredSettingReads)
{
    // Each text is read in two ways. The exact reading accepts only the raw values, so a capital
    // letter or a trailing space gives nothing; the lenient one turns whatever it does not
    // recognise into `runningOnly`. A damaged setting therefore never switches the panel off.
    const struct
    {
        const char *stored;
        std::optional<CompactPanelDisplayMode> exact;
        CompactPanelDisplayMode reading;
    } cases[] = {
        {"off", CompactPanelDisplayMode::off, CompactPanelDisplayMode::off},
        {"runningOnly", CompactPanelDisplayMode::runningOnly, CompactPanelDisplayMode::runningOnly},
        {"", std::nullopt, CompactPanelDisplayMode::runningOnly},
        {"Off", std::nullopt, CompactPanelDisplayMode::runningOnly},
        {"off ", std::nullopt, CompactPanelDisplayMode::runningOnly},
        {"always", std::nullopt, CompactPanelDisplayMode::runningOnly},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(compactPanelDisplayModeFromRawValue(stored), c.exact);
        EXPECT_EQ(compactPanelDisplayModeReading(stored), c.reading);
    }
    // The round trip ties the two directions together: a raw value changed in only one of them
    // fails here.
    for (const CompactPanelDisplayMode mode : {CompactPanelDisplayMode::off, CompactPanelDisplayMode::runningOnly})
        EXPECT_EQ(compactPanelDisplayModeFromRawValue(compactPanelDisplayModeRawValue(mode)), mode);
}

TEST(CompactPanelPolicy, EnabledOnlyOnAStartedOpenDayWithTheSettingOn)
{
    const QDateTime started = zonedTime(kZone, 2026, 12, 14, 9, 0);
    const struct
    {
        const char *name;
        // The braces fill the fields in order: the mode, the start of the day if it has one,
        // whether the review is closed, whether a task runs, and whether the application is
        // active. The three flags in a row are easy to swap without a compile error.
        CompactPanelPolicy policy;
        bool enabled;
    } cases[] = {
        {"started, open, on", {CompactPanelDisplayMode::runningOnly, started, false, true, false}, true},
        {"setting off", {CompactPanelDisplayMode::off, started, false, true, false}, false},
        {"day not started", {CompactPanelDisplayMode::runningOnly, std::nullopt, false, true, false}, false},
        {"review closed", {CompactPanelDisplayMode::runningOnly, started, true, true, false}, false},
        // Neither the running task nor the activation takes part in the rule.
        {"nothing runs", {CompactPanelDisplayMode::runningOnly, started, false, false, false}, true},
        {"application active", {CompactPanelDisplayMode::runningOnly, started, false, true, true}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.policy.isEnabled(), c.enabled) << c.name;
}

TEST(CompactExecutionPanelState, ElapsedTextKeepsSecondsPastTheHour)
{
    // 3725 seconds are one hour, two minutes and five seconds, so 1:02:05. Below an hour there are
    // two parts, as in 754 = 12 * 60 + 34; from 3600 on the hour comes first, unpadded, and does
    // not wrap at 24, so 360000 gives 100 hours. Negative input reads as zero. The smallest qint64
    // is included because negating it would overflow.
    const struct
    {
        qint64 seconds;
        const char *expected;
    } cases[] = {{0, "00:00"},         {59, "00:59"},
                 {754, "12:34"},       {3599, "59:59"},
                 {3600, "1:00:00"},    {3725, "1:02:05"},
                 {36000, "10:00:00"},  {-1, "00:00"},
                 {-7200, "00:00"},     {std::numeric_limits<qint64>::min(), "00:00"},
                 {360000, "100:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(CompactExecutionPanelState::elapsedText(c.seconds), QString::fromUtf8(c.expected)) << c.seconds;
}

TEST(CompactExecutionPanelState, CompletionTextInTheUsersZone)
{
    // Must be alive while the text is made, as the completion time is written in the user's zone.
    // With another zone in force, the same instants would read differently.
    ScopedUserCalendar calendar{kZone, 2};
    const struct
    {
        const char *name;
        bool exceeded;
        std::optional<QDateTime> completion;
        // The hour has no leading zero and runs to 23, so midnight is 0:00. A missing time gives a
        // dash, and an exceeded estimate replaces even a time that is present.
        const char *expected;
    } cases[] = {
        {"morning", false, zonedTime(kZone, 2026, 12, 14, 9, 5), "9:05"},
        {"evening", false, zonedTime(kZone, 2026, 12, 14, 23, 59), "23:59"},
        {"midnight", false, zonedTime(kZone, 2026, 12, 15, 0, 0), "0:00"},
        {"no time", false, std::nullopt, "—"},
        {"exceeded wins", true, zonedTime(kZone, 2026, 12, 14, 9, 5), "超過中"},
    };
    for (const auto &c : cases) {
        CompactExecutionPanelState state;
        state.isTaskEstimateExceeded = c.exceeded;
        state.estimatedTaskCompletionTime = c.completion;
        EXPECT_EQ(state.estimatedTaskCompletionText(), QString::fromUtf8(c.expected)) << c.name;
    }
}

// The completion time is `now` plus what is left of the estimate: 30 minutes are 1800 seconds,
// less 600 recorded and 300 running leaves 900. The estimate counts as exceeded only when the work
// is greater than it, so 1500 of 1500 seconds ends now and 1501 is over, with no completion time.
// An estimate too large to become a date also has no completion time, but is not exceeded; a
// reader must not take a missing time for an exceeded estimate.
TEST(CompactExecutionPanelState, BuiltFromTheRunningTaskAndTodaysActiveOrder)
{
    ScopedUserCalendar calendar{kZone, 2};
    const QDateTime now = zonedTime(kZone, 2026, 12, 14, 10, 0);
    const struct
    {
        const char *name;
        QStringList statuses; // the running task is the one with "running"
        // In minutes, unlike the two fields below it, and given to each task of the row.
        qint64 estimate;
        qint64 recorded;   // seconds recorded before the running stretch
        qint64 runningFor; // seconds since the task started
        // The first task in list order that is not running, even when it stands before the running
        // one: with paused then running, the next is t0.
        std::optional<QString> next;
        std::optional<QDateTime> completion;
        bool exceeded;
        // These two flags follow from the position alone: the first task cannot move earlier and
        // the last cannot move later, so a task on its own can do neither.
        bool earlier;
        bool later;
    } cases[] = {
        {"25 of 25 minutes: the estimate ends now",
         {"running", "planned"},
         25,
         0,
         25 * 60,
         QStringLiteral("t1"),
         now,
         false,
         false,
         true},
        {"a second later it is exceeded",
         {"running", "planned"},
         25,
         0,
         25 * 60 + 1,
         QStringLiteral("t1"),
         std::nullopt,
         true,
         false,
         true},
        {"recorded time counts with the running stretch",
         {"paused", "running"},
         30,
         600,
         300,
         QStringLiteral("t0"),
         now.addSecs(900),
         false,
         true,
         false},
        {"in the middle, the next is the first that does not run",
         {"paused", "running", "planned"},
         10,
         0,
         0,
         QStringLiteral("t0"),
         now.addSecs(600),
         false,
         true,
         true},
        {"alone: no next task, no moves", {"running"}, 10, 0, 60, std::nullopt, now.addSecs(540), false, false, false},
        {"no estimate: any work exceeds it", {"running"}, 0, 0, 1, std::nullopt, std::nullopt, true, false, false},
        {"no estimate, no work: done now", {"running"}, 0, 0, 0, std::nullopt, now, false, false, false},
        {"an estimate beyond any date has no completion time, and no overflow",
         {"running"},
         std::numeric_limits<qint64>::max(),
         0,
         5,
         std::nullopt,
         std::nullopt,
         false,
         false,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TodayList today;
        TaskItem *running = nullptr;
        for (qsizetype i = 0; i < c.statuses.size(); ++i) {
            TaskItem *t = today.add(QStringLiteral("t%1").arg(i), c.estimate, c.statuses[i]);
            if (c.statuses[i] == u"running")
                running = t;
        }
        // Guards the table itself: a row without a "running" status would otherwise dereference
        // null below.
        ASSERT_TRUE(running);
        running->setActualSeconds(c.recorded);
        // Dating the start back makes the running stretch exactly `runningFor` seconds at `now`,
        // so the sum with the recorded seconds can be checked without waiting.
        running->setStartedAt(now.addSecs(-c.runningFor));
        running->setFirstAction(QStringLiteral("資料を開く"));

        const auto state = CompactExecutionPanelState::make(running, today.active, now);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->taskID, running->id());
        EXPECT_EQ(state->taskTitle, running->title());
        EXPECT_EQ(state->firstAction, QStringLiteral("資料を開く"));
        EXPECT_EQ(state->elapsedSeconds, c.recorded + c.runningFor);
        EXPECT_TRUE(state->isRunning);
        EXPECT_EQ(state->nextTaskTitle, c.next);
        EXPECT_EQ(state->estimatedTaskCompletionTime, c.completion);
        EXPECT_EQ(state->isTaskEstimateExceeded, c.exceeded);
        EXPECT_EQ(state->canMoveEarlier, c.earlier);
        EXPECT_EQ(state->canMoveLater, c.later);
    }
}

TEST(CompactExecutionPanelState, EdgesOfTheRunningTask)
{
    const QDateTime now = zonedTime(kZone, 2026, 12, 14, 10, 0);
    TodayList today;
    today.add(QStringLiteral("a"), 10, QStringLiteral("planned"));
    EXPECT_EQ(CompactExecutionPanelState::make(nullptr, today.active, now), std::nullopt);

    // A running task that is not among the active tasks cannot move; without a first action the
    // text is empty.
    TodayList other;
    // Kept in a second list so that the task is alive and running but absent from the list handed
    // to `make`.
    TaskItem *outside = other.add(QStringLiteral("outside"), 10, QStringLiteral("running"));
    outside->setStartedAt(now);
    const auto state = CompactExecutionPanelState::make(outside, today.active, now);
    ASSERT_TRUE(state);
    // Qt compares a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(state->firstAction, QString());
    EXPECT_FALSE(state->canMoveEarlier);
    EXPECT_FALSE(state->canMoveLater);
    // The search for the next task does not need the running task's position, so it still works
    // when that task is not in the list.
    EXPECT_EQ(state->nextTaskTitle, QStringLiteral("a"));
}

TEST(CompactExecutionPanelPresentation, TextsAndFlagsOfTheView)
{
    ScopedUserCalendar calendar{kZone, 2};
    CompactExecutionPanelState running;
    running.taskTitle = QStringLiteral("企画書の下書き");
    running.firstAction = QStringLiteral("見出しを三つ書く");
    running.elapsedSeconds = 3725;
    running.isRunning = true;
    running.nextTaskTitle = QStringLiteral("メール返信");
    running.estimatedTaskCompletionTime = zonedTime(kZone, 2026, 12, 14, 11, 7);
    running.canMoveLater = true;

    // Starts as a copy, so the elapsed time and the completion time of 11:07 stay set. That the
    // expected text is still the one for an exceeded estimate shows that the flag wins over the
    // time.
    CompactExecutionPanelState paused = running;
    paused.isRunning = false;
    paused.firstAction.clear();
    paused.nextTaskTitle.reset();
    paused.isTaskEstimateExceeded = true;
    paused.canMoveEarlier = true;
    paused.canMoveLater = false;

    const struct
    {
        const char *name;
        CompactExecutionPanelState state;
        // Filled in declaration order and compared as a whole. The last two flags are the moves
        // earlier and later, and the label and symbol before them name what the button would do
        // next: pause while running, play while paused.
        CompactExecutionPanelPresentation expected;
    } cases[] = {
        {"running with a first action and a next task",
         running,
         {"企画書の下書き", "実行中のタスク、企画書の下書き", "1:02:05", "経過時間、1:02:05", "見出しを三つ書く",
          "最初の一手、見出しを三つ書く", "メール返信", "11:07", "停止", "pause.fill", false, true}},
        {"paused, nothing next, over the estimate",
         paused,
         {"企画書の下書き", "実行中のタスク、企画書の下書き", "1:02:05", "経過時間、1:02:05", "", "", "なし", "超過中",
          "再開", "play.fill", true, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompactExecutionPanelPresentation::make(c.state), c.expected) << c.name;
}

// The default place is worked out from the primary area: 1220 plus a width of 360 ends at 1580, 20
// short of the right edge, and 50 is 20 below the top at 30. A saved frame counts as long as part
// of it lies on a screen, and it is then used unchanged: the one at 1500, 900 reaches past the
// right and bottom edges and is not pushed back. One wholly off the screens, or an empty one,
// falls back to the default.
TEST(CompactPanelOrigin, WhereTheUserLeftItOrNearTheTopRightOfThePrimaryScreen)
{
    const QRect primary(0, 30, 1600, 970); // a top bar of 30 pixels
    const QRect second(1600, 0, 1280, 1024);
    const struct
    {
        const char *name;
        std::optional<QRect> saved;
        QList<QRect> screens;
        std::optional<QRect> primaryArea;
        // No value means that no position could be chosen, which happens without a screen even if
        // a frame was saved.
        std::optional<QPoint> expected;
    } cases[] = {
        {"nothing saved", std::nullopt, {primary}, primary, QPoint(1220, 50)},
        {"saved on the primary screen", QRect(100, 200, 360, 136), {primary}, primary, QPoint(100, 200)},
        {"saved on the second screen", QRect(2000, 500, 360, 136), {primary, second}, primary, QPoint(2000, 500)},
        {"partly on a screen", QRect(1500, 900, 360, 136), {primary}, primary, QPoint(1500, 900)},
        {"the second screen is gone", QRect(2000, 500, 360, 136), {primary}, primary, QPoint(1220, 50)},
        {"an empty saved frame", QRect(), {primary}, primary, QPoint(1220, 50)},
        {"no screen: centred", std::nullopt, {}, std::nullopt, std::nullopt},
        {"a saved frame but no screen: centred", QRect(100, 200, 360, 136), {}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compactPanelOrigin(c.saved, c.screens, c.primaryArea), c.expected) << c.name;
}
