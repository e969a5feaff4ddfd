#pragma once

#include "integration/CalendarControls.h"
#include "model/CalendarBlock.h"
#include "model/Models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class ModelContext;

// Mirrors the events of the displayed day into read-only calendar tasks: one task of source
// calendar per event, found again by the event's identifier, with the event's title, times,
// calendar, location, address, notes and attendees and an estimate of the event's length. The
// tasks complete themselves once their event has ended, are soft-deleted when their event
// disappears, and stay hidden for good once the user hid them, until restored.
//
// Every pass runs once a minute for as long as the application runs, over years of history, so it
// reads the day's tasks and whether an id belongs to a calendar task from the context's record
// index, never by walking every task. Each entry point that changes data ends with one save under
// its own label and returns false when that save failed (the root has then reported it).
class CalendarTaskMirror : public CalendarTaskUpdates
{
public:
    // What a pass needs of the root.
    struct Collaborators
    {
        // The blocks to mirror: none unless the integration is on and access is allowed.
        std::function<QList<CalendarBlock>()> visibleBlocks;
        // Whether the integration is on and access is allowed.
        std::function<bool()> mirroringAllowed;
        // The non-deleted tasks of the current day, in the Today list's order.
        std::function<std::vector<TaskItem *>()> todayTasks;
        // One more than the largest sort order of the current day's tasks, or 0.
        std::function<double()> nextSortOrder;
        // Saves under the label; false (after reporting it) when the save failed.
        std::function<bool(const QString &label)> saveChanges;
        // Stops a running task as the day engine does: its open entry closed at `at`, the seconds
        // credited, no save.
        std::function<void(TaskItem *task, const QDateTime &at)> stopRunning;
    };

    CalendarTaskMirror(ModelContext &context, Collaborators collaborators);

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
    ModelContext &m_context;
    Collaborators m_with;
};
