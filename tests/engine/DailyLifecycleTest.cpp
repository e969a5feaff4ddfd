/*
 * Drives the daily cycle of the application through root->lifecycle() under a clock the tests set
 * by hand: start-up, the change of day, carry-over, routine tasks, closing the day and mending
 * entries left open. RecordingHooks takes the place of four neighbouring interfaces and writes
 * their calls into one list, so order can be checked across them. Reopening has to be followed by
 * plugging the hooks in again, and by fetching tasks anew before they are used. Deferred work
 * shows up only after runQueued, so tests flush it and clear the recorded calls before the step
 * they examine.
 */
#include "engine/CarryOverPlanning.h"
#include "model/RoutineSchedule.h"
#include "support/EngineDayFixture.h"

#include <random>

namespace {

// Records the other subsystems' hooks in call order.
struct RecordingHooks : PlanningHooks, BackupHooks, CalendarHooks, StatusSurfaces
{
    // One list for all four interfaces; separate lists would lose the order between, say, a
    // calendar refresh and a menu bar update.
    QStringList calls;
    // The answer completeElapsedCalendarTasks gives. Set to true, it reports a change without
    // touching a task, which lets a test watch what the caller does with the report.
    bool completeSomething = false;
    void reconcileInterruptedPlanningBacklogMoves() override { calls << "reconcilePlanning"; }
    void commitPlanningBacklogMoves() override { calls << "commitPlanning"; }
    void closePlanningSession() override { calls << "closePlanning"; }
    void presentPlanning() override { calls << "presentPlanning"; }
    void launchPresentationCheck() override { calls << "launchCheck"; }
    std::optional<QString> createAutomaticBackupIfNeeded(bool force) override
    {
        // The flag becomes part of the recorded text, so the forced backup of a closing day cannot
        // be mistaken for the ordinary one at start-up.
        calls << (force ? "backup(force)" : "backup");
        return QStringLiteral("ok");
    }
    void refreshCalendarIfEnabled(const QDateTime &) override { calls << "refreshCalendar"; }
    void mirrorReadEvents(const QDateTime &) override { calls << "mirrorCalendar"; }
    bool completeElapsedCalendarTasks(const std::vector<TaskItem *> &, const QDateTime &) override
    {
        calls << "completeCalendar";
        return completeSomething;
    }
    void updateMenuBarStatus(const QDateTime &) override { calls << "menuBar"; }
    void updateCompactPanelStatus(const QDateTime &) override { calls << "panel"; }
};

// Adds the recording hooks to the engine fixture. The hooks belong to the fixture and not to the
// root, so the recorded calls survive a reopen until a test clears them.
class Lifecycle : public EngineDayFixture
{
protected:
    RecordingHooks hooks;
    void SetUp() override
    {
        // The base must run first: plug goes through root straight away.
        EngineDayFixture::SetUp();
        plug();
    }
    // The same object is handed over four times, each time as a different base interface.
    void plug()
    {
        root->setPlanningHooks(&hooks);
        root->setBackupHooks(&hooks);
        root->setCalendarHooks(&hooks);
        root->setStatusSurfaces(&hooks);
    }
    // Use this in place of a bare reopen wherever hook calls are checked afterwards.
    void reopenPlugged()
    {
        reopen();
        plug();
    }
};

} // namespace

TEST_F(Lifecycle, StartUpRunsItsStepsInOrderAndSelectsTheRunningTask)
{
    // Yesterday's task was left running at 22:00.
    TaskItem *left = addTask(QStringLiteral("昨夜"), 60, 0, at(13, 22));
    // The running state is built by hand, status, start time and open entry together, and saved
    // before the reopen. Start-up then meets it in the store as it would after the application
    // ended in mid-work.
    left->setStatus(TaskStatus::running);
    left->setStartedAt(at(13, 22));
    root->modelContext().insert(std::make_unique<TimeEntry>(left->id(), at(13, 22), TimeEntryType::work));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    reopenPlugged();

    // Makes the calendar step claim a change, which the check for unsaved changes further down
    // depends on.
    hooks.completeSomething = true;
    root->lifecycle().runStartupSequence();
    EXPECT_EQ(hooks.calls,
              (QStringList{"reconcilePlanning", "backup", "refreshCalendar", "completeCalendar", "menuBar", "panel"}));
    // The entry was closed at today's midnight and the task paused, then carried into today.
    TaskItem *stale = taskNamed(QStringLiteral("昨夜"));
    // Start-up has made a copy with the same title by now. The status tells the two apart: the
    // task from the 13th is carriedOver, and the copy is read through todayTasks.
    EXPECT_EQ(stale->status(), TaskStatus::carriedOver);
    // 22:00 to 0:00 is 7200 seconds; the hours between midnight and the start-up are not credited.
    EXPECT_EQ(stale->actualSeconds(), 2 * 3600);
    EXPECT_TRUE(stale->hasStarted());
    // Closing the entry stamps the task with midnight itself. A later stamp shows that the
    // carry-over changed the task after reconciliation had finished with it.
    EXPECT_EQ(stale->updatedAt() > at(14, 0), true);
    EXPECT_EQ(entriesOf(stale)[0]->endedAt(), at(14, 0));
    EXPECT_EQ(titles(root->day().todayTasks()), QStringList{"昨夜"});
    EXPECT_EQ(root->day().todayTasks()[0]->source(), TaskSource::carryOver);
    // Today's plan with the default times; the first active task selected, nothing running.
    ASSERT_TRUE(root->day().todayPlan());
    EXPECT_EQ(root->day().todayPlan()->startTime(), at(14, 9));
    EXPECT_EQ(root->day().todayPlan()->targetEndTime(), at(14, 18));
    EXPECT_EQ(root->day().todayPlan()->date(), at(14, 0));
    EXPECT_EQ(root->day().selectedTaskID(), root->day().todayTasks()[0]->id());
    // The calendar step reported a change, so it saved.
    EXPECT_FALSE(root->modelContext().hasChanges());
    // The launch check is queued and so missing from the list above; it runs once the event loop
    // gets its turn.
    hooks.calls.clear();
    runQueued();
    EXPECT_EQ(hooks.calls, QStringList{"launchCheck"});

    // A second run finds nothing more to do.
    const size_t tasksBefore = root->day().tasks.records().size();
    root->lifecycle().runStartupSequence();
    // A second copy of the carried task would show here, and a second plan for the same day in the
    // next line.
    EXPECT_EQ(root->day().tasks.records().size(), tasksBefore);
    EXPECT_EQ(root->day().dayPlans.records().size(), 1u);
}

