/*
 * Checks the edits a user makes by hand to a day's task list: estimates, carrying to tomorrow,
 * taking out of today and back, deleting, and returning to the backlog. The tests build tasks with
 * addTask, call listEditing() on the fixture's root, then read the outcome from the same task
 * pointers, root->day() and the model context. Time comes from the fixture's clock, which moves
 * when a test moves it, so stamps and planned dates can be compared exactly. Status, sort order,
 * selection and unsaved changes carry over from step to step within a test, so the order of its
 * steps matters.
 */
#include "model/TextHelpers.h"
#include "support/EngineDayFixture.h"

#include <limits>

using ListEditing = EngineDayFixture;

// The next order is one past the day's highest, not the number of tasks: 0, 1 and 5 give 6. A
// soft-deleted task at 10 is ignored, while a completed one at 7 still holds its place and gives
// 8. The 15th has no tasks, so it starts at 0.
TEST_F(ListEditing, NextSortOrderCountsTheDaysLiveTasks)
{
    EXPECT_EQ(root->listEditing().nextSortOrder(), 0);
    addTask(QStringLiteral("0"), 5, 0);
    addTask(QStringLiteral("1"), 5, 1);
    addTask(QStringLiteral("5"), 5, 5);
    EXPECT_EQ(root->listEditing().nextSortOrder(), 6);
    addTask(QStringLiteral("deleted 10"), 5, 10)->softDelete(clock.current());
    EXPECT_EQ(root->listEditing().nextSortOrder(), 6);
    addTask(QStringLiteral("completed 7"), 5, 7)->setStatus(TaskStatus::completed);
    EXPECT_EQ(root->listEditing().nextSortOrder(), 8);
    EXPECT_EQ(root->listEditing().nextSortOrder(at(15, 12)), 0);
}

