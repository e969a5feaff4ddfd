/*
 * Reduces tasks, time entries and day reviews to the figures of one interval and sets the last
 * seven days beside the seven before. weeklyComparison() gets its bounds from weeklyBounds(),
 * gathers each week's records day by day from the index and passes them to weeklySnapshot(), which
 * does all the counting. The two weeks share a bound, and since every interval test excludes the
 * end, no record falls into both.
 */
#include "learning/WeeklySnapshot.h"

#include "model/Models.h"
#include "model/RecordIndex.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace LearningInsights {

namespace {

// Written with < alone: the start passes the first test, the end fails the second.
bool inside(const QDateTime &instant, const QDateTime &start, const QDateTime &end)
{
    return !(instant < start) && instant < end;
}

} // namespace

WeeklySnapshot weeklySnapshot(const QDateTime &start, const QDateTime &end, std::span<TaskItem *const> tasks,
                              std::span<TimeEntry *const> entries, std::span<DayReview *const> reviews,
                              const UserCalendar &calendar)
{
    WeeklySnapshot snapshot;
    snapshot.intervalStart = start;
    snapshot.intervalEnd = end;

    double errorSum = 0;
    for (const TaskItem *task : tasks) {
        if (task->deletedAt() || task->statusRaw() == u"removedFromToday" || !inside(task->plannedDate(), start, end))
            continue;
        ++snapshot.plannedTaskCount;
        // Each `continue` narrows the group before it, so measured ≤ started ≤ planned holds.
        // Minutes recorded on a task that does not count as started stay out of the error.
        if (!task->hasStarted())
            continue;
        ++snapshot.startedTaskCount;
        if (task->actualMinutes() <= 0)
            continue;
        ++snapshot.measuredTaskCount;
        // The difference saturates rather than wraps for stored extremes; its magnitude is taken in
        // floating point, where even the most negative difference has one.
        errorSum += std::fabs(double(saturatingSub(task->actualMinutes(), task->estimatedMinutes())));
    }
    // The guard keeps an empty week at 0 instead of dividing by zero. Two tasks with 30 minutes
    // against 20 and 25 against 45 give (10 + 20) / 2 = 15; opposite errors do not cancel out.
    if (snapshot.measuredTaskCount > 0)
        snapshot.averageAbsoluteEstimateErrorMinutes = errorSum / double(snapshot.measuredTaskCount);

    for (const TimeEntry *entry : entries) {
        // An interruption that starts ten minutes before the end and lasts thirty counts with all
        // thirty; it is not cut at the bound.
        if (entry->typeRaw() == u"interruption" && inside(entry->startedAt(), start, end))
            snapshot.interruptionMinutes = saturatingAdd(snapshot.interruptionMinutes,
                                                         std::max<qint64>(entry->durationMinutes(), 0));
    }

    // A set of calendar days, so two closed reviews dated on the same day count once.
    QSet<QDate> closedDays;
    for (const DayReview *review : reviews) {
        if (review->closedAt() && inside(review->date(), start, end))
            closedDays.insert(calendar.dayOf(review->date()));
    }
    snapshot.closedReviewDayCount = closedDays.size();
    return snapshot;
}

WeeklyBounds weeklyBounds(const QDateTime &now, const UserCalendar &calendar)
{
    WeeklyBounds bounds;
    // The end is the start of tomorrow, so all of today belongs to the recent week.
    bounds.end = calendar.startOfNextDay(now);
    if (!bounds.end.isValid())
        bounds.end = now;
    // With now on 15 March, the end is the start of 16 March, the recent week starts on 9 March
    // and the previous one on 2 March. Counting back from the day, not the instant, keeps the
    // bounds at starts of days.
    const QDate tomorrow = calendar.dayOf(bounds.end);
    bounds.recentStart = calendar.startOfDay(tomorrow.addDays(-7));
    // Both bounds are then equal and the week is empty, since nothing lies inside an interval that
    // ends where it starts.
    if (!bounds.recentStart.isValid())
        bounds.recentStart = bounds.end;
    bounds.previousStart = calendar.startOfDay(tomorrow.addDays(-14));
    if (!bounds.previousStart.isValid())
        bounds.previousStart = bounds.recentStart;
    return bounds;
}

WeeklyComparison weeklyComparison(RecordIndex &index, const QDateTime &now)
{
    const UserCalendar &calendar = UserCalendar::current();
    const WeeklyBounds bounds = weeklyBounds(now, calendar);
    // The spans passed to weeklySnapshot() only view these vectors, so the gathered days must stay
    // alive until the calls return; that is why they are kept in named locals below.
    struct Days
    {
        std::vector<TaskItem *> tasks;
        std::vector<TimeEntry *> entries;
        std::vector<DayReview *> reviews;
    };
    // The day of `end` is not read: a bound is the start of a day, and that day belongs to what
    // follows.
    auto read = [&index](const QDateTime &start, const QDateTime &end) {
        Days days;
        const qint64 last = index.dayOf(end);
        for (qint64 day = index.dayOf(start); day < last; ++day) {
            const auto &tasks = index.tasksOn(day);
            days.tasks.insert(days.tasks.end(), tasks.begin(), tasks.end());
            const auto &entries = index.entriesOn(day);
            days.entries.insert(days.entries.end(), entries.begin(), entries.end());
            const auto &reviews = index.reviewsOn(day);
            days.reviews.insert(days.reviews.end(), reviews.begin(), reviews.end());
        }
        return days;
    };
    // Asked before any day is read, and for the earliest bound, so one check covers both weeks.
    if (!index.holdsDaysFrom(index.dayOf(bounds.previousStart)))
        return WeeklyComparison{{}, {}, true};
    const Days recent = read(bounds.recentStart, bounds.end);
    const Days previous = read(bounds.previousStart, bounds.recentStart);
    return WeeklyComparison{
        weeklySnapshot(bounds.recentStart, bounds.end, recent.tasks, recent.entries, recent.reviews, calendar),
        weeklySnapshot(bounds.previousStart, bounds.recentStart, previous.tasks, previous.entries, previous.reviews,
                       calendar),
    };
}

} // namespace LearningInsights