TEST_F(Lifecycle, AnExistingPlanKeepsItsTimesAndTheSettingsShapeNewOnes)
{
    // 0 and 1439 are the two ends of the minute range: midnight and 23 * 60 + 59, which is 23:59.
    root->settings().setDefaultDayStartMinutes(0);
    root->settings().setDefaultDayEndMinutes(1439);
    root->lifecycle().ensureTodayPlan();
    EXPECT_EQ(root->day().todayPlan()->startTime(), at(14, 0));
    EXPECT_EQ(root->day().todayPlan()->targetEndTime(), at(14, 23, 59));
    // 600 would start a new plan at 10:00. Today's plan exists already, so it must stay at 0:00
    // and no second one may appear.
    root->settings().setDefaultDayStartMinutes(600);
    root->lifecycle().ensureTodayPlan();
    EXPECT_EQ(root->day().dayPlans.records().size(), 1u);
    EXPECT_EQ(root->day().todayPlan()->startTime(), at(14, 0));
}

TEST_F(Lifecycle, ARunAcrossMidnightMovesTheDayInOrder)
{
    // Two seconds before midnight, so one tick stays within the minute and the next crosses both
    // the minute and the day. The clock is set before the reopen so that the reopened root begins
    // on the evening of the 14th.
    clock.set(at(14, 23, 59, 58));
    reopenPlugged();
    startDay();
    TaskItem *task = addTask(QStringLiteral("夜の作業"), 30, 0);
    root->execution().start(task);
    // Starting the day and the task may leave queued work behind; it is flushed here so that it
    // cannot mix with the calls of the ticks.
    runQueued();
    hooks.calls.clear();

    tick(1); // 23:59:59, same minute
    EXPECT_EQ(hooks.calls, (QStringList{"menuBar", "panel"}));
    hooks.calls.clear();
    tick(2); // 00:00:01 of the 15th
    // Unlike at start-up there is no backup, and the status displays are updated before the
    // calendar is refreshed.
    EXPECT_EQ(hooks.calls,
              (QStringList{"reconcilePlanning", "menuBar", "panel", "refreshCalendar", "completeCalendar"}));
    EXPECT_EQ(root->day().now(), at(15, 0, 0, 1));
    // The entry was closed at midnight, the task paused and carried into the new day.
    EXPECT_EQ(task->status(), TaskStatus::carriedOver);
    // 23:59:58 to 0:00:00. The extra second up to the tick at 0:00:01 belongs to the new day and
    // is not counted.
    EXPECT_EQ(task->actualSeconds(), 2);
    EXPECT_EQ(entriesOf(task)[0]->endedAt(), at(15, 0));
    // The selection pointed at the task that has just been carried over, and it does not move on
    // to the copy.
    EXPECT_FALSE(root->day().selectedTaskID());
    ASSERT_EQ(root->day().todayTasks().size(), 1u);
    EXPECT_EQ(root->day().todayTasks()[0]->carriedOverFromTaskId(), task->id());
    ASSERT_TRUE(root->day().todayPlan());
    EXPECT_EQ(root->day().todayPlan()->date(), at(15, 0));
    // Nothing runs on the new day yet: it was not started.
    EXPECT_FALSE(root->day().canExecuteToday());
    // The planning check is deferred to the next turn and sees the new day.
    hooks.calls.clear();
    runQueued();
    EXPECT_EQ(hooks.calls, QStringList{"presentPlanning"});

    // A plan made already for the new day is not replaced, and a planned day is not offered again.
    root->day().todayPlan()->setPlannedAt(clock.current());
    // Jumps more than a day ahead in one step, so the next handleTick has a change of day to deal
    // with.
    clock.set(at(16, 9, 30));
    // The plan starts at 10:00, where the default would be 9:00, so a replacement would be noticed
    // below. Its plannedAt marks the day as planned, and that is what keeps presentPlanning from
    // being called.
    root->modelContext().insert(std::make_unique<DayPlan>(at(16, 0), at(16, 10), at(16, 12)))->setPlannedAt(at(15, 20));
    root->lifecycle().handleTick(clock.current());
    hooks.calls.clear();
    runQueued();
    EXPECT_TRUE(hooks.calls.isEmpty());
    EXPECT_EQ(root->day().todayPlan()->startTime(), at(16, 10));
}

// The calendar refresh hangs on the minute number of the clock changing and not on the time that
// has passed. Three hours leave that number as it was, for example 9:00 and 12:00.
TEST_F(Lifecycle, TicksHoursApartInTheSameMinuteDoNotRefreshTheCalendar)
{
    hooks.calls.clear();
    tick(3 * 3600); // same minute component, same day
    EXPECT_EQ(hooks.calls, (QStringList{"menuBar", "panel"}));
    tick(24 * 3600); // a new day, but the same minute: the transition runs, the calendar waits
    EXPECT_TRUE(hooks.calls.contains("reconcilePlanning"));
    EXPECT_FALSE(hooks.calls.contains("refreshCalendar"));
    hooks.calls.clear();
    // Sixty seconds move the minute number by one, and that alone brings the refresh.
    tick(60);
    EXPECT_TRUE(hooks.calls.contains("refreshCalendar"));
}

// Each copy holds two links: carriedOverFromTaskId names the task it was copied from,
// carryOverRootTaskId the first task of the chain. Only the third link of a chain can tell them
// apart, which is why the test goes over three days.
TEST_F(Lifecycle, CarryOverChainsOverThreeDaysAndNeverCopiesTwice)
{
    // Day 12: one unfinished task. Carry it to 13, leave the copy unfinished, carry to 14.
    clock.set(at(12, 10));
    reopenPlugged();
    TaskItem *first = addTask(QStringLiteral("連続"), 20, 0, at(12, 10));
    first->setNote(QStringLiteral("メモ"));
    // The spaces are there on purpose: the copy holds the text trimmed, while the note and the raw
    // tags are taken over character for character, even tags that are no list of ids.
    first->setFirstAction(QStringLiteral("  開く "));
    first->setTagIDsRaw(QStringLiteral("not,parsed"));
    first->setRoutineId(QUuid::createUuid());
    first->setSectionId(QUuid::createUuid());
    clock.set(at(13, 10));
    root->lifecycle().applyCarryOver(at(13, 10));
    // Found by its link, since all tasks of the chain share one title.
    TaskItem *second = nullptr;
    for (TaskItem *t : root->day().tasks.records()) {
        if (t->carriedOverFromTaskId() == first->id())
            second = t;
    }
    ASSERT_TRUE(second);
    // The copy is planned for the start of the day, although the carry-over was asked for at
    // 10:00.
    EXPECT_EQ(second->plannedDate(), at(13, 0));
    // For the first copy both links name the same task.
    EXPECT_EQ(second->carryOverRootTaskId(), first->id());
    EXPECT_EQ(second->noteStorage(), QStringLiteral("メモ"));
    EXPECT_EQ(second->firstActionStorage(), QStringLiteral("開く"));
    EXPECT_EQ(second->tagIDsRaw(), QStringLiteral("not,parsed"));
    EXPECT_EQ(second->routineId(), first->routineId());
    EXPECT_EQ(second->sectionId(), first->sectionId());
    EXPECT_EQ(second->createdAt(), at(13, 10));
    EXPECT_EQ(second->updatedAt(), at(13, 10));
    EXPECT_EQ(second->sourceRaw(), "carryOver");
    EXPECT_EQ(first->status(), TaskStatus::carriedOver);

    clock.set(at(14, 8));
    root->lifecycle().applyCarryOver(at(14, 8));
    TaskItem *third = nullptr;
    for (TaskItem *t : root->day().tasks.records()) {
        if (t->carriedOverFromTaskId() == second->id())
            third = t;
    }
    ASSERT_TRUE(third);
    // Here they differ: the third task was copied from the second, but its root is still the
    // first.
    EXPECT_EQ(third->carryOverRootTaskId(), first->id());
    EXPECT_EQ(second->status(), TaskStatus::carriedOver);
    // Running it again copies nothing more.
    const size_t count = root->day().tasks.records().size();
    // An hour later on the same day the second task is settled and the third belongs to today, so
    // there is nothing to take.
    root->lifecycle().applyCarryOver(at(14, 9));
    EXPECT_EQ(root->day().tasks.records().size(), count);

    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("保存")));
    // The same check on data read back from the store, so the guard against double copies cannot
    // rest on something held only in memory.
    reopenPlugged();
    root->lifecycle().applyCarryOver(at(14, 9));
    EXPECT_EQ(root->day().tasks.records().size(), count);
}

