#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

QDateTime t(int hour, int minute, int second = 0)
{
    return zonedTime("Asia/Tokyo", 2026, 12, 14, hour, minute, second);
}

CalendarBlock block(QDateTime start, QDateTime end, bool allDay = false)
{
    CalendarBlock b;
    b.id = QStringLiteral("b");
    b.startDate = std::move(start);
    b.endDate = std::move(end);
    b.isAllDay = allDay;
    return b;
}

class ProjectionTest : public ::testing::Test
{
protected:
    ScopedUserCalendar calendar{"Asia/Tokyo"};
    FixedClock clock{t(9, 0)};
    std::vector<std::unique_ptr<TaskItem>> owned;

    TaskItem *task(qint64 estimate, qint64 recordedSeconds = 0, TaskStatus status = TaskStatus::planned)
    {
        owned.push_back(std::make_unique<TaskItem>(QStringLiteral("t"), estimate, t(9, 0), TaskSource::planned, 0));
        TaskItem *task = owned.back().get();
        task->setActualSeconds(recordedSeconds);
        task->setStatus(status);
        return task;
    }
};

} // namespace

TEST_F(ProjectionTest, WorkedRemainingAndOverrunSeconds)
{
    TaskItem *running = task(25, 120, TaskStatus::running);
    running->setStartedAt(t(9, 0).addMSecs(-90'700));
    EXPECT_EQ(Projection::cumulativeSeconds(*running, t(9, 0)), 210);
    TaskItem *paused = task(25, 120, TaskStatus::paused);
    paused->setStartedAt(t(8, 0));
    EXPECT_EQ(Projection::cumulativeSeconds(*paused, t(9, 0)), 120);
    TaskItem *future = task(25, 120, TaskStatus::running);
    future->setStartedAt(t(9, 5));
    EXPECT_EQ(Projection::cumulativeSeconds(*future, t(9, 0)), 120);
    TaskItem *noStart = task(25, 120, TaskStatus::running);
    EXPECT_EQ(Projection::cumulativeSeconds(*noStart, t(9, 0)), 120);

    const struct
    {
        qint64 estimate;
        qint64 worked;
        qint64 remaining;
        qint64 overrun;
        qint64 remainingMinutes;
    } cases[] = {
        {25, 1499, 1, 0, 1}, {25, 1500, 0, 0, 0}, {25, 1501, 0, 1, 0}, {2, 59, 61, 0, 2},
        {2, 60, 60, 0, 1},   {0, 0, 0, 0, 0},     {-5, 10, 0, 310, 0},
    };
    for (const auto &c : cases) {
        const TaskItem *x = task(c.estimate, c.worked);
        SCOPED_TRACE(std::to_string(c.estimate) + " min, " + std::to_string(c.worked) + " s");
        EXPECT_EQ(Projection::remainingSeconds(*x, t(9, 0)), c.remaining);
        EXPECT_EQ(Projection::overrunSeconds(*x, t(9, 0)), c.overrun);
        EXPECT_EQ(Projection::remainingMinutes(*x, t(9, 0)), c.remainingMinutes);
    }
    // Absurd imported values saturate instead of overflowing.
    const TaskItem *huge = task(std::numeric_limits<qint64>::max());
    EXPECT_EQ(Projection::remainingSeconds(*huge, t(9, 0)), std::numeric_limits<qint64>::max());
}

TEST_F(ProjectionTest, EndTimeStepsAroundCalendarBlocks)
{
    const struct
    {
        const char *name;
        QDateTime start;
        std::vector<qint64> remainingMinutes; // one open task each
        QList<CalendarBlock> blocks;
        QDateTime end;
    } cases[] = {
        {"no tasks", t(9, 0), {}, {}, t(9, 0)},
        {"worked example", t(9, 0), {60}, {block(t(9, 30), t(10, 0)), block(t(10, 15), t(10, 45))}, t(11, 0)},
        {"start inside a block", t(9, 10), {10}, {block(t(9, 0), t(9, 30))}, t(9, 40)},
        {"used up inside a block", t(9, 10), {0}, {block(t(9, 0), t(9, 30))}, t(9, 10)},
        {"overlapping blocks", t(9, 15), {10}, {block(t(9, 0), t(9, 45)), block(t(9, 30), t(10, 0))}, t(10, 10)},
        {"work exactly fills the gap", t(9, 0), {30}, {block(t(9, 30), t(10, 0))}, t(9, 30)},
        {"all-day and past blocks ignored",
         t(9, 0),
         {30},
         {block(t(9, 0), t(18, 0), true), block(t(8, 0), t(9, 0))},
         t(9, 30)},
        {"gap seconds beyond whole minutes are lost", t(9, 0, 30), {10}, {block(t(9, 10), t(9, 20))}, t(9, 21)},
        {"two tasks", t(9, 0), {20, 20}, {block(t(9, 30), t(10, 0))}, t(10, 10)},
        {"blocks given out of order",
         t(9, 0),
         {60},
         {block(t(10, 15), t(10, 45)), block(t(9, 30), t(10, 0))},
         t(11, 0)},
        // A block that ends before it starts is dropped instead of stalling the walk.
        {"inverted block", t(9, 0), {30}, {block(t(9, 10, 30), t(9, 10, 0))}, t(9, 30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskItem *> tasks;
        for (qint64 minutes : c.remainingMinutes)
            tasks.push_back(task(minutes));
        EXPECT_EQ(Projection::endTime(c.start, tasks, c.blocks), c.end);
    }
    // Finished and adjusted tasks add nothing; 90 seconds left add 2 minutes.
    std::vector<TaskItem *> mixed{task(30, 0, TaskStatus::completed), task(30, 0, TaskStatus::carriedOver),
                                  task(30, 0, TaskStatus::removedFromToday), task(30, 0, TaskStatus::closedToday),
                                  task(2, 30)};
    EXPECT_EQ(Projection::endTime(t(9, 0), mixed, {}), t(9, 2));
}

TEST_F(ProjectionTest, AvailableMinutesAndPlanningCapacity)
{
    EXPECT_EQ(
        Projection::availableWorkMinutes(t(9, 0), t(12, 0), {block(t(9, 30), t(10, 30)), block(t(10, 0), t(11, 0))}),
        90);
    EXPECT_EQ(Projection::availableWorkMinutes(t(9, 0), t(9, 0), {}), 0);
    EXPECT_EQ(Projection::availableWorkMinutes(t(10, 0), t(9, 0), {}), 0);
    EXPECT_EQ(Projection::availableWorkMinutes(t(9, 0), t(12, 0), {block(t(8, 0), t(13, 0))}), 0);
    EXPECT_EQ(
        Projection::availableWorkMinutes(t(9, 0), t(12, 0), {block(t(9, 0), t(10, 0)), block(t(10, 0), t(11, 0))}), 60);
    EXPECT_EQ(Projection::availableWorkMinutes(t(9, 0), t(12, 0), {block(t(9, 0), t(12, 0), true)}), 180);

    std::vector<TaskItem *> tasks{task(600)};
    const auto capacity = Projection::planningCapacity(t(9, 0), t(17, 0), tasks, {});
    EXPECT_EQ(capacity, (Projection::PlanningCapacity{480, 600, t(19, 0), 120}));
    EXPECT_EQ(Projection::planningCapacity(t(9, 0), t(20, 0), tasks, {}).differenceMinutes, -60);
}
