#pragma once

#include "model/LiveQuery.h"
#include "model/Models.h"

#include <algorithm>
#include <vector>

// The orderings every list of the day relies on. Each is a strict "comes before" test used with a
// stable sort, so elements that compare equal keep the order in which they came.
namespace Orderings {

// Not adjusted away from today first, then ascending sortOrder (a NaN sort order last).
inline bool todayOrder(const TaskItem *a, const TaskItem *b)
{
    const bool aAdjusted = a->isAdjustedFromToday();
    const bool bAdjusted = b->isAdjustedFromToday();
    if (aAdjusted != bAdjusted)
        return bAdjusted;
    return compareKeys(a->sortOrder(), b->sortOrder()) < 0;
}

// Ascending scheduledStartAt, an absent start after every present one.
inline bool calendarTaskOrder(const TaskItem *a, const TaskItem *b)
{
    if (!b->scheduledStartAt())
        return a->scheduledStartAt().has_value();
    if (!a->scheduledStartAt())
        return false;
    return *a->scheduledStartAt() < *b->scheduledStartAt();
}

inline bool timeEntryOrder(const TimeEntry *a, const TimeEntry *b)
{
    return a->startedAt() < b->startedAt();
}

// Latest updatedAt first.
inline bool recoveryCandidateOrder(const TaskItem *a, const TaskItem *b)
{
    return a->updatedAt() > b->updatedAt();
}

template<class T, class Before>
void stableSort(std::vector<T> &list, Before before)
{
    std::stable_sort(list.begin(), list.end(), before);
}

} // namespace Orderings
