#pragma once

#include "engine/DayState.h"

#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

// What adopting a learned estimate for a routine changed: the routine's default before, and the
// estimate each of today's unstarted tasks of the routine held before, so that taking it back
// restores every one of them rather than the old default on all of them.
struct RoutineEstimateAdoption
{
    QUuid routineID;
    qint64 previousMinutes = 0;
    std::vector<std::pair<QUuid, qint64>> previousTaskMinutes;
};

// Making a routine from a task and back, deleting and switching routines, adopting an estimate.
class RoutineOperations
{
public:
    explicit RoutineOperations(DayState &day);

    RoutineItem *selectedRoutine();
    RoutineItem *routineWithId(const std::optional<QUuid> &id);
    void makeRoutine(TaskItem *task, RecurrenceType type);
    void unmakeRoutine(TaskItem *task);
    // Releases every task of the routine (back to a planned task without the routine) and deletes
    // it. Nothing changes when the history cannot be read; the alert then says so.
    void deleteRoutine(RoutineItem *routine);
    void toggleRoutine(RoutineItem *routine);
    // The routine's default and today's unstarted tasks of the routine get max(minutes, 1), saved.
    // Absent when nothing was written: today is closed or no routine has that id. A failed save
    // still counts as written (the value stays in memory and the save alert speaks).
    std::optional<RoutineEstimateAdoption> applyRoutineEstimate(const QUuid &routineID, qint64 minutes);
    // Puts back what an adoption changed: the routine's default, and each recorded task that is
    // still one of today's and has not started since. False, writing nothing, when today is closed
    // or the routine is gone.
    bool undoRoutineEstimate(const RoutineEstimateAdoption &adoption);

private:
    DayState &m_day;
};