// Copies are numbered after today's live tasks and sorted by planned day, then by sort order, then
// by time of creation. The titles say which rule each task is there for.
TEST_F(Lifecycle, CarryOverTakesTheRightTasksInTheRightOrder)
{
    clock.set(at(14, 8));
    reopenPlugged();
    const QDateTime d11 = at(11, 9);
    const QDateTime d13 = at(13, 9);
    addTask(QStringLiteral("today live 4"), 5, 4);
    // Deleted tasks do not count for the numbering: copies begin at 5, after the live 4, and not
    // at 11.
    addTask(QStringLiteral("today deleted 10"), 5, 10)->softDelete(clock.current());
    addTask(QStringLiteral("13 b"), 5, 2, d13);
    TaskItem *a13 = addTask(QStringLiteral("13 a"), 5, 1, d13);
    // A task taken off its day is still unfinished and is carried like a planned one.
    a13->setStatus(TaskStatus::removedFromToday);
    TaskItem *early = addTask(QStringLiteral("11 same order, created later"), 5, 7, d11);
    early->setCreatedAt(at(11, 12));
    // Inserted after its twin but created four hours before it, so insertion order would give the
    // wrong result.
    TaskItem *earlier = addTask(QStringLiteral("11 same order, created earlier"), 5, 7, d11);
    earlier->setCreatedAt(at(11, 8));
    addTask(QStringLiteral("completed"), 5, 0, d13)->setStatus(TaskStatus::completed);
    addTask(QStringLiteral("closed"), 5, 0, d13)->setStatus(TaskStatus::closedToday);
    addTask(QStringLiteral("deleted"), 5, 0, d13)->softDelete(clock.current());
    TaskItem *calendar = addTask(QStringLiteral("calendar"), 5, 0, d13, TaskSource::calendar);
    // The calendar task is deleted but stays findable as a root, which the next task depends on.
    calendar->softDelete(clock.current());
    TaskItem *fromCalendar = addTask(QStringLiteral("descends from calendar"), 5, 0, d13);
    // Its own source is not the calendar; its root is. That is enough to leave it out and keep it
    // planned.
    fromCalendar->setCarryOverRootTaskId(calendar->id());
    addTask(QStringLiteral("tomorrow"), 5, 0, at(15, 9));
    TaskItem *twinA = addTask(QStringLiteral("twin a"), 5, 9, d13);
    TaskItem *twinB = addTask(QStringLiteral("twin b"), 5, 9, d13);
    // Two tasks under one id give a single copy, yet both are marked as carried over. Otherwise
    // the second would be taken up again on the next run.
    twinB->setId(twinA->id());

    root->lifecycle().applyCarryOver(clock.current());
    QStringList copies;
    for (const TaskItem *t : root->day().todayTasks()) {
        if (t->source() == TaskSource::carryOver)
            copies << QStringLiteral("%1@%2").arg(t->title()).arg(t->sortOrder());
    }
    // Day 11 comes before day 13 whatever the sort orders: the two elevens with order 7 get 5 and
    // 6, then "13 a" (order 1) gets 7, "13 b" (order 2) gets 8 and the twins (order 9) share 9.
    EXPECT_EQ(copies,
              (QStringList{"11 same order, created earlier@5", "11 same order, created later@6", "13 a@7", "13 b@8",
                           "twin a@9"}));
    EXPECT_EQ(twinA->status(), TaskStatus::carriedOver);
    EXPECT_EQ(twinB->status(), TaskStatus::carriedOver);
    EXPECT_EQ(a13->status(), TaskStatus::carriedOver);
    EXPECT_EQ(fromCalendar->status(), TaskStatus::planned);
}

TEST_F(Lifecycle, TheIndexedCarryOverMatchesThePlanOverEveryTask)
{
    // Random histories: the plan the root makes from its indexes equals the plan over all tasks.
    std::mt19937 random(20261214);
    for (int round = 0; round < 25; ++round) {
        reopenPlugged();
        // Goes over a copy of the list, because removing a task changes the list behind records().
        for (TaskItem *t : std::vector<TaskItem *>(root->day().tasks.records()))
            root->modelContext().remove(t);
        std::vector<TaskItem *> made;
        // Between 5 and 44 tasks, so small and crowded histories both occur.
        const int n = 5 + int(random() % 40);
        for (int i = 0; i < n; ++i) {
            const int day = 8 + int(random() % 8);
            // Days 8 to 15 and only five different sort orders: ties are frequent and have to be
            // broken in the same way on both sides.
            TaskItem *t = addTask(QStringLiteral("t%1").arg(i), 5, double(random() % 5), at(day, int(random() % 24)));
            const auto statuses = allCases<TaskStatus>();
            t->setStatus(statuses[random() % statuses.size()]);
            if (random() % 6 == 0)
                t->softDelete(clock.current());
            if (random() % 7 == 0)
                t->setSourceRaw(QStringLiteral("calendar"));
            // Links point only to tasks made earlier in the round, so the target exists when the
            // link is set.
            if (!made.empty() && random() % 4 == 0)
                t->setCarriedOverFromTaskId(made[random() % made.size()]->id());
            if (!made.empty() && random() % 8 == 0)
                t->setCarryOverRootTaskId(made[random() % made.size()]->id());
            // Now and then a task takes over the id of an earlier one, so that lookups by id meet
            // duplicates as well.
            if (!made.empty() && random() % 15 == 0)
                t->setId(made[random() % made.size()]->id());
            made.push_back(t);
        }
        // Noon on a day from 8 to 16. Depending on the draw, tasks lie before, on and after the
        // target day.
        const QDateTime target = at(8 + int(random() % 9), 12);
        // Must be worked out before applyCarryOver, which marks the sources and adds the copies
        // and so would change the input of the plan.
        auto expected = CarryOverPlanning::planCarryOver(root->modelContext().records<TaskItem>(), target,
                                                         UserCalendar::current(), clock.current());
        QStringList expectedTitles;
        for (const auto &t : expected.newTasks)
            expectedTitles << QStringLiteral("%1@%2").arg(t->title()).arg(t->sortOrder());
        root->lifecycle().applyCarryOver(target);
        QStringList madeTitles;
        for (const TaskItem *t : root->day().tasks.records()) {
            // Picks out the copies by their source, the moment of creation and the target day,
            // since records() holds the random history as well.
            if (t->sourceRaw() == u"carryOver" && t->createdAt() == clock.current()
                && t->plannedDate() == UserCalendar::current().startOfDay(target))
                madeTitles << QStringLiteral("%1@%2").arg(t->title()).arg(t->sortOrder());
        }
        // Both lists are sorted, so the comparison covers titles and their numbers but not the
        // sequence in which the tasks were inserted.
        madeTitles.sort();
        expectedTitles.sort();
        EXPECT_EQ(madeTitles, expectedTitles) << "round " << round;
    }
}

