#pragma once

#include <QUuid>

#include <set>

class BacklogItem;
class DayState;
class PlanningSession;
class TaskItem;
class TaskListEditing;

// The planning sheet's edits of today's list, besides adding from the task entry (TaskEntry.h).
// They change the live store at once, so the Today screen follows them and a cancel of the session
// can undo them. Changing an estimate and reordering save nothing themselves: the context's
// autosave writes them, or the end of the session does.
class PlanningEdits
{
public:
    PlanningEdits(DayState &day, TaskListEditing &listEditing, PlanningSession &session);

    // A row's estimate, as TaskListEditing::setEstimate writes it, while today may be changed.
    void updateEstimate(TaskItem *task, qint64 minutes);

    // Moves the active tasks at the given positions, in their order, in front of the task at
    // `toOffset` (or to the end when it is the list's length); positions count the list before the
    // move. Renumbers 0, 1, 2 … and touches only the tasks whose sort order changes. Leaves a
    // breadcrumb "task.reorder" with how many of how many were renumbered, also when none was. No
    // save.
    void movePlanTasks(const std::set<qsizetype> &fromOffsets, qsizetype toOffset);

    // A learned estimate for one of today's tasks that has not started and still belongs to today:
    // at least 1 minute, saved. False, writing nothing, when today is closed or the task is not such
    // a task (any more); a failed save still counts as written, since the value stays in memory and
    // the save alert speaks.
    bool applyTaskEstimate(const QUuid &taskID, qint64 minutes);

    // The first phase of taking a backlog item into today, once per item and session, only while
    // the sheet shows: a planned task made from the item, linked to it, selected and saved. The item
    // stays in the backlog until the plan is saved or the day started.
    void addBacklogItemToPlan(const BacklogItem &item);

private:
    DayState &m_day;
    TaskListEditing &m_listEditing;
    PlanningSession &m_session;
};
