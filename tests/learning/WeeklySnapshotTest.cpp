/*
 * Checks the weekly learning figures: planned, started and measured tasks, the average estimate
 * error, interruption minutes and closed review days. Most tests fill an in-memory store and read
 * it along two paths, over whole record lists for a given interval and through the day index for
 * the two weeks around a moment; comparison() requires both to agree. The intervals are half-open
 * and made of whole calendar days, also across a clock change. The last test uses a store on disk,
 * opened with its recent days only, to see what happens while the older history cannot be read.
 */
#include "learning/WeeklySnapshot.h"

#include "model/Clock.h"
#include "model/ModelContext.h"
#include "model/UserCalendar.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"
#include "support/UnreadableHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

namespace LearningInsights {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// WeeklySnapshot. A failed comparison then prints the figures, with the interval written as
// half-open.
inline void PrintTo(const WeeklySnapshot &s, std::ostream *out)
{
    *out << "[" << s.intervalStart.toString(Qt::ISODate).toStdString() << ", "
         << s.intervalEnd.toString(Qt::ISODate).toStdString() << ") planned " << s.plannedTaskCount << ", started "
         << s.startedTaskCount << ", measured " << s.measuredTaskCount << ", error "
         << s.averageAbsoluteEstimateErrorMinutes << ", interruption " << s.interruptionMinutes << ", closed days "
         << s.closedReviewDayCount;
}
} // namespace LearningInsights

namespace {

using LearningInsights::WeeklyComparison;
using LearningInsights::WeeklySnapshot;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// A small record in a private store, measured over whole lists for an interval, and through the day
// index for the main window's two weeks around `now`.
class WeeklySnapshotTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the Tokyo calendar is in place
    // before the store opens and until it has closed.
    ScopedUserCalendar calendar{kTokyo, 2};
    QDateTime now = tokyoAt(9, 30);
    std::unique_ptr<ModelContext> context = ModelContext::open(QStringLiteral(":memory:"));

    // The defaults describe a task that counts everywhere: completed, started and measured, 10
    // minutes off its estimate. A case names only what it changes. Designated initializers must
    // follow the declaration order, so moving a field breaks the cases that name it.
    struct Task
    {
        QDateTime planned;
        // Kept as raw text so that a case can store a status which no enum value stands for.
        QString status = QStringLiteral("completed");
        bool started = true;
        qint64 actual = 20;
        qint64 estimate = 30;
        TaskSource source = TaskSource::planned;
        bool deleted = false;
    };
    TaskItem *task(const Task &t)
    {
        auto item = std::make_unique<TaskItem>(QStringLiteral("資料の確認"), t.estimate, t.planned, t.source, 0);
        item->setStatusRaw(t.status);
        item->setHasStarted(t.started);
        item->setActualMinutes(t.actual);
        // Deletion is a date on the record. The task stays in the store, and the count has to skip
        // it.
        if (t.deleted)
            item->setDeletedAt(t.planned);
        return context->insert(std::move(item));
    }
    // The minutes are stored as given and not derived from an end time, which lets tests store
    // negative, zero and extreme values.
    TimeEntry *entry(const QDateTime &start, qint64 minutes, TimeEntryType type = TimeEntryType::interruption)
    {
        auto item = std::make_unique<TimeEntry>(QUuid::createUuid(), start, type);
        item->setDurationMinutes(minutes);
        return context->insert(std::move(item));
    }
    DayReview *review(const QDateTime &date, bool closed = true)
    {
        auto item = std::make_unique<DayReview>(date, QString(), 0, 0, 0, QString());
        // Closes the review at 20:00 of its own day when the date is a midnight.
        if (closed)
            item->setClosedAt(date.addSecs(20 * 3600));
        return context->insert(std::move(item));
    }

    WeeklySnapshot snapshot(const QDateTime &start, const QDateTime &end)
    {
        return LearningInsights::weeklySnapshot(start, end, context->records<TaskItem>(), context->records<TimeEntry>(),
                                                context->records<DayReview>(), UserCalendar::current());
    }

    // The main window's comparison, read from the day index; it must equal the snapshots of the
    // same intervals over every record.
    WeeklyComparison comparison()
    {
        const auto bounds = LearningInsights::weeklyBounds(now, UserCalendar::current());
        const WeeklyComparison overIndex = LearningInsights::weeklyComparison(context->index(), now);
        // The first member is the recent week and the second the previous one. They share
        // recentStart, so with half-open intervals no instant is counted twice or lost between
        // them.
        const WeeklyComparison overLists{snapshot(bounds.recentStart, bounds.end),
                                         snapshot(bounds.previousStart, bounds.recentStart)};
        // An expectation and not an assertion: the result is still returned, so the caller's own
        // checks run as well.
        EXPECT_EQ(overIndex, overLists) << "the day index and the whole lists disagree";
        return overIndex;
    }
};