// The fixture's day, 14 December 2026, is a Monday. The weekly routine with weekday 2 is therefore
// due and the one with 3, a Tuesday, is not.
TEST_F(Lifecycle, RoutineGenerationIsIdempotentAndHonoursTheDaysTasks)
{
    auto *daily = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("毎日"), 15, RecurrenceType::daily, 1));
    daily->setDefaultNote(QStringLiteral("手順"));
    daily->setTagIDsRaw(QStringLiteral("raw"));
    auto *weekly = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("月曜"), 20, RecurrenceType::weekly, 2));
    auto *inactive = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("休止"), 20, RecurrenceType::daily, 1));
    // This routine would be due every day; only the flag holds it back.
    inactive->setIsActive(false);
    root->modelContext().insert(std::make_unique<RoutineItem>(QStringLiteral("火曜"), 20, RecurrenceType::weekly, 3));
    addTask(QStringLiteral("live 6"), 5, 6);
    // Here a deleted task does count: the routine tasks are numbered from 10, after the deleted 9,
    // and not from 7. The carry-over handles this the other way round.
    addTask(QStringLiteral("deleted 9"), 5, 9)->softDelete(clock.current());

    root->lifecycle().generateRoutineTasks(clock.current());
    QStringList made;
    for (const TaskItem *t : root->day().todayTasks()) {
        if (t->source() == TaskSource::routine)
            made << QStringLiteral("%1@%2").arg(t->title()).arg(t->sortOrder());
    }
    EXPECT_EQ(made, (QStringList{"毎日@10", "月曜@11"}));
    TaskItem *generated = taskNamed(QStringLiteral("毎日"));
    // The generated task holds the moment passed in, not the start of the day as a carried copy
    // does.
    EXPECT_EQ(generated->plannedDate(), clock.current());
    EXPECT_EQ(generated->note(), QStringLiteral("手順"));
    EXPECT_EQ(generated->tagIDsRaw(), QStringLiteral("raw"));
    EXPECT_EQ(generated->routineId(), daily->id());

    // The routine id found among the day's tasks is what stops a second generation.
    const size_t count = root->day().tasks.records().size();
    root->lifecycle().generateRoutineTasks(clock.current());
    EXPECT_EQ(root->day().tasks.records().size(), count);
    // A finished task of the routine still counts; a deleted one does not.
    generated->setStatus(TaskStatus::completed);
    root->lifecycle().generateRoutineTasks(clock.current());
    EXPECT_EQ(root->day().tasks.records().size(), count);
    // After the deletion no task of that routine is left today, so one is made again. The
    // completed daily task adds nothing, hence exactly one more.
    taskNamed(QStringLiteral("月曜"))->softDelete(clock.current());
    root->lifecycle().generateRoutineTasks(clock.current());
    EXPECT_EQ(root->day().tasks.records().size(), count + 1);
    (void)weekly;
}

