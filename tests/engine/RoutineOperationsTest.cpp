#include "support/EngineDayFixture.h"
#include "support/UnreadableHistory.h"

using RoutineOperationsTest = EngineDayFixture;

TEST_F(RoutineOperationsTest, MakingAndUndoingARoutineFromATask)
{
    // Wednesday the 16th, while today is the 14th.
    TaskItem *task = addTask(QStringLiteral("週次"), 45, 0, at(16, 10));
    task->setNote(QString());
    task->setTagIDsRaw(QStringLiteral("raw"));
    root->routineOperations().makeRoutine(task, RecurrenceType::biweekly);
    ASSERT_EQ(root->day().routines.records().size(), 1u);
    RoutineItem *routine = root->day().routines.records()[0];
    EXPECT_EQ(routine->weekday(), 4);
    EXPECT_EQ(routine->dayOfMonth(), 16);
    EXPECT_EQ(routine->anchorDate(), at(16, 10));
    EXPECT_EQ(routine->estimatedMinutes(), 45);
    EXPECT_FALSE(routine->defaultNoteStorage());
    EXPECT_EQ(routine->tagIDsRaw(), QStringLiteral("raw"));
    EXPECT_EQ(task->source(), TaskSource::routine);
    EXPECT_EQ(task->routineId(), routine->id());

    // Choosing another type changes only the routine.
    root->routineOperations().makeRoutine(task, RecurrenceType::monthly);
    EXPECT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(routine->recurrenceType(), RecurrenceType::monthly);

    TaskItem *older = addTask(QStringLiteral("前回"), 45, 0, at(9, 10), TaskSource::routine);
    older->setRoutineId(routine->id());
    root->routineOperations().unmakeRoutine(task);
    EXPECT_TRUE(root->day().routines.records().empty());
    EXPECT_EQ(task->source(), TaskSource::planned);
    EXPECT_FALSE(task->routineId());
    EXPECT_EQ(older->routineId(), routine->id()); // only the unmade task is detached

    // A routineId that names nothing gets a fresh routine.
    root->routineOperations().makeRoutine(older, RecurrenceType::daily);
    ASSERT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(older->routineId(), root->day().routines.records()[0]->id());
}

TEST_F(RoutineOperationsTest, DeletingSwitchingAndAdoptingEstimates)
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
    otherDay->softDelete(clock.current());

    root->routineOperations().applyRoutineEstimate(routine->id(), 0);
    EXPECT_EQ(routine->estimatedMinutes(), 1);
    root->routineOperations().applyRoutineEstimate(routine->id(), 25);
    EXPECT_EQ(routine->estimatedMinutes(), 25);
    EXPECT_EQ(today->estimatedMinutes(), 25);
    EXPECT_EQ(removed->estimatedMinutes(), 25);
    EXPECT_EQ(started->estimatedMinutes(), 30);
    EXPECT_EQ(otherDay->estimatedMinutes(), 30);
    EXPECT_FALSE(root->modelContext().hasChanges());
    root->routineOperations().applyRoutineEstimate(QUuid::createUuid(), 10); // no such routine: nothing

    root->routineOperations().toggleRoutine(routine);
    EXPECT_FALSE(routine->isActive());

    // A closed day refuses estimates but still lets routines be switched and deleted.
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    root->routineOperations().applyRoutineEstimate(routine->id(), 50);
    EXPECT_EQ(routine->estimatedMinutes(), 25);
    root->routineOperations().toggleRoutine(routine);
    EXPECT_TRUE(routine->isActive());
    root->routineOperations().deleteRoutine(routine);
    EXPECT_TRUE(root->day().routines.records().empty());
    for (TaskItem *t : {today, started, removed, otherDay}) {
        EXPECT_EQ(t->sourceRaw(), "planned");
        EXPECT_FALSE(t->routineId());
    }
}

