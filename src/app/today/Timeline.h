#pragma once

#include "model/CalendarBlock.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

class TaskItem;

// Lays today's open tasks out as a timeline: each task gets a planned start and end, one after
// another from the current moment, kept out of the time that calendar events take, and the
// events still to come are interleaved with them. Pure: reads tasks and blocks, keeps nothing.

// A span of time that tasks must not be laid into: [start, end).
struct TimelineReservedInterval
{
    QDateTime start;
    QDateTime end;
    bool operator==(const TimelineReservedInterval &) const = default;
};

// One element of the Today list: a task row with its planned times, or a calendar event row.
struct TodayTimelineItem
{
    enum class Kind { task, calendar };

    // "task-<UUID>" (canonical upper-case UUID text) or "calendar-<block id>".
    QString id;
    Kind kind = Kind::task;
    // For `task`: the task and its planned span.
    TaskItem *task = nullptr;
    QDateTime plannedStart;
    QDateTime plannedEnd;
    // For `calendar`: the event.
    CalendarBlock block;

    // Where the item stands in time: the planned start of a task, the start of an event.
    QDateTime start() const { return kind == Kind::task ? plannedStart : block.startDate; }
};

// The items for the tasks (in execution order), the blocks and the current moment, ordered by
// start; equal starts are ordered by id text, so an event precedes a task that starts with it.
std::vector<TodayTimelineItem> buildTimelineItems(const std::vector<TaskItem *> &tasks,
                                                  const QList<CalendarBlock> &calendarBlocks, const QDateTime &now);

// The intervals that calendar tasks still to end and the given blocks take, sorted by start;
// empty and inverted intervals are dropped, nothing is merged.
std::vector<TimelineReservedInterval> calendarReservedIntervals(const std::vector<TaskItem *> &tasks,
                                                                const QList<CalendarBlock> &blocks,
                                                                const QDateTime &now);

// The first span of `minutes` at or after `startingAt` that overlaps no interval; a task that does
// not fit before an interval moves behind it whole.
std::pair<QDateTime, QDateTime> scheduledRange(const QDateTime &startingAt, qint64 minutes,
                                               const std::vector<TimelineReservedInterval> &intervals);

// The first instant at or after `from` that no interval covers.
QDateTime firstAvailableStart(const QDateTime &from, const std::vector<TimelineReservedInterval> &intervals);

// Orders two texts by their Unicode scalar values after canonical composition; negative, zero or
// positive like strcmp.
int compareTextScalars(const QString &a, const QString &b);
