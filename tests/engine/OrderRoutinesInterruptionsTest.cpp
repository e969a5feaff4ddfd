/*
 * Drives the task engine through the fixture's root and checks three areas: the order of the
 * active tasks, routines made from tasks, and interruptions with the offer to return to the
 * interrupted task. The three suite names are aliases of one fixture, so the tests share helpers
 * but no state. A test sets up records, calls one operation on root, then reads back the records
 * and lists. Where it matters whether an operation saves, hasChanges on the model context tells:
 * pending changes mean it left the save to others. Execution needs a started day that is not
 * closed, so the interruption tests begin with startDay.
 */
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"

#include <cmath>

using ExecutionOrder = EngineFixture;

TEST_F(ExecutionOrder, ToolbarMovesSwapAndRenumberOnlyWhatChanged)
{
    // The orders 0, 1, 7 leave a gap on purpose. The first move closes it, and from then on c
    // already holds 2, so moving a back writes just a (1 to 0) and b (0 to 1).
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    TaskItem *b = addTask(QStringLiteral("b"), 5, 1);
    TaskItem *c = addTask(QStringLiteral("c"), 5, 7);
    // By number this completed task would stand first. That a still cannot move up shows that
    // moves look at the active tasks alone.
    addTask(QStringLiteral("done"), 5, -3)->setStatus(TaskStatus::completed);
    EXPECT_FALSE(root->canMoveSelectedTask(1)); // nothing selected
    root->setSelectedTaskID(a->id());
    EXPECT_FALSE(root->canMoveSelectedTask(-1));
    EXPECT_TRUE(root->canMoveSelectedTask(1));

    QList<Record *> written;
    auto connection = QObject::connect(&root->modelContext(), &ModelContext::attributeWritten,
                                       [&written](Record *r, int attribute) {
                                           if (attribute == TaskItem::Attr::sortOrder)
                                               written << r;
                                       });
    root->moveSelectedTask(1);
    EXPECT_EQ(titles(root->activeTasks()), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(written.size(), 3); // 1→0, 0→1, 7→2: every value changed
    written.clear();
    root->moveSelectedTask(-1);
    EXPECT_EQ(titles(root->activeTasks()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(written.size(), 2);
    // The lambda refers to the local list, while root outlives the test body, so the connection
    // has to end before the list does.
    QObject::disconnect(connection);
    EXPECT_TRUE(root->modelContext().hasChanges()); // no save of its own

    // moveTask writes every position and saves; the last cannot move further down.
    root->moveTask(c, 1);
    // The toolbar moves are still pending here, which shows that a refused move returns without
    // saving. The accepted move below saves them along with its own.
    EXPECT_TRUE(root->modelContext().hasChanges());
    root->moveTask(c, -1);
    EXPECT_EQ(titles(root->activeTasks()), (QStringList{"a", "c", "b"}));
    // The selection was on a until now, so moveTask itself selects the task it moves.
    EXPECT_EQ(root->selectedTaskID(), c->id());
    EXPECT_FALSE(root->modelContext().hasChanges());
    (void)b;
}

TEST_F(ExecutionOrder, DropsReorderAsTheTargetSays)
{
    // Indexes refer to the order before the drop. Dragging 0 in front of 2 takes a out, leaving b
    // c, and puts it back before c: b a c.
    const struct
    {
        const char *name;
        int dragged; // index among a, b, c; -1 for a text that is no UUID
        int before;  // index to drop in front of; -1 for the end zone
        const char *order;
        // Says whether the drop is accepted and leaves changes pending, not whether the order
        // differs: a dropped in front of b gives a b c again and still counts as a change, while b
        // dropped on itself does not.
        bool changed;
    } cases[] = {
        {"first before third", 0, 2, "b a c", true},  {"first to the end", 0, -1, "b c a", true},
        {"in front of itself", 1, 1, "a b c", false}, {"in front of its follower", 0, 1, "a b c", true},
        {"not a uuid", -1, 0, "a b c", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Loops over a copy, because remove changes the very set of tasks that the list shows.
        for (TaskItem *t : std::vector<TaskItem *>(root->tasks()))
            root->modelContext().remove(t);
        // Braced initialisers are evaluated from left to right, so the tasks are added as a, b, c
        // and the vector index matches the table's.
        std::vector<TaskItem *> tasks{addTask(QStringLiteral("a"), 5, 0), addTask(QStringLiteral("b"), 5, 1),
                                      addTask(QStringLiteral("c"), 5, 2)};
        // Without this save the new tasks would keep hasChanges true and the check after the drop
        // would prove nothing.
        ASSERT_TRUE(root->saveChanges(QStringLiteral("x")));
        const TaskDropTarget target = c.before < 0 ? TaskDropTarget::end()
                                                   : TaskDropTarget::before(tasks[size_t(c.before)]->id());
        root->setActiveDropTarget(target);
        clock.advanceSeconds(1);
        root->reorder(c.dragged < 0 ? QStringLiteral("not-a-uuid") : uuidText(tasks[size_t(c.dragged)]->id()), target);
        EXPECT_EQ(titles(root->activeTasks()).join(u' '), QLatin1String(c.order));
        EXPECT_EQ(root->modelContext().hasChanges(), c.changed);
        // An accepted drop clears the active target; a refused one leaves it as it was set above.
        EXPECT_EQ(root->activeDropTarget().has_value(), !c.changed);
        if (c.changed) {
            // After an accepted drop the positions run from 0 without gaps, so b a c is stored as
            // b 0, a 1, c 2.
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(root->activeTasks()[i]->sortOrder(), double(i));
        }
    }
}

using RoutineOperations = EngineFixture;

TEST_F(RoutineOperations, MakingAndUndoingARoutineFromATask)
{
    // Wednesday the 16th, while today is the 14th.
    TaskItem *task = addTask(QStringLiteral("週次"), 45, 0, at(16, 10));
    task->setNote(QString());
    task->setTagIDsRaw(QStringLiteral("raw"));
    root->makeRoutine(task, RecurrenceType::biweekly);
    ASSERT_EQ(root->routines().size(), 1u);
    RoutineItem *routine = root->routines()[0];
    // The weekday comes from the task's own day and counts from Sunday as 1, which makes Wednesday
    // 4.
    EXPECT_EQ(routine->weekday(), 4);
    EXPECT_EQ(routine->dayOfMonth(), 16);
    EXPECT_EQ(routine->anchorDate(), at(16, 10));
    EXPECT_EQ(routine->estimatedMinutes(), 45);
    // The task's null note becomes an unset default, not an empty text.
    EXPECT_FALSE(routine->defaultNoteStorage());
    EXPECT_EQ(routine->tagIDsRaw(), QStringLiteral("raw"));
    EXPECT_EQ(task->source(), TaskSource::routine);
    EXPECT_EQ(task->routineId(), routine->id());

    // Choosing another type changes only the routine.
    root->makeRoutine(task, RecurrenceType::monthly);
    EXPECT_EQ(root->routines().size(), 1u);
    EXPECT_EQ(routine->recurrenceType(), RecurrenceType::monthly);

    // A second task of the same routine, so that undoing can show what happens to the tasks it was
    // not called for.
    TaskItem *older = addTask(QStringLiteral("前回"), 45, 0, at(9, 10), TaskSource::routine);
    older->setRoutineId(routine->id());
    root->unmakeRoutine(task);
    EXPECT_TRUE(root->routines().empty());
    EXPECT_EQ(task->source(), TaskSource::planned);
    EXPECT_FALSE(task->routineId());
    EXPECT_EQ(older->routineId(), routine->id()); // only the unmade task is detached

    // A routineId that names nothing gets a fresh routine.
    root->makeRoutine(older, RecurrenceType::daily);
    ASSERT_EQ(root->routines().size(), 1u);
    EXPECT_EQ(older->routineId(), root->routines()[0]->id());
}

// Four tasks share one routine and differ in what has happened to them, so the estimates
// afterwards show which ones an adopted estimate reaches: 25 where it does, the original 30 where
// it does not.
TEST_F(RoutineOperations, DeletingSwitchingAndAdoptingEstimates)
{
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("r"), 30, RecurrenceType::daily, 1));
    TaskItem *today = addTask(QStringLiteral("today"), 30, 0, {}, TaskSource::routine);
    today->setRoutineId(routine->id());
    TaskItem *started = addTask(QStringLiteral("started"), 30, 1, {}, TaskSource::routine);
    started->setRoutineId(routine->id());
    started->setHasStarted(true);
    TaskItem *removed = addTask(QStringLiteral("removed"), 30, 2, {}, TaskSource::routine);
    removed->setRoutineId(routine->id());
    removed->setStatus(TaskStatus::removedFromToday);
    TaskItem *otherDay = addTask(QStringLiteral("other day"), 30, 0, at(12, 9), TaskSource::routine);
    otherDay->setRoutineId(routine->id());
    // This task is both of another day and soft-deleted. The estimate passes it by, yet deleting
    // the routine must still release it.
    otherDay->softDelete(clock.current());

    root->applyRoutineEstimate(routine->id(), 0);
    // Zero is raised to the minimum of one minute instead of being refused.
    EXPECT_EQ(routine->estimatedMinutes(), 1);
    root->applyRoutineEstimate(routine->id(), 25);
    EXPECT_EQ(routine->estimatedMinutes(), 25);
    EXPECT_EQ(today->estimatedMinutes(), 25);
    EXPECT_EQ(removed->estimatedMinutes(), 25);
    // Having started protects a task's estimate; being removed from today does not.
    EXPECT_EQ(started->estimatedMinutes(), 30);
    EXPECT_EQ(otherDay->estimatedMinutes(), 30);
    // Nothing else in this test asks for a save, so the clean context shows that
    // applyRoutineEstimate saves on its own.
    EXPECT_FALSE(root->modelContext().hasChanges());
    root->applyRoutineEstimate(QUuid::createUuid(), 10); // no such routine: nothing

    root->toggleRoutine(routine);
    EXPECT_FALSE(routine->isActive());

    // A closed day refuses estimates but still lets routines be switched and deleted.
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    root->applyRoutineEstimate(routine->id(), 50);
    EXPECT_EQ(routine->estimatedMinutes(), 25);
    root->toggleRoutine(routine);
    EXPECT_TRUE(routine->isActive());
    root->deleteRoutine(routine);
    EXPECT_TRUE(root->routines().empty());
    // Unlike unmakeRoutine, which detaches one task, deleteRoutine releases all four, whatever
    // their day or state.
    for (TaskItem *t : {today, started, removed, otherDay}) {
        EXPECT_EQ(t->sourceRaw(), "planned");
        EXPECT_FALSE(t->routineId());
    }
}

using Interruptions = EngineFixture;

TEST_F(Interruptions, AnInterruptionRunsAheadOfEveryActiveTask)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    addTask(QStringLiteral("B"), 30, 1);
    addTask(QStringLiteral("C"), 30, 2);
    // Its order of -3 would push the interruption to -4 if completed tasks counted. The expected
    // -1 is one less than A's 0, the lowest among the active tasks.
    addTask(QStringLiteral("done"), 30, -3)->setStatus(TaskStatus::completed);
    root->start(a);
    // Two minutes take A past the 60 seconds that make it count as started, so the interruption
    // leaves it paused and not planned.
    tick(120);

    // Each refused row has a single fault: a blank title, or minutes that are zero, negative,
    // fractional or no number. The last row shows that blanks around both texts are trimmed, and
    // it creates the task examined below.
    const struct
    {
        const char16_t *title;
        const char16_t *minutes;
        bool created;
        qint64 estimate;
    } inputs[] = {
        {u"   ", u"10", false, 0},   {u"電話", u"0", false, 0},   {u"電話", u"-5", false, 0},
        {u"電話", u"1.5", false, 0}, {u"電話", u"abc", false, 0}, {u" 電話 ", u" 30 ", true, 30},
    };
    for (const auto &in : inputs) {
        const size_t before = root->tasks().size();
        root->setNewTaskTitle(QString::fromUtf16(in.title));
        root->setNewTaskEstimateText(QString::fromUtf16(in.minutes));
        root->addInterruptionAndStart();
        EXPECT_EQ(root->tasks().size(), before + (in.created ? 1 : 0));
        if (!in.created) {
            EXPECT_EQ(root->newTaskTitle(), QString::fromUtf16(in.title)); // the fields keep their text
            EXPECT_EQ(root->newTaskEstimateText(), QString::fromUtf16(in.minutes));
        }
    }
    TaskItem *call = taskNamed(QStringLiteral("電話"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->estimatedMinutes(), 30);
    EXPECT_EQ(call->sortOrder(), -1);
    EXPECT_EQ(call->interruptedTaskId(), a->id());
    EXPECT_EQ(call->status(), TaskStatus::running);
    EXPECT_EQ(entriesOf(call)[0]->typeRaw(), "interruption");
    EXPECT_EQ(a->status(), TaskStatus::paused);
    EXPECT_EQ(root->selectedTaskID(), call->id());
    // Success clears the title and puts the estimate text back to 25, ready for the next entry.
    EXPECT_TRUE(root->newTaskTitle().isEmpty());
    EXPECT_EQ(root->newTaskEstimateText(), "25");
    EXPECT_FALSE(root->interruptionRecovery()); // still running

    // A second one while the first is still active goes further ahead; an empty estimate is 25.
    root->setNewTaskTitle(QStringLiteral("来客"));
    root->setNewTaskEstimateText(QStringLiteral("  "));
    root->addInterruptionAndStart();
    TaskItem *visit = taskNamed(QStringLiteral("来客"));
    EXPECT_EQ(visit->sortOrder(), -2);
    EXPECT_EQ(visit->estimatedMinutes(), 25);
    // The link names the task that was running at that moment, so nested interruptions form a
    // chain: visit to call, call to a.
    EXPECT_EQ(visit->interruptedTaskId(), call->id());
}

TEST_F(Interruptions, TheRecoveryOfferAndBothAnswers)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    root->start(a);
    tick(90);
    root->setNewTaskTitle(QStringLiteral("割り込み"));
    root->addInterruptionAndStart();
    TaskItem *interruption = taskNamed(QStringLiteral("割り込み"));
    tick(30);
    // Stopped after just 30 seconds, the interruption still leads to an offer.
    root->stop(interruption);
    auto offer = root->interruptionRecovery();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->taskTitle, QStringLiteral("A"));
    EXPECT_EQ(offer->proposal.interruptionTaskID, interruption->id());
    EXPECT_EQ(InterruptionRecovery::questionText(offer->taskTitle), QStringLiteral("「A」に戻りますか？"));

    // Carrying on: answered for good, nothing starts.
    root->resolveInterruptionRecovery(offer->proposal, false);
    // The answer is recorded on the interruption task itself and saved, and the offer is gone at
    // once.
    EXPECT_TRUE(interruption->interruptionRecoveryResolvedAt());
    EXPECT_FALSE(root->interruptionRecovery());
    EXPECT_FALSE(root->runningTask());
    EXPECT_FALSE(root->modelContext().hasChanges());

    // A second interruption, answered by going back: A runs again with a new entry.
    root->start(a);
    root->setNewTaskTitle(QStringLiteral("二度目"));
    root->addInterruptionAndStart();
    tick(10);
    root->stop(taskNamed(QStringLiteral("二度目")));
    offer = root->interruptionRecovery();
    ASSERT_TRUE(offer);
    // Counted after A's restart, so the one extra entry can come only from the answer.
    const size_t entries = entriesOf(a).size();
    root->resolveInterruptionRecovery(offer->proposal, true);
    EXPECT_EQ(a->status(), TaskStatus::running);
    EXPECT_EQ(entriesOf(a).size(), entries + 1);
    EXPECT_FALSE(root->interruptionRecovery());
}

