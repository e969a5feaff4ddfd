// Making a routine from a task and back, deleting and switching routines, adopting an estimate.

#include "engine/RoutineOperations.h"

#include "engine/Estimates.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"

RoutineOperations::RoutineOperations(DayState &day)
    : m_day(day)
{
}

RoutineItem *RoutineOperations::routineWithId(const std::optional<QUuid> &id)
{
    if (!id)
        return nullptr;
    for (RoutineItem *routine : m_day.routines.records()) {
        if (routine->id() == *id)
            return routine;
    }
    return nullptr;
}

RoutineItem *RoutineOperations::selectedRoutine()
{
    const TaskItem *task = m_day.selectedTask();
    return task ? routineWithId(task->routineId()) : nullptr;
}

void RoutineOperations::makeRoutine(TaskItem *task, RecurrenceType type)
{
    if (!task || !m_day.canModifyToday())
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
    RoutineItem *inserted = m_day.context.insert(std::move(routine));
    task->setSource(TaskSource::routine);
    task->setRoutineId(inserted->id());
    task->setUpdatedAt(Clock::now());
}

void RoutineOperations::unmakeRoutine(TaskItem *task)
{
    if (!task || !m_day.canModifyToday())
        return;
    if (RoutineItem *routine = routineWithId(task->routineId()))
        m_day.context.remove(routine);
    task->setSource(TaskSource::planned);
    task->setRoutineId(std::nullopt);
    task->setUpdatedAt(Clock::now());
}

void RoutineOperations::deleteRoutine(RoutineItem *routine)
{
    // Every task of the routine is released, the oldest too: none may keep pointing at it.
    if (!routine || !m_day.requireHistory(QStringLiteral("ルーチン")))
        return;
    const std::vector<TaskItem *> all = m_day.tasks.records();
    for (TaskItem *task : all) {
        if (task->routineId() != routine->id())
            continue;
        task->setSourceRaw(rawValue(TaskSource::planned));
        task->setUpdatedAt(Clock::now());
        task->setRoutineId(std::nullopt);
        task->setUpdatedAt(Clock::now());
    }
    m_day.context.remove(routine);
}

void RoutineOperations::toggleRoutine(RoutineItem *routine)
{
    if (!routine)
        return;
    routine->setIsActive(!routine->isActive());
    routine->setUpdatedAt(Clock::now());
}

std::optional<RoutineEstimateAdoption> RoutineOperations::applyRoutineEstimate(const QUuid &routineID, qint64 minutes)
{
    if (!m_day.canModifyToday())
        return std::nullopt;
    RoutineItem *routine = routineWithId(routineID);
    if (!routine)
        return std::nullopt;
    RoutineEstimateAdoption adoption{routineID, routine->estimatedMinutes(), {}};
    const qint64 v = boundedEstimate(minutes);
    const QDateTime now = Clock::now();
    routine->setEstimatedMinutes(v);
    routine->setUpdatedAt(now);
    for (TaskItem *task : m_day.todayTasks()) {
        if (task->routineId() == routineID && !task->hasStarted()) {
            adoption.previousTaskMinutes.emplace_back(task->id(), task->estimatedMinutes());
            writeTaskEstimate(*task, v, EstimateEntry::submitted, now);
        }
    }
    m_day.saveChanges(QStringLiteral("実績からの見積更新"));
    return adoption;
}

bool RoutineOperations::undoRoutineEstimate(const RoutineEstimateAdoption &adoption)
{
    if (!m_day.canModifyToday())
        return false;
    RoutineItem *routine = routineWithId(adoption.routineID);
    if (!routine)
        return false;
    const QDateTime now = Clock::now();
    routine->setEstimatedMinutes(adoption.previousMinutes);
    routine->setUpdatedAt(now);
    for (TaskItem *task : m_day.todayTasks()) {
        if (task->hasStarted())
            continue;
        for (const auto &[id, minutes] : adoption.previousTaskMinutes) {
            if (task->id() == id) {
                writeTaskEstimate(*task, minutes, EstimateEntry::restored, now);
                break;
            }
        }
    }
    m_day.saveChanges(QStringLiteral("実績からの見積更新"));
    return true;
}