TEST_F(WeeklySnapshotTest, AnEmptyRecordGivesZerosOverTheGivenInterval)
{
    const WeeklySnapshot s = snapshot(tokyoOn(8, 0), tokyoOn(15, 0));
    // With no measured task the average is 0.0. A division by the zero count would give NaN, which
    // equals nothing and would fail here.
    EXPECT_EQ(s, (WeeklySnapshot{tokyoOn(8, 0), tokyoOn(15, 0), 0, 0, 0, 0.0, 0, 0}));
    const WeeklyComparison c = comparison();
    // For 14 December at 09:30 the recent week ends at the next midnight, so it covers the 8th to
    // the 14th and the previous week the 1st to the 7th.
    EXPECT_EQ(c.recent.intervalStart, tokyoOn(8, 0));
    EXPECT_EQ(c.recent.intervalEnd, tokyoOn(15, 0));
    EXPECT_EQ(c.previous.intervalStart, tokyoOn(1, 0));
    EXPECT_EQ(c.previous.intervalEnd, tokyoOn(8, 0));
}

TEST_F(WeeklySnapshotTest, PlannedTasksFollowTheFiltersAndTheHalfOpenInterval)
{
    struct Case
    {
        const char *what;
        Task task;
        bool counts;
    };
    const Case cases[] = {
        {"planned exactly at the start", {.planned = tokyoOn(8, 0)}, true},
        {"planned just before the end", {.planned = tokyoOn(14, 23, 59, 59)}, true},
        {"planned exactly at the end", {.planned = tokyoOn(15, 0)}, false},
        {"planned just before the start", {.planned = tokyoOn(7, 23, 59, 59)}, false},
        {"deleted", {.planned = tokyoOn(10, 9), .deleted = true}, false},
        {"removed from today", {.planned = tokyoOn(10, 9), .status = QStringLiteral("removedFromToday")}, false},
        {"carried over", {.planned = tokyoOn(10, 9), .status = QStringLiteral("carriedOver")}, true},
        {"closed for today", {.planned = tokyoOn(10, 9), .status = QStringLiteral("closedToday")}, true},
        {"a status that names no case", {.planned = tokyoOn(10, 9), .status = QStringLiteral("archived")}, true},
        {"a calendar task, never started",
         {.planned = tokyoOn(10, 9),
          .status = QStringLiteral("planned"),
          .started = false,
          .source = TaskSource::calendar},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so that the count is 0 or 1 because of this task alone.
        context = ModelContext::open(QStringLiteral(":memory:"));
        task(c.task);
        // The interval given here is also the recent week of `now`, so both readings must give the
        // same number.
        EXPECT_EQ(snapshot(tokyoOn(8, 0), tokyoOn(15, 0)).plannedTaskCount, c.counts ? 1 : 0);
        EXPECT_EQ(comparison().recent.plannedTaskCount, c.counts ? 1 : 0);
    }
}

TEST_F(WeeklySnapshotTest, StartedAndMeasuredAreNestedAndTheErrorIsAveragedUnrounded)
{
    task({.planned = tokyoOn(10, 9), .actual = 20, .estimate = 30});   // measured, off by 10
    task({.planned = tokyoOn(11, 9), .actual = 40, .estimate = 10});   // measured, off by 30
    task({.planned = tokyoOn(11, 10), .actual = 0, .estimate = 10});   // started, not measured
    task({.planned = tokyoOn(12, 9), .started = false, .actual = 50}); // neither
    task({.planned = tokyoOn(13, 9), .actual = 6, .estimate = 5});     // measured, off by 1
    const WeeklySnapshot s = comparison().recent;
    EXPECT_EQ(s.plannedTaskCount, 5);
    EXPECT_EQ(s.startedTaskCount, 4);
    // Measured needs both a start and recorded minutes. The task of the 12th has 50 minutes but no
    // start; counting it would add an error of 20 and change the average.
    EXPECT_EQ(s.measuredTaskCount, 3);
    // (10 + 30 + 1) / 3 is about 13.67, so rounding to whole minutes would fail.
    EXPECT_DOUBLE_EQ(s.averageAbsoluteEstimateErrorMinutes, 41.0 / 3.0);
}

TEST_F(WeeklySnapshotTest, ExtremeStoredMinutesSaturateInsteadOfWrapping)
{
    // The distance between these two values does not fit in qint64, and plain subtraction would
    // overflow.
    task({.planned = tokyoOn(10, 9), .actual = kMax, .estimate = kMin});
    task({.planned = tokyoOn(11, 9), .actual = 1, .estimate = kMax});
    entry(tokyoOn(10, 9), kMax);
    entry(tokyoOn(11, 9), kMax);
    const WeeklySnapshot s = comparison().recent;
    EXPECT_EQ(s.measuredTaskCount, 2);
    EXPECT_TRUE(std::isfinite(s.averageAbsoluteEstimateErrorMinutes));
    // Both errors lie near 9.2e18 once the first is held at the maximum. The bound is loose enough
    // to pass as well if the sum is held there before it is halved, about 4.6e18, but not if a
    // value wraps to a negative.
    EXPECT_GT(s.averageAbsoluteEstimateErrorMinutes, 4e18);
    // Two maxima added with wrapping would give -2; the total stays at the maximum instead.
    EXPECT_EQ(s.interruptionMinutes, kMax);
}

TEST_F(WeeklySnapshotTest, InterruptionMinutesCountByTheEntrysStartAlone)
{
    struct Case
    {
        const char *what;
        QDateTime start;
        qint64 minutes;
        TimeEntryType type;
        qint64 counted;
    };
    // An entry counts whole or not at all, with nothing clipped at the borders. The one from 23:50
    // on the 14th runs to 00:15 on the 15th and adds all 25 minutes, while the one from 23:50 on
    // the 7th adds none, although 15 of its minutes fall inside.
    const Case cases[] = {
        {"inside", tokyoOn(10, 9), 25, TimeEntryType::interruption, 25},
        {"at the start", tokyoOn(8, 0), 25, TimeEntryType::interruption, 25},
        {"began before the start, ended inside", tokyoOn(7, 23, 50), 25, TimeEntryType::interruption, 0},
        {"began inside, ended after the end", tokyoOn(14, 23, 50), 25, TimeEntryType::interruption, 25},
        {"at the end", tokyoOn(15, 0), 25, TimeEntryType::interruption, 0},
        {"negative stored minutes", tokyoOn(10, 9), -5, TimeEntryType::interruption, 0},
        {"work", tokyoOn(10, 9), 50, TimeEntryType::work, 0},
        {"pause", tokyoOn(10, 9), 50, TimeEntryType::pause, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        context = ModelContext::open(QStringLiteral(":memory:"));
        entry(c.start, c.minutes, c.type);
        EXPECT_EQ(snapshot(tokyoOn(8, 0), tokyoOn(15, 0)).interruptionMinutes, c.counted);
        EXPECT_EQ(comparison().recent.interruptionMinutes, c.counted);
    }
}

TEST_F(WeeklySnapshotTest, AnOpenInterruptionAddsItsStoredMinutesAndTheTypeIsComparedExactly)
{
    entry(tokyoOn(14, 9), 0); // open: 0 until it closes
    // The capital letter makes this a different type, so its 7 minutes are left out and the total
    // is 0 + 12.
    entry(tokyoOn(13, 9), 7)->setTypeRaw(QStringLiteral("Interruption"));
    entry(tokyoOn(12, 9), 12);
    EXPECT_EQ(comparison().recent.interruptionMinutes, 12);
}

TEST_F(WeeklySnapshotTest, ClosedReviewDaysAreDistinctAndInside)
{
    review(tokyoOn(10, 0));
    review(tokyoOn(10, 0)); // the same day again
    review(tokyoOn(11, 0), false);
    review(tokyoOn(12, 0));
    review(tokyoOn(15, 0)); // tomorrow: the end of the recent week
    review(tokyoOn(8, 0));  // the first day of the recent week
    review(tokyoOn(7, 0));  // the last day of the previous week
    const WeeklyComparison c = comparison();
    // The 8th, the 10th and the 12th. The second review of the 10th adds no day, the 11th is still
    // open, and the 15th is the excluded end.
    EXPECT_EQ(c.recent.closedReviewDayCount, 3);
    EXPECT_EQ(c.previous.closedReviewDayCount, 1);
}

TEST_F(WeeklySnapshotTest, TheMainWindowsWeeksAreWholeCalendarDays)
{
    task({.planned = tokyoOn(8, 0)});             // 00:00 six days before today: recent
    task({.planned = tokyoOn(7, 23, 59)});        // 23:59 seven days before today: previous
    task({.planned = tokyoOn(1, 0)});             // the first instant of the previous week
    task({.planned = tokyoOn(1, 0).addSecs(-1)}); // just before it: neither
    task({.planned = tokyoOn(15, 0)});            // tomorrow: neither
    task({.planned = tokyoAt(23, 59)});           // late today: recent
    const WeeklyComparison c = comparison();
    // The task of the 8th at 00:00 and the one at 23:59 today. The latter is later than `now`, at
    // 09:30, but the week runs to the end of the day.
    EXPECT_EQ(c.recent.plannedTaskCount, 2);
    EXPECT_EQ(c.previous.plannedTaskCount, 2);
}

TEST(WeeklyBoundsTest, AWeekAcrossADaylightSavingChangeIsSevenDaysNot168Hours)
{
    // Berlin moves its clocks forward on 29 March 2026: the week that ends with Thursday 2 April
    // starts at midnight of Friday 27 March, 167 hours earlier.
    ScopedUserCalendar berlin("Europe/Berlin", 2);
    const auto bounds = LearningInsights::weeklyBounds(zonedTime("Europe/Berlin", 2026, 4, 2, 12),
                                                       UserCalendar::current());
    EXPECT_EQ(bounds.end, zonedTime("Europe/Berlin", 2026, 4, 3));
    EXPECT_EQ(bounds.recentStart, zonedTime("Europe/Berlin", 2026, 3, 27));
    EXPECT_EQ(bounds.previousStart, zonedTime("Europe/Berlin", 2026, 3, 20));
    // Seven days are 168 hours, less the one skipped on 29 March. The week before lies wholly
    // ahead of the change and keeps all 168.
    EXPECT_EQ(bounds.recentStart.secsTo(bounds.end), 167 * 3600);
    EXPECT_EQ(bounds.previousStart.secsTo(bounds.recentStart), 168 * 3600);

    // Read from the day index, the week holds its first hour and not the hour before it.
    auto context = ModelContext::open(QStringLiteral(":memory:"));
    // Going back a flat 168 hours from midnight of 3 April would land on 26 March at 23:00. The
    // task at 23:30 would then slip into the recent week, and the counts would be 2 and 0 instead
    // of 1 and 1.
    for (const QDateTime &planned :
         {zonedTime("Europe/Berlin", 2026, 3, 27, 0, 30), zonedTime("Europe/Berlin", 2026, 3, 26, 23, 30)})
        context->insert(std::make_unique<TaskItem>(QStringLiteral("資料の確認"), 10, planned, TaskSource::planned, 0));
    const WeeklyComparison c = LearningInsights::weeklyComparison(context->index(),
                                                                  zonedTime("Europe/Berlin", 2026, 4, 2, 12));
    EXPECT_EQ(c.recent.plannedTaskCount, 1);
    EXPECT_EQ(c.previous.plannedTaskCount, 1);
}

} // namespace

// A store opened as the application opens it, on the 14th, whose two weeks before a moment three
// months earlier lie partly in the history.
class WeeklyOverRecentStoreTest : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{kTokyo, 2};
    // Puts the present on 14 December, while the weeks are asked for around a moment 90 days
    // earlier.
    FixedClock clock{tokyoAt(9)};
};

