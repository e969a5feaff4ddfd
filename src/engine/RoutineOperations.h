#pragma once

#include "engine/DayState.h"

// Making a routine from a task and back, deleting and switching routines, adopting an estimate.
class RoutineOperations
{
public:
    explicit RoutineOperations(DayState &day);

    RoutineItem *selectedRoutine();
    RoutineItem *routineWithId(const std::optional<QUuid> &id);
    void makeRoutine(TaskItem *task, RecurrenceType type);
    void unmakeRoutine(TaskItem *task);
    void deleteRoutine(RoutineItem *routine);
    void toggleRoutine(RoutineItem *routine);
    void applyRoutineEstimate(const QUuid &routineID, qint64 minutes);

private:
    DayState &m_day;
};
