#include "Replanning.h"

#include "engine/Projection.h"
#include "model/Models.h"
#include "model/Saturating.h"

#include <algorithm>
#include <unordered_set>

qint64 Replanning::Suggestion::overrunMinutes() const
{
    return std::max<qint64>(0, Projection::wholeMinutesBetween(targetEndTime, currentProjectedEndTime));
}

std::optional<Replanning::Suggestion> Replanning::suggestion(const QDateTime &now, const QDateTime &targetEndTime,
                                                             const std::vector<TaskItem *> &tasks,
                                                             const QList<CalendarBlock> &calendarBlocks)
{
    std::vector<TaskItem *> active;
    for (TaskItem *task : tasks) {
        if (!task->deletedAt() && Projection::isOpen(*task))
            active.push_back(task);
    }
    const QDateTime current = Projection::endTime(now, active, calendarBlocks);
    if (!(current > targetEndTime))
        return std::nullopt;

    Suggestion result{targetEndTime, current, current, {}};
    // The candidates are the planned, unstarted tasks from the last; the suggestion takes as many as
    // it needs for the day to end by the target, or all of them. Taking one more never moves the
    // end later, so the number needed is found by halving rather than by projecting the day once
    // per candidate: a day of hundreds of open tasks (a crowded calendar) stays one redraw's work.
    std::vector<size_t> order;
    for (size_t i = active.size(); i-- > 0;) {
        const TaskItem &task = *active[i];
        if (task.status() == TaskStatus::planned && !task.hasStarted())
            order.push_back(i);
    }
    if (order.empty())
        return result;
    const auto endWithout = [&](size_t count) {
        std::vector<bool> leftOut(active.size(), false);
        for (size_t n = 0; n < count; ++n)
            leftOut[order[n]] = true;
        std::vector<TaskItem *> kept;
        for (size_t k = 0; k < active.size(); ++k) {
            if (!leftOut[k])
                kept.push_back(active[k]);
        }
        return Projection::endTime(now, kept, calendarBlocks);
    };
    size_t low = 1;
    size_t high = order.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (endWithout(middle) > targetEndTime)
            low = middle + 1;
        else
            high = middle;
    }
    for (size_t n = 0; n < low; ++n) {
        const TaskItem &task = *active[order[n]];
        const qint64 seconds = Projection::remainingSeconds(task, now);
        result.candidates.push_back({task.id(), task.title(), seconds / 60 + (seconds % 60 > 0 ? 1 : 0),
                                     task.source() == TaskSource::calendar});
    }
    result.adjustedProjectedEndTime = endWithout(low);
    return result;
}

qint64 Replanning::shortenedEstimate(qint64 estimatedMinutes)
{
    // A quarter rounded up reaches 10 from 37 minutes on; below 1 it is raised to 1.
    const qint64 cut = estimatedMinutes >= 37 ? 10
                                              : std::max<qint64>(1, (std::max<qint64>(estimatedMinutes, 0) + 3) / 4);
    return std::max<qint64>(1, saturatingSub(estimatedMinutes, cut));
}
