/*
 * Checks the functions that turn a task, its routine and the offered projects and tags into the
 * inspector's texts, colours and enabled flags, without any widget. Tests build a bare task
 * through the fixture, write its stored fields and read a fresh presentation of it. The fixture
 * hands over the clock's current time with each form presentation, so elapsed times are exact to
 * the second and move when a test advances the clock. Where a table drives a test, SCOPED_TRACE
 * names the failing row.
 */
#include "inspector/TaskInspectorPresenter.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"
#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A task on its own (no store), on a fixed day in Tokyo.
class TaskInspectorPresenterTest : public ::testing::Test
{
protected:
    ScopedUserCalendar calendar{"Asia/Tokyo", 2};
    FixedClock clock{zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 5)};

    // The caller owns the task; present() only borrows it for the call.
    std::unique_ptr<TaskItem> task(TaskSource source = TaskSource::planned, qint64 estimate = 25)
    {
        return std::make_unique<TaskItem>(QStringLiteral("資料"), estimate, clock.current(), source, 0);
    }

    // Each call reads the clock anew, so advancing it between two calls changes the running time
    // without touching the task. By default the execution gate is open and there is no routine,
    // project or tag.
    TaskInspectorFormPresentation present(const TaskItem &t, bool executionEnabled = true,
                                          const RoutineItem *routine = nullptr,
                                          const std::vector<ProjectItem *> &projects = {},
                                          const std::vector<TagItem *> &tags = {})
    {
        return presentTaskInspectorForm(t, routine, projects, tags, clock.current(), executionEnabled);
    }
};

} // namespace

TEST_F(TaskInspectorPresenterTest, PanelChoosesItsEditorAndTitleByTheTaskSource)
{
    // No task still yields a title, the same one an ordinary task gets.
    const auto none = presentTaskInspectorPanel(nullptr, false);
    EXPECT_EQ(s(none.title), "タスク詳細");
    EXPECT_EQ(none.content, TaskInspectorContent::empty);

    // Goes through the sources by enumeration, so a source added there is expected to open the
    // ordinary form unless it is named here.
    for (TaskSource source : allCases<TaskSource>()) {
        SCOPED_TRACE(s(rawValue(source)));
        const auto t = task(source);
        for (bool readOnly : {false, true}) {
            const auto p = presentTaskInspectorPanel(t.get(), readOnly);
            const bool calendarTask = source == TaskSource::calendar;
            EXPECT_EQ(s(p.title), calendarTask ? "Calendar予定" : "タスク詳細");
            EXPECT_EQ(p.content, calendarTask ? TaskInspectorContent::calendarEvent : TaskInspectorContent::taskForm);
            EXPECT_EQ(p.formEnabled, !readOnly);
        }
    }
}

TEST_F(TaskInspectorPresenterTest, RecordedTimeReadsInSecondsBelowAMinute)
{
    const struct
    {
        // Stored seconds win over minutes when present: 45 with 0 minutes reads "45秒". From a
        // minute up the rest is dropped, so 125 seconds read "2分". Without seconds the minutes are
        // used.
        std::optional<qint64> seconds;
        qint64 minutes;
        const char *expected;
    } cases[] = {
        {0, 0, "0分"},   {45, 0, "45秒"},     {59, 0, "59秒"},
        {125, 2, "2分"}, {3600, 60, "1時間"}, {std::nullopt, 3, "3分"}, // older records keep only whole minutes
        {-10, 0, "0分"},                                                // a negative stored time reads as none
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        auto t = task();
        t->setActualSecondsStorage(c.seconds);
        t->setActualMinutes(c.minutes);
        EXPECT_EQ(s(inspectorActualText(*t)), c.expected);
        // The form must show what the helper returns, so the two cannot drift apart.
        EXPECT_EQ(s(present(*t).actualText), c.expected);
    }
}

