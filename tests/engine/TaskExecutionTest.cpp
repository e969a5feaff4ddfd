#include "engine/Projection.h"
#include "support/EngineDayFixture.h"
#include "support/StoreFixture.h"

using TaskExecutionTest = EngineDayFixture;

TEST_F(TaskExecutionTest, StopBeforeAndAfterSixtySecondsDecidesStarted)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("資料"), 30, 0);
    const QUuid id = task->id();

    root->execution().start(task);
    EXPECT_EQ(task->status(), TaskStatus::running);
    EXPECT_EQ(task->startedAt(), clock.current());
    EXPECT_EQ(root->day().selectedTaskID(), id);
    ASSERT_EQ(entriesOf(task).size(), 1u);
    EXPECT_EQ(entriesOf(task)[0]->typeRaw(), "work");

    tick(59);
    EXPECT_FALSE(task->hasStarted());
    root->execution().stop(task);
    EXPECT_EQ(task->status(), TaskStatus::planned);
    EXPECT_FALSE(task->hasStarted());
    EXPECT_EQ(task->actualSeconds(), 59);
    EXPECT_FALSE(task->startedAt());

    root->execution().start(task);
    tick(1);
    EXPECT_TRUE(task->hasStarted()); // the tick qualifies it at 60 s in all
    root->execution().stop(task);
    EXPECT_EQ(task->status(), TaskStatus::paused);
    EXPECT_EQ(task->actualSeconds(), 60);
    EXPECT_EQ(task->actualMinutes(), 1);

    tick(30);
    root->execution().complete(task);
    EXPECT_EQ(task->status(), TaskStatus::completed);
    EXPECT_EQ(task->completedAt(), clock.current());

    reopen();
    TaskItem *stored = taskNamed(QStringLiteral("資料"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id(), id);
    EXPECT_EQ(stored->status(), TaskStatus::completed);
    EXPECT_TRUE(stored->hasStarted());
    EXPECT_EQ(stored->actualSeconds(), 60);
    const auto entries = entriesOf(stored);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->durationSeconds(), 59);
    EXPECT_EQ(entries[1]->durationSeconds(), 1);
    for (const TimeEntry *e : entries)
        EXPECT_TRUE(e->endedAt());
    // The notifications: a reminder per start, a withdrawal per stop and at completion.
    runQueued();
}

TEST_F(TaskExecutionTest, StartingATaskStopsEveryOtherRunningTaskOfAnyDay)
{
    startDay();
    TaskItem *yesterday = addTask(QStringLiteral("昨日"), 10, 0, at(13, 15));
    yesterday->setStatus(TaskStatus::running);
    yesterday->setStartedAt(at(13, 15));
    root->modelContext().insert(std::make_unique<TimeEntry>(yesterday->id(), at(13, 15), TimeEntryType::work));
    TaskItem *deleted = addTask(QStringLiteral("削除済み"), 10, 1);
    deleted->setStatus(TaskStatus::running);
    deleted->softDelete(clock.current());
    TaskItem *a = addTask(QStringLiteral("A"), 10, 2);
    TaskItem *b = addTask(QStringLiteral("B"), 10, 3);

    root->execution().start(a);
    // The task of yesterday and the soft-deleted one were stopped first, in store order.
    QList<QUuid> withdrawn;
    for (const auto &call : notifications.calls) {
        if (call.what == u"cancel")
            withdrawn << call.task;
    }
    EXPECT_EQ(withdrawn, (QList<QUuid>{yesterday->id(), deleted->id()}));
    EXPECT_EQ(yesterday->status(), TaskStatus::paused);
    EXPECT_EQ(yesterday->actualSeconds(), at(13, 15).secsTo(clock.current()));
    EXPECT_EQ(deleted->status(), TaskStatus::planned);

    tick(90);
    root->execution().start(b);
    EXPECT_EQ(a->status(), TaskStatus::paused);
    EXPECT_EQ(a->actualSeconds(), 90);
    EXPECT_EQ(b->status(), TaskStatus::running);
    EXPECT_EQ(root->day().selectedTaskID(), b->id());
    int running = 0;
    for (const TaskItem *t : root->day().tasks.records())
        running += t->statusRaw() == u"running";
    EXPECT_EQ(running, 1);
    ASSERT_EQ(entriesOf(b).size(), 1u);
    EXPECT_FALSE(entriesOf(b)[0]->endedAt());
}

