/*
 * Checks the time arithmetic of Projection: how long a task has been worked on, what is left or
 * overrun, when a list of tasks will end, and how much of a period is free for work. The current
 * or starting time is passed in, so each result follows from the arguments. Remaining seconds are
 * rounded up to minutes, and those minutes are what endTime lays out between the calendar blocks.
 * planningCapacity sets the same end time and the planned minutes against the free ones.
 */
#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

namespace {

// All blocks get the same id, so the expected results rest on the times and the all-day flag.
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
    ScopedUserCalendar calendar{kTokyo};
    FixedClock clock{tokyoAt(9, 0)};
    // Keeps the tasks alive for the whole test. The raw pointers handed out stay valid when the
    // vector grows, since only the owning pointers move.
    std::vector<std::unique_ptr<TaskItem>> owned;

    // Leaves startedAt unset even for a running task; a test that wants time to run must set it.
    TaskItem *task(qint64 estimate, qint64 recordedSeconds = 0, TaskStatus status = TaskStatus::planned)
    {
        owned.push_back(
            std::make_unique<TaskItem>(QStringLiteral("t"), estimate, tokyoAt(9, 0), TaskSource::planned, 0));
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
    // 90.7 seconds count as 90 whole ones, and 120 recorded + 90 = 210.
    running->setStartedAt(tokyoAt(9, 0).addMSecs(-90'700));
    EXPECT_EQ(Projection::cumulativeSeconds(*running, tokyoAt(9, 0)), 210);
    TaskItem *paused = task(25, 120, TaskStatus::paused);
    // The hour since this start is ignored, because elapsed time is added for running tasks only.
    paused->setStartedAt(tokyoAt(8, 0));
    EXPECT_EQ(Projection::cumulativeSeconds(*paused, tokyoAt(9, 0)), 120);
    TaskItem *future = task(25, 120, TaskStatus::running);
    // A start five minutes ahead adds nothing; it must not subtract 300 seconds from the recorded
    // time.
    future->setStartedAt(tokyoAt(9, 5));
    EXPECT_EQ(Projection::cumulativeSeconds(*future, tokyoAt(9, 0)), 120);
    TaskItem *noStart = task(25, 120, TaskStatus::running);
    EXPECT_EQ(Projection::cumulativeSeconds(*noStart, tokyoAt(9, 0)), 120);

    // Seconds left and seconds over are never both above zero. With 25 minutes, 1499 s worked
    // leaves 1 s, which rounds up to 1 minute, and 1501 s is 1 s over. A negative estimate leaves
    // nothing and adds to the overrun: -5 minutes is -300 s, so 10 s worked is 310 s over.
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
        EXPECT_EQ(Projection::remainingSeconds(*x, tokyoAt(9, 0)), c.remaining);
        EXPECT_EQ(Projection::overrunSeconds(*x, tokyoAt(9, 0)), c.overrun);
        EXPECT_EQ(Projection::remainingMinutes(*x, tokyoAt(9, 0)), c.remainingMinutes);
    }
    // Absurd imported values saturate instead of overflowing.
    const TaskItem *huge = task(std::numeric_limits<qint64>::max());
    // In seconds this estimate would be 60 times the largest qint64, so the result has to stop at
    // that limit.
    EXPECT_EQ(Projection::remainingSeconds(*huge, tokyoAt(9, 0)), std::numeric_limits<qint64>::max());
}

TEST_F(ProjectionTest, EndTimeStepsAroundCalendarBlocks)
{
    // In the worked example, 60 minutes from 9:00 fill 30 up to 9:30, resume at 10:00 for 15, and
    // resume at 10:45 for the last 15, ending at 11:00. A start inside a block moves to its end
    // only when work is left, so zero minutes end where they began.
    const struct
    {
        const char *name;
        QDateTime start;
        std::vector<qint64> remainingMinutes; // one open task each
        // Time before a block is used in whole minutes: from 9:00:30 to 9:10 only 9 fit, so the
        // tenth runs from 9:20 to 9:21. With blocks nested in a longer one the walk must not step
        // back to an inner end: the first task resumes at 11:00, not 9:20.
        QList<CalendarBlock> blocks;
        QDateTime end;
    } cases[] = {
        {"no tasks", tokyoAt(9, 0), {}, {}, tokyoAt(9, 0)},
        {"worked example",
         tokyoAt(9, 0),
         {60},
         {block(tokyoAt(9, 30), tokyoAt(10, 0)), block(tokyoAt(10, 15), tokyoAt(10, 45))},
         tokyoAt(11, 0)},
        {"start inside a block", tokyoAt(9, 10), {10}, {block(tokyoAt(9, 0), tokyoAt(9, 30))}, tokyoAt(9, 40)},
        {"used up inside a block", tokyoAt(9, 10), {0}, {block(tokyoAt(9, 0), tokyoAt(9, 30))}, tokyoAt(9, 10)},
        {"overlapping blocks",
         tokyoAt(9, 15),
         {10},
         {block(tokyoAt(9, 0), tokyoAt(9, 45)), block(tokyoAt(9, 30), tokyoAt(10, 0))},
         tokyoAt(10, 10)},
        {"work exactly fills the gap", tokyoAt(9, 0), {30}, {block(tokyoAt(9, 30), tokyoAt(10, 0))}, tokyoAt(9, 30)},
        {"all-day and past blocks ignored",
         tokyoAt(9, 0),
         {30},
         {block(tokyoAt(9, 0), tokyoAt(18, 0), true), block(tokyoAt(8, 0), tokyoAt(9, 0))},
         tokyoAt(9, 30)},
        {"gap seconds beyond whole minutes are lost",
         tokyoAt(9, 0, 30),
         {10},
         {block(tokyoAt(9, 10), tokyoAt(9, 20))},
         tokyoAt(9, 21)},
        {"two tasks", tokyoAt(9, 0), {20, 20}, {block(tokyoAt(9, 30), tokyoAt(10, 0))}, tokyoAt(10, 10)},
        {"blocks given out of order",
         tokyoAt(9, 0),
         {60},
         {block(tokyoAt(10, 15), tokyoAt(10, 45)), block(tokyoAt(9, 30), tokyoAt(10, 0))},
         tokyoAt(11, 0)},
        // Blocks inside a longer one, and a block the next task starts in.
        {"blocks inside a longer one",
         tokyoAt(9, 0),
         {10, 10},
         {block(tokyoAt(9, 5), tokyoAt(11, 0)), block(tokyoAt(9, 10), tokyoAt(9, 20)),
          block(tokyoAt(9, 30), tokyoAt(9, 40)), block(tokyoAt(11, 5), tokyoAt(11, 10))},
         tokyoAt(11, 20)},
        // A block that ends before it starts is dropped instead of stalling the walk.
        {"inverted block", tokyoAt(9, 0), {30}, {block(tokyoAt(9, 10, 30), tokyoAt(9, 10, 0))}, tokyoAt(9, 30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskItem *> tasks;
        for (qint64 minutes : c.remainingMinutes)
            tasks.push_back(task(minutes));
        // Tasks follow one another, each starting where the last ended: two of 20 minutes reach
        // 9:20, then 9:30, and after the block 10:10.
        EXPECT_EQ(Projection::endTime(c.start, tasks, c.blocks), c.end);
    }
    // Finished and adjusted tasks add nothing; 90 seconds left add 2 minutes.
    std::vector<TaskItem *> mixed{task(30, 0, TaskStatus::completed), task(30, 0, TaskStatus::carriedOver),
                                  task(30, 0, TaskStatus::removedFromToday), task(30, 0, TaskStatus::closedToday),
                                  task(2, 30)};
    EXPECT_EQ(Projection::endTime(tokyoAt(9, 0), mixed, {}), tokyoAt(9, 2));
}

TEST_F(ProjectionTest, AvailableMinutesAndPlanningCapacity)
{
    // The overlap counts once: 9:30 to 11:00 takes 90 of the 180 minutes. Adding up both blocks
    // would take 120.
    EXPECT_EQ(Projection::availableWorkMinutes(
                  tokyoAt(9, 0), tokyoAt(12, 0),
                  {block(tokyoAt(9, 30), tokyoAt(10, 30)), block(tokyoAt(10, 0), tokyoAt(11, 0))}),
              90);
    EXPECT_EQ(Projection::availableWorkMinutes(tokyoAt(9, 0), tokyoAt(9, 0), {}), 0);
    // A reversed period gives zero, not a negative number.
    EXPECT_EQ(Projection::availableWorkMinutes(tokyoAt(10, 0), tokyoAt(9, 0), {}), 0);
    // Only the part of a block inside the period counts; subtracting all 300 minutes would leave
    // less than nothing.
    EXPECT_EQ(Projection::availableWorkMinutes(tokyoAt(9, 0), tokyoAt(12, 0), {block(tokyoAt(8, 0), tokyoAt(13, 0))}),
              0);
    EXPECT_EQ(
        Projection::availableWorkMinutes(tokyoAt(9, 0), tokyoAt(12, 0),
                                         {block(tokyoAt(9, 0), tokyoAt(10, 0)), block(tokyoAt(10, 0), tokyoAt(11, 0))}),
        60);
    EXPECT_EQ(
        Projection::availableWorkMinutes(tokyoAt(9, 0), tokyoAt(12, 0), {block(tokyoAt(9, 0), tokyoAt(12, 0), true)}),
        180);

    std::vector<TaskItem *> tasks{task(600)};
    const auto capacity = Projection::planningCapacity(tokyoAt(9, 0), tokyoAt(17, 0), tasks, {});
    // The fields are the 480 available minutes, the 600 planned, the projected end and the
    // difference, planned minus available. A positive difference means too much work; with 660
    // minutes available it becomes -60.
    EXPECT_EQ(capacity, (Projection::PlanningCapacity{480, 600, tokyoAt(19, 0), 120}));
    EXPECT_EQ(Projection::planningCapacity(tokyoAt(9, 0), tokyoAt(20, 0), tasks, {}).differenceMinutes, -60);
}
