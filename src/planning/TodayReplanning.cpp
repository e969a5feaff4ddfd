/*
 * Builds the banner's input from the day's state and carries out its shortening. Both halves of
 * the result are measured against one reading of the clock and one target end; the shortening
 * looks its task up by id among the active tasks and checks it again before the edit.
 */
#include "TodayReplanning.h"

#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "engine/Projection.h"
#include "engine/TaskListEditing.h"
#include "model/UserCalendar.h"

TodayReplanning TodayReplanning::make(DayState &day, DailyLifecycle &lifecycle)
{
    const QDateTime now = day.now();
    const QDateTime target = lifecycle.dayEndTime();
    const std::vector<TaskItem *> &active = day.activeTasks();
    TodayReplanning result;
    // The projected end covers the active tasks only, while the summary gets today's tasks and
    // does its own filtering.
    result.trigger = ReplanningTriggerSummary::make(now, target, Projection::endTime(now, active, {}), day.todayTasks(),
                                                    UserCalendar::current());
    // A closed day takes no more changes, so there is nothing to suggest moving; the reasons to
    // rethink it still stand, and the banner shows them without offering anything.
    if (day.canModifyToday())
        result.suggestion = Replanning::suggestion(now, target, active, {});
    return result;
}

void shortenEstimateForReplanning(DayState &day, TaskListEditing &editing, TaskItem *task)
{
    // Tested on the task as it is now, since it may have started after the suggestion was made.
    if (!task || !day.canModifyToday() || task->status() != TaskStatus::planned || task->hasStarted()
        || task->source() == TaskSource::calendar)
        return;
    // By the rule in Replanning, 30 minutes lose 8 and become 22. The save comes last, after the
    // edit and the selection.
    editing.setEstimate(*task, Replanning::shortenedEstimate(task->estimatedMinutes()));
    day.setSelectedTaskID(task->id());
    day.saveChanges(QStringLiteral("見積の短縮"));
}

void shortenSuggestedTaskEstimate(DayState &day, TaskListEditing &editing, const QUuid &id)
{
    // Returning at the match means the list is not walked any further after an edit that may
    // change it.
    for (TaskItem *task : day.activeTasks()) {
        if (task->id() == id) {
            shortenEstimateForReplanning(day, editing, task);
            return;
        }
    }
}
