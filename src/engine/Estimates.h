#pragma once

#include <QtGlobal>

#include <algorithm>

class BacklogItem;
class QDateTime;
class TaskItem;

// The one-minute rule: an estimate given to a task, a routine or a backlog item is at least 1
// minute. Everything that bounds an estimate asks here.
constexpr qint64 kShortestEstimateMinutes = 1;
constexpr qint64 boundedEstimate(qint64 minutes)
{
    return std::max(minutes, kShortestEstimateMinutes);
}

// How an estimate reaches a task or a backlog item.
enum class EstimateEntry {
    // Given on purpose (Return in a field, a planning row, the review's estimate for tomorrow, a
    // shortened or adopted estimate): bounded, and the change time stamped even when the number
    // stays the same.
    submitted,
    // Left in the inspector's field without Return: written as typed, 0 included, and not
    // stamped, so that only a submit counts as a change; the next submit bounds it.
    typed,
    // Put back as it was before an operation that is undone: unbounded, stamped.
    restored,
};

// Writes `minutes` as the task's estimate the way `entry` says, stamping `changedAt` where it
// stamps: every write of a task's estimate by an operation goes through here
// (`TaskListEditing::setEstimate` for the screens).
void writeTaskEstimate(TaskItem &task, qint64 minutes, EstimateEntry entry, const QDateTime &changedAt);
// The same for a backlog item (`BacklogOperations::setEstimate` for the screens).
void writeBacklogEstimate(BacklogItem &item, qint64 minutes, EstimateEntry entry, const QDateTime &changedAt);
