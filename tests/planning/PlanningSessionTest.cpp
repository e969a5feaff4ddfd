// A planning session over a real store: when it opens by itself, what a cancel puts back, how
// saving the plan and starting the day commit its backlog moves, and the repair after it was cut
// short.

#include "planning/PlanningSession.h"
#include "planning/PlanningEdits.h"
#include "planning/TaskEntry.h"
#include "support/EngineFixture.h"
#include "support/UnreadableHistory.h"

#include <cctype>

namespace {

// Fixture for sessions over a real store. Tests that reopen it keep ids rather than pointers and
// find their records again with the helpers below, which give null when there is no match.
class PlanningSessionTest : public EngineFixture
{
protected:
    PlanningSession &session() { return root->planningSession(); }
    PlanningEdits &edits() { return root->planningEdits(); }

    // The item has no project and no tags, and it is not saved: a test that reopens the store has
    // to call save() first.
    BacklogItem *addItem(const QString &title, qint64 estimate = 20)
    {
        return root->modelContext().insert(std::make_unique<BacklogItem>(
            title, QStringLiteral("メモ"), QStringLiteral("開く"), estimate, std::nullopt, QList<QUuid>{}));
    }
    BacklogItem *itemWithId(const QUuid &id)
    {
        for (BacklogItem *item : root->day().backlogItems.records()) {
            if (item->id() == id)
                return item;
        }
        return nullptr;
    }
    TaskItem *taskWithId(const QUuid &id)
    {
        for (TaskItem *task : root->modelContext().records<TaskItem>()) {
            if (task->id() == id)
                return task;
        }
        return nullptr;
    }
    // Finds a task by its link to the item, so it gives null once a commit has cleared the link or
    // the repair has deleted the task. With several linked tasks the first one is returned.
    TaskItem *taskFrom(const BacklogItem *item)
    {
        for (TaskItem *task : root->modelContext().records<TaskItem>()) {
            if (task->planningBacklogSourceId() == item->id())
                return task;
        }
        return nullptr;
    }
    // Inserts today's review as closed without saving it. After this, presentPlanning() no longer
    // opens the sheet.
    void closeToday()
    {
        auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
        review->setClosedAt(clock.current());
        root->modelContext().insert(std::move(review));
    }
    void save() { ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備"))); }
};

} // namespace

// ---- When the sheet opens by itself

struct LaunchCase
{
    // Also becomes the name of the generated test, so two cases must still differ once their
    // punctuation has turned into underscores.
    const char *name;
    // The four conditions set up before start-up; the three fields after them are what must hold
    // once the queued work has run.
    bool onboardingDone;
    bool userData;
    bool todayPlanned;
    bool todayClosed;
    bool expectOnboarding;
    bool expectPlanning;
    bool expectOnboardingDoneAfter;
};

class LaunchCheck : public PlanningSessionTest, public ::testing::WithParamInterface<LaunchCase>
{
};

TEST_P(LaunchCheck, ChoosesBetweenOnboardingAndPlanning)
{
    const LaunchCase &c = GetParam();
    root->settings().setHasCompletedOnboarding(c.onboardingDone);
    if (c.userData)
        addTask(QStringLiteral("既存"), 30, 0);
    root->lifecycle().ensureTodayPlan(); // the plan start-up makes is no data of the user's own
    // Needs the plan made just above, because persistedPlan() is dereferenced without a check.
    if (c.todayPlanned)
        root->day().persistedPlan(root->day().now())->setPlannedAt(clock.current());
    if (c.todayClosed)
        closeToday();
    save();

    root->lifecycle().runStartupSequence();
    // Start-up does not open the sheet itself but queues the opening, so it shows once runQueued()
    // has delivered it.
    EXPECT_FALSE(windowState->showingPlan());
    runQueued();
    EXPECT_EQ(windowState->showingOnboarding(), c.expectOnboarding);
    EXPECT_EQ(windowState->showingPlan(), c.expectPlanning);
    // A sheet that opened by itself has a session behind it just like one opened by hand, so the
    // snapshot is there exactly when the sheet shows.
    EXPECT_EQ(session().planningSnapshot().has_value(), c.expectPlanning);
    // In the second case the user's data stands in for the onboarding: planning opens and the flag
    // turns true. In the third, where today is already planned, nothing opens and the flag stays
    // false.
    EXPECT_EQ(root->settings().hasCompletedOnboarding(), c.expectOnboardingDoneAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchCheck,
    ::testing::Values(LaunchCase{"first launch, empty store", false, false, false, false, true, false, false},
                      LaunchCase{"data, onboarding never done", false, true, false, false, false, true, true},
                      LaunchCase{"data, today planned", false, true, true, false, false, false, false},
                      LaunchCase{"onboarding done, empty store", true, false, false, false, false, true, true},
                      LaunchCase{"today already closed", true, true, false, true, false, false, true}),
    [](const auto &info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores here, so "first launch, empty
        // store" becomes first_launch__empty_store.
        for (char &ch : name) {
            // The cast is needed because isalnum() is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST_F(PlanningSessionTest, TheUsersOwnDataIsAnyRecordButADefaultPlanOrADeletedTask)
{
    // Drops what the last kind added by opening the store again, and checks that the store then
    // counts as new.
    const auto fresh = [this] {
        reopen();
        return !PlanningSession::hasMeaningfulExistingData(root->modelContext());
    };
    root->lifecycle().ensureTodayPlan();
    // A soft-deleted task and an untouched default plan are both present here, and together they
    // still do not count as data.
    addTask(QStringLiteral("消した"), 10, 0)->softDelete(clock.current());
    EXPECT_FALSE(PlanningSession::hasMeaningfulExistingData(root->modelContext()));

    // Each entry adds one kind of record that must count by itself. The note holds a single space
    // and still counts, so it is not trimmed before the check.
    const std::vector<std::pair<const char *, std::function<void(ModelContext &)>>> kinds{
        {"task", [this](ModelContext &) { addTask(QStringLiteral("残る"), 10, 0); }},
        {"entry",
         [this](ModelContext &c) {
             c.insert(std::make_unique<TimeEntry>(QUuid::createUuid(), clock.current(), TimeEntryType::work));
         }},
        {"routine",
         [](ModelContext &c) {
             c.insert(std::make_unique<RoutineItem>(QStringLiteral("日報"), 10, RecurrenceType::daily, 2));
         }},
        {"planned plan",
         [this](ModelContext &) { root->day().persistedPlan(root->day().now())->setPlannedAt(clock.current()); }},
        {"started plan",
         [this](ModelContext &) { root->day().persistedPlan(root->day().now())->setDayStartedAt(clock.current()); }},
        {"plan with a note of spaces",
         [this](ModelContext &) { root->day().persistedPlan(root->day().now())->setReviewNote(QStringLiteral(" ")); }},
        {"review",
         [this](ModelContext &c) {
             c.insert(std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString()));
         }},
        {"project", [](ModelContext &c) { c.insert(std::make_unique<ProjectItem>(QStringLiteral("仕事"))); }},
        {"tag", [](ModelContext &c) { c.insert(std::make_unique<TagItem>(QStringLiteral("急ぎ"))); }},
        {"backlog item", [this](ModelContext &) { addItem(QStringLiteral("いつか")); }},
    };
    for (const auto &[name, add] : kinds) {
        ASSERT_TRUE(fresh()) << name; // nothing saved: each kind starts from the same store
        // Reopening dropped the unsaved plan, and three of the kinds change today's plan through
        // persistedPlan(), so it has to be made again first.
        root->lifecycle().ensureTodayPlan();
        add(root->modelContext());
        EXPECT_TRUE(PlanningSession::hasMeaningfulExistingData(root->modelContext())) << name;
    }
}

// A store whose recent part holds nothing of the user's own may keep their work in its history;
// when that history cannot be read the store is still not a new one.
TEST_F(PlanningSessionTest, WorkKeptOnlyInTheHistoryCountsReadableOrNot)
{
    // A completed task of 200 days ago lies outside the recent part of the store.
    addTask(QStringLiteral("昔"), 10, 0, clock.current().addDays(-200))->setStatus(TaskStatus::completed);
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    reopen(StoreLoading::recent);
    // With no task loaded, the true below can only come from looking into the history.
    ASSERT_TRUE(root->modelContext().loadedRecords<TaskItem>().empty());
    EXPECT_TRUE(PlanningSession::hasMeaningfulExistingData(root->modelContext()));

    // Opened once more so that the history is unread again; the check above may have loaded it.
    reopen(StoreLoading::recent);
    TableAway entries(storePath(), QStringLiteral("TimeEntry"));
    EXPECT_TRUE(PlanningSession::hasMeaningfulExistingData(root->modelContext()));
    // Still incomplete, which shows that the answer was given without the history. Taking the
    // store for a new one would be the wrong way to fail.
    EXPECT_FALSE(root->modelContext().isHistoryComplete());
}

// ---- Opening

TEST_F(PlanningSessionTest, OpeningTakesASnapshotKeepsTheEntryTextsAndEmptiesPendingMoves)
{
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    BacklogItem *first = addItem(QStringLiteral("一"));
    addItem(QStringLiteral("二"));
    windowState->setNewTaskTitle(QStringLiteral("下書き"));
    windowState->setNewTaskEstimateText(QStringLiteral("40"));
    session().presentPlanning();
    ASSERT_TRUE(windowState->showingPlan());
    ASSERT_TRUE(session().planningSnapshot());
    // Nothing is copied until something changes; then the record as it was at the opening.
    EXPECT_TRUE(session().planningSnapshot()->tasks.isEmpty());
    EXPECT_TRUE(session().planningSnapshot()->backlog.isEmpty());
    EXPECT_EQ(session().planningEntrySnapshot(),
              (PlanningSession::EntryTexts{QStringLiteral("下書き"), QStringLiteral("40")}));
    EXPECT_EQ(windowState->newTaskTitle(), QStringLiteral("下書き")); // kept, not cleared
    // Two edits and one entry: the first change copies the record as it was, with 30 minutes, and
    // the second must not replace that copy with 45.
    edits().updateEstimate(a, 45);
    edits().updateEstimate(a, 50);
    ASSERT_EQ(session().planningSnapshot()->tasks.size(), 1u);
    EXPECT_EQ(session().planningSnapshot()->tasks.value(a->id()).estimatedMinutes, 30);

    edits().addBacklogItemToPlan(*first);
    EXPECT_EQ(session().planningBacklogMoves().pendingItemIDs.size(), 1u);
    // Opening again while open: a new snapshot, nothing pending, the sheet stays; what was changed
    // before counts as it is now.
    session().presentPlanning();
    // Forgetting the pending item here does not take it out of the backlog; it just no longer
    // belongs to this session.
    EXPECT_TRUE(session().planningBacklogMoves().pendingItemIDs.empty());
    EXPECT_TRUE(session().planningSnapshot()->tasks.isEmpty());
    // The new snapshot starts from the 50 that was current at the second opening, not from the
    // first session's 30.
    edits().updateEstimate(a, 55);
    EXPECT_EQ(session().planningSnapshot()->tasks.value(a->id()).estimatedMinutes, 50);
    EXPECT_TRUE(windowState->showingPlan());
    // Once today is closed nothing opens.
    windowState->setShowingPlan(false);
    closeToday();
    session().presentPlanning();
    EXPECT_FALSE(windowState->showingPlan());
}

// ---- Cancelling

TEST_F(PlanningSessionTest, CancelPutsBackWhatTheSessionChangedInTheRecordsItSaw)
{
    startDay();
    auto routine = std::make_unique<RoutineItem>(QStringLiteral("日報"), 15, RecurrenceType::daily, 2);
    RoutineItem *daily = root->modelContext().insert(std::move(routine));
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("B"), 20, 1);
    TaskItem *odd = addTask(QStringLiteral("C"), 25, 2);
    odd->setStatusRaw(QStringLiteral("someday")); // reads as planned; comes back exactly
    TaskItem *fromRoutine = addTask(QStringLiteral("日報"), 15, 3, std::nullopt, TaskSource::routine);
    fromRoutine->setRoutineId(daily->id());
    TaskItem *earlier = addTask(QStringLiteral("先週"), 45, 0, at(7, 10));
    // Stamped 08:30, before the session, so that a restored update time cannot be mistaken for one
    // set by an edit or by the cancel.
    for (TaskItem *t : {a, b, odd, fromRoutine, earlier})
        t->setUpdatedAt(at(14, 8, 30));
    daily->setUpdatedAt(at(14, 8, 30));
    save();
    const std::vector<TaskItem *> seen{a, b, odd, fromRoutine, earlier};
    // The test's own reference, built directly from the records. It is separate from the session's
    // snapshot, which starts empty and fills as records change.
    const PlanningSessionSnapshot before(seen, {daily}, {});
    // The pointers are of no use after reopen(), so the records are found again by these ids, in
    // the same order.
    std::vector<QUuid> ids;
    for (const TaskItem *t : seen)
        ids.push_back(t->id());
    const QUuid oddId = odd->id();
    const QUuid aId = a->id();

    // Moves the clock on so that each edit below stamps a time other than the saved one.
    clock.advanceSeconds(300);
    session().presentPlanning();
    edits().updateEstimate(a, 50);
    // Today's list holds four tasks, the one of last week not among them, so this sends A to the
    // end and renumbers the rest.
    edits().movePlanTasks({0}, 4);
    root->listEditing().removeFromToday(odd);
    root->listEditing().carryOverTomorrow(b);
    root->routineOperations().applyRoutineEstimate(daily->id(), 40);
    root->lifecycle().setDayCondition(DayCondition::light);
    // Carrying B over made a copy for the 15th. It did not exist when the sheet opened, so the
    // cancel has to remove it.
    EXPECT_EQ(root->day().index.tasksOn(root->day().index.dayOf(at(15, 9))).size(), 1u); // tomorrow's copy

    // The cancel runs at a later time again. It must write back 08:30 and leave no stamp of its
    // own.
    clock.advanceSeconds(300);
    session().cancelPlanning();
    EXPECT_FALSE(windowState->showingPlan());
    EXPECT_FALSE(session().planningSnapshot());
    EXPECT_EQ(windowState->persistenceErrorMessage(), std::nullopt);

    // Saved by the cancel: the store read afresh holds the same.
    reopen();
    std::vector<TaskItem *> now;
    for (const QUuid &id : ids)
        now.push_back(taskWithId(id));
    // Checked before the next snapshot is built, because its constructor is given these pointers.
    ASSERT_EQ(std::count(now.begin(), now.end(), nullptr), 0);
    const PlanningSessionSnapshot after(now, {root->day().routines.records().front()}, {});
    EXPECT_EQ(after.tasks, before.tasks);
    EXPECT_EQ(after.routines, before.routines);
    EXPECT_EQ(taskWithId(oddId)->statusRaw(), QStringLiteral("someday"));
    EXPECT_EQ(taskWithId(aId)->updatedAt(), at(14, 8, 30));
    EXPECT_TRUE(root->day().index.tasksOn(root->day().index.dayOf(at(15, 9))).empty()); // the copy is gone
    EXPECT_EQ(root->lifecycle().dayCondition(), DayCondition::light);                   // no day plan in the snapshot
    // Five tasks as before the session: none lost, and no copy left behind.
    EXPECT_EQ(root->modelContext().records<TaskItem>().size(), seen.size());
}

TEST_F(PlanningSessionTest, CancelRemovesTasksMadeMeanwhileAndBringsTheBacklogBack)
{
    TaskItem *kept = addTask(QStringLiteral("既存"), 30, 0);
    BacklogItem *taken = addItem(QStringLiteral("取り込む"));
    BacklogItem *lost = addItem(QStringLiteral("消える"));
    // Tags and an update time on the day before, so that the recreated item can be checked for
    // more than its title.
    lost->setTagIDs({QUuid::createUuid()});
    lost->setUpdatedAt(at(13, 20));
    save();
    const PlanningSessionSnapshot before({}, {}, {taken, lost});
    // Taken now, because the session removes this item and the test then needs its id to find the
    // recreated one.
    const QUuid lostId = lost->id();
    const QUuid takenId = taken->id();
    const QUuid keptId = kept->id();
    windowState->setNewTaskTitle(QStringLiteral("下書き"));
    windowState->setNewTaskEstimateText(QStringLiteral("40"));

    clock.advanceSeconds(120);
    session().presentPlanning();
    // Typed during the session. The cancel must bring back both texts from the opening, the 40
    // included, although the estimate field was emptied meanwhile.
    windowState->setNewTaskTitle(QStringLiteral("新しいタスク"));
    windowState->setNewTaskEstimateText(QString());
    TaskItem *added = root->taskEntry().addPlannedTask();
    ASSERT_TRUE(added);
    edits().addBacklogItemToPlan(*taken);
    TaskItem *fromItem = taskFrom(taken);
    ASSERT_TRUE(fromItem);
    // Made without any planning operation and as an interruption. It is removed as well: what
    // counts is that the task appeared while the session was open.
    TaskItem *other = addTask(QStringLiteral("割り込み"), 5, 9, std::nullopt, TaskSource::interruption);
    taken->setTitle(QStringLiteral("書き換え"));
    // An item that is gone from the context cannot have its values written back, so the cancel has
    // to insert a new one with the saved id.
    root->modelContext().remove(lost);
    root->day().setSelectedTaskID(fromItem->id());

    session().cancelPlanning();
    for (TaskItem *made : {added, fromItem, other})
        EXPECT_FALSE(made->isInContext()) << made->title().toStdString(); // removed, not soft-deleted
    EXPECT_EQ(windowState->newTaskTitle(), QStringLiteral("下書き"));
    EXPECT_EQ(windowState->newTaskEstimateText(), QStringLiteral("40"));
    EXPECT_EQ(root->day().selectedTaskID(), fromItem->id()); // the selection is left alone
    EXPECT_TRUE(session().planningBacklogMoves().pendingItemIDs.empty());

    reopen();
    EXPECT_EQ(root->day().tasks.records().size(), 1u);
    EXPECT_TRUE(taskWithId(keptId));
    ASSERT_TRUE(itemWithId(lostId)) << "recreated with its saved id";
    // One item was rewritten and the other recreated, and both must equal their state before the
    // session in every compared field.
    const PlanningSessionSnapshot after({}, {}, {itemWithId(takenId), itemWithId(lostId)});
    EXPECT_EQ(after.backlog, before.backlog);
}

// What the session changes outside today is put back as well, on tasks of any day, also those read
// from the history after the sheet opened, without the opening or the cancel reading the history
// themselves; what it made is removed even when changed afterwards, and what came with the
// history stays.
TEST_F(PlanningSessionTest, CancelPutsBackChangesOutsideTodayAndReadsNoHistoryItself)
{
    TaskItem *old = addTask(QStringLiteral("去年"), 40, 0, clock.current().addDays(-300));
    old->setStatus(TaskStatus::completed);
    old->setUpdatedAt(at(14, 7));
    // A second old task that the session never touches. It comes in with the history and must not
    // be taken for one made during the session.
    addTask(QStringLiteral("去年の別"), 10, 1, clock.current().addDays(-299))->setStatus(TaskStatus::completed);
    addTask(QStringLiteral("今日"), 30, 0);
    save();
    const QUuid oldId = old->id();
    // Just the recent part is loaded, so the old task is not in memory when the sheet opens.
    reopen(StoreLoading::recent);
    ModelContext &context = root->modelContext();
    ASSERT_FALSE(context.isHistoryComplete());
    const size_t allTasks = 3;

    clock.advanceSeconds(60);
    session().presentPlanning();
    // Whatever reads the history meanwhile (here a lookup of the old task's id), and then changes it.
    ASSERT_EQ(context.index().tasksWithId(oldId).size(), 1u);
    ASSERT_TRUE(context.isHistoryComplete());
    TaskItem *reread = context.index().tasksWithId(oldId).front();
    // These edits go straight to the record and not through the planning operations, so the
    // session has to notice changes made anywhere.
    reread->setTitle(QStringLiteral("書き換え"));
    reread->setEstimatedMinutes(99);
    reread->setStatusRaw(QStringLiteral("planned"));
    reread->setSortOrder(7);
    reread->setUpdatedAt(clock.current());
    TaskItem *made = addTask(QStringLiteral("途中で作った"), 5, 2);
    // A change after the insertion must not make this look like a task that existed before, or the
    // cancel would restore it instead of removing it.
    made->setEstimatedMinutes(6);
    session().cancelPlanning();

    EXPECT_FALSE(made->isInContext());
    reopen();
    TaskItem *back = taskWithId(oldId);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), QStringLiteral("去年"));
    EXPECT_EQ(back->estimatedMinutes(), 40);
    EXPECT_EQ(back->statusRaw(), QStringLiteral("completed"));
    EXPECT_EQ(back->sortOrder(), 0);
    EXPECT_EQ(back->updatedAt(), at(14, 7));
    // Three tasks: the restored one, its untouched neighbour from the history, and today's.
    EXPECT_EQ(root->modelContext().records<TaskItem>().size(), allTasks);

    // Opened and cancelled with nothing changed: the history stays in the store.
    reopen(StoreLoading::recent);
    ASSERT_EQ(root->day().todayTasks().size(), 1u);
    TaskItem *today = root->day().todayTasks().front();
    session().presentPlanning();
    edits().updateEstimate(today, 35);
    session().cancelPlanning();
    // Neither the opening nor the cancel needed the history, even with an estimate to put back, so
    // one task is loaded and 35 returns to 30.
    EXPECT_FALSE(root->modelContext().isHistoryComplete());
    EXPECT_EQ(root->modelContext().loadedRecords<TaskItem>().size(), 1u);
    EXPECT_EQ(today->estimatedMinutes(), 30);
}

TEST_F(PlanningSessionTest, CancelLeavesAMoveToTheBacklogInPlace)
{
    TaskItem *task = addTask(QStringLiteral("後で"), 30, 0);
    task->setUpdatedAt(at(14, 8));
    save();
    clock.advanceSeconds(60);
    session().presentPlanning();
    // Makes a backlog item out of the task and soft-deletes the task.
    root->listEditing().moveTaskToBacklog(task);
    ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
    session().cancelPlanning();
    EXPECT_TRUE(task->isDeleted()); // the snapshot holds no deletion time
    // The saved fields do come back, the update time among them, even though the deletion stays.
    EXPECT_EQ(task->updatedAt(), at(14, 8));
    // The new item has to remain: with the task still deleted, removing it would lose the work
    // altogether.
    EXPECT_EQ(root->day().backlogItems.records().size(), 1u);
}

TEST_F(PlanningSessionTest, CancelWithoutASnapshotOnlyClosesTheSheet)
{
    // Shows the sheet without presentPlanning(), so there is no snapshot to restore from.
    windowState->setShowingPlan(true);
    failSaves(QStringLiteral("disk full"));
    session().cancelPlanning();
    EXPECT_FALSE(windowState->showingPlan());
    EXPECT_EQ(windowState->persistenceErrorMessage(), std::nullopt); // nothing was saved
}

// A task that ran when the sheet opened and was stopped during the session keeps what stopping
// left: writing "running" back would leave a run without an open entry.
TEST_F(PlanningSessionTest, CancelNeverRestartsATaskTheSessionStopped)
{
    struct Case
    {
        const char *name;
        // How long the task runs before the sheet opens. Taken off today after 30 seconds it ends
        // as planned; stopped after 90 it ends as paused.
        qint64 ranSeconds;
        std::function<void(AppRoot &, TaskItem *)> duringSession;
        const char *expectedStatus;
    };
    const std::vector<Case> cases{
        {"sent to tomorrow", 90, [](AppRoot &r, TaskItem *t) { r.listEditing().carryOverTomorrow(t); }, "paused"},
        {"taken off today", 30, [](AppRoot &r, TaskItem *t) { r.listEditing().removeFromToday(t); }, "planned"},
        {"stopped", 90, [](AppRoot &r, TaskItem *t) { r.execution().stop(t); }, "paused"},
        {"completed", 90, [](AppRoot &r, TaskItem *t) { r.execution().complete(t); }, "completed"},
        {"still running", 90, [](AppRoot &, TaskItem *) {}, "running"},
    };
    startDay();
    for (const Case &c : cases) {
        // The cases share one day, so each task is added at the end of the list.
        TaskItem *task = addTask(QString::fromUtf8(c.name), 30, root->listEditing().nextSortOrder());
        root->execution().start(task);
        tick(c.ranSeconds);
        // The sheet opens while the task runs, so the status at the opening is "running" in every
        // case, and that is the value the cancel must not write back once the run has ended.
        session().presentPlanning();
        c.duringSession(*root, task);
        session().cancelPlanning();
        EXPECT_EQ(task->statusRaw(), QString::fromUtf8(c.expectedStatus)) << c.name;
        // A task is running exactly when it has an open time entry, and the cancel has to keep the
        // two in step in both directions.
        EXPECT_EQ(!root->execution().fetchOpenEntries(task->id()).empty(), task->statusRaw() == u"running") << c.name;
        // Ends the one run that is still open, so that a round never leaves a running task behind.
        if (task->statusRaw() == u"running")
            root->execution().stop(task);
    }
}

// ---- Saving the plan and starting the day

TEST_F(PlanningSessionTest, SavingOrStartingCommitsTheBacklogMovesAndEndsTheSession)
{
    // Both ways of ending the session must commit alike. The second round runs on the store the
    // first one left.
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "start the day" : "save the plan");
        BacklogItem *item = addItem(QStringLiteral("取り込む"));
        addTask(QStringLiteral("既存"), 30, root->listEditing().nextSortOrder());
        save();
        session().presentPlanning();
        edits().addBacklogItemToPlan(*item);
        TaskItem *task = taskFrom(item);
        ASSERT_TRUE(task);
        const QUuid itemId = item->id();
        const QUuid taskId = task->id();
        // Kept to show that the commit does not move the task within the list.
        const double place = task->sortOrder();
        windowState->setNewTaskTitle(QStringLiteral("途中"));

