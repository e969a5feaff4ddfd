#pragma once

class DailyLifecycle;
class DayState;
class ExecutionOrder;
class Interruptions;
class TaskEntry;
class TaskExecution;
class TaskListEditing;

// The day and the operations the Today pane reads and calls, each by reference. The pane shows
// nearly every capability of the day, so they travel together rather than as seven parameters;
// the composition root owns each of them and hands them over as one (`AppRoot::todayOperations`).
struct TodayOperations
{
    DayState &day;
    TaskExecution &execution;
    ExecutionOrder &order;
    TaskListEditing &listEditing;
    Interruptions &interruptions;
    DailyLifecycle &lifecycle;
    TaskEntry &taskEntry;
};
