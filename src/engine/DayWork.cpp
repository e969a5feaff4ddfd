#include "DayWork.h"

#include <algorithm>

WorkSpans workSpansOfDay(std::span<TimeEntry *const> entries, const QDateTime &dayStart, const QDateTime &dayEnd,
                         const QDateTime &now)
{
    WorkSpans spans;
    for (const TimeEntry *entry : entries) {
        const QDateTime finish = entry->endedAt().value_or(now);
        if (entry->startedAt() >= dayEnd || finish <= dayStart)
            continue;
        const QDateTime start = std::max(entry->startedAt(), dayStart);
        const QDateTime end = std::clamp(finish, start, std::max(start, dayEnd));
        const auto found = spans.find(entry->taskId());
        if (found == spans.end()) {
            spans.insert(entry->taskId(), {start, end});
        } else {
            found->start = std::min(found->start, start);
            found->end = std::max(found->end, end);
        }
    }
    return spans;
}
