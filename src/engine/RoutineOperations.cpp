// Making a routine from a task and back, deleting and switching routines, adopting an estimate.

#include "engine/AppRoot.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"

RoutineItem *AppRoot::routineWithId(const std::optional<QUuid> &id)
{
    if (!id)
        return nullptr;
    for (RoutineItem *routine : routines()) {
        if (routine->id() == *id)
            return routine;
    }
    return nullptr;
}

RoutineItem *AppRoot::selectedRoutine()
{
    const TaskItem *task = selectedTask();
    return task ? routineWithId(task->routineId()) : nullptr;
}

void AppRoot::makeRoutine(TaskItem *task, RecurrenceType type)
{
    if (!task || !canModifyToday())
        return;
    if (RoutineItem *existing = routineWithId(task->routineId())) {
        existing->setRecurrenceType(type);
        existing->setUpdatedAt(Clock::now());
        return;
    }
    const UserCalendar &calendar = UserCalendar::current();
    auto routine = std::make_unique<RoutineItem>(task->title(), task->estimatedMinutes(), type,
                                                 calendar.weekday(task->plannedDate()));
    routine->setAnchorDate(task->plannedDate());
    routine->setDayOfMonth(calendar.dayOf(task->plannedDate()).day());
    routine->setDefaultNote(task->noteStorage().value_or(QString()));
    routine->setProjectId(task->projectId());
    routine->setTagIDsRaw(task->tagIDsRaw());
    RoutineItem *inserted = m_context->insert(std::move(routine));
    task->setSource(TaskSource::routine);
    task->setRoutineId(inserted->id());
    task->setUpdatedAt(Clock::now());
}

void AppRoot::unmakeRoutine(TaskItem *task)
{
    if (!task || !canModifyToday())
        return;
    if (RoutineItem *routine = routineWithId(task->routineId()))
        m_context->remove(routine);
    task->setSource(TaskSource::planned);
    task->setRoutineId(std::nullopt);
    task->setUpdatedAt(Clock::now());
}

void AppRoot::deleteRoutine(RoutineItem *routine)
{
    if (!routine)
        return;
    const std::vector<TaskItem *> all = tasks();
    for (TaskItem *task : all) {
        if (task->routineId() != routine->id())
            continue;
        task->setSourceRaw(rawValue(TaskSource::planned));
        task->setUpdatedAt(Clock::now());
        task->setRoutineId(std::nullopt);
        task->setUpdatedAt(Clock::now());
    }
    m_context->remove(routine);
}

void AppRoot::toggleRoutine(RoutineItem *routine)
{
    if (!routine)
        return;
    routine->setIsActive(!routine->isActive());
    routine->setUpdatedAt(Clock::now());
}

void AppRoot::applyRoutineEstimate(const QUuid &routineID, qint64 minutes)
{
    if (!canModifyToday())
        return;
    RoutineItem *routine = routineWithId(routineID);
    if (!routine)
        return;
    const qint64 v = std::max<qint64>(1, minutes);
    routine->setEstimatedMinutes(v);
    routine->setUpdatedAt(Clock::now());
    for (TaskItem *task : todayTasks()) {
        if (task->routineId() == routineID && !task->hasStarted()) {
            task->setEstimatedMinutes(v);
            task->setUpdatedAt(Clock::now());
        }
    }
    saveChanges(QStringLiteral("実績からの見積更新"));
}
