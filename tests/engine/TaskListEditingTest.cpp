#include "model/TextHelpers.h"
#include "support/EngineFixture.h"

using ListEditing = EngineFixture;

TEST_F(ListEditing, NextSortOrderCountsTheDaysLiveTasks)
{
    EXPECT_EQ(root->nextSortOrder(), 0);
    addTask(QStringLiteral("0"), 5, 0);
    addTask(QStringLiteral("1"), 5, 1);
    addTask(QStringLiteral("5"), 5, 5);
    EXPECT_EQ(root->nextSortOrder(), 6);
    addTask(QStringLiteral("deleted 10"), 5, 10)->softDelete(clock.current());
    EXPECT_EQ(root->nextSortOrder(), 6);
    addTask(QStringLiteral("completed 7"), 5, 7)->setStatus(TaskStatus::completed);
    EXPECT_EQ(root->nextSortOrder(), 8);
    EXPECT_EQ(root->nextSortOrder(at(15, 12)), 0);
}

TEST_F(ListEditing, CarryingATaskToTomorrowByHand)
{
    clock.set(at(14, 21, 30));
    reopen();
    startDay();
    addTask(QStringLiteral("tomorrow 2"), 5, 2, at(15, 8));
    TaskItem *task = addTask(QStringLiteral("送る"), 25, 0);
    task->setRoutineId(QUuid::createUuid());
    task->setNote(QStringLiteral("note"));
    root->start(task);
    tick(70);
    root->carryOverTomorrow(task);
    EXPECT_EQ(task->status(), TaskStatus::carriedOver);
    EXPECT_EQ(task->actualSeconds(), 70); // it was stopped first
    EXPECT_EQ(root->selectedTaskID(), task->id());
    TaskItem *copy = nullptr;
    for (TaskItem *t : root->tasks()) {
        if (t->carriedOverFromTaskId() == task->id())
            copy = t;
    }
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->plannedDate(), at(15, 21, 31, 10));
    EXPECT_EQ(copy->sortOrder(), 3);
    EXPECT_FALSE(copy->routineId()); // unlike the end-of-day carry-over
    EXPECT_EQ(copy->note(), QStringLiteral("note"));
    EXPECT_EQ(copy->source(), TaskSource::carryOver);
    // Nothing happens to a task already moved, or a completed one.
    const size_t count = root->tasks().size();
    root->carryOverTomorrow(task);
    TaskItem *done = addTask(QStringLiteral("done"), 5, 1);
    done->setStatus(TaskStatus::completed);
    root->carryOverTomorrow(done);
    EXPECT_EQ(root->tasks().size(), count + 1);

    reopen();
    EXPECT_EQ(taskNamed(QStringLiteral("送る"))->status(), TaskStatus::carriedOver);
}

TEST_F(ListEditing, TakingOutOfTodayAndBringingBack)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 4);
    a->setHasStarted(true);
    a->setStatus(TaskStatus::paused);
    root->removeFromToday(a);
    EXPECT_EQ(a->status(), TaskStatus::removedFromToday);
    EXPECT_EQ(a->sortOrder(), 1005);
    EXPECT_TRUE(root->modelContext().hasChanges()); // no save of its own
    root->restoreToToday(a);
    EXPECT_EQ(a->status(), TaskStatus::paused);
    EXPECT_EQ(a->sortOrder(), 1006);
    EXPECT_FALSE(root->modelContext().hasChanges());

    // A carried task restored: its empty copy goes, a copy with time stays.
    TaskItem *b = addTask(QStringLiteral("b"), 5, 0);
    root->carryOverTomorrow(b);
    TaskItem *emptyCopy = nullptr;
    for (TaskItem *t : root->tasks()) {
        if (t->carriedOverFromTaskId() == b->id())
            emptyCopy = t;
    }
    ASSERT_TRUE(emptyCopy);
    TaskItem *c = addTask(QStringLiteral("c"), 5, 0);
    root->carryOverTomorrow(c);
    TaskItem *workedCopy = nullptr;
    for (TaskItem *t : root->tasks()) {
        if (t->carriedOverFromTaskId() == c->id())
            workedCopy = t;
    }
    workedCopy->setActualSeconds(30);
    root->restoreToToday(b);
    root->restoreToToday(c);
    EXPECT_TRUE(emptyCopy->isDeleted());
    EXPECT_FALSE(workedCopy->isDeleted());
    EXPECT_EQ(b->status(), TaskStatus::planned);
    // A restored task is never carried automatically again: its copy, even deleted, marks it.
    a->setStatus(TaskStatus::completed);
    const size_t count = root->tasks().size();
    root->applyCarryOver(at(15, 9));
    EXPECT_EQ(root->tasks().size(), count);
}

