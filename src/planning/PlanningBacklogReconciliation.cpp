#include "PlanningBacklogReconciliation.h"

PlanningBacklogReconciliation::Plan PlanningBacklogReconciliation::plan(
    const std::vector<TaskItem *> &tasks, const std::unordered_set<QUuid, UuidHash> &backlogIDs)
{
    Plan result;
    for (const TaskItem *task : tasks) {
        const std::optional<QUuid> &source = task->planningBacklogSourceId();
        if (!source)
            continue;
        if (backlogIDs.count(*source))
            result.taskIDsToDelete.insert(task->id());
        else
            result.taskIDsToRelease.insert(task->id());
    }
    return result;
}