TEST_F(TaskExecutionTest, RefusedCallsChangeAndSaveNothing)
{
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    // The day is not started yet.
    root->execution().start(task);
    EXPECT_EQ(task->status(), TaskStatus::planned);
    EXPECT_FALSE(root->modelContext().hasChanges());

    startDay();
    const struct
    {
        const char *name;
        std::function<void(TaskItem *)> setup;
    } blocked[] = {
        {"calendar task", [](TaskItem *t) { t->setSourceRaw(QStringLiteral("calendar")); }},
        {"completed", [](TaskItem *t) { t->setStatusRaw(QStringLiteral("completed")); }},
        {"carried over", [](TaskItem *t) { t->setStatusRaw(QStringLiteral("carriedOver")); }},
        {"removed", [](TaskItem *t) { t->setStatusRaw(QStringLiteral("removedFromToday")); }},
        {"closed", [](TaskItem *t) { t->setStatusRaw(QStringLiteral("closedToday")); }},
    };
    for (const auto &b : blocked) {
        SCOPED_TRACE(b.name);
        TaskItem *t = addTask(QString::fromUtf8(b.name), 10, 5);
        b.setup(t);
        const QString before = t->statusRaw();
        root->execution().start(t);
        EXPECT_EQ(t->statusRaw(), before);
        EXPECT_TRUE(entriesOf(t).empty());
    }
    // Completing a task that never reached 60 seconds does nothing.
    root->execution().start(task);
    tick(30);
    root->execution().complete(task);
    EXPECT_EQ(task->status(), TaskStatus::running);

    // After the day is closed nothing runs, stops or completes.
    root->modelContext()
        .insert(std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    root->execution().stop(task);
    EXPECT_EQ(task->status(), TaskStatus::running);
}

TEST_F(TaskExecutionTest, OpenEntriesAreClosedTogetherAndCountedOnce)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 30, 0);
    task->setStatus(TaskStatus::running);
    auto *first = root->modelContext().insert(
        std::make_unique<TimeEntry>(task->id(), at(14, 10, 0), TimeEntryType::work));
    auto *second = root->modelContext().insert(
        std::make_unique<TimeEntry>(task->id(), at(14, 10, 5), TimeEntryType::work));
    auto *late = root->modelContext().insert(
        std::make_unique<TimeEntry>(task->id(), at(14, 10, 30), TimeEntryType::work));
    // Listed out of order on purpose: the earliest carries the time.
    root->execution().close({second, first, late}, task, at(14, 10, 10));
    EXPECT_EQ(first->durationSecondsStorage(), 600);
    EXPECT_EQ(first->durationMinutes(), 10);
    EXPECT_EQ(second->durationSecondsStorage(), 0);
    EXPECT_EQ(late->durationSecondsStorage(), 0); // started after the close: 0 seconds
    for (TimeEntry *e : {first, second})
        EXPECT_EQ(e->endedAt(), at(14, 10, 10));
    // And it ends where it begins, never before.
    EXPECT_EQ(late->endedAt(), at(14, 10, 30));
    EXPECT_EQ(task->actualSeconds(), 600);
    EXPECT_TRUE(task->hasStarted());

    // A task that still has an open entry gets no second one; the next stop counts from the old start.
    TaskItem *other = addTask(QStringLiteral("u"), 30, 1);
    root->modelContext().insert(
        std::make_unique<TimeEntry>(other->id(), clock.current().addSecs(-119), TimeEntryType::work));
    root->execution().start(other);
    EXPECT_EQ(entriesOf(other).size(), 1u);
    root->execution().stop(other);
    EXPECT_EQ(entriesOf(other)[0]->durationMinutes(), 1);
    EXPECT_EQ(other->actualSeconds(), 119);
}

TEST_F(TaskExecutionTest, TheReminderIsDueWhenTheRemainingEstimateRoundedUpToMinutesRunsOut)
{
    startDay();
    const struct
    {
        qint64 estimateMinutes;
        qint64 recordedSeconds;
        qint64 reminderAfterSeconds;
    } cases[] = {
        {2, 59, 120}, // 61 s left: 2 minutes
        {2, 60, 60},  // 60 s left: 1 minute
        {1, 59, 60},  // 1 s left: 1 minute
        {1, 60, 0},   // used up: due now, which schedules nothing
        {1, 4000, 0},
    };
    for (const auto &c : cases) {
        TaskItem *task = addTask(QStringLiteral("r"), c.estimateMinutes, 0);
        task->setActualSeconds(c.recordedSeconds);
        notifications.calls.clear();
        root->execution().start(task);
        // Handed over within the start itself, so the stop below (same turn) withdraws after it.
        ASSERT_EQ(notifications.calls.size(), 1u);
        EXPECT_EQ(notifications.calls[0].what, "schedule");
        EXPECT_EQ(notifications.calls[0].task, task->id());
        EXPECT_EQ(clock.current().secsTo(notifications.calls[0].at), c.reminderAfterSeconds);
        root->execution().stop(task);
        EXPECT_EQ(notifications.calls.back().what, "cancel");
    }
}

