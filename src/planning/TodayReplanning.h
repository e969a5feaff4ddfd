#pragma once

#include "planning/Replanning.h"
#include "planning/ReplanningTriggerSummary.h"

#include <QUuid>

#include <optional>

class DailyLifecycle;
class DayState;
class TaskItem;
class TaskListEditing;

// What the Today pane offers for rethinking the rest of the day, from the day's state: the
// suggestion and the trigger summary against today's target end (today's plan's, or the default
// day end as a new plan would get it), with the projected end over today's active tasks. Calendar
// events reach the Today screen only as calendar tasks, so no calendar block takes part. Once
// today's review is closed there is no suggestion, only the trigger summary.
struct TodayReplanning
{
    std::optional<Replanning::Suggestion> suggestion;
    ReplanningTriggerSummary trigger;

    static TodayReplanning make(DayState &day, DailyLifecycle &lifecycle);

    // Whether the banner has anything to show.
    bool hasContent() const { return suggestion.has_value() || !trigger.messages().isEmpty(); }
};

// The banner's "見積を短く": shortens the estimate of a planned task that has not started (see
// Replanning::shortenedEstimate) through the list's estimate operation, selects it and saves.
// Refuses calendar tasks, whose estimate the calendar sync owns, and does nothing once today's
// review is closed.
void shortenEstimateForReplanning(DayState &day, TaskListEditing &editing, TaskItem *task);
// The same for the active task of today with the id; nothing when there is none.
void shortenSuggestedTaskEstimate(DayState &day, TaskListEditing &editing, const QUuid &id);
