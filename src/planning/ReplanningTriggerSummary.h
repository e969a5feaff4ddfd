#pragma once

#include <QDateTime>
#include <QStringList>

#include <vector>

class TaskItem;
class UserCalendar;

// Four reasons to rethink the rest of today, each turned into one sentence when it holds: the
// projected end passes the target, started tasks ran 10 minutes or more over their estimates,
// interruptions took 30 minutes or more, and in the afternoon three or more planned tasks are still
// untouched. Deleted tasks and those carried over, removed from today or closed today take no
// part. Pure; recomputed whenever the Today pane is drawn.
struct ReplanningTriggerSummary
{
    qint64 projectedOverrunMinutes = 0; // whole minutes past the target, never below 0
    qint64 largeTaskOverrunCount = 0;
    qint64 interruptionMinutes = 0;
    qint64 afternoonUnstartedCount = 0; // 0 before 12:00

    static ReplanningTriggerSummary make(const QDateTime &now, const QDateTime &targetEndTime,
                                         const QDateTime &projectedEndTime, const std::vector<TaskItem *> &tasks,
                                         const UserCalendar &calendar);

    // The sentences of the reasons that hold, in the order above, without final punctuation; empty
    // when there is nothing to say (and then the replanning banner needs no place for them).
    QStringList messages() const;

    bool operator==(const ReplanningTriggerSummary &) const = default;
};
