#pragma once

class CalendarIntegration;
class DailyLifecycle;
class DayState;
class PlanningEdits;
class PlanningSession;
class RoutineOperations;
class TaskEntry;
class TaskListEditing;

// The day and the operations the planning sheet reads and calls, each by reference. The sheet
// shows nearly every capability of the day, so they travel together rather than as eight
// parameters; the composition root owns each of them and hands them over as one
// (`AppRoot::planningOperations`).
struct PlanningOperations
{
    DayState &day;
    DailyLifecycle &lifecycle;
    TaskListEditing &listEditing;
    RoutineOperations &routines;
    TaskEntry &taskEntry;
    PlanningSession &session;
    PlanningEdits &edits;
    // The calendar's events the sheet lays the day out around.
    CalendarIntegration &calendar;
};