TEST_F(ListEditing, DeletingHandsTheSelectionOn)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    TaskItem *b = addTask(QStringLiteral("b"), 5, 1);
    TaskItem *c = addTask(QStringLiteral("c"), 5, 2);
    root->setSelectedTaskID(b->id());
    root->deleteTask(a); // not selected: the selection stays
    EXPECT_EQ(root->selectedTaskID(), b->id());
    root->deleteTask(b);
    EXPECT_EQ(root->selectedTaskID(), c->id());
    EXPECT_TRUE(b->isDeleted());
    root->deleteTask(c);
    EXPECT_FALSE(root->selectedTaskID());

    // A running task that is not selected: the stop selects it, so the selection moves on.
    TaskItem *d = addTask(QStringLiteral("d"), 5, 3);
    TaskItem *e = addTask(QStringLiteral("e"), 5, 4);
    root->start(d);
    root->setSelectedTaskID(e->id());
    root->deleteTask(d);
    EXPECT_EQ(root->selectedTaskID(), e->id());
    EXPECT_EQ(d->status(), TaskStatus::planned);

    TaskItem *calendar = addTask(QStringLiteral("予定"), 30, 5, {}, TaskSource::calendar);
    QStringList labels;
    failSaves(QStringLiteral("x"));
    root->deleteTask(calendar);
    EXPECT_TRUE(calendar->calendarHiddenAt());
    EXPECT_TRUE(calendar->isDeleted());
    EXPECT_TRUE(windowState->persistenceErrorMessage()->startsWith(QStringLiteral("Calendar予定を非表示を保存")));
}

TEST_F(ListEditing, MovingATaskBackToTheBacklog)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    TaskItem *b = addTask(QStringLiteral("戻す"), 35, 1);
    b->setNote(QStringLiteral("メモ"));
    b->setFirstAction(QStringLiteral("一歩"));
    const QUuid tag = QUuid::createUuid();
    b->setTagIDsRaw(uuidText(tag) + QStringLiteral(",junk"));
    root->setSelectedTaskID(b->id());

    TaskItem *paused = addTask(QStringLiteral("paused"), 5, 2);
    paused->setStatus(TaskStatus::paused);
    root->moveTaskToBacklog(paused);
    EXPECT_TRUE(root->backlogItems().empty());

    root->moveTaskToBacklog(b);
    ASSERT_EQ(root->backlogItems().size(), 1u);
    const BacklogItem *item = root->backlogItems()[0];
    EXPECT_EQ(item->title(), QStringLiteral("戻す"));
    EXPECT_EQ(item->note(), QStringLiteral("メモ"));
    EXPECT_EQ(item->firstAction(), QStringLiteral("一歩"));
    EXPECT_EQ(item->estimatedMinutes(), 35);
    EXPECT_EQ(item->tagIDs(), QList<QUuid>{tag});
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(root->selectedTaskID(), a->id());
    EXPECT_EQ(windowState->feedbackMessage(), QStringLiteral("「戻す」をバックログへ戻しました"));

    // A task that was started and stopped below 60 seconds is planned again and may go.
    TaskItem *c = addTask(QStringLiteral("c"), 5, 3);
    root->start(c);
    tick(30);
    root->stop(c);
    root->moveTaskToBacklog(c);
    EXPECT_TRUE(c->isDeleted());
}

TEST_F(ListEditing, TheReplanningBannerActsOnlyOnActiveTasks)
{
    startDay();
    TaskItem *done = addTask(QStringLiteral("done"), 5, 0);
    done->setStatus(TaskStatus::completed);
    ASSERT_TRUE(root->saveChanges(QStringLiteral("x")));
    root->removeSuggestedTaskFromToday(done->id());
    EXPECT_EQ(done->status(), TaskStatus::completed);
    EXPECT_FALSE(root->modelContext().hasChanges());
    TaskItem *a = addTask(QStringLiteral("a"), 5, 1);
    root->removeSuggestedTaskFromToday(a->id());
    EXPECT_EQ(a->status(), TaskStatus::removedFromToday);
    EXPECT_FALSE(root->modelContext().hasChanges()); // saved under its own label
}

TEST_F(ListEditing, EditsAreRefusedOnceTheDayIsClosed)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    root->carryOverTomorrow(a);
    root->removeFromToday(a);
    root->deleteTask(a);
    root->moveTaskToBacklog(a);
    EXPECT_EQ(a->status(), TaskStatus::planned);
    EXPECT_FALSE(a->isDeleted());
    EXPECT_TRUE(root->backlogItems().empty());
}
