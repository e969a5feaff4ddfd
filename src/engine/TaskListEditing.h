#pragma once

#include "engine/DayState.h"
#include "engine/Estimates.h"

#include <memory>

class ExecutionOrder;
class TaskExecution;

// Editing today's list without running a task: tomorrow, out of today, back, delete, backlog, and
// the replanning banner's actions.
class TaskListEditing
{
public:
    TaskListEditing(DayState &day, TaskExecution &execution, ExecutionOrder &order);

    double nextSortOrder(const std::optional<QDateTime> &day = std::nullopt);
    std::unique_ptr<TaskItem> makeTask(const BacklogItem &item, const QDateTime &plannedDate);
    // An estimate the user gave a task on a screen (the planning sheet's row, the inspector's
    // field, the replanning banner's shortening), written as `entry` says (see Estimates.h) and
    // stamped now. Screens never write a task's estimate themselves. No save: the context's
    // autosave writes it, or the planning session's end, or the caller.
    void setEstimate(TaskItem &task, qint64 minutes, EstimateEntry entry = EstimateEntry::submitted);
    void carryOverTomorrow(TaskItem *task);
    void removeFromToday(TaskItem *task);
    void restoreToToday(TaskItem *task);
    void deleteTask(TaskItem *task);
    void moveTaskToBacklog(TaskItem *task);
    // The replanning banner's actions, by task id.
    void sendSuggestedTaskToTomorrow(const QUuid &id);
    void removeSuggestedTaskFromToday(const QUuid &id);
    void moveSuggestedTaskToBacklog(const QUuid &id);
    void moveSuggestedTaskLater(const QUuid &id);

private:
    DayState &m_day;
    TaskExecution &m_execution;
    ExecutionOrder &m_order;
};
