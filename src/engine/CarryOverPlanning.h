#pragma once

#include "model/ModelContext.h"
#include "model/Models.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class UserCalendar;

// Day-boundary logic that touches no store: which unfinished tasks of earlier days a day takes
// over, and the copies it gets. A task is taken unless it was handed on already: a live copy of it
// stands on some day, or it is still marked carried over and its copy was deleted there (by the
// user, on the day it went to). A task brought back to its own day, whose copy was deleted on the
// way, is taken again, so that sending a task on and bringing it back never loses it.
namespace CarryOverPlanning {

struct CarryOverPlan
{
    // The copies for the target day in carry-over order, not yet in any context.
    std::vector<std::unique_ptr<TaskItem>> newTasks;
    // The id of each copy's source task.
    std::unordered_set<QUuid, UuidHash> sourceTaskIDs;
};

// Facts about the whole store that the plan needs besides the tasks it may copy.
struct CarryOverFacts
{
    std::function<bool(const QUuid &)> hasCopy;          // some task was copied from this id
    std::function<bool(const QUuid &)> hasLiveCopy;      // some task not deleted was copied from this id
    std::function<bool(const QUuid &)> isCalendarTaskId; // some calendar task has this id
    double baseSortOrder = -1;                           // largest sortOrder of the target day's live tasks
};

// The plan over every task of the store (of any day, soft-deleted ones included).
CarryOverPlan planCarryOver(const std::vector<TaskItem *> &from, const QDateTime &to, const UserCalendar &calendar,
                            const QDateTime &now);

// The same plan from the tasks that may be copied, with the store-wide facts given separately; any
// superset of the possible candidates gives the same plan.
CarryOverPlan planCarryOver(const std::vector<TaskItem *> &candidates, const CarryOverFacts &facts, const QDateTime &to,
                            const UserCalendar &calendar, const QDateTime &now);

// The largest sort order among the live tasks of a list (NaN values ignored), or -1.
double largestLiveSortOrder(const std::vector<TaskItem *> &tasks);

} // namespace CarryOverPlanning
