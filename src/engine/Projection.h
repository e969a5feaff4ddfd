#pragma once

#include "model/CalendarBlock.h"
#include "model/Models.h"

#include <QDateTime>
#include <QList>

#include <vector>

// Time arithmetic over tasks: worked, remaining and overrun seconds, when the open work ends if
// done one task after another around calendar events, and the free minutes of a span.
namespace Projection {

struct PlanningCapacity
{
    qint64 availableMinutes = 0;
    qint64 taskMinutes = 0;
    QDateTime projectedEndTime;
    qint64 differenceMinutes = 0;
    bool operator==(const PlanningCapacity &) const = default;
};

// Recorded seconds plus the running stretch of a running task; never negative.
qint64 cumulativeSeconds(const TaskItem &task, const QDateTime &now);
qint64 remainingSeconds(const TaskItem &task, const QDateTime &now);
qint64 overrunSeconds(const TaskItem &task, const QDateTime &now);
// The remaining estimate in whole minutes, a started minute counting as a whole one.
qint64 remainingMinutes(const TaskItem &task, const QDateTime &now);
// Neither completed nor adjusted away from today.
bool isOpen(const TaskItem &task);

QDateTime endTime(const QDateTime &start, const std::vector<TaskItem *> &tasks,
                  const QList<CalendarBlock> &calendarBlocks);
qint64 availableWorkMinutes(const QDateTime &start, const QDateTime &end, const QList<CalendarBlock> &calendarBlocks);
PlanningCapacity planningCapacity(const QDateTime &start, const QDateTime &targetEndTime,
                                  const std::vector<TaskItem *> &tasks, const QList<CalendarBlock> &calendarBlocks);

// Whole minutes (seconds) from a to b, the remainder dropped toward zero.
qint64 wholeMinutesBetween(const QDateTime &a, const QDateTime &b);
qint64 wholeSecondsBetween(const QDateTime &a, const QDateTime &b);
// b moved by whole minutes; saturates at the representable range.
QDateTime addingMinutes(const QDateTime &date, qint64 minutes);

} // namespace Projection
