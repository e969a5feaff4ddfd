#pragma once

#include "engine/DayState.h"

// Running tasks: start, stop and complete (one task runs at a time in the whole store), the
// 60-second rule that marks a task as started, and the time entries that record the work.
class TaskExecution
{
public:
    explicit TaskExecution(DayState &day);

    void start(TaskItem *task);
    void stop(TaskItem *task);
    void complete(TaskItem *task);
    // The same at a moment the caller has already read from the clock.
    void startAt(TaskItem *task, const QDateTime &clock);
    void stopAt(TaskItem *task, const QDateTime &clock);
    // Stops a running task at `time` as stop() does, without its gates, selection and save: the
    // open entry is closed, the time credited and the reminder withdrawn. For operations that take
    // a running task away and save themselves.
    void halt(TaskItem *task, const QDateTime &time);
    void updateRunningQualification(const QDateTime &time);
    std::vector<TimeEntry *> fetchOpenEntries(const QUuid &taskID);
    void closeOpenEntry(TaskItem *task, const QDateTime &time);
    void close(const std::vector<TimeEntry *> &entries, TaskItem *task, const QDateTime &time);
    void closeOrphanEntries(const std::vector<TimeEntry *> &entries, const QDateTime &time);
    // Toolbar: start or stop, and complete, on the selected task.
    bool canToggleSelectedTask();
    bool canCompleteSelectedTask();
    void toggleSelectedTask();
    void completeSelectedTask();

private:
    DayState &m_day;
};
