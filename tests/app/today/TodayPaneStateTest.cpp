/*
 * Checks the state from which the today pane is drawn: which actions are open, the task lists and
 * totals, the projected end, and the offers to replan or to return to an interrupted task.
 * makeTodayPaneState builds that state from the engine's data, so each test changes the data first
 * and then builds a new state to see the effect. Further tests take the state's "now" and its
 * record of today's work through sectionPlannedRange and presentTaskRow to check the times shown
 * in a section row. The footer, section header and calendar block texts are tested on plain
 * values.
 */
#include "app/today/TodayPaneState.h"
#include "app/today/TaskRowPresenter.h"
#include "app/today/TodaySections.h"
#include "engine/Projection.h"
#include "engine/TaskExecution.h"
#include "support/EngineFixture.h"

using TodayPaneStateTest = EngineFixture;

namespace {

// Returns a state for the data as it is at the call. Tests call it again after each change,
// because they compare the values before and after.
TodayPaneState state(AppRoot &root, const WindowState &window, CalendarAccessStatus calendar = {},
                     bool integration = true)
{
    return makeTodayPaneState(root.todayOperations(), window, calendar, integration);
}

} // namespace

TEST_F(TodayPaneStateTest, GatesAndDayFormFollowTheDay)
{
    // Creates the plan without starting the day. Tasks can already be changed then, but not run.
    root->lifecycle().ensureTodayPlan();
    auto s = state(*root, *windowState);
    EXPECT_FALSE(s.dayStarted);
    EXPECT_FALSE(s.dayClosed);
    EXPECT_FALSE(s.executionEnabled);
    EXPECT_TRUE(s.modificationEnabled);
    EXPECT_EQ(s.todayTitle, QStringLiteral("2026年12月14日（月）"));

    startDay();
    s = state(*root, *windowState);
    EXPECT_TRUE(s.dayStarted);
    EXPECT_TRUE(s.executionEnabled);

    // The day counts as closed through a review for today that has a closing time. That time is
    // set before the insert, because the unique_ptr gives up the review there.
    auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
    review->setClosedAt(clock.current());
    root->modelContext().insert(std::move(review));
    s = state(*root, *windowState);
    EXPECT_TRUE(s.dayClosed);
    // The day stays started, but closing takes precedence and turns off running, changing and
    // adding.
    EXPECT_FALSE(s.executionEnabled);
    EXPECT_FALSE(s.modificationEnabled);
    EXPECT_FALSE(s.canAddTask);
}

TEST_F(TodayPaneStateTest, ListsCountsAndProjection)
{
    startDay();
    addTask(QStringLiteral("A"), 30, 0);
    addTask(QStringLiteral("B"), 20, 1);
    // The task is not run through the engine, so status, started flag and both actual times are
    // set by hand. Seconds and minutes have to agree: 15 * 60 seconds and 15 minutes.
    TaskItem *done = addTask(QStringLiteral("済"), 10, 2);
    done->setStatus(TaskStatus::completed);
    done->setHasStarted(true);
    done->setActualSeconds(15 * 60);
    done->setActualMinutes(15);
    TaskItem *away = addTask(QStringLiteral("外"), 10, 3);
    away->setStatus(TaskStatus::removedFromToday);
    // Planned for the 15th, so it must not appear in any of the three lists or in the totals.
    addTask(QStringLiteral("明日"), 10, 0, at(15, 9));

    const auto s = state(*root, *windowState);
    EXPECT_EQ(titles(s.activeTasks), (QStringList{"A", "B"}));
    EXPECT_EQ(titles(s.completedTasks), (QStringList{"済"}));
    EXPECT_EQ(titles(s.adjustedTasks), (QStringList{"外"}));
    // 30 + 20 from the active tasks; the estimates of the completed and the removed task are left
    // out.
    EXPECT_EQ(s.remainingEstimate, 50);
    EXPECT_EQ(s.totalActual, 15);
    EXPECT_EQ(s.notStartedCount, 2); // A and B
    EXPECT_EQ(s.startedCount, 0);    // the only started task is completed
    EXPECT_EQ(s.completedCount, 1);
    EXPECT_EQ(s.achievementSummary, (AchievementSummary{1, 1, 0, 1}));
    // From 9:00, 30 and 20 minutes: 9:50, with no calendar blocks.
    EXPECT_EQ(s.projectedEndTime, at(14, 9, 50));
    EXPECT_TRUE(s.calendarBlocks.empty());
}