TEST_F(TaskInspectorPresenterTest, RemainingRowTurnsIntoOverrunPastTheEstimate)
{
    const QDateTime now = clock.current();
    const struct
    {
        const char *name;
        TaskStatus status;
        qint64 estimate;
        // Seconds recorded before the current stretch. A running task adds that stretch: 300 + 600
        // seconds are 15 minutes, which leaves 10 of 25.
        qint64 recorded;
        qint64 runningFor; // seconds since startedAt, for a running task
        const char *title;
        // Both directions round up to whole minutes. After 30 seconds 24.5 minutes remain and read
        // "25分"; 661 seconds against 600 are 61 too many and read "2分". Exactly zero still counts
        // as remaining.
        const char *text;
        ThemeColor color;
    } cases[] = {
        {"planned, nothing recorded", TaskStatus::planned, 25, 0, 0, "残り", "25分", ThemeColor::primaryText},
        {"a started minute counts whole", TaskStatus::running, 25, 0, 30, "残り", "25分", ThemeColor::primaryText},
        {"running stretch included", TaskStatus::running, 25, 300, 600, "残り", "10分", ThemeColor::primaryText},
        {"exactly at the estimate", TaskStatus::running, 10, 0, 600, "残り", "0分", ThemeColor::primaryText},
        {"61 seconds past the estimate", TaskStatus::running, 10, 0, 661, "超過", "2分", ThemeColor::red},
        {"paused past the estimate", TaskStatus::paused, 10, 4500, 0, "超過", "1時間5分", ThemeColor::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto t = task(TaskSource::planned, c.estimate);
        // The status is written directly, with no operation run, so a row can pair it with any
        // recorded time.
        t->setStatusRaw(rawValue(c.status));
        t->setActualSeconds(c.recorded);
        if (c.status == TaskStatus::running)
            t->setStartedAt(now.addSecs(-c.runningFor));
        const auto p = present(*t);
        EXPECT_EQ(s(p.remainingTitle), c.title);
        EXPECT_EQ(s(p.remainingText), c.text);
        EXPECT_EQ(p.remainingColor, c.color);
    }
}

TEST_F(TaskInspectorPresenterTest, StatusPillStartTimeAndClockFollowTheStatus)
{
    const struct
    {
        TaskStatus status;
        const char *title;
    } cases[] = {
        {TaskStatus::planned, "未着手"},
        {TaskStatus::running, "実行中"},
        {TaskStatus::paused, "着手済み"},
        {TaskStatus::completed, "完了"},
        {TaskStatus::carriedOver, "明日へ送った"},
        {TaskStatus::removedFromToday, "今日から外した"},
        {TaskStatus::closedToday, "今日の記録として閉じた"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        auto t = task();
        t->setStatusRaw(rawValue(c.status));
        const auto p = present(*t);
        EXPECT_EQ(s(p.statusTitle), c.title);
        // Compared with the shared token function, not with a fixed colour, so a changed palette
        // does not break this test.
        EXPECT_EQ(p.statusColor, statusColorToken(c.status));
    }

    auto running = task();
    running->setStatusRaw(rawValue(TaskStatus::running));
    running->setStartedAt(clock.current());
    EXPECT_EQ(s(present(*running).startDateText), "今日 9:05");
    EXPECT_EQ(present(*running).runningClock, QStringLiteral("00:00"));
    clock.advanceSeconds(65);
    EXPECT_EQ(present(*running).runningClock, QStringLiteral("01:05"));
    // The clock adds the recorded time to the running stretch: 3660 + 65 = 3725 seconds, which is
    // 1:02:05. The hour part appears only once there is an hour to show.
    running->setActualSeconds(3660);
    EXPECT_EQ(present(*running).runningClock, QStringLiteral("1:02:05"));

    auto paused = task();
    paused->setStatusRaw(rawValue(TaskStatus::paused));
    paused->setActualSeconds(600);
    // Without a start time the row shows a dash. The recorded 600 seconds do not bring back a
    // clock, because the task is not running.
    EXPECT_EQ(s(present(*paused).startDateText), "-");
    EXPECT_FALSE(present(*paused).runningClock);
}

TEST_F(TaskInspectorPresenterTest, ExecutionButtonsFollowTheGateTheStatusAndTheStart)
{
    const struct
    {
        TaskStatus status;
        bool hasStarted;
        // The gate closes start and complete but leaves carry-over alone, which depends on the
        // status: it is offered while the task is planned, running or paused.
        bool execution;
        bool start, complete, carryOver;
    } cases[] = {
        {TaskStatus::planned, false, true, true, false, true},
        {TaskStatus::planned, false, false, false, false, true}, // the day was not started
        {TaskStatus::running, false, true, false, false, true},  // not yet a minute in
        {TaskStatus::running, true, true, false, true, true},
        {TaskStatus::paused, true, true, true, true, true},
        {TaskStatus::paused, true, false, false, false, true},
        {TaskStatus::completed, true, true, false, false, false},
        {TaskStatus::carriedOver, true, true, false, false, false},
        {TaskStatus::removedFromToday, false, true, false, false, false},
        {TaskStatus::closedToday, true, true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(rawValue(c.status)) + (c.hasStarted ? " started" : "") + (c.execution ? "" : " gated"));
        auto t = task();
        t->setStatusRaw(rawValue(c.status));
        // Set by hand, apart from any start time or recorded time, so a row can test the flag by
        // itself.
        t->setHasStarted(c.hasStarted);
        const auto p = present(*t, c.execution);
        EXPECT_EQ(p.startEnabled, c.start);
        EXPECT_EQ(p.completeEnabled, c.complete);
        EXPECT_EQ(p.carryOverEnabled, c.carryOver);
    }
}

TEST_F(TaskInspectorPresenterTest, VarianceIsRedOnlyAboveZero)
{
    const struct
    {
        qint64 estimate;
        // Variance is actual minus estimate: 30 - 25 gives "5分", 20 - 25 keeps its minus sign, and
        // 120 - 30 = 90 reads "1時間30分". Meeting the estimate exactly is green.
        qint64 actualMinutes;
        const char *text;
        ThemeColor color;
    } cases[] = {
        {25, 30, "5分", ThemeColor::red},
        {25, 20, "-5分", ThemeColor::green},
        {25, 25, "0分", ThemeColor::green},
        {30, 120, "1時間30分", ThemeColor::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto t = task(TaskSource::planned, c.estimate);
        t->setActualMinutes(c.actualMinutes);
        const auto p = present(*t);
        EXPECT_EQ(s(p.varianceText), c.text);
        EXPECT_EQ(p.varianceColor, c.color);
    }
}

TEST_F(TaskInspectorPresenterTest, PickersOfferProjectsTagsAndRecurrencesInTheGivenOrder)
{
    ProjectItem alpha(QStringLiteral("Alpha"));
    ProjectItem beta(QStringLiteral("Beta"));
    // Left out of the list below on purpose, as is the deleted tag: the task will refer to ids the
    // pickers do not offer.
    ProjectItem archived(QStringLiteral("Old"));
    TagItem deep(QStringLiteral("集中"));
    TagItem mail(QStringLiteral("メール"));
    TagItem gone(QStringLiteral("deleted"));
    const std::vector<ProjectItem *> projects{&alpha, &beta};
    const std::vector<TagItem *> tags{&deep, &mail};

    auto t = task();
    auto p = present(*t, true, nullptr, projects, tags);
    // "なし" comes first, so a project's index is its position in the list plus one. The size is
    // asserted because the next lines index into the options.
    ASSERT_EQ(p.projectOptions.size(), 3);
    EXPECT_EQ(s(p.projectOptions[0].name), "なし");
    EXPECT_FALSE(p.projectOptions[0].id);
    EXPECT_EQ(p.projectOptions[2].id, beta.id());
    EXPECT_EQ(p.projectIndex, 0);
    EXPECT_EQ(p.tags, (QList<InspectorTagChip>{{deep.id(), deep.name(), false}, {mail.id(), mail.name(), false}}));
    EXPECT_EQ(p.recurrenceIndex, 0);

    t->setProjectId(beta.id());
    t->setTagIDs({gone.id(), mail.id()}); // a deleted tag is neither shown nor removed
    RoutineItem routine(QStringLiteral("資料"), 25, RecurrenceType::biweekly, 2);
    // The recurrence is read from the routine passed in; with none, as above, the index is 0.
    p = present(*t, true, &routine, projects, tags);
    EXPECT_EQ(p.projectIndex, 2);
    EXPECT_EQ(p.tags, (QList<InspectorTagChip>{{deep.id(), deep.name(), false}, {mail.id(), mail.name(), true}}));
    EXPECT_EQ(s(QString::fromUtf16(kInspectorRecurrenceOptions[p.recurrenceIndex].title)), "隔週");

    t->setProjectId(archived.id());
    // A project that is not offered gives -1 and not 0, since 0 would claim that the task has no
    // project.
    EXPECT_EQ(present(*t, true, nullptr, projects, tags).projectIndex, -1);
    // Chips come from the offered tags, so with none offered the task's own tag ids produce
    // nothing.
    EXPECT_TRUE(present(*t).tags.isEmpty());

    QStringList titles;
    for (const auto &option : kInspectorRecurrenceOptions)
        titles << QString::fromUtf16(option.title);
    EXPECT_EQ(s(titles.join(u',')), "繰り返さない,毎日,平日,毎週同曜日,毎週特定曜日,隔週,毎月");
    // Each type must lead to an option that carries the same type, or the picker would show a
    // different repeat from the routine's.
    for (RecurrenceType type : allCases<RecurrenceType>())
        EXPECT_EQ(kInspectorRecurrenceOptions[inspectorRecurrenceIndex(type)].type, type);
}

TEST_F(TaskInspectorPresenterTest, DatesReadInJapaneseInTheUsersZone)
{
    auto t = task();
    EXPECT_EQ(s(present(*t).createdText), "2026年12月14日 9:05");
    t->setUpdatedAt(zonedTime("Asia/Tokyo", 2027, 1, 2, 23, 59));
    EXPECT_EQ(s(present(*t).updatedText), "2027年1月2日 23:59");
    // The time is converted before it is formatted: 15:00 UTC plus nine hours is midnight in
    // Tokyo, which moves the day, the month and the year.
    EXPECT_EQ(s(inspectorFullDate(zonedTime("UTC", 2026, 12, 31, 15, 0))), "2027年1月1日 0:00");
}