        // One minute on, so that the update time checked below is that of the commit and not of
        // the moment the item was taken.
        clock.advanceSeconds(60);
        if (start)
            root->lifecycle().startToday();
        else
            root->lifecycle().saveTodayPlan();
        EXPECT_FALSE(windowState->showingPlan());
        EXPECT_FALSE(session().planningSnapshot());
        EXPECT_FALSE(session().planningEntrySnapshot());
        EXPECT_TRUE(session().planningBacklogMoves().pendingItemIDs.empty());
        EXPECT_EQ(windowState->newTaskTitle(), QStringLiteral("途中")); // not given back on these paths

        reopen();
        // The commit removes the item and clears the task's link together. A link left on the task
        // would make the next start treat the session as interrupted.
        EXPECT_FALSE(itemWithId(itemId));
        TaskItem *stored = taskWithId(taskId);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->planningBacklogSourceId());
        EXPECT_EQ(stored->sortOrder(), place);
        EXPECT_EQ(stored->updatedAt(), clock.current());
        EXPECT_TRUE(root->day().todayPlan()->plannedAt());
        // A cancel after the end finds no session and restores nothing.
        session().cancelPlanning();
        EXPECT_TRUE(taskWithId(taskId));
    }
}

// ---- An interrupted session

TEST_F(PlanningSessionTest, AfterACrashTheNextStartDeletesUncommittedMovesAndReleasesCommittedOnes)
{
    BacklogItem *pending = addItem(QStringLiteral("未確定"));
    BacklogItem *committed = addItem(QStringLiteral("確定済み"));
    save();
    session().presentPlanning();
    edits().addBacklogItemToPlan(*pending);   // saved by the operation itself
    edits().addBacklogItemToPlan(*committed); // and its item then gone, as after a commit
    const QUuid pendingTask = taskFrom(pending)->id();
    const QUuid committedTask = taskFrom(committed)->id();
    const QUuid pendingItem = pending->id();
    // Leaves the task linked to an item that no longer exists, which is the mark of a committed
    // move. The other item stays, so its task counts as uncommitted.
    root->modelContext().remove(committed);
    save();

    reopen(); // the process ended with the sheet open: no cancel, no save of the session
    EXPECT_FALSE(windowState->showingPlan());
    clock.advanceSeconds(60);
    // The repair has to report a failed save under its own name. Its changes stay in memory.
    failSaves(QStringLiteral("disk full"));
    root->lifecycle().runStartupSequence();
    ASSERT_TRUE(windowState->persistenceErrorMessage());
    EXPECT_TRUE(windowState->persistenceErrorMessage()->startsWith(QStringLiteral("中断された計画の復元")));
    failSaves(std::nullopt);
    windowState->setPersistenceErrorMessage(std::nullopt);
    // Writes what the repair already did in memory; the repair itself is not run again.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("再試行")));

    reopen();
    // The uncommitted task is gone and its item is still in the backlog, so the user can take it
    // again and nothing exists twice.
    EXPECT_FALSE(taskWithId(pendingTask));
    EXPECT_TRUE(itemWithId(pendingItem));
    TaskItem *released = taskWithId(committedTask);
    ASSERT_TRUE(released);
    EXPECT_FALSE(released->planningBacklogSourceId());
    EXPECT_EQ(released->updatedAt(), clock.current());

    // Nothing left to repair: the next start saves nothing.
    failSaves(QStringLiteral("disk full"));
    root->lifecycle().runStartupSequence();
    EXPECT_EQ(windowState->persistenceErrorMessage(), std::nullopt);
}

