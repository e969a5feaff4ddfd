// Running tasks: start, stop, complete, the 60-second started rule and the time entries.

#include "engine/TaskExecution.h"

#include "engine/Orderings.h"
#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/Saturating.h"

#include <algorithm>

namespace {
constexpr qint64 kStartedThresholdSeconds = 60;

// Completed, or adjusted away from today: the task is no longer today's open work.
bool blocksExecution(const TaskItem &task)
{
    return !Projection::isOpen(task);
}
} // namespace

TaskExecution::TaskExecution(DayState &day)
    : m_day(day)
{
}

void TaskExecution::start(TaskItem *task)
{
    startAt(task, m_day.readClock());
}

void TaskExecution::startAt(TaskItem *task, const QDateTime &clock)
{
    if (!task || !m_day.canExecuteToday() || task->isCalendarTask() || task->isRunning() || blocksExecution(*task))
        return;

    // At most one task runs in the whole store: stop every other one, of any day.
    const std::vector<TaskItem *> running = m_day.index.runningTasks();
    for (TaskItem *other : running) {
        if (other->isRunning() && other->id() != task->id())
            stopAt(other, clock);
    }

    task->setStatus(TaskStatus::running);
    task->setStartedAt(clock);
    task->setUpdatedAt(clock);
    m_day.setSelectedTaskID(task->id());
    const TimeEntryType type = task->isInterruption() ? TimeEntryType::interruption : TimeEntryType::work;
    if (fetchOpenEntries(task->id()).empty())
        m_day.context.insert(std::make_unique<TimeEntry>(task->id(), clock, type));
    m_day.saveChanges(QStringLiteral("開始記録"));

    // Handed over at once, never queued: the service keeps requests in the order it receives them,
    // so a stop in the same turn (which withdraws at once) still wins over this reminder. The
    // service itself never blocks. The reminder counts from the operation's own reading of the clock.
    if (m_day.services.notifications) {
        const qint64 minutes = Projection::remainingMinutes(*task, clock);
        m_day.services.notifications->scheduleTaskEstimate(task->id(), task->title(),
                                                           Projection::addingMinutes(clock, minutes));
    }
}

void TaskExecution::stop(TaskItem *task)
{
    stopAt(task, m_day.readClock());
}

void TaskExecution::stopAt(TaskItem *task, const QDateTime &clock)
{
    if (!task || !m_day.canExecuteToday() || !task->isRunning())
        return;
    halt(task, clock);
    m_day.setSelectedTaskID(task->id());
    m_day.saveChanges(QStringLiteral("停止記録"));
}

void TaskExecution::halt(TaskItem *task, const QDateTime &time)
{
    closeOpenEntry(task, time);
    task->setHasStarted(task->actualSeconds() >= kStartedThresholdSeconds);
    task->setStatus(task->hasStarted() ? TaskStatus::paused : TaskStatus::planned);
    task->setStartedAt(std::nullopt);
    task->setUpdatedAt(time);
    if (m_day.services.notifications)
        m_day.services.notifications->cancelTaskEstimate(task->id());
}

void TaskExecution::complete(TaskItem *task)
{
    const QDateTime clock = m_day.readClock();
    if (!task || !m_day.canExecuteToday() || task->isCalendarTask() || !task->hasStarted() || blocksExecution(*task))
        return;
    if (task->isRunning())
        closeOpenEntry(task, clock);
    task->setStatus(TaskStatus::completed);
    task->setCompletedAt(clock);
    task->setStartedAt(std::nullopt);
    task->setUpdatedAt(clock);
    m_day.setSelectedTaskID(task->id());
    m_day.saveChanges(QStringLiteral("完了記録"));
    if (m_day.services.notifications)
        m_day.services.notifications->cancelTaskEstimate(task->id());
}

void TaskExecution::updateRunningQualification(const QDateTime &time)
{
    TaskItem *task = m_day.runningTask();
    if (!task || task->hasStarted())
        return;
    if (Projection::cumulativeSeconds(*task, time) < kStartedThresholdSeconds)
        return;
    task->setHasStarted(true);
    task->setUpdatedAt(time);
    m_day.saveChanges(QStringLiteral("着手記録"));
}

std::vector<TimeEntry *> TaskExecution::fetchOpenEntries(const QUuid &taskID)
{
    std::vector<TimeEntry *> open;
    for (TimeEntry *entry : m_day.index.openEntries()) {
        if (entry->taskId() == taskID && !entry->endedAt())
            open.push_back(entry);
    }
    return open;
}

void TaskExecution::closeOpenEntry(TaskItem *task, const QDateTime &time)
{
    std::vector<TimeEntry *> open = fetchOpenEntries(task->id());
    Orderings::stableSort(open, Orderings::timeEntryOrder);
    close(open, task, time);
}

namespace {

// Closes the entries at `time`; the earliest carries the whole stretch, the others none. An entry
// that begins after `time` (the clock was set back since) ends where it begins: it never ends
// before its start. Returns the seconds counted.
qint64 closeEntries(const std::vector<TimeEntry *> &entries, const QDateTime &time)
{
    if (entries.empty())
        return 0;
    const TimeEntry *first = entries.front();
    for (const TimeEntry *entry : entries) {
        if (entry->startedAt() < first->startedAt())
            first = entry;
    }
    const qint64 seconds = std::max<qint64>(0, Projection::wholeSecondsBetween(first->startedAt(), time));
    const QUuid firstId = first->id();
    for (TimeEntry *entry : entries) {
        const qint64 d = entry->id() == firstId ? seconds : 0;
        entry->setEndedAt(std::max(time, entry->startedAt()));
        entry->setDurationSecondsStorage(d);
        entry->setDurationMinutes(d / 60);
    }
    return seconds;
}

} // namespace

void TaskExecution::close(const std::vector<TimeEntry *> &entries, TaskItem *task, const QDateTime &time)
{
    if (entries.empty())
        return;
    const qint64 seconds = closeEntries(entries, time);
    task->setActualSeconds(saturatingAdd(task->actualSeconds(), seconds));
    task->setHasStarted(task->actualSeconds() >= kStartedThresholdSeconds);
}

void TaskExecution::closeOrphanEntries(const std::vector<TimeEntry *> &entries, const QDateTime &time)
{
    closeEntries(entries, time);
}

bool TaskExecution::canToggleSelectedTask()
{
    const TaskItem *task = m_day.selectedTask();
    return m_day.canExecuteToday() && task && !blocksExecution(*task);
}

bool TaskExecution::canCompleteSelectedTask()
{
    const TaskItem *task = m_day.selectedTask();
    return m_day.canExecuteToday() && task && task->hasStarted() && !blocksExecution(*task);
}

void TaskExecution::toggleSelectedTask()
{
    TaskItem *task = m_day.selectedTask();
    if (!task)
        return;
    if (task->isRunning())
        stop(task);
    else
        start(task);
}

void TaskExecution::completeSelectedTask()
{
    TaskItem *task = m_day.selectedTask();
    if (!task)
        return;
    const std::vector<TaskItem *> before = m_day.activeTasks();
    const auto at = std::find(before.begin(), before.end(), task) - before.begin();
    complete(task);
    if (!task->isCompleted())
        return;
    // The toolbar's commands work on the selection: it moves on to the task that took the
    // completed one's place in the list (the one above it when it was the last), so the next
    // command has something to act on.
    const std::vector<TaskItem *> &after = m_day.activeTasks();
    if (!after.empty())
        m_day.setSelectedTaskID(after[std::min(size_t(at), after.size() - 1)]->id());
}