// Follows one close with a task for each kind of decision: moved with a new estimate, closed,
// moved with an estimate of zero, left without a decision, already done, and from the calendar.
// The review's totals have to be taken before the decisions are applied, as these change statuses
// and estimates.
TEST_F(Lifecycle, ClosingTheDayCountsFirstThenAppliesTheDecisions)
{
    startDay();
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("ルーチン"), 30, RecurrenceType::daily, 1));
    TaskItem *running = addTask(QStringLiteral("running"), 20, 0);
    // Ties the task to the routine so that the decision below can pass its new estimate on to it.
    running->setRoutineId(routine->id());
    TaskItem *never = addTask(QStringLiteral("never started"), 15, 1);
    TaskItem *zero = addTask(QStringLiteral("zero estimate"), 10, 2);
    TaskItem *untouched = addTask(QStringLiteral("no decision"), 5, 3);
    TaskItem *done = addTask(QStringLiteral("done"), 40, 4);
    done->setStatus(TaskStatus::completed);
    // One second short of an hour, to show that the review counts whole minutes and drops the
    // rest.
    done->setActualSeconds(59 * 60 + 59);
    TaskItem *calendar = addTask(QStringLiteral("calendar"), 60, 5, {}, TaskSource::calendar);
    root->execution().start(running);
    // 125 seconds give the running task two full minutes.
    tick(125);
    runQueued();
    // Drops the calls from starting the day and the task, leaving those of the stop and the close.
    notifications.calls.clear();
    QStringList labels;
    // Counts the saves and their outcome; one save more or less during the close would show in the
    // list.
    QObject::connect(&root->modelContext(), &ModelContext::saved,
                     [&labels](bool ok) { labels << (ok ? "ok" : "failed"); });

    // A decision holds the task id, what to do, the estimate for tomorrow and whether the routine
    // takes that estimate over. The last one names a task that does not exist, and the close has
    // to pass over it.
    EXPECT_TRUE(root->lifecycle().closeDay(QStringLiteral("振り返り"), QStringLiteral("+5分"),
                                           {{running->id(), ReviewDisposition::tomorrow, 40, true},
                                            {never->id(), ReviewDisposition::closeToday, 0, false},
                                            {zero->id(), ReviewDisposition::tomorrow, 0, false},
                                            {calendar->id(), ReviewDisposition::closeToday, 0, false},
                                            {QUuid::createUuid(), ReviewDisposition::closeToday, 0, false}}));

    EXPECT_EQ(labels, (QStringList{"ok", "ok"})); // the stop's own save, then the close
    ASSERT_EQ(root->day().dayReviews.records().size(), 1u);
    const DayReview *review = root->day().dayReviews.records()[0];
    EXPECT_EQ(review->postponedCount(), 3); // never, zero and untouched, counted before the decisions
    // 90 minutes. The running task enters with its old estimate of 20, not the 40 decided for
    // tomorrow, and the calendar task's 60 are left out.
    EXPECT_EQ(review->totalEstimatedMinutes(), 20 + 15 + 10 + 5 + 40);
    // Each task is rounded down by itself: 125 seconds give 2 and 3599 give 59. Adding the seconds
    // first would give 62 instead of 61.
    EXPECT_EQ(review->totalActualMinutes(), 2 + 59);
    EXPECT_EQ(review->date(), at(14, 0));
    EXPECT_TRUE(review->closedAt());
    EXPECT_EQ(review->reviewText(), QStringLiteral("振り返り"));

    EXPECT_EQ(never->status(), TaskStatus::closedToday);
    // A decision on a calendar task has no effect.
    EXPECT_EQ(calendar->status(), TaskStatus::planned);
    for (TaskItem *t : {running, zero, untouched})
        EXPECT_EQ(t->status(), TaskStatus::carriedOver) << t->title().toStdString();
    EXPECT_EQ(done->status(), TaskStatus::completed);
    // Raised from 30 by the decision on the running task, the only one with the flag set.
    EXPECT_EQ(routine->estimatedMinutes(), 40);

    QMap<QString, qint64> tomorrow;
    for (const TaskItem *t : root->day().tasks.records()) {
        if (t->plannedDate() == at(15, 0))
            tomorrow[t->title()] = t->estimatedMinutes();
    }
    // An estimate of 0 is lifted to 1 minute, and a task without a decision moves on with the
    // estimate it had. The task closed today has no copy.
    EXPECT_EQ(tomorrow, (QMap<QString, qint64>{{"running", 40}, {"zero estimate", 1}, {"no decision", 5}}));
    QStringList requests;
    for (const auto &call : notifications.calls)
        requests << call.what;
    EXPECT_EQ(requests, (QStringList{"cancel", "remove lumenrake.day-end"})); // the stop, then the close
    EXPECT_TRUE(hooks.calls.contains("backup(force)"));
    EXPECT_EQ(presentation.lastFeedback(), QStringLiteral("今日の記録を保存しました"));

    // The day refuses everything afterwards, a second close included.
    EXPECT_FALSE(root->day().canExecuteToday());
    EXPECT_FALSE(root->day().canModifyToday());
    // The second close reports failure and must not add another review for the same day.
    EXPECT_FALSE(root->lifecycle().closeDay(QString(), QString(), {}));
    EXPECT_EQ(root->day().dayReviews.records().size(), 1u);
    root->execution().start(untouched);
    EXPECT_EQ(untouched->status(), TaskStatus::carriedOver);
}

// A review opened before midnight and saved after it would close a day that is no longer today:
// the close refuses, stores nothing and says so to its caller, which keeps the notes on screen.
TEST_F(Lifecycle, ClosingRefusesAndSaysSoOnceTheClockHasPassedMidnight)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    root->day().saveChanges(QStringLiteral("準備"));
    // The clock passes midnight without a tick, so no change of day has run yet. The close has to
    // look at the clock itself to notice.
    clock.set(at(15, 0, 5));
    EXPECT_FALSE(root->lifecycle().closeDay(QStringLiteral("メモ"), QString(),
                                            {{task->id(), ReviewDisposition::closeToday, 0, false}}));
    EXPECT_TRUE(root->day().dayReviews.records().empty());
    EXPECT_NE(task->status(), TaskStatus::closedToday);
    EXPECT_TRUE(presentation.feedback.empty());
    EXPECT_FALSE(hooks.calls.contains("backup(force)"));
}

// What a failed save undoes and what it does not: the confirmation gives way to the alert, while
// the backup, the closed day in memory and the reminder go ahead.
TEST_F(Lifecycle, AFailedCloseShowsTheAlertInsteadOfTheConfirmationAndStillBacksUp)
{
    startDay();
    addTask(QStringLiteral("t"), 10, 0);
    failSaves(QStringLiteral("読み取り専用"));
    root->lifecycle().closeDay(QString(), QString(), {});
    EXPECT_EQ(presentation.errorMessage, QStringLiteral("明日の見積を保存できませんでした。\n読み取り専用"));
    EXPECT_TRUE(presentation.feedback.empty());
    // The backup is then the only copy of the closed day on disk.
    EXPECT_TRUE(hooks.calls.contains("backup(force)"));
    EXPECT_FALSE(root->day().canModifyToday()); // the close stands in memory

    // Starting a day whose save fails: the alert, not the confirmation; the reminder still follows.
    clock.set(at(15, 9));
    // Moves on to the 15th, a day that is not closed, so that it can be started.
    root->lifecycle().handleTick(clock.current());
    runQueued();
    // Clears the alert left by the close; the message checked next can then only come from
    // startToday.
    presentation.setPersistenceErrorMessage(std::nullopt);
    notifications.calls.clear();
    root->lifecycle().startToday();
    EXPECT_EQ(presentation.errorMessage, QStringLiteral("一日の開始を保存できませんでした。\n読み取り専用"));
    EXPECT_TRUE(presentation.feedback.empty());
    EXPECT_TRUE(root->day().canExecuteToday());
    // The reminder is queued by the start and not set at once, so it shows up only now.
    runQueued();
    ASSERT_EQ(notifications.calls.size(), 1u);
    EXPECT_EQ(notifications.calls[0].what, "dayEnd");
}