// Weeks that reach into a history that cannot be read are unknown rather than counted over the
// days in memory; once it can be read they are counted whole.
TEST_F(WeeklyOverRecentStoreTest, WeeksReachingIntoAnUnreadableHistoryAreUnknown)
{
    // 15 September. Its recent week covers the 9th to the 15th and its previous week the 2nd to
    // the 8th, so the tasks planned 5 and 10 days before fall one into each.
    const QDateTime now = tokyoAt(9).addDays(-90);
    {
        // The inner scope destroys this context after saving, so the one opened below has to get
        // the tasks from the file and not from memory.
        auto context = openStore();
        ASSERT_TRUE(context);
        for (const int daysBefore : {5, 10}) { // the second lies before the recent days
            auto task = std::make_unique<TaskItem>(QStringLiteral("t"), 30, now.addDays(-daysBefore),
                                                   TaskSource::planned, 0);
            task->setStatus(TaskStatus::completed);
            context->insert(std::move(task));
        }
        ASSERT_TRUE(context->save());
    }
    auto context = ModelContext::open(path(), nullptr, StoreLoading::recent);
    ASSERT_TRUE(context);
    {
        // Only the time entries are out of reach in this scope, yet the task counts are withheld
        // too: the weeks are unknown as a whole, not figure by figure.
        TableAway entries(path(), QStringLiteral("TimeEntry"));
        const WeeklyComparison unknown = LearningInsights::weeklyComparison(context->index(), now);
        EXPECT_TRUE(unknown.historyUnreadable);
        // An empty snapshot and not a partial one. Counting the days in memory would give a number
        // that looks complete but is too low.
        EXPECT_EQ(unknown.recent, WeeklySnapshot());
        EXPECT_EQ(unknown.previous, WeeklySnapshot());
    }
    // The fixed clock does not move by itself, so the retry wait has to be passed by hand before
    // the history is read again.
    clock.advanceSeconds(ModelContext::kHistoryRetrySeconds);
    // The same context as before: it recovers without being reopened, and both weeks now hold
    // their task.
    const WeeklyComparison whole = LearningInsights::weeklyComparison(context->index(), now);
    EXPECT_FALSE(whole.historyUnreadable);
    EXPECT_EQ(whole.recent.plannedTaskCount, 1);
    EXPECT_EQ(whole.previous.plannedTaskCount, 1);
}