TEST_F(ListEditing, AnEstimateIsAtLeastOneMinuteAndAlwaysStamped)
{
    TaskItem *task = addTask(QStringLiteral("a"), 25, 0);
    // The cases run in order on one task. The first three all end at 1, so the second and third
    // show that the stamp is renewed even when the number does not change. The largest qint64
    // passes through untouched: there is a lower bound but no upper one.
    const struct
    {
        qint64 typed;
        qint64 kept;
    } cases[] = {{0, 1},   {-5, 1},  {1, 1},
                 {25, 25}, {30, 30}, {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QDateTime before = task->updatedAt();
        // The clock has to move before the edit, or a fresh stamp would equal the old one and a
        // missing stamp would go unnoticed.
        clock.advanceSeconds(10);
        root->listEditing().setEstimate(*task, c.typed);
        EXPECT_EQ(task->estimatedMinutes(), c.kept);
        EXPECT_EQ(task->updatedAt(), clock.current());
        EXPECT_NE(task->updatedAt(), before);
    }
}

// A number left in the inspector's field without Return is the user's until the next submit: kept
// as typed, 0 included, and no change. Putting an estimate back keeps it as it was, stamped.
TEST_F(ListEditing, ATypedEstimateIsKeptAsTypedAndARestoredOneAsItWas)
{
    TaskItem *task = addTask(QStringLiteral("a"), 25, 0);
    // Zero is given under all three entries to set them apart: typed keeps 0 without a stamp,
    // restored keeps 0 with one, submitted raises it to 1 with one.
    const struct
    {
        EstimateEntry entry;
        qint64 given;
        qint64 kept;
        bool stamps;
    } cases[] = {
        {EstimateEntry::typed, 0, 0, false},     {EstimateEntry::typed, -5, -5, false},
        {EstimateEntry::typed, 40, 40, false},   {EstimateEntry::restored, 0, 0, true},
        {EstimateEntry::restored, 30, 30, true}, {EstimateEntry::submitted, 0, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        const QDateTime before = task->updatedAt();
        clock.advanceSeconds(10);
        root->listEditing().setEstimate(*task, c.given, c.entry);
        EXPECT_EQ(task->estimatedMinutes(), c.kept);
        EXPECT_EQ(task->updatedAt(), c.stamps ? clock.current() : before);
    }
    // The bound on its own, without a task: the smallest qint64 becomes 1, and one above
    // kShortestEstimateMinutes is 2, which pins that constant to 1.
    EXPECT_EQ(boundedEstimate(std::numeric_limits<qint64>::min()), 1);
    EXPECT_EQ(boundedEstimate(kShortestEstimateMinutes + 1), 2);
}

TEST_F(ListEditing, CarryingATaskToTomorrowByHand)
{
    clock.set(at(14, 21, 30));
    reopen();
    startDay();
    // Tomorrow's list already reaches order 2, so the copy must get 3. Its place comes from the
    // target day, not from the original's order 0.
    addTask(QStringLiteral("tomorrow 2"), 5, 2, at(15, 8));
    TaskItem *task = addTask(QStringLiteral("送る"), 25, 0);
    task->setRoutineId(QUuid::createUuid());
    task->setNote(QStringLiteral("note"));
    root->execution().start(task);
    // The task is still running when it is carried. 70 seconds after 21:30 is 21:31:10, and the
    // copy's planned date keeps that time of day on the 15th.
    tick(70);
    root->listEditing().carryOverTomorrow(task);
    EXPECT_EQ(task->status(), TaskStatus::carriedOver);
    EXPECT_EQ(task->actualSeconds(), 70); // it was stopped first
    EXPECT_EQ(root->day().selectedTaskID(), task->id());
    TaskItem *copy = nullptr;
    // The copy is recognised by the original's id, which it keeps in carriedOverFromTaskId.
    // Restoring the original later depends on the same link.
    for (TaskItem *t : root->day().tasks.records()) {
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
    const size_t count = root->day().tasks.records().size();
    root->listEditing().carryOverTomorrow(task);
    TaskItem *done = addTask(QStringLiteral("done"), 5, 1);
    done->setStatus(TaskStatus::completed);
    root->listEditing().carryOverTomorrow(done);
    // The one extra record is the "done" task itself; neither of the two refused calls added a
    // copy.
    EXPECT_EQ(root->day().tasks.records().size(), count + 1);

    reopen();
    // The status survives reopening without an explicit save in the test, so carrying over saves
    // by itself. The task is looked up again by name instead of through the earlier pointer.
    EXPECT_EQ(taskNamed(QStringLiteral("送る"))->status(), TaskStatus::carriedOver);
}

TEST_F(ListEditing, TakingOutOfTodayAndBringingBack)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 4);
    a->setHasStarted(true);
    a->setStatus(TaskStatus::paused);
    root->listEditing().removeFromToday(a);
    EXPECT_EQ(a->status(), TaskStatus::removedFromToday);
    // With the task alone at 4 the next free order is 5, and 1005 lies 1000 above that, which puts
    // removed tasks well behind the day's others.
    EXPECT_EQ(a->sortOrder(), 1005);
    EXPECT_TRUE(root->modelContext().hasChanges()); // no save of its own
    root->listEditing().restoreToToday(a);
    // This task has hasStarted set and returns as paused; b below was not started and returns as
    // planned.
    EXPECT_EQ(a->status(), TaskStatus::paused);
    // Restoring puts the task one past the highest order, its own 1005, and does not bring back
    // the 4 it had before.
    EXPECT_EQ(a->sortOrder(), 1006);
    EXPECT_FALSE(root->modelContext().hasChanges());

    // A carried task restored: its empty copy goes, a copy with time stays.
    TaskItem *b = addTask(QStringLiteral("b"), 5, 0);
    root->listEditing().carryOverTomorrow(b);
    TaskItem *emptyCopy = nullptr;
    for (TaskItem *t : root->day().tasks.records()) {
        if (t->carriedOverFromTaskId() == b->id())
            emptyCopy = t;
    }
    ASSERT_TRUE(emptyCopy);
    TaskItem *c = addTask(QStringLiteral("c"), 5, 0);
    root->listEditing().carryOverTomorrow(c);
    TaskItem *workedCopy = nullptr;
    for (TaskItem *t : root->day().tasks.records()) {
        if (t->carriedOverFromTaskId() == c->id())
            workedCopy = t;
    }
    // Thirty recorded seconds are enough to make this copy count as worked on, so restoring its
    // original must not delete it.
    workedCopy->setActualSeconds(30);
    root->listEditing().restoreToToday(b);
    root->listEditing().restoreToToday(c);
    EXPECT_TRUE(emptyCopy->isDeleted());
    EXPECT_FALSE(workedCopy->isDeleted());
    EXPECT_EQ(b->status(), TaskStatus::planned);
    // A task brought back is carried again with the day's other unfinished tasks (its deleted copy
    // does not stand for it); one whose copy with work in it stays is not carried a second time.
    a->setStatus(TaskStatus::completed);
    const size_t count = root->day().tasks.records().size();
    root->lifecycle().applyCarryOver(at(15, 9));
    // The single new record is b's second copy. The completed task a is not carried, and c is held
    // back by its surviving copy.
    EXPECT_EQ(root->day().tasks.records().size(), count + 1);
    EXPECT_EQ(b->status(), TaskStatus::carriedOver);
    EXPECT_EQ(c->status(), TaskStatus::planned);
}

TEST_F(ListEditing, DeletingHandsTheSelectionOn)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    TaskItem *b = addTask(QStringLiteral("b"), 5, 1);
    TaskItem *c = addTask(QStringLiteral("c"), 5, 2);
    root->day().setSelectedTaskID(b->id());
    root->listEditing().deleteTask(a); // not selected: the selection stays
    EXPECT_EQ(root->day().selectedTaskID(), b->id());
    root->listEditing().deleteTask(b);
    // With a already gone, c is the one task left to take the selection; once c is deleted too,
    // the selection becomes empty.
    EXPECT_EQ(root->day().selectedTaskID(), c->id());
    EXPECT_TRUE(b->isDeleted());
    root->listEditing().deleteTask(c);
    EXPECT_FALSE(root->day().selectedTaskID());

    // A running task that is not selected: the stop selects it, so the selection moves on.
    TaskItem *d = addTask(QStringLiteral("d"), 5, 3);
    TaskItem *e = addTask(QStringLiteral("e"), 5, 4);
    root->execution().start(d);
    root->day().setSelectedTaskID(e->id());
    // Deleting stops the running task first. That stop moves the selection from e to d, so the
    // deletion has to hand it back to e afterwards.
    root->listEditing().deleteTask(d);
    EXPECT_EQ(root->day().selectedTaskID(), e->id());
    EXPECT_EQ(d->status(), TaskStatus::planned);

    TaskItem *calendar = addTask(QStringLiteral("予定"), 30, 5, {}, TaskSource::calendar);
    QStringList labels;
    // Saves are made to fail so that the error message reveals the label used: a calendar task is
    // saved as hidden, not as an ordinary deletion. The changes in memory stay in place despite
    // the failed save.
    failSaves(QStringLiteral("x"));
    root->listEditing().deleteTask(calendar);
    EXPECT_TRUE(calendar->calendarHiddenAt());
    EXPECT_TRUE(calendar->isDeleted());
    EXPECT_TRUE(presentation.persistenceErrorMessage()->startsWith(QStringLiteral("Calendar予定を非表示を保存")));
}