// Taking an adoption back restores what it changed: the routine's old default and each task's own
// old estimate, not the default on all of them; a task started meanwhile keeps what it has.
TEST_F(RoutineOperationsTest, UndoingAnAdoptedEstimateRestoresEachTasksOwnEstimate)
{
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("r"), 30, RecurrenceType::daily, 1));
    const auto routineTask = [&](const QString &title, qint64 estimate, double order) {
        TaskItem *task = addTask(title, estimate, order, {}, TaskSource::routine);
        task->setRoutineId(routine->id());
        return task;
    };
    TaskItem *edited = routineTask(QStringLiteral("edited"), 45, 0);
    TaskItem *plain = routineTask(QStringLiteral("plain"), 30, 1);
    TaskItem *startsLater = routineTask(QStringLiteral("starts later"), 20, 2);
    TaskItem *started = routineTask(QStringLiteral("started"), 10, 3);
    started->setHasStarted(true);

    const std::optional<RoutineEstimateAdoption> adoption = root->routineOperations().applyRoutineEstimate(
        routine->id(), 50);
    ASSERT_TRUE(adoption);
    EXPECT_EQ(adoption->previousMinutes, 30);
    EXPECT_EQ(adoption->previousTaskMinutes.size(), 3u);
    for (TaskItem *t : {edited, plain, startsLater})
        EXPECT_EQ(t->estimatedMinutes(), 50) << t->title().toStdString();

    startsLater->setHasStarted(true);
    clock.advanceSeconds(5);
    EXPECT_TRUE(root->routineOperations().undoRoutineEstimate(*adoption));
    EXPECT_EQ(routine->estimatedMinutes(), 30);
    EXPECT_EQ(routine->updatedAt(), clock.current());
    EXPECT_EQ(edited->estimatedMinutes(), 45);
    EXPECT_EQ(plain->estimatedMinutes(), 30);
    EXPECT_EQ(startsLater->estimatedMinutes(), 50);
    EXPECT_EQ(started->estimatedMinutes(), 10);
    EXPECT_FALSE(root->modelContext().hasChanges()); // saved

    // A failed save still reports the adoption: the values stay and the alert speaks.
    failSaves(QStringLiteral("disk full"));
    EXPECT_TRUE(root->routineOperations().applyRoutineEstimate(routine->id(), 40));
    EXPECT_EQ(routine->estimatedMinutes(), 40);
    EXPECT_TRUE(presentation.persistenceErrorMessage());
    failSaves(std::nullopt);

    // Refusals: no such routine, a deleted routine, a closed day.
    EXPECT_FALSE(root->routineOperations().applyRoutineEstimate(QUuid::createUuid(), 10));
    RoutineEstimateAdoption gone = *adoption;
    gone.routineID = QUuid::createUuid();
    EXPECT_FALSE(root->routineOperations().undoRoutineEstimate(gone));
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    EXPECT_FALSE(root->routineOperations().applyRoutineEstimate(routine->id(), 70));
    EXPECT_FALSE(root->routineOperations().undoRoutineEstimate(*adoption));
    EXPECT_EQ(routine->estimatedMinutes(), 40);
    EXPECT_EQ(plain->estimatedMinutes(), 40);
}

// Deleting a routine releases every task of it, those of long ago too. When the history those are
// in cannot be read, releasing only the recent ones would leave old tasks pointing at a routine that
// is gone: the deletion waits, says why, and changes nothing.
TEST_F(RoutineOperationsTest, DeletingARoutineWaitsForAHistoryThatCannotBeRead)
{
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("r"), 30, RecurrenceType::daily, 1));
    const QUuid routineID = routine->id();
    for (const int daysAgo : {200, 0}) {
        TaskItem *task = addTask(QStringLiteral("%1日前").arg(daysAgo), 30, 0, clock.current().addDays(-daysAgo),
                                 TaskSource::routine);
        task->setRoutineId(routineID);
        task->setStatus(TaskStatus::completed); // the old one stays in the history
    }
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    reopen(StoreLoading::recent);
    ASSERT_EQ(root->modelContext().loadedRecords<TaskItem>().size(), 1u);
    auto routineTasks = [this, &routineID] {
        QStringList titles;
        for (const TaskItem *task : root->modelContext().loadedRecords<TaskItem>()) {
            if (task->routineId() == routineID)
                titles << task->title();
        }
        return titles;
    };

    TableAway entries(storePath(), QStringLiteral("TimeEntry"));
    root->routineOperations().deleteRoutine(root->routineOperations().routineWithId(routineID));
    EXPECT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(routineTasks(), QStringList{QStringLiteral("0日前")});
    EXPECT_FALSE(root->modelContext().hasChanges());
    EXPECT_EQ(presentation.persistenceErrorMessage(),
              QStringLiteral("ルーチンを保存できませんでした。\n保存されている過去の記録を読み込めません"));

    // Once the history can be read again (the failure is kept for a minute), every task is released.
    entries.restore();
    presentation.setPersistenceErrorMessage(std::nullopt);
    clock.advanceSeconds(ModelContext::kHistoryRetrySeconds);
    root->routineOperations().deleteRoutine(root->routineOperations().routineWithId(routineID));
    EXPECT_TRUE(root->day().routines.records().empty());
    EXPECT_TRUE(root->modelContext().isHistoryComplete());
    EXPECT_TRUE(routineTasks().isEmpty());
    EXPECT_EQ(root->modelContext().records<TaskItem>().size(), 2u);
    EXPECT_FALSE(presentation.persistenceErrorMessage());
}