TEST_F(Lifecycle, DayPlanTimesConditionAndStart)
{
    // 8:00 goes into the settings as 480 although it lies before the plan's start at 9:00. Only
    // the plan's own end is pushed to an hour after its start.
    root->lifecycle().setDayEndTime(at(14, 8));
    EXPECT_EQ(root->settings().defaultDayEndMinutes(), 480);
    EXPECT_EQ(root->day().todayPlan()->targetEndTime(), at(14, 10)); // start 9:00 plus an hour
    // The settings hold whole minutes, so 19:00:45 becomes 19 * 60 = 1140, while the plan keeps
    // the seconds. The end at 10:00 now lies before the start and moves to an hour after it,
    // seconds included.
    root->lifecycle().setDayStartTime(at(14, 19, 0, 45));
    EXPECT_EQ(root->settings().defaultDayStartMinutes(), 1140);
    EXPECT_EQ(root->day().todayPlan()->targetEndTime(), at(14, 20, 0, 45));
    EXPECT_EQ(DailyLifecycle::minutesFromMidnight(at(14, 23, 59, 59)), 1439);
    EXPECT_TRUE(notifications.calls.empty()); // the day is not started: no reminder

    EXPECT_EQ(root->lifecycle().dayCondition(), DayCondition::normal);
    root->lifecycle().setDayCondition(DayCondition::ambitious);
    EXPECT_EQ(root->day().todayPlan()->conditionRaw(), QStringLiteral("ambitious"));

    presentation.setShowingPlan(true);
    hooks.calls.clear();
    // Commits the planning moves before closing the session, hides the plan and stamps plannedAt.
    root->lifecycle().saveTodayPlan();
    EXPECT_FALSE(presentation.plan);
    // Copied out so that it can be compared after startToday, which goes through the same steps
    // but must leave an existing stamp alone.
    const QDateTime planned = *root->day().todayPlan()->plannedAt();
    EXPECT_EQ(hooks.calls, (QStringList{"commitPlanning", "closePlanning"}));
    clock.advanceSeconds(60);
    hooks.calls.clear();
    root->lifecycle().startToday();
    EXPECT_EQ(hooks.calls, (QStringList{"commitPlanning", "closePlanning"}));
    EXPECT_EQ(root->day().todayPlan()->plannedAt(), planned);
    EXPECT_EQ(root->day().todayPlan()->dayStartedAt(), clock.current());
    EXPECT_EQ(presentation.lastFeedback(), QStringLiteral("今日を始めました"));
    clock.advanceSeconds(60);
    // Starting a second time, a minute later, must keep the first start time, hence the 60 seconds
    // taken off in the check.
    root->lifecycle().startToday();
    EXPECT_EQ(root->day().todayPlan()->dayStartedAt(), clock.current().addSecs(-60));
    runQueued();
    notifications.calls.clear();

    // After the start, each time change moves the reminder at once, in the order of the edits.
    root->lifecycle().setDayEndTime(at(14, 21));
    root->lifecycle().setDayEndTime(at(14, 22));
    // No runQueued before this check: both reminders were sent directly, one per edit.
    ASSERT_EQ(notifications.calls.size(), 2u);
    EXPECT_EQ(notifications.calls[0].at, at(14, 21));
    EXPECT_EQ(notifications.calls[1].at, at(14, 22));

    // Once the day is closed, only the settings still change.
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    // 7:00 reaches the settings as 420, but the plan of the closed day keeps its 19:00:45.
    root->lifecycle().setDayStartTime(at(14, 7));
    EXPECT_EQ(root->settings().defaultDayStartMinutes(), 420);
    EXPECT_EQ(root->day().todayPlan()->startTime(), at(14, 19, 0, 45));
    root->lifecycle().setDayCondition(DayCondition::light);
    EXPECT_EQ(root->lifecycle().dayCondition(), DayCondition::ambitious);
}

TEST_F(Lifecycle, ReconciliationClosesStaleEntriesAtTheMidnightThatEndedTheirDay)
{
    // Ten minutes before midnight, which gives the 600 seconds expected below.
    TaskItem *lastNight = addTask(QStringLiteral("23:50"), 30, 0, at(13, 23, 50));
    lastNight->setStatus(TaskStatus::running);
    auto *e1 = root->modelContext().insert(
        std::make_unique<TimeEntry>(lastNight->id(), at(13, 23, 50), TimeEntryType::work));
    TaskItem *old = addTask(QStringLiteral("three days ago"), 30, 0, at(11, 10));
    old->setStatus(TaskStatus::running);
    // Deleting the task does not exempt its open entries: they are closed and counted all the
    // same.
    old->softDelete(at(12, 0));
    auto *e2 = root->modelContext().insert(std::make_unique<TimeEntry>(old->id(), at(11, 10), TimeEntryType::work));
    // A second open entry of the same task, begun a day after the one the task was planned for.
    // The task's day ended at 0:00 on the 12th, before this entry starts.
    auto *e3 = root->modelContext().insert(std::make_unique<TimeEntry>(old->id(), at(12, 10), TimeEntryType::work));
    // No task has this id, so the entry's own day decides: begun at 5:00 on the 12th, it ends at
    // 0:00 on the 13th.
    auto *orphan = root->modelContext().insert(
        std::make_unique<TimeEntry>(QUuid::createUuid(), at(12, 5), TimeEntryType::work));
    // Thirty seconds before midnight. Less than a minute of work puts the task back to planned, as
    // if it had not been started.
    TaskItem *short_ = addTask(QStringLiteral("short"), 30, 0, at(13, 23, 59, 30));
    short_->setStatus(TaskStatus::running);
    root->modelContext().insert(std::make_unique<TimeEntry>(short_->id(), at(13, 23, 59, 30), TimeEntryType::work));
    TaskItem *todays = addTask(QStringLiteral("today"), 30, 0);
    todays->setStatus(TaskStatus::running);
    auto *fresh = root->modelContext().insert(
        std::make_unique<TimeEntry>(todays->id(), at(14, 0, 5), TimeEntryType::work));

    // Called by itself and not as part of start-up, because a carry-over would replace the paused
    // and planned statuses checked here.
    root->lifecycle().reconcilePastExecution(clock.current());

    EXPECT_EQ(e1->endedAt(), at(14, 0));
    EXPECT_EQ(lastNight->actualSeconds(), 600);
    EXPECT_EQ(lastNight->status(), TaskStatus::paused);
    EXPECT_FALSE(lastNight->startedAt());
    EXPECT_EQ(lastNight->updatedAt(), at(14, 0));
    EXPECT_EQ(e2->endedAt(), at(12, 0));
    // Begun after that midnight: it ends where it begins.
    EXPECT_EQ(e3->endedAt(), at(12, 10));
    // 10:00 to midnight on the 11th is 14 hours, and the second entry adds nothing to the task's
    // total.
    EXPECT_EQ(e2->durationSecondsStorage(), 14 * 3600);
    EXPECT_EQ(e3->durationSecondsStorage(), 0);
    EXPECT_EQ(old->actualSeconds(), 14 * 3600);
    EXPECT_EQ(old->status(), TaskStatus::paused);
    EXPECT_EQ(orphan->endedAt(), at(13, 0));
    EXPECT_EQ(short_->status(), TaskStatus::planned);
    EXPECT_FALSE(short_->hasStarted());
    EXPECT_FALSE(fresh->endedAt());
    EXPECT_EQ(todays->status(), TaskStatus::running);
}