TEST_F(ListEditing, MovingATaskBackToTheBacklog)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    TaskItem *b = addTask(QStringLiteral("戻す"), 35, 1);
    b->setNote(QStringLiteral("メモ"));
    b->setFirstAction(QStringLiteral("一歩"));
    const QUuid tag = QUuid::createUuid();
    // The raw tag text mixes a valid id with a word that is not one; the backlog item ends up with
    // the valid id alone.
    b->setTagIDsRaw(uuidText(tag) + QStringLiteral(",junk"));
    root->day().setSelectedTaskID(b->id());

    TaskItem *paused = addTask(QStringLiteral("paused"), 5, 2);
    paused->setStatus(TaskStatus::paused);
    // A paused task is refused, so the backlog stays empty and the later count of one belongs to
    // b.
    root->listEditing().moveTaskToBacklog(paused);
    EXPECT_TRUE(root->day().backlogItems.records().empty());

    root->listEditing().moveTaskToBacklog(b);
    ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
    const BacklogItem *item = root->day().backlogItems.records()[0];
    EXPECT_EQ(item->title(), QStringLiteral("戻す"));
    EXPECT_EQ(item->note(), QStringLiteral("メモ"));
    EXPECT_EQ(item->firstAction(), QStringLiteral("一歩"));
    EXPECT_EQ(item->estimatedMinutes(), 35);
    EXPECT_EQ(item->tagIDs(), QList<QUuid>{tag});
    EXPECT_TRUE(b->isDeleted());
    // The selection goes to a at order 0, not to the paused task at order 2 that follows b.
    EXPECT_EQ(root->day().selectedTaskID(), a->id());
    EXPECT_EQ(presentation.lastFeedback(), QStringLiteral("「戻す」をバックログへ戻しました"));

    // A task that was started and stopped below 60 seconds is planned again and may go.
    TaskItem *c = addTask(QStringLiteral("c"), 5, 3);
    root->execution().start(c);
    tick(30);
    root->execution().stop(c);
    root->listEditing().moveTaskToBacklog(c);
    EXPECT_TRUE(c->isDeleted());
}

TEST_F(ListEditing, TheReplanningBannerActsOnlyOnActiveTasks)
{
    startDay();
    TaskItem *done = addTask(QStringLiteral("done"), 5, 0);
    done->setStatus(TaskStatus::completed);
    // Pending changes are saved first, so that hasChanges() being false after the call proves the
    // refused removal wrote nothing.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("x")));
    root->listEditing().removeSuggestedTaskFromToday(done->id());
    EXPECT_EQ(done->status(), TaskStatus::completed);
    EXPECT_FALSE(root->modelContext().hasChanges());
    TaskItem *a = addTask(QStringLiteral("a"), 5, 1);
    root->listEditing().removeSuggestedTaskFromToday(a->id());
    EXPECT_EQ(a->status(), TaskStatus::removedFromToday);
    // This differs from removeFromToday, which leaves its change unsaved for the caller.
    EXPECT_FALSE(root->modelContext().hasChanges()); // saved under its own label
}

TEST_F(ListEditing, EditsAreRefusedOnceTheDayIsClosed)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    // The review for the 14th closes the day through its closedAt stamp. The four edits after it
    // must then do nothing, which the untouched status, the missing deletion and the empty backlog
    // show together.
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    root->listEditing().carryOverTomorrow(a);
    root->listEditing().removeFromToday(a);
    root->listEditing().deleteTask(a);
    root->listEditing().moveTaskToBacklog(a);
    EXPECT_EQ(a->status(), TaskStatus::planned);
    EXPECT_FALSE(a->isDeleted());
    EXPECT_TRUE(root->day().backlogItems.records().empty());
}