TEST_F(TodayPaneStateTest, TheReplanningOfferFollowsTodaysTarget)
{
    startDay();
    addTask(QStringLiteral("A"), 30, 0);
    addTask(QStringLiteral("B"), 20, 1);
    EXPECT_FALSE(state(*root, *windowState).replanning.hasContent()); // 9:50 fits the default day end

    // Ending at 9:40, the day is 10 minutes late: B, the last task, is proposed.
    root->day().persistedPlan(root->day().now())->setTargetEndTime(at(14, 9, 40));
    const auto s = state(*root, *windowState);
    // The suggestion is optional and is dereferenced below, so the test stops here if there is
    // none.
    ASSERT_TRUE(s.replanning.suggestion);
    // Without B's 20 minutes the day would end at 9:30, within the target, so one candidate is
    // enough.
    ASSERT_EQ(s.replanning.suggestion->candidates.size(), 1u);
    EXPECT_EQ(s.replanning.suggestion->candidates.front().title, QStringLiteral("B"));
    EXPECT_EQ(s.replanning.trigger.messages(), QStringList{QStringLiteral("終了目標より約10分後になる見込みです")});
}

// A closed day takes no more changes: the late day still gives its reason to rethink it, but
// nothing is offered to move.
TEST_F(TodayPaneStateTest, AClosedDayGetsNoReplanningSuggestion)
{
    startDay();
    addTask(QStringLiteral("A"), 30, 0);
    addTask(QStringLiteral("B"), 20, 1);
    root->day().persistedPlan(root->day().now())->setTargetEndTime(at(14, 9, 40));
    // Makes sure there is a suggestion while the day is open, so that its absence below can only
    // come from closing the day.
    ASSERT_TRUE(state(*root, *windowState).replanning.suggestion);

    auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
    review->setClosedAt(clock.current());
    root->modelContext().insert(std::move(review));
    const auto s = state(*root, *windowState);
    EXPECT_FALSE(s.modificationEnabled);
    EXPECT_FALSE(s.replanning.suggestion);
    EXPECT_EQ(s.replanning.trigger.messages(), QStringList{QStringLiteral("終了目標より約10分後になる見込みです")});
    // The trigger message alone counts as content, even without a suggestion.
    EXPECT_TRUE(s.replanning.hasContent());
}

TEST_F(TodayPaneStateTest, CalendarConnectionNeedsIntegrationAndAccess)
{
    using Permission = CalendarAccessStatus::Permission;
    struct Case
    {
        bool integration;
        Permission permission;
        bool connected;
        const char *title;
    };
    // Being connected takes both the integration and the permission. With the integration off, the
    // title asks to reconnect although access is allowed. An unknown permission gives the same
    // title as an allowed one, yet does not count as connected.
    for (const Case &c : {Case{true, Permission::allowed, true, "Calendarを表示"},
                          Case{true, Permission::unknown, false, "Calendarを表示"},
                          Case{true, Permission::denied, false, "カレンダー設定を開く"},
                          Case{false, Permission::allowed, false, "Calendarを再接続"}}) {
        const auto s = state(*root, *windowState, {c.permission, true}, c.integration);
        EXPECT_EQ(s.calendarConnected, c.connected);
        EXPECT_EQ(s.calendarAccessTitle, QString::fromUtf8(c.title));
        EXPECT_TRUE(s.calendarAccessInProgress);
    }
}

TEST_F(TodayPaneStateTest, InterruptionOfferOnlyWhileTheDayRuns)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    // A has to be running when the interruption arrives, since it is the task the later offer
    // leads back to.
    root->execution().start(a);
    // The interruption takes its title from the window's entry field, so the field must be filled
    // before the call. The new task is then looked up by that title.
    windowState->setNewTaskTitle(QStringLiteral("電話"));
    root->interruptions().addInterruptionAndStart();
    EXPECT_FALSE(state(*root, *windowState).interruptionRecovery); // still running
    root->execution().stop(taskNamed(QStringLiteral("電話")));
    auto s = state(*root, *windowState);
    ASSERT_TRUE(s.interruptionRecovery);
    EXPECT_EQ(s.interruptionRecovery->taskTitle, QStringLiteral("A"));

    // Once the day is closed there is no offer.
    auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
    review->setClosedAt(clock.current());
    root->modelContext().insert(std::move(review));
    EXPECT_FALSE(state(*root, *windowState).interruptionRecovery);
}

TEST(TodayFooter, CountsAndMinutes)
{
    // The first two counts are added up as tasks, 2 + 1 = 3, and the third is the number of
    // blocks.
    EXPECT_EQ(footerTaskCountText(2, 1, 0), QStringLiteral("タスク 3件・カレンダーブロック 0件"));
    EXPECT_EQ(footerTaskCountText(1200, 0, 3), QStringLiteral("タスク 1200件・カレンダーブロック 3件"));
    // 90 minutes are split into 1 hour and 30 minutes; below an hour the hour part is left out.
    EXPECT_EQ(footerMinutesText(90, 25), QStringLiteral("見積残り 1時間30分 / 実績 25分"));
    EXPECT_EQ(footerMinutesText(0, 0), QStringLiteral("見積残り 0分 / 実績 0分"));
}

