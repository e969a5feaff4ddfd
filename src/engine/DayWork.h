#pragma once

#include "model/Models.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <span>

// When each task was worked on during one day, read from its time entries. A task's completion
// clears its `startedAt`, so what a finished task's row shows of its day comes from here.
struct WorkSpan
{
    QDateTime start; // the start of its first entry in the day
    QDateTime end;   // the end of its last entry in the day, `now` for one still open
    bool operator==(const WorkSpan &) const = default;
};
using WorkSpans = QHash<QUuid, WorkSpan>;

// The spans of the tasks that have an entry in the day [dayStart, dayEnd), by task id. An entry
// that crosses a bound counts for its part inside the day, so a span never leaves the day and never
// ends before it starts, whatever the clock did; one that ends exactly at the day's start (closed
// there by the new day) belongs to the day before.
WorkSpans workSpansOfDay(std::span<TimeEntry *const> entries, const QDateTime &dayStart, const QDateTime &dayEnd,
                         const QDateTime &now);
