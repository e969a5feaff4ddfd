// Running tasks: start, stop, complete, the 60-second started rule and the time entries.

#include "engine/AppRoot.h"
#include "engine/Orderings.h"
#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"

namespace {
constexpr qint64 kStartedThresholdSeconds = 60;

// Completed, or adjusted away from today: the task is no longer today's open work.
bool blocksExecution(const TaskItem &task)
{
    return !Projection::isOpen(task);
}
} // namespace

TaskItem *AppRoot::selectedTask()
{
    if (!m_selectedTaskID)
        return nullptr;
    return firstTaskWithId(todayTasks(), *m_selectedTaskID);
}

TaskItem *AppRoot::runningTask()
{
    for (TaskItem *task : todayTasks()) {
        if (task->statusRaw() == u"running")
            return task;
    }
    return nullptr;
}

QDateTime AppRoot::readClock()
{
    // An operation acts on the day its own moment falls on. Between midnight and the next tick the
    // displayed day is still yesterday; the new day is entered first, as the tick would, so work
    // begun after midnight never lands on yesterday's task.
    const QDateTime clock = Clock::now();
    if (!UserCalendar::current().isSameDay(clock, m_now))
        handleTick(clock);
    return clock;
}

void AppRoot::start(TaskItem *task)
{
    startAt(task, readClock());
}

void AppRoot::startAt(TaskItem *task, const QDateTime &clock)
{
    if (!task || !canExecuteToday() || task->source() == TaskSource::calendar || task->status() == TaskStatus::running
        || blocksExecution(*task))
        return;

    // At most one task runs in the whole store: stop every other one, of any day.
    const std::vector<TaskItem *> running = m_index.runningTasks();
    for (TaskItem *other : running) {
        if (other->statusRaw() == u"running" && other->id() != task->id())
            stopAt(other, clock);
    }

    task->setStatus(TaskStatus::running);
    task->setStartedAt(clock);
    task->setUpdatedAt(clock);
    setSelectedTaskID(task->id());
    const TimeEntryType type = task->source() == TaskSource::interruption ? TimeEntryType::interruption
                                                                          : TimeEntryType::work;
    if (fetchOpenEntries(task->id()).empty())
        m_context->insert(std::make_unique<TimeEntry>(task->id(), clock, type));
    saveChanges(QStringLiteral("開始記録"));

    // Handed over at once, never queued: the service keeps requests in the order it receives them,
    // so a stop in the same turn (which withdraws at once) still wins over this reminder. The
    // service itself never blocks. The reminder counts from the operation's own reading of the clock.
    if (m_notifications) {
        const qint64 minutes = Projection::remainingMinutes(*task, clock);
        m_notifications->scheduleTaskEstimate(task->id(), task->title(), Projection::addingMinutes(clock, minutes));
    }
}

void AppRoot::stop(TaskItem *task)
{
    stopAt(task, readClock());
}

void AppRoot::stopAt(TaskItem *task, const QDateTime &clock)
{
    if (!task || !canExecuteToday() || task->status() != TaskStatus::running)
        return;
    halt(task, clock);
    setSelectedTaskID(task->id());
    saveChanges(QStringLiteral("停止記録"));
}

void AppRoot::halt(TaskItem *task, const QDateTime &time)
{
    closeOpenEntry(task, time);
    task->setHasStarted(task->actualSeconds() >= kStartedThresholdSeconds);
    task->setStatus(task->hasStarted() ? TaskStatus::paused : TaskStatus::planned);
    task->setStartedAt(std::nullopt);
    task->setUpdatedAt(time);
    if (m_notifications)
        m_notifications->cancelTaskEstimate(task->id());
}

void AppRoot::complete(TaskItem *task)
{
    const QDateTime clock = readClock();
    if (!task || !canExecuteToday() || task->source() == TaskSource::calendar || !task->hasStarted()
        || blocksExecution(*task))
        return;
    if (task->status() == TaskStatus::running)
        closeOpenEntry(task, clock);
    task->setStatus(TaskStatus::completed);
    task->setCompletedAt(clock);
    task->setStartedAt(std::nullopt);
    task->setUpdatedAt(clock);
    setSelectedTaskID(task->id());
    saveChanges(QStringLiteral("完了記録"));
    if (m_notifications)
        m_notifications->cancelTaskEstimate(task->id());
}

void AppRoot::updateRunningQualification(const QDateTime &time)
{
    TaskItem *task = runningTask();
    if (!task || task->hasStarted())
        return;
    if (Projection::cumulativeSeconds(*task, time) < kStartedThresholdSeconds)
        return;
    task->setHasStarted(true);
    task->setUpdatedAt(time);
    saveChanges(QStringLiteral("着手記録"));
}

std::vector<TimeEntry *> AppRoot::fetchOpenEntries(const QUuid &taskID)
{
    std::vector<TimeEntry *> open;
    for (TimeEntry *entry : m_index.openEntries()) {
        if (entry->taskId() == taskID && !entry->endedAt())
            open.push_back(entry);
    }
    return open;
}

void AppRoot::closeOpenEntry(TaskItem *task, const QDateTime &time)
{
    std::vector<TimeEntry *> open = fetchOpenEntries(task->id());
    Orderings::stableSort(open, Orderings::timeEntryOrder);
    close(open, task, time);
}

namespace {

// Closes the entries at `time`; the earliest carries the whole stretch, the others none. Returns
// the seconds counted.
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
        entry->setEndedAt(time);
        entry->setDurationSecondsStorage(d);
        entry->setDurationMinutes(d / 60);
    }
    return seconds;
}

} // namespace

void AppRoot::close(const std::vector<TimeEntry *> &entries, TaskItem *task, const QDateTime &time)
{
    if (entries.empty())
        return;
    const qint64 seconds = closeEntries(entries, time);
    task->setActualSeconds(saturatingAdd(task->actualSeconds(), seconds));
    task->setHasStarted(task->actualSeconds() >= kStartedThresholdSeconds);
}

void AppRoot::closeOrphanEntries(const std::vector<TimeEntry *> &entries, const QDateTime &time)
{
    closeEntries(entries, time);
}

bool AppRoot::canToggleSelectedTask()
{
    const TaskItem *task = selectedTask();
    return canExecuteToday() && task && !blocksExecution(*task);
}

bool AppRoot::canCompleteSelectedTask()
{
    const TaskItem *task = selectedTask();
    return canExecuteToday() && task && task->hasStarted() && !blocksExecution(*task);
}

void AppRoot::toggleSelectedTask()
{
    TaskItem *task = selectedTask();
    if (!task)
        return;
    if (task->status() == TaskStatus::running)
        stop(task);
    else
        start(task);
}

void AppRoot::completeSelectedTask()
{
    if (TaskItem *task = selectedTask())
        complete(task);
}
