#pragma once

#include "integration/CalendarControls.h"
#include "model/CalendarBlock.h"
#include "model/Models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

class CalendarManager;
class DayState;
class TaskExecution;
class TaskListEditing;

// Mirrors the events of the displayed day into read-only calendar tasks: one task of source
// calendar per event, found again by the event's identifier, with the event's title, times,
// calendar, location, address, notes and attendees and an estimate of the event's length. The
// tasks complete themselves once their event has ended, are soft-deleted when their event
// disappears (a planned one not when the manager only left it out over its limit; a completed one
// when it did, so that the day's calendar tasks are those of the events it keeps), and stay hidden
// for good once the user hid them, until restored.
//
// Every pass runs once a minute for as long as the application runs, over years of history, so it
// reads the day's tasks and whether an id belongs to a calendar task from the context's record
// index, never by walking every task. Each entry point that changes data ends with one save under
// its own label and returns false when that save failed (the day's save has then reported it).
class CalendarTaskMirror : public CalendarTaskUpdates
{
public:
    // New calendar tasks go after the day's other tasks through the list editing; a running one
    // whose event went away is stopped through the execution (its open entry closed, the seconds
    // credited, no save).
    CalendarTaskMirror(DayState &day, CalendarManager &manager, TaskExecution &execution, TaskListEditing &listEditing);

    // Whether the integration is on and access to the calendars is allowed.
    bool mirroringAllowed() const;
    // The blocks to mirror: the manager's blocks without all-day events while mirroring is
    // allowed; otherwise none.
    QList<CalendarBlock> visibleBlocks() const;

    // Brings the day's calendar tasks in line with the visible blocks and saves under
    // "Calendar同期". Does nothing (and saves nothing) unless mirroring is allowed.
    bool syncCalendarTasks(const QDateTime &date) override;
    // Where a new calendar task starting at `start` goes in the current day's order: just after the
    // last calendar task of the day starting at or before it, else at the end.
    double nextCalendarSortOrder(const QDateTime &start);
    // Soft-deletes the day's planned, unstarted calendar tasks and saves under "Calendar解除", also
    // when nothing was removed.
    bool removeUnstartedCalendarTasks(const QDateTime &date) override;
    // Clears the hidden mark, restores the task and saves under "Calendarタスクを再表示".
    bool restoreCalendarTask(TaskItem *task);

    // Completes each calendar task of the list whose event ended at or before `at`: completion at
    // the event's end, no time entry touched. True when a task changed; saves nothing.
    static bool completeElapsedCalendarTasks(const std::vector<TaskItem *> &tasks, const QDateTime &at);

    // The estimate of an event on the user's calendar day of `date`: the whole minutes of the part
    // of it inside that day, fractions dropped, at least 1; `current` (at least 1) when either end
    // is unknown. An event that lasts for weeks or is absurdly long estimates no more than the day.
    static qint64 eventMinutes(const QDateTime &start, const QDateTime &end, qint64 current, const QDateTime &date);

private:
    DayState &m_day;
    CalendarManager &m_manager;
    TaskExecution &m_execution;
    TaskListEditing &m_listEditing;
};
