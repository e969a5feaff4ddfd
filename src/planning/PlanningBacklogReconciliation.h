#pragma once

#include "model/ModelContext.h"

#include <QUuid>

#include <unordered_set>
#include <vector>

// Decides, after a planning session ended without saving or cancelling (a crash, a quit, a new day
// arriving, an import), what each task made from a backlog item during it stands for. A task still
// carries the item's id in planningBacklogSourceId until the move is committed; if the item is still
// stored, the move was never committed and the task goes; if the item is gone, the move was
// committed (or the item went some other way) and only the link is left to clear.
namespace PlanningBacklogReconciliation {

struct Plan
{
    std::unordered_set<QUuid, UuidHash> taskIDsToDelete;
    std::unordered_set<QUuid, UuidHash> taskIDsToRelease;
    bool operator==(const Plan &) const = default;
};

// Reads only each task's id and link: a deleted, completed or other day's task is classified the
// same way.
Plan plan(const std::vector<TaskItem *> &tasks, const std::unordered_set<QUuid, UuidHash> &backlogIDs);

} // namespace PlanningBacklogReconciliation
