#pragma once

#include <QString>

#include <vector>

class TaskItem;

// What today's tasks add up to so far, in four counts, and the one short line the Today screen's
// summary bar shows for them. Soft-deleted tasks count nowhere; one task may count in several
// fields (started and completed, for example).
struct AchievementSummary
{
    qint64 startedCount = 0;              // tasks that have run 60 seconds in all
    qint64 completedCount = 0;            // tasks with status completed
    qint64 recordedInterruptionCount = 0; // interruption tasks that have run 60 seconds
    qint64 adjustedFromTodayCount = 0;    // carried over, removed from today or closed today

    static AchievementSummary make(const std::vector<TaskItem *> &tasks);

    // Whether any of the four counts is above 0.
    bool hasAnyCount() const;

    // "3件に着手・2件を完了", or the encouragement for an empty day.
    QString message() const;

    bool operator==(const AchievementSummary &) const = default;
};
