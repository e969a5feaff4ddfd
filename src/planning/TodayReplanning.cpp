#include "TodayReplanning.h"

#include "app/shell/AppRoot.h"
#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"

TodayReplanning TodayReplanning::make(AppRoot &root)
{
    const QDateTime now = root.now();
    const QDateTime target = root.dayEndTime();
    const std::vector<TaskItem *> &active = root.activeTasks();
    TodayReplanning result;
    result.trigger = ReplanningTriggerSummary::make(now, target, Projection::endTime(now, active, {}),
                                                    root.todayTasks(), UserCalendar::current());
    result.suggestion = Replanning::suggestion(now, target, active, {});
    return result;
}

void shortenEstimateForReplanning(AppRoot &root, TaskItem *task)
{
    if (!task || !root.canModifyToday() || task->status() != TaskStatus::planned || task->hasStarted()
        || task->source() == TaskSource::calendar)
        return;
    task->setEstimatedMinutes(Replanning::shortenedEstimate(task->estimatedMinutes()));
    task->setUpdatedAt(Clock::now());
    root.setSelectedTaskID(task->id());
    root.saveChanges(QStringLiteral("見積の短縮"));
}
