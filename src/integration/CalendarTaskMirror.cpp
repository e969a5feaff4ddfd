#include "CalendarTaskMirror.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "engine/Estimates.h"
#include "engine/TaskExecution.h"
#include "engine/TaskListEditing.h"
#include "integration/CalendarManager.h"
#include "model/Clock.h"
#include "model/LiveQuery.h"
#include "model/ModelContext.h"
#include "model/RecordIndex.h"
#include "model/UserCalendar.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

bool isCalendarTask(const TaskItem &task)
{
    return task.sourceRaw() == u"calendar";
}

// Planned, or a stored status that names no status.
bool isPlanned(const TaskItem &task)
{
    return task.status() == TaskStatus::planned;
}

// Completed by the mirror at its event's end and holding nothing of the user's: calendar tasks are
// never started, and one the user hid or recorded time on is theirs to keep.
bool completedByMirror(const TaskItem &task)
{
    return task.status() == TaskStatus::completed && !task.hasStarted() && !task.calendarHiddenAt()
        && task.actualSeconds() == 0 && task.scheduledEndAt() && task.completedAt() == task.scheduledEndAt();
}

// The tasks of the day as the list of all tasks holds them: ascending sort order, ties in order of
// arrival. The index lists a day's tasks in order of arrival, so a stable sort gives that order.
std::vector<TaskItem *> inTaskOrder(std::vector<TaskItem *> tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), [](const TaskItem *a, const TaskItem *b) {
        return compareKeys(a->sortOrder(), b->sortOrder()) < 0;
    });
    return tasks;
}

// Where new calendar tasks go in the day's order, for one pass: today's calendar tasks with a start,
// by start (ties in the day's order), and the day's next sort order. The tasks a pass creates join
// it, as they join today's list, so that a pass of many new events costs a search and an insertion
// each rather than a sort of the day's list each.
class CalendarPlacement
{
public:
    CalendarPlacement(const std::vector<TaskItem *> &todayTasks, std::function<double()> nextSortOrder)
        : m_nextSortOrder(std::move(nextSortOrder))
    {
        for (const TaskItem *task : todayTasks) {
            if (task->source() == TaskSource::calendar && task->scheduledStartAt())
                m_byStart.push_back({*task->scheduledStartAt(), task->sortOrder()});
        }
        std::stable_sort(m_byStart.begin(), m_byStart.end(),
                         [](const Placed &a, const Placed &b) { return compareKeys(a.start, b.start) < 0; });
    }

    // Just after the last calendar task starting at or before `start`, else the day's next order.
    double sortOrderFor(const QDateTime &start)
    {
        const auto after = firstAfter(start);
        if (after != m_byStart.begin())
            return std::prev(after)->sortOrder + 0.01;
        if (!m_next)
            m_next = m_nextSortOrder();
        return *m_next;
    }

    // A calendar task created at `sortOrder`: the last of those starting with it.
    void add(const QDateTime &start, double sortOrder)
    {
        m_byStart.insert(firstAfter(start), {start, sortOrder});
        // The day's largest live order grows with it.
        if (m_next && !(sortOrder + 1 <= *m_next))
            m_next = sortOrder + 1;
    }

private:
    struct Placed
    {
        QDateTime start;
        double sortOrder = 0;
    };
    std::vector<Placed>::iterator firstAfter(const QDateTime &start)
    {
        return std::upper_bound(m_byStart.begin(), m_byStart.end(), start,
                                [](const QDateTime &s, const Placed &p) { return compareKeys(s, p.start) < 0; });
    }

    std::vector<Placed> m_byStart;
    std::function<double()> m_nextSortOrder;
    std::optional<double> m_next;
};

void writeBlock(TaskItem &task, const CalendarBlock &block, const QDateTime &date)
{
    task.setTitle(block.title);
    // The event's length, not an estimate the user gives, so it bypasses the estimate rule.
    task.setEstimatedMinutes(
        CalendarTaskMirror::eventMinutes(block.startDate, block.endDate, task.estimatedMinutes(), date));
    task.setPlannedDate(date);
    task.setSource(TaskSource::calendar);
    task.setScheduledStartAt(block.startDate);
    task.setScheduledEndAt(block.endDate);
    task.setCalendarEventIdentifier(block.id);
    task.setCalendarIdentifier(block.calendarIdentifier);
    task.setCalendarName(block.calendarName);
    task.setCalendarHiddenAt(std::nullopt);
    task.setCalendarLocation(block.location);
    task.setCalendarURL(block.url);
    task.setCalendarNotes(block.notes);
    task.setCalendarAttendeesRaw(block.attendees.join(u'\n'));
}

} // namespace