TEST_F(TaskExecutionTest, AFailedSaveShowsTheExactAlertAndTheChangesStay)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    failSaves(QStringLiteral("disk I/O error"));
    root->execution().start(task);
    ASSERT_TRUE(presentation.errorMessage);
    EXPECT_EQ(*presentation.errorMessage, QStringLiteral("開始記録を保存できませんでした。\ndisk I/O error"));
    EXPECT_EQ(task->status(), TaskStatus::running); // nothing is rolled back
    runQueued();
    EXPECT_EQ(notifications.calls.size(), 1u); // the reminder is still scheduled

    failSaves(QString());
    root->execution().stop(task);
    EXPECT_EQ(*presentation.errorMessage,
              QStringLiteral("停止記録を保存できませんでした。\n変更内容を確認して、もう一度お試しください。"));
    presentation.setPersistenceErrorMessage(std::nullopt);

    // Once saving works again the pending changes reach the store.
    root->modelContext().setFaults({});
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("再試行")));
    reopen();
    EXPECT_EQ(taskNamed(QStringLiteral("t"))->status(), TaskStatus::planned);
}

TEST_F(TaskExecutionTest, ToolbarCommandsFollowTheSelectedTask)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    EXPECT_FALSE(root->execution().canToggleSelectedTask());
    root->execution().toggleSelectedTask(); // nothing selected: nothing happens
    EXPECT_EQ(task->status(), TaskStatus::planned);
    root->day().setSelectedTaskID(task->id());
    EXPECT_TRUE(root->execution().canToggleSelectedTask());
    EXPECT_FALSE(root->execution().canCompleteSelectedTask());
    root->execution().toggleSelectedTask();
    EXPECT_EQ(task->status(), TaskStatus::running);
    tick(61);
    EXPECT_TRUE(root->execution().canCompleteSelectedTask());
    root->execution().toggleSelectedTask();
    EXPECT_EQ(task->status(), TaskStatus::paused);
    root->execution().completeSelectedTask();
    EXPECT_EQ(task->status(), TaskStatus::completed);
    EXPECT_FALSE(root->execution().canToggleSelectedTask());
    // A selection on another day's task reads as no selection.
    TaskItem *tomorrow = addTask(QStringLiteral("明日"), 10, 0, at(15, 9));
    root->day().setSelectedTaskID(tomorrow->id());
    EXPECT_EQ(root->day().selectedTask(), nullptr);
}

// After the toolbar completes the selected task the selection moves on to the open task that took
// its place (the one above when it was the last), so the next command still has a task to act on.
TEST_F(TaskExecutionTest, CompletingTheSelectedTaskMovesTheSelectionOn)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 10, 0);
    TaskItem *b = addTask(QStringLiteral("b"), 10, 1);
    TaskItem *c = addTask(QStringLiteral("c"), 10, 2);
    const auto completeSelected = [this](TaskItem *task) {
        root->day().setSelectedTaskID(task->id());
        root->execution().start(task);
        tick(61);
        root->execution().completeSelectedTask();
        EXPECT_EQ(task->status(), TaskStatus::completed);
    };
    completeSelected(b);
    EXPECT_EQ(root->day().selectedTaskID(), c->id());
    completeSelected(c);
    EXPECT_EQ(root->day().selectedTaskID(), a->id());
    EXPECT_TRUE(root->execution().canToggleSelectedTask());
    completeSelected(a);
    EXPECT_EQ(root->day().selectedTaskID(), a->id()); // nothing open is left to move to
    // A refused completion (a task never started) keeps the selection where it is.
    TaskItem *d = addTask(QStringLiteral("d"), 10, 3);
    addTask(QStringLiteral("e"), 10, 4);
    root->day().setSelectedTaskID(d->id());
    root->execution().completeSelectedTask();
    EXPECT_EQ(root->day().selectedTaskID(), d->id());
}

TEST_F(TaskExecutionTest, AStartOrStopAfterMidnightBeforeTheNextTickActsOnTheNewDay)
{
    startDay();
    TaskItem *late = addTask(QStringLiteral("夜の作業"), 30, 0);
    TaskItem *running = addTask(QStringLiteral("走っている"), 30, 1);
    clock.set(at(14, 23));
    root->execution().start(running);
    clock.set(at(14, 23, 59, 59));
    root->lifecycle().handleTick(clock.current());

    // Midnight has passed and the tick has not come yet: the press belongs to the new day, which
    // is entered first. Yesterday's task is carried over instead of started.
    clock.set(at(15, 0, 0, 1));
    root->execution().start(late);
    EXPECT_EQ(root->day().now(), at(15, 0, 0, 1));
    EXPECT_EQ(late->status(), TaskStatus::carriedOver);
    EXPECT_TRUE(entriesOf(late).empty());
    EXPECT_EQ(late->actualSeconds(), 0);
    // The task that ran into the night was closed at midnight, as the tick would have done.
    EXPECT_EQ(running->status(), TaskStatus::carriedOver);
    EXPECT_EQ(running->actualSeconds(), 3600);
    EXPECT_TRUE(root->day().index.openEntries().empty());
    EXPECT_EQ(titles(root->day().todayTasks()), (QStringList{"夜の作業", "走っている"}));

    // A stop pressed a moment later finds nothing running and changes nothing.
    clock.set(at(15, 0, 0, 30));
    root->execution().stop(running);
    EXPECT_EQ(running->actualSeconds(), 3600);

    // The next day's start closes nothing either.
    clock.set(at(16, 9));
    root->lifecycle().handleTick(clock.current());
    EXPECT_EQ(late->actualSeconds(), 0);
    EXPECT_EQ(running->actualSeconds(), 3600);
    EXPECT_EQ(late->status(), TaskStatus::carriedOver);
}