TEST_F(Interruptions, TheLatestEligibleInterruptionIsOfferedFirst)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("B"), 30, 1);
    // Builds an interruption directly in its stopped state, so that its updatedAt, which ranks the
    // offers, can be chosen freely. All share the sort order -1, which therefore cannot decide.
    auto ended = [this](const char *title, TaskItem *interrupted, QDateTime updated) {
        TaskItem *t = addTask(QString::fromUtf8(title), 5, -1, {}, TaskSource::interruption);
        t->setInterruptedTaskId(interrupted->id());
        t->setStatus(TaskStatus::paused);
        t->setUpdatedAt(updated);
        return t;
    };
    TaskItem *older = ended("older", a, at(14, 10));
    TaskItem *newer = ended("newer", b, at(14, 11));
    EXPECT_EQ(root->interruptionRecovery()->proposal.interruptionTaskID, newer->id());
    b->setStatus(TaskStatus::completed); // its task is gone from the work: the older one comes forward
    EXPECT_EQ(root->interruptionRecovery()->proposal.interruptionTaskID, older->id());
    // It has the same time as older, so a comparison that let an equal time win would offer this
    // one.
    TaskItem *tie = ended("tie", a, at(14, 10));
    EXPECT_EQ(root->interruptionRecovery()->proposal.interruptionTaskID, older->id()); // list order on a tie
    (void)tie;
    // An interruption of another task of another day is never offered.
    TaskItem *elsewhere = addTask(QStringLiteral("elsewhere"), 5, 0, at(13, 9));
    // At 12 o'clock this is the latest of all, so its time cannot be what rules it out.
    ended("later but elsewhere", elsewhere, at(14, 12));
    EXPECT_EQ(root->interruptionRecovery()->proposal.interruptionTaskID, older->id());
    // Nothing is offered while execution is off.
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    EXPECT_FALSE(root->interruptionRecovery());
}