TEST_F(Lifecycle, DaysFollowTheLocalZoneAcrossDaylightSaving)
{
    // New York's spring-forward day: a task left running at 23:30 the evening before is closed at
    // midnight, and the day's plan starts at 9:00 daylight time.
    ScopedUserCalendar ny("America/New_York");
    // On 8 March 2026 New York's clocks jump from 2:00 to 3:00, so 9:00 is only eight hours after
    // midnight. Adding nine hours of seconds to midnight would put the plan's start at 10:00.
    clock.set(zonedTime("America/New_York", 2026, 3, 8, 12, 0));
    reopenPlugged();
    TaskItem *task = addTask(QStringLiteral("夜"), 30, 0, zonedTime("America/New_York", 2026, 3, 7, 23, 30));
    task->setStatus(TaskStatus::running);
    root->modelContext().insert(std::make_unique<TimeEntry>(
        task->id(), zonedTime("America/New_York", 2026, 3, 7, 23, 30), TimeEntryType::work));
    root->lifecycle().runStartupSequence();
    EXPECT_EQ(task->actualSeconds(), 30 * 60);
    EXPECT_EQ(root->day().todayPlan()->startTime(), zonedTime("America/New_York", 2026, 3, 8, 9, 0));
    EXPECT_EQ(root->day().todayPlan()->date(), zonedTime("America/New_York", 2026, 3, 8, 0, 0));
}

TEST_F(Lifecycle, ATaskRunningWhenCarryOverTakesItIsStoppedWithTheTimeItRan)
{
    // Work begun in Los Angeles on the 14th; the next start-up happens in Tokyo, where the task's
    // day is already over but its entry began after the new day's midnight, so reconciliation
    // leaves the entry to the carry-over.
    const auto la = [](int hour, int minute) { return zonedTime("America/Los_Angeles", 2026, 12, 14, hour, minute); };
    UserCalendar::setOverride(UserCalendar(QTimeZone("America/Los_Angeles"), 2));
    clock.set(la(10, 0));
    reopenPlugged();
    startDay();
    // Midnight in Los Angeles is 17:00 on the 14th in Tokyo, so the task's day is the 14th in both
    // zones.
    TaskItem *task = addTask(QStringLiteral("移動中"), 120, 0, la(0, 0));
    root->execution().start(task);
    ASSERT_EQ(task->status(), TaskStatus::running);

    // Only the calendar changes place; the stored moments stay as they are. The entry begun at
    // 10:00 now reads as 3:00 on the 15th.
    UserCalendar::setOverride(UserCalendar(QTimeZone(kZone), 2));
    clock.set(la(10, 30)); // 03:30 on the 15th in Tokyo
    reopenPlugged();
    root->lifecycle().runStartupSequence();
    // Fetched again after the reopen. The copy bears the same title, so the status in the check
    // below shows that this is the task it was made from.
    task = root->day().tasks.records().front();
    ASSERT_EQ(task->title(), QStringLiteral("移動中"));
    EXPECT_EQ(task->status(), TaskStatus::carriedOver);
    EXPECT_EQ(task->actualSeconds(), 30 * 60);
    EXPECT_FALSE(task->startedAt());
    ASSERT_EQ(entriesOf(task).size(), 1u);
    // Closed at the present moment: midnight in Tokyo came before the entry began and cannot serve
    // as its end.
    EXPECT_EQ(entriesOf(task)[0]->endedAt(), clock.current());
    EXPECT_TRUE(root->day().index.openEntries().empty());
    EXPECT_EQ(titles(root->day().todayTasks()), QStringList{"移動中"});
    EXPECT_EQ(root->day().todayTasks()[0]->status(), TaskStatus::planned);

    // The next day's start finds nothing left open: no hours are added and the status stays.
    clock.set(at(16, 9));
    root->lifecycle().handleTick(clock.current());
    EXPECT_EQ(task->actualSeconds(), 30 * 60);
    EXPECT_EQ(task->status(), TaskStatus::carriedOver);
}

TEST_F(Lifecycle, ReconciliationPutsOnlyARunningTaskBackToRest)
{
    // Entries left open by an older version behind tasks the day had already settled: they are
    // closed and counted, and the tasks keep their status.
    std::vector<TaskItem *> tasks;
    // Only the third status may change. Each entry runs from 23:00 to midnight, so all three tasks
    // must gain 3600 seconds.
    for (const TaskStatus status : {TaskStatus::carriedOver, TaskStatus::completed, TaskStatus::running}) {
        TaskItem *task = addTask(QStringLiteral("t"), 30, 0, at(13, 9));
        task->setStatus(status);
        root->modelContext().insert(std::make_unique<TimeEntry>(task->id(), at(13, 23), TimeEntryType::work));
        tasks.push_back(task);
    }
    root->lifecycle().reconcilePastExecution(clock.current());
    EXPECT_EQ(tasks[0]->status(), TaskStatus::carriedOver);
    EXPECT_EQ(tasks[1]->status(), TaskStatus::completed);
    EXPECT_EQ(tasks[2]->status(), TaskStatus::paused);
    for (const TaskItem *task : tasks)
        EXPECT_EQ(task->actualSeconds(), 3600);
    EXPECT_TRUE(root->day().index.openEntries().empty());
}

