#pragma once

#include "model/ModelContext.h"

#include <QUuid>

#include <unordered_set>

// The backlog items that the open planning session has added to today and that are still in the
// backlog. Taking an item into the plan makes its task at once but leaves the item where it is;
// only saving the plan or starting the day removes it. So a session that is cancelled or cut short
// by a crash never loses an item, and never leaves it twice.
struct PlanningBacklogMoveSession
{
    std::unordered_set<QUuid, UuidHash> pendingItemIDs; // empty: nothing pending

    bool operator==(const PlanningBacklogMoveSession &) const = default;
};