CalendarTaskMirror::CalendarTaskMirror(DayState &day, CalendarManager &manager, TaskExecution &execution,
                                       TaskListEditing &listEditing)
    : m_day(day)
    , m_manager(manager)
    , m_execution(execution)
    , m_listEditing(listEditing)
{
}

bool CalendarTaskMirror::mirroringAllowed() const
{
    return m_day.settings.calendarIntegrationEnabled()
        && m_manager.permissionState() == CalendarManager::PermissionState::allowed;
}

QList<CalendarBlock> CalendarTaskMirror::visibleBlocks() const
{
    QList<CalendarBlock> visible;
    if (!mirroringAllowed())
        return visible;
    for (const CalendarBlock &block : m_manager.blocks()) {
        if (!block.isAllDay)
            visible.append(block);
    }
    return visible;
}

qint64 CalendarTaskMirror::eventMinutes(const QDateTime &start, const QDateTime &end, qint64 current,
                                        const QDateTime &date)
{
    if (!start.isValid() || !end.isValid())
        return boundedEstimate(current);
    const UserCalendar &calendar = UserCalendar::current();
    QDateTime from = start;
    QDateTime to = end;
    if (const QDateTime dayStart = calendar.startOfDay(date); dayStart.isValid())
        from = std::max(from, dayStart);
    if (const QDateTime dayEnd = calendar.startOfNextDay(date); dayEnd.isValid())
        to = std::min(to, dayEnd);
    // Whole minutes towards zero: an event that ends before it starts counts as none.
    return boundedEstimate(from.msecsTo(to) / 60'000);
}

bool CalendarTaskMirror::syncCalendarTasks(const QDateTime &date)
{
    if (!mirroringAllowed())
        return true;
    const QList<CalendarBlock> blocks = visibleBlocks();
    QSet<QString> visibleIds;
    for (const CalendarBlock &block : blocks)
        visibleIds.insert(block.id);

    // The day's calendar tasks, deleted and hidden ones included, taken before anything changes.
    RecordIndex &index = m_day.context.index();
    const qint64 day = index.dayOf(date);
    // Only the tasks of visible events are ever looked up by event, so only they are ordered and
    // indexed: a crowded day leaves thousands of tasks of events gone by, which every pass would
    // otherwise sort and hash once a minute.
    std::vector<TaskItem *> dayCalendarTasks;
    std::vector<TaskItem *> visibleEventTasks;
    for (TaskItem *task : index.tasksOn(day)) {
        if (!isCalendarTask(*task))
            continue;
        dayCalendarTasks.push_back(task);
        if (const auto &event = task->calendarEventIdentifier(); event && visibleIds.contains(*event))
            visibleEventTasks.push_back(task);
    }

    // In the order of the list of all tasks, a later task of an event replaces an earlier one.
    QHash<QString, TaskItem *> byEvent;
    for (TaskItem *task : inTaskOrder(std::move(visibleEventTasks)))
        byEvent.insert(*task->calendarEventIdentifier(), task);

    CalendarPlacement placement(m_day.todayTasks(), [this] { return m_listEditing.nextSortOrder(); });
    for (const CalendarBlock &block : blocks) {
        TaskItem *task = byEvent.value(block.id);
        if (task && task->calendarHiddenAt())
            continue;
        if (!task) {
            const double sortOrder = placement.sortOrderFor(block.startDate);
            task = m_day.context.insert(
                std::make_unique<TaskItem>(block.title, eventMinutes(block.startDate, block.endDate, 1, date), date,
                                           TaskSource::calendar, sortOrder));
            byEvent.insert(block.id, task);
            if (block.startDate.isValid())
                placement.add(block.startDate, sortOrder);
        }
        // A completed task that left the day only because its event was left out over the limit
        // comes back with its event, as a vanished one does.
        const bool leftWithItsEvent = task->deletedAt() && completedByMirror(*task);
        writeBlock(*task, block, date);
        if (task->deletedAt() && (isPlanned(*task) || leftWithItsEvent))
            task->restore(Clock::now());
        task->setUpdatedAt(Clock::now());
    }

    // Events that are gone take their planned, unstarted tasks with them. An event the manager
    // left out over its limit is still in the calendar: its task stays here (one whose event ended
    // completes and leaves below, one pushed back by new earlier events is found again once those
    // end).
    const CalendarLeftOutEvents &leftOut = m_manager.leftOutEvents();
    for (TaskItem *task : dayCalendarTasks) {
        const auto &event = task->calendarEventIdentifier();
        if (event && !task->isDeleted() && isPlanned(*task) && !task->hasStarted() && !task->calendarHiddenAt()
            && !visibleIds.contains(*event) && !leftOut.contains(*event))
            task->softDelete(Clock::now());
    }

    // Carried-over copies of calendar tasks do not belong on the day. A copy that runs is stopped
    // first, so that its entry is closed and its time credited rather than left open behind a
    // deleted task.
    const std::vector<TaskItem *> dayTasks = index.tasksOn(day);
    for (TaskItem *task : dayTasks) {
        if (task->sourceRaw() != u"carryOver" || task->deletedAt()
            || !index.isCalendarTaskId(task->lineageRootTaskId()))
            continue;
        if (task->statusRaw() == u"running")
            m_execution.halt(task, Clock::now());
        task->softDelete(Clock::now());
    }

    completeElapsedCalendarTasks(m_day.todayTasks(), date);

    // The day holds the tasks of the events it keeps and no more. On a day of more events than the
    // limit every event that ends leaves what the day keeps for the next one to come; its task,
    // once completed here, would otherwise stay for the rest of the day, some 800 an hour, and
    // every later pass and tick would grow with them. So it goes as the task of a vanished event
    // goes, in the pass that completed it, and comes back if the day has room for its event again.
    // A day of fewer events than the limit leaves nothing out and keeps its completed tasks.
    for (TaskItem *task : dayCalendarTasks) {
        const auto &event = task->calendarEventIdentifier();
        if (event && !task->isDeleted() && completedByMirror(*task) && !visibleIds.contains(*event)
            && leftOut.contains(*event))
            task->softDelete(Clock::now());
    }
    return m_day.saveChanges(QStringLiteral("Calendar同期"));
}

double CalendarTaskMirror::nextCalendarSortOrder(const QDateTime &start)
{
    return CalendarPlacement(m_day.todayTasks(), [this] { return m_listEditing.nextSortOrder(); }).sortOrderFor(start);
}

bool CalendarTaskMirror::completeElapsedCalendarTasks(const std::vector<TaskItem *> &tasks, const QDateTime &at)
{
    bool changed = false;
    for (TaskItem *task : tasks) {
        if (task->source() != TaskSource::calendar || task->deletedAt() || !task->scheduledEndAt()
            || *task->scheduledEndAt() > at)
            continue;
        const TaskStatus status = task->status();
        if (status == TaskStatus::completed || status == TaskStatus::carriedOver
            || status == TaskStatus::removedFromToday || status == TaskStatus::closedToday)
            continue;
        task->setStatus(TaskStatus::completed);
        task->setCompletedAt(task->scheduledEndAt());
        task->setStartedAt(std::nullopt);
        task->setHasStarted(false);
        task->setUpdatedAt(at);
        changed = true;
    }
    return changed;
}

bool CalendarTaskMirror::removeUnstartedCalendarTasks(const QDateTime &date)
{
    RecordIndex &index = m_day.context.index();
    const std::vector<TaskItem *> dayTasks = index.tasksOn(index.dayOf(date));
    for (TaskItem *task : dayTasks) {
        if (isCalendarTask(*task) && isPlanned(*task) && !task->hasStarted())
            task->softDelete(Clock::now());
    }
    return m_day.saveChanges(QStringLiteral("Calendar解除"));
}

bool CalendarTaskMirror::restoreCalendarTask(TaskItem *task)
{
    task->setCalendarHiddenAt(std::nullopt);
    task->restore(Clock::now());
    return m_day.saveChanges(QStringLiteral("Calendarタスクを再表示"));
}