TEST_F(TaskExecutionTest, EachOperationStampsOneReadingOfTheClock)
{
    startDay();
    TaskItem *first = addTask(QStringLiteral("一"), 30, 0);
    TaskItem *second = addTask(QStringLiteral("二"), 30, 1);
    // A clock that moves on at every reading, as a real one does.
    const QDateTime base = clock.current();
    qint64 readings = 0;
    Clock::setSource([&] { return base.addMSecs(++readings * 1000); });

    root->execution().start(first);
    const QDateTime started = *first->startedAt();
    EXPECT_EQ(first->updatedAt(), started);
    EXPECT_EQ(entriesOf(first)[0]->startedAt(), started);

    // Starting another task stops the first at the very moment the second starts.
    root->execution().start(second);
    const QDateTime switched = *second->startedAt();
    EXPECT_EQ(entriesOf(first)[0]->endedAt(), switched);
    EXPECT_EQ(first->updatedAt(), switched);
    EXPECT_EQ(entriesOf(second)[0]->startedAt(), switched);

    readings += 120;
    root->lifecycle().handleTick(Clock::now()); // two minutes in: the task counts as started
    root->execution().complete(second);
    ASSERT_TRUE(second->completedAt());
    EXPECT_EQ(entriesOf(second)[0]->endedAt(), second->completedAt());
    EXPECT_EQ(second->updatedAt(), second->completedAt());
    EXPECT_EQ(second->actualSeconds(), Projection::wholeSecondsBetween(switched, *second->completedAt()));
    Clock::setSource([this] { return clock.current(); }); // the fixture's clock takes over again
}

TEST_F(TaskExecutionTest, AFailedAutosaveShowsTheAlertLikeALabelledSave)
{
    failSaves(QStringLiteral("disk I/O error"));
    root->modelContext().setAutosaveDelay(1);
    addTask(QStringLiteral("保存されない"), 10, 0); // quick add leaves its save to the autosave
    ASSERT_TRUE(processEventsUntil([&] { return presentation.errorMessage.has_value(); }));
    EXPECT_EQ(*presentation.errorMessage, QStringLiteral("変更内容を保存できませんでした。\ndisk I/O error"));
    EXPECT_TRUE(root->modelContext().hasChanges());
}

// A full disk: the alert says so in Japanese, once; the attempts that follow in the background do
// not bring it back after each dismissal, while a save the user's own action asks for does.
TEST_F(TaskExecutionTest, AFullDiskIsToldOnceUntilTheUserActsAgain)
{
    failSaves(QStringLiteral("database or disk is full")); // SQLite's own words for SQLITE_FULL
    ModelContext &context = root->modelContext();
    context.setAutosaveDelay(1);
    int failedAttempts = 0;
    QObject::connect(&context, &ModelContext::saved, [&failedAttempts](bool ok) { failedAttempts += !ok; });
    addTask(QStringLiteral("保存されない"), 10, 0);
    ASSERT_TRUE(processEventsUntil([&] { return presentation.errorMessage.has_value(); }));
    EXPECT_EQ(*presentation.errorMessage,
              QStringLiteral("変更内容を保存できませんでした。\n") + ModelContext::diskFullText());
    presentation.setPersistenceErrorMessage(std::nullopt); // the user closes the alert

    // Further automatic attempts, brought forward by further changes, fail quietly.
    for (int attempt = 2; attempt <= 3; ++attempt) {
        addTask(QStringLiteral("これも保存されない"), 10, attempt);
        ASSERT_TRUE(processEventsUntil([&] { return failedAttempts == attempt; }));
        EXPECT_FALSE(presentation.errorMessage.has_value());
    }

    // An operation of the user's saves under its label and says again why it could not.
    EXPECT_FALSE(root->day().saveChanges(QStringLiteral("開始記録")));
    ASSERT_TRUE(presentation.errorMessage.has_value());
    EXPECT_EQ(*presentation.errorMessage,
              QStringLiteral("開始記録を保存できませんでした。\n") + ModelContext::diskFullText());
}
