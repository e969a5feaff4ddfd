#pragma once

#include <QDateTime>

#include <span>

class DayReview;
class RecordIndex;
class TaskItem;
class TimeEntry;
class UserCalendar;

namespace LearningInsights {

// How one stretch of days went: the tasks planned, started and measured in it, how far the measured
// ones ended from their estimates, the interruption time and the days closed with a review.
struct WeeklySnapshot
{
    // Half-open: the start belongs to it, the end does not.
    QDateTime intervalStart;
    QDateTime intervalEnd;
    qint64 plannedTaskCount = 0;
    qint64 startedTaskCount = 0;  // of the planned, those started
    qint64 measuredTaskCount = 0; // of the started, those with recorded minutes
    // Mean of |actual − estimate| over the measured tasks, unrounded; 0 when none was measured.
    double averageAbsoluteEstimateErrorMinutes = 0;
    qint64 interruptionMinutes = 0;
    qint64 closedReviewDayCount = 0;

    bool operator==(const WeeklySnapshot &) const = default;
};

// The seven days that end with today beside the seven before them.
struct WeeklyComparison
{
    WeeklySnapshot recent;
    WeeklySnapshot previous;
    // The fourteen days reach into a history that cannot be read: both weeks are then unknown
    // (empty) rather than the part of them in memory.
    bool historyUnreadable = false;

    bool operator==(const WeeklyComparison &) const = default;
};

// The figures of [start, end) over any lists: deleted tasks and tasks removed from today never
// count, every other task planned inside the interval does, whatever its source or status; a time
// entry counts by its start alone; negative stored minutes count as 0 and sums saturate. The
// calendar only finds the day of a review.
WeeklySnapshot weeklySnapshot(const QDateTime &start, const QDateTime &end, std::span<TaskItem *const> tasks,
                              std::span<TimeEntry *const> entries, std::span<DayReview *const> reviews,
                              const UserCalendar &calendar);

// The three bounds of the comparison around `now`, in calendar days: the start of tomorrow, seven
// days before it and fourteen days before it (a week across a daylight-saving change is not 168
// hours). Each bound falls back to the one after it when the calendar cannot make it.
struct WeeklyBounds
{
    QDateTime previousStart;
    QDateTime recentStart;
    QDateTime end;
};
WeeklyBounds weeklyBounds(const QDateTime &now, const UserCalendar &calendar);

// The comparison around `now` in the user's calendar, from a context's day index: only the fourteen
// days are read, and since the bounds are whole days of the calendar the index follows, the result
// equals weeklySnapshot() over every record.
WeeklyComparison weeklyComparison(RecordIndex &index, const QDateTime &now);

} // namespace LearningInsights
