/*
 * Gathers the figures in one pass over the tasks and later turns those that are large enough into
 * sentences. The limits are split: the 10 minutes of overrun and the noon test apply while
 * counting in make, the others only in messages, so a figure can be above 0 and still go
 * unmentioned.
 */
#include "ReplanningTriggerSummary.h"

#include "engine/Projection.h"
#include "model/DateHelpers.h"
#include "model/Models.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"

#include <algorithm>

ReplanningTriggerSummary ReplanningTriggerSummary::make(const QDateTime &now, const QDateTime &targetEndTime,
                                                        const QDateTime &projectedEndTime,
                                                        const std::vector<TaskItem *> &tasks,
                                                        const UserCalendar &calendar)
{
    ReplanningTriggerSummary summary;
    // An end before the target gives a negative difference, which counts as no overrun.
    summary.projectedOverrunMinutes = std::max<qint64>(
        0, Projection::wholeMinutesBetween(targetEndTime, projectedEndTime));
    // An invalid time counts as morning, which leaves the unstarted count at 0.
    const bool afternoon = now.isValid() && calendar.toLocal(now).time().hour() >= 12;
    for (const TaskItem *task : tasks) {
        if (task->deletedAt() || isAdjustedFromToday(task->status()))
            continue;
        // An estimate of 30 minutes counts from 40 actual minutes on, not at 39. The tests are
        // independent, so an interruption that ran over adds to both figures.
        if (task->hasStarted() && saturatingSub(task->actualMinutes(), task->estimatedMinutes()) >= 10)
            ++summary.largeTaskOverrunCount;
        if (task->source() == TaskSource::interruption)
            summary.interruptionMinutes = saturatingAdd(summary.interruptionMinutes, task->actualMinutes());
        if (afternoon && task->status() == TaskStatus::planned && !task->hasStarted())
            ++summary.afternoonUnstartedCount;
    }
    return summary;
}

QStringList ReplanningTriggerSummary::messages() const
{
    QStringList out;
    if (projectedOverrunMinutes >= 1)
        out << QStringLiteral("終了目標より約") + minutesText(projectedOverrunMinutes)
                + QStringLiteral("後になる見込みです");
    if (largeTaskOverrunCount >= 1)
        out << QStringLiteral("見積を超えたタスクが") + QString::number(largeTaskOverrunCount)
                + QStringLiteral("件あります");
    if (interruptionMinutes >= 30)
        out << QStringLiteral("割り込み時間が") + minutesText(interruptionMinutes) + QStringLiteral("あります");
    // Two untouched tasks pass in silence; the third brings the sentence.
    if (afternoonUnstartedCount >= 3)
        out << QStringLiteral("午後時点で未着手が") + QString::number(afternoonUnstartedCount)
                + QStringLiteral("件あります");
    return out;
}