// The repair runs while a session may still be open (a new day, an import). When no new
// presentation follows, a later commit must not take out of the backlog an item whose task the
// repair deleted.
TEST_F(PlanningSessionTest, TheRepairWithdrawsTheMovesWhoseTasksItDeleted)
{
    for (const bool newDay : {false, true}) {
        SCOPED_TRACE(newDay ? "new day, already planned" : "repair after an import");
        BacklogItem *item = addItem(QStringLiteral("取り込む"));
        if (newDay) {
            // Tomorrow was planned already, so the new day opens no sheet.
            auto plan = std::make_unique<DayPlan>(at(15, 0), at(15, 9), at(15, 18));
            plan->setPlannedAt(clock.current());
            root->modelContext().insert(std::move(plan));
        }
        save();
        session().presentPlanning();
        edits().addBacklogItemToPlan(*item);
        // Noted before the store is reopened, when the item's pointer can no longer be used.
        const QUuid itemId = item->id();
        if (newDay) {
            // A full day passes, and the change of day runs the repair while the sheet's session
            // is still open.
            tick(24 * 3600);
            runQueued();
        } else {
            session().reconcileInterruptedPlanningBacklogMoves();
        }
        EXPECT_FALSE(taskFrom(item));
        // The repair must drop the pending id together with the task. If it stayed, the save below
        // would remove the item as committed, and with the task already deleted the work would be
        // lost.
        EXPECT_TRUE(session().planningBacklogMoves().pendingItemIDs.empty());
        root->lifecycle().saveTodayPlan();
        reopen();
        // Read from the store after the commit: the item has survived and can be planned again.
        EXPECT_TRUE(itemWithId(itemId));
    }
}