TEST_F(Lifecycle, StartUpClosesTheOpenEntriesOfTasksThatAreNotRunning)
{
    // A store an older version left inconsistent: entries still open behind tasks that no longer
    // run (an import overwrote them while they ran), today and on earlier days, one behind a task
    // deleted while its status still said running, and one whose task is gone. The running task
    // keeps running; every other entry is closed as work left running on
    // an earlier day is, never later than now, a completed task's at its completion when that is
    // earlier, and none before it begins (the clock set back): no time is credited that was not
    // worked.
    clock.set(at(14, 11));
    // Eleven o'clock on the 14th is "now" for the whole table; the times after it play the part of
    // a clock that was set back.
    reopenPlugged();
    // One row is one task with one open entry: the status and start it is given, whether and when
    // the entry must be closed, and the status expected afterwards. The last two columns may be
    // left out; an invalid date then means that the task is not completed at a set time, or not
    // deleted.
    const struct
    {
        const char *title;
        TaskStatus status;
        QDateTime started;
        bool closed;
        QDateTime closedAt;
        TaskStatus after;
        QDateTime completedAt = {};
        QDateTime deletedAt = {};
    } cases[] = {
        {"today planned", TaskStatus::planned, at(14, 10), true, at(14, 11), TaskStatus::paused},
        {"today paused, short", TaskStatus::paused, at(14, 10, 59, 30), true, at(14, 11), TaskStatus::planned},
        {"today completed, no time", TaskStatus::completed, at(14, 9), true, at(14, 11), TaskStatus::completed},
        {"completed at 9:25", TaskStatus::completed, at(14, 9), true, at(14, 9, 25), TaskStatus::completed,
         at(14, 9, 25)},
        {"completed before its entry", TaskStatus::completed, at(14, 10), true, at(14, 10), TaskStatus::completed,
         at(14, 9, 30)},
        {"completed after now", TaskStatus::completed, at(14, 10), true, at(14, 11), TaskStatus::completed, at(14, 12)},
        {"yesterday, completed today", TaskStatus::completed, at(13, 23), true, at(14, 0), TaskStatus::completed,
         at(14, 9)},
        {"yesterday planned", TaskStatus::planned, at(13, 23), true, at(14, 0), TaskStatus::paused},
        {"starts after now", TaskStatus::planned, at(14, 12), true, at(14, 12), TaskStatus::planned},
        {"paused, starts after now", TaskStatus::paused, at(14, 13), true, at(14, 13), TaskStatus::paused},
        {"today running", TaskStatus::running, at(14, 10), false, {}, TaskStatus::running},
        {"today running, deleted",
         TaskStatus::running,
         at(14, 9, 40),
         true,
         at(14, 11),
         TaskStatus::paused,
         {},
         at(14, 9, 50)},
        {"yesterday running, deleted",
         TaskStatus::running,
         at(13, 23),
         true,
         at(14, 0),
         TaskStatus::paused,
         {},
         at(13, 23, 30)},
    };
    std::vector<std::pair<TaskItem *, TimeEntry *>> made;
    for (const auto &c : cases) {
        // All tasks are planned for today, even those whose entry began on the 13th. Such an entry
        // must still end at the midnight after its own start, and no task is old enough to be
        // carried over.
        TaskItem *task = addTask(QString::fromUtf8(c.title), 30, 0, at(14, 0));
        task->setStatus(c.status);
        if (c.completedAt.isValid())
            task->setCompletedAt(c.completedAt);
        if (c.deletedAt.isValid())
            task->softDelete(c.deletedAt);
        // Earlier work has to survive: closing the entry adds zero seconds, but with 1200 already
        // counted the task stays paused and does not fall back to planned.
        if (c.status == TaskStatus::paused && c.started > clock.current()) {
            // Worked on for 20 minutes before the clock went back.
            task->setActualSeconds(20 * 60);
            task->setHasStarted(true);
        }
        made.emplace_back(
            task, root->modelContext().insert(std::make_unique<TimeEntry>(task->id(), c.started, TimeEntryType::work)));
    }
    root->modelContext().insert(std::make_unique<TimeEntry>(QUuid::createUuid(), at(14, 8), TimeEntryType::work));
    // Saved and reopened so that start-up finds the table's state in the store and not in memory.
    ASSERT_TRUE(root->modelContext().save());
    reopenPlugged();
    root->lifecycle().runStartupSequence();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.title);
        // Fetched by title, since the tasks made above belong to the time before the reopen.
        TaskItem *task = taskNamed(QString::fromUtf8(c.title));
        ASSERT_TRUE(task);
        const std::vector<TimeEntry *> entries = entriesOf(task);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(task->status(), c.after);
        // Only the running task that is not deleted comes here; its entry has to stay open.
        if (!c.closed) {
            EXPECT_FALSE(entries[0]->endedAt());
            continue;
        }
        // The 20 minutes given beforehand to the paused task whose entry starts after 11:00; zero
        // for the others.
        const qint64 before = c.status == TaskStatus::paused && c.started > at(14, 11) ? 20 * 60 : 0;
        EXPECT_EQ(entries[0]->endedAt(), c.closedAt);
        EXPECT_GE(*entries[0]->endedAt(), entries[0]->startedAt());
        EXPECT_EQ(entries[0]->durationSecondsStorage(), c.started.secsTo(c.closedAt));
        // Earlier work plus the closed entry. For "completed at 9:25" that is 1500 seconds, 9:00
        // to 9:25, and not the two hours up to now.
        EXPECT_EQ(task->actualSeconds(), before + c.started.secsTo(c.closedAt));
        // A task counts as started from 60 seconds in all. The short one with 30 seconds does not,
        // the one with 1200 seconds from before does.
        EXPECT_EQ(task->hasStarted(), before + c.started.secsTo(c.closedAt) >= 60);
        EXPECT_FALSE(task->startedAt());
        // The repair happens now: nothing is stamped later than that.
        EXPECT_EQ(task->updatedAt(), std::min(c.closedAt, at(14, 11)));
    }
    // The entry whose task is gone is closed too: only the running task's stays open.
    ASSERT_EQ(root->day().index.openEntries().size(), 1u);
    EXPECT_EQ(root->day().runningTask(), taskNamed(QStringLiteral("today running")));

    // Nothing is left to mend at the next start.
    ASSERT_TRUE(root->modelContext().save());
    // Another round through the store: the running task's entry must outlast this start as well,
    // with no other one open beside it.
    reopenPlugged();
    root->lifecycle().runStartupSequence();
    EXPECT_EQ(root->day().index.openEntries().size(), 1u);
}

TEST_F(Lifecycle, DefaultPlanTimesOutsideTheDayReadAsDefaultsAndEndAfterTheStart)
{
    // A second handle on the same settings file. It writes the values as plain text and so gets in
    // what the typed setters would not take, such as "abc".
    QSettings file(root->settings().fileName(), QSettings::IniFormat);
    // Each value is judged by itself: outside 0 to 1439, or no number, it gives way to 9:00 or
    // 18:00. After that an end not later than the start moves to an hour past it: 1000 is 16:40,
    // so an end of 60 (1:00) becomes 17:40. 1400 to 1439 is only 39 minutes but stands, as the end
    // does come after the start.
    const struct
    {
        const char *start;
        const char *end;
        QDateTime expectedStart;
        QDateTime expectedEnd;
    } cases[] = {
        {"-1", "1440", at(14, 9), at(14, 18)},
        {"99999999999", "-600", at(14, 9), at(14, 18)},
        {"abc", "", at(14, 9), at(14, 18)},
        {"0", "1439", at(14, 0), at(14, 23, 59)},
        {"600", "600", at(14, 10), at(14, 11)},         // an end at the start moves an hour past it
        {"1000", "60", at(14, 16, 40), at(14, 17, 40)}, // and so does an end before it
        {"1400", "1439", at(14, 23, 20), at(14, 23, 59)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        file.setValue(QStringLiteral("defaultDayStartMinutes"), QString::fromLatin1(c.start));
        file.setValue(QStringLiteral("defaultDayEndMinutes"), QString::fromLatin1(c.end));
        // Writes the values to disk before the reopen, which has to read them from there.
        file.sync();
        reopenPlugged();
        // Without a plan the day's times come from the settings; a new plan takes the same.
        EXPECT_EQ(root->lifecycle().dayStartTime(), c.expectedStart);
        EXPECT_EQ(root->lifecycle().dayEndTime(), c.expectedEnd);
        root->lifecycle().ensureTodayPlan();
        EXPECT_EQ(root->day().todayPlan()->startTime(), c.expectedStart);
        EXPECT_EQ(root->day().todayPlan()->targetEndTime(), c.expectedEnd);
        // The plan is removed and the removal saved; otherwise the next case would find a plan and
        // take its times in place of the settings.
        root->modelContext().remove(root->day().todayPlan());
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("t")));
    }
}