// A section row's span, as drawn and as a screen reader names it. Completing a task clears its
// `startedAt`, so a completed row spans its work of the day, from its time entries; it never starts
// at "now" and so never reads backwards, however late it is.
TEST_F(TodayPaneStateTest, SectionRowsSpanTheWorkOfTheDayTheEventOrTheEstimate)
{
    startDay(); // 9:00 on the 14th
    TaskExecution &execution = root->execution();
    TaskItem *once = addTask(QStringLiteral("一度で"), 30, 0);
    execution.start(once);
    tick(10 * 60);
    execution.complete(once); // 9:00 to 9:10
    TaskItem *split = addTask(QStringLiteral("分けて"), 30, 1);
    tick(10 * 60);
    execution.start(split); // 9:20 to 9:30, 9:45 to 9:50, completed at 10:05 while paused
    tick(10 * 60);
    execution.stop(split);
    tick(15 * 60);
    execution.start(split);
    tick(5 * 60);
    execution.stop(split);
    tick(15 * 60);
    execution.complete(split);
    // Worked from 23:40 yesterday to 0:20 today, and for a while the evening before.
    TaskItem *overnight = addTask(QStringLiteral("夜から"), 60, 2);
    // insert returns the stored entry, and the end is set on that one, because the unique_ptr has
    // been given away by then.
    const auto entry = [this](const TaskItem *task, QDateTime start, QDateTime end) {
        root->modelContext()
            .insert(std::make_unique<TimeEntry>(task->id(), start, TimeEntryType::work))
            ->setEndedAt(end);
    };
    // Lies wholly on the 13th and must not affect the row. The next entry crosses midnight, and
    // only its part from 0:00 on belongs to today.
    entry(overnight, at(13, 22), at(13, 22, 30));
    entry(overnight, at(13, 23, 40), at(14, 0, 20));
    overnight->setStatus(TaskStatus::completed);
    overnight->setHasStarted(true);
    overnight->setCompletedAt(at(14, 0, 20));
    // Completed with no time recorded (as an archive may bring it).
    TaskItem *unrecorded = addTask(QStringLiteral("記録なし"), 20, 3);
    unrecorded->setStatus(TaskStatus::completed);
    unrecorded->setHasStarted(true);
    unrecorded->setCompletedAt(at(14, 8, 30));
    // Has neither a completion time nor time entries, so both ends of its span stay open.
    TaskItem *bare = addTask(QStringLiteral("時刻なし"), 20, 4);
    bare->setStatus(TaskStatus::completed);
    TaskItem *running = addTask(QStringLiteral("実行中"), 30, 5);
    execution.start(running); // at 10:05
    TaskItem *planned = addTask(QStringLiteral("未着手"), 45, 6);
    TaskItem *event = addTask(QStringLiteral("定例"), 60, 7, {}, TaskSource::calendar);
    event->setScheduledStartAt(at(14, 14));
    event->setScheduledEndAt(at(14, 15));
    // 7800 seconds take the clock from 10:05 to 12:15. The running task is past its estimate by
    // then.
    tick(2 * 3600 + 10 * 60); // 12:15: the completed spans stay where they were

    const TodayPaneState s = state(*root, *windowState);
    EXPECT_EQ(titles(s.completedTasks), (QStringList{"一度で", "分けて", "夜から", "記録なし", "時刻なし"}));
    struct Case
    {
        TaskItem *task;
        const char *start;
        const char *end;
        const char *spokenSpan; // empty: the name says no span
    };
    // A completed row starts with the first work of the day and ends at the completion: the split
    // task ends at 10:05, not at 9:50 when its last entry closed. The running row ends at its
    // start plus the estimate, 10:35, even though now is later. The planned row starts at now,
    // 12:15 plus 45 minutes. The event shows its scheduled times.
    const Case cases[] = {
        {once, "9:00", "→ 9:10", "9:00から9:10"},
        {split, "9:20", "→ 10:05", "9:20から10:05"},
        {overnight, "0:00", "→ 0:20", "0:00から0:20"},
        {unrecorded, "-", "→ 8:30", "8:30まで"},
        {bare, "-", "→ -", ""},
        {running, "10:05", "→ 10:35", "10:05から10:35"},
        {planned, "12:15", "→ 13:00", "12:15から13:00"},
        {event, "14:00", "→ 15:00", "14:00から15:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.task->title().toStdString());
        const auto [start, end] = sectionPlannedRange(*c.task, s.now, s.workedToday);
        // Rows without recorded work lack a start or both ends, so the order is checked only where
        // both exist.
        if (start.isValid() && end.isValid()) {
            EXPECT_LE(start, end);
        }
        const TaskRowPresentation row = presentTaskRow(*c.task, s.now, start, end, false, {});
        EXPECT_EQ(row.plannedStartText.toStdString(), c.start);
        EXPECT_EQ(row.plannedEndText.toStdString(), c.end);
        // The name is a list joined by "、" with the title first, the state second and the span
        // third. Without a span the estimate moves up to third place, which is what the else
        // branch expects.
        const QStringList named = row.accessibleName.split(u'、');
        ASSERT_GE(named.size(), 3);
        if (*c.spokenSpan) {
            EXPECT_EQ(named[2].toStdString(), c.spokenSpan) << row.accessibleName.toStdString();
        } else {
            EXPECT_TRUE(named[2].startsWith(QStringLiteral("見積 "))) << row.accessibleName.toStdString();
        }
        // The "-" drawn for a missing time must not reach the spoken name.
        EXPECT_FALSE(row.accessibleName.contains(QStringLiteral("-"))) << row.accessibleName.toStdString();
    }
    // Checks one whole name. The task ran from 9:00 to 9:10, so 10 of its 30 minutes are used and
    // 20 remain.
    const auto [onceStart, onceEnd] = sectionPlannedRange(*once, s.now, s.workedToday);
    EXPECT_EQ(presentTaskRow(*once, s.now, onceStart, onceEnd, false, {}).accessibleName.toStdString(),
              "一度で、完了、9:00から9:10、見積 30分、実績 10分、残り 20分");
}

TEST_F(TodayPaneStateTest, SectionRowSpansOfOtherTasksFollowTheirTimesOrTheEstimate)
{
    const QDateTime now = at(14, 11, 0);
    struct Case
    {
        const char *name;
        std::optional<QDateTime> startedAt, completedAt;
        qint64 estimate;
        QDateTime start, end;
    };
    // A completion time serves as the end only if it is not before the start. 11:30 is after now
    // and is used; 10:40 would turn the span around, so the end becomes 11:00 plus 45 minutes. A
    // negative estimate counts as zero. A started task spans from its own start, even when that
    // lies entirely before now.
    const std::vector<Case> cases{
        {"taken off today, never ran", {}, {}, 45, now, at(14, 11, 45)},
        {"a completion left behind after now", {}, at(14, 11, 30), 45, now, at(14, 11, 30)},
        {"a completion left behind before now", {}, at(14, 10, 40), 45, now, at(14, 11, 45)},
        {"a negative estimate", {}, {}, -30, now, now},
        {"started", at(14, 10), {}, 30, at(14, 10), at(14, 10, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskItem *t = addTask(QStringLiteral("t"), c.estimate, 0);
        t->setStatus(TaskStatus::removedFromToday);
        t->setStartedAt(c.startedAt);
        t->setCompletedAt(c.completedAt);
        // The record of today's work is empty here, so the span rests on the task's own times and
        // its estimate.
        EXPECT_EQ(sectionPlannedRange(*t, now, {}), std::make_pair(c.start, c.end));
    }
    // An estimate too large for a date falls back to now.
    TaskItem *huge = addTask(QStringLiteral("huge"), std::numeric_limits<qint64>::max(), 0);
    EXPECT_EQ(sectionPlannedRange(*huge, now, {}).second, now);
}

TEST(TodaySectionsPresenter, HeaderAndCalendarBlockRow)
{
    // There is no fixture here, so the test sets the user calendar itself, to the same zone as the
    // block's times.
    ScopedUserCalendar calendar{"Asia/Tokyo"};
    // The flag for an open section picks the arrow: down when open, right when closed. The count
    // is shown even when it is 0.
    EXPECT_EQ(presentSectionHeader(kCompletedSectionTitle, 0, true),
              (SectionHeaderPresentation{QStringLiteral("chevron.down"), QStringLiteral("完了済み（今日）"),
                                         QStringLiteral("0")}));
    EXPECT_EQ(presentSectionHeader(kAdjustedSectionTitle, 3, false),
              (SectionHeaderPresentation{QStringLiteral("chevron.right"), QStringLiteral("今日から調整したタスク"),
                                         QStringLiteral("3")}));

    CalendarBlock block;
    block.title = QStringLiteral("定例");
    block.calendarName = QStringLiteral("仕事");
    block.startDate = zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0);
    block.endDate = zonedTime("Asia/Tokyo", 2026, 12, 14, 10, 30);
    EXPECT_EQ(presentCalendarBlockRow(block),
              (CalendarBlockRowPresentation{QStringLiteral("9:00 - 10:30"), QStringLiteral("定例"),
                                            QStringLiteral("1時間30分"), QStringLiteral("仕事")}));
    // With the times swapped the length would be minus 90 minutes; it is shown as zero instead.
    std::swap(block.startDate, block.endDate);
    EXPECT_EQ(presentCalendarBlockRow(block).lengthText, QStringLiteral("0分"));
}
