// Editing today's list without running a task: tomorrow, out of today, back, delete, backlog.

#include "engine/TaskListEditing.h"

#include "engine/ExecutionOrder.h"
#include "engine/TaskExecution.h"

#include "engine/CarryOverPlanning.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/Saturating.h"

#include <algorithm>
#include <cmath>

namespace {
// Where the selection goes when the selected task leaves the list.
std::optional<QUuid> firstActiveIdOtherThan(const std::vector<TaskItem *> &active, const QUuid &id)
{
    // The first other task in list order wins, and nullopt comes back when the leaving task was
    // the only active one, which clears the selection.
    for (const TaskItem *other : active) {
        if (other->id() != id)
            return other->id();
    }
    return std::nullopt;
}
} // namespace

TaskListEditing::TaskListEditing(DayState &day, TaskExecution &execution, ExecutionOrder &order)
    : m_day(day)
    , m_execution(execution)
    , m_order(order)
{
}

// One reading of the clock stamps the change; `entry` is passed on unchanged.
void TaskListEditing::setEstimate(TaskItem &task, qint64 minutes, EstimateEntry entry)
{
    writeTaskEstimate(task, minutes, entry, Clock::now());
}

// Gives the position after the last live task of `day`, or of today when no day is given. With
// live orders 0, 1 and 4 the result is 5.
double TaskListEditing::nextSortOrder(const std::optional<QDateTime> &day)
{
    const QDateTime d = day.value_or(m_day.now());
    const double largest = CarryOverPlanning::largestLiveSortOrder(m_day.index.tasksOn(m_day.index.dayOf(d)));
    // No live task gives -1, so the first task of a day gets 0.
    return largest + 1;
}

// The task is returned without being inserted, so the caller owns it and must put it in the
// context. Two tasks made for one day with no insert between them get the same sort order.
std::unique_ptr<TaskItem> TaskListEditing::makeTask(const BacklogItem &item, const QDateTime &plannedDate)
{
    auto task = std::make_unique<TaskItem>(item.title(), item.estimatedMinutes(), plannedDate, TaskSource::planned,
                                           nextSortOrder(plannedDate));
    task->setNote(item.note());
    task->setFirstAction(item.firstActionStorage().value_or(QString()));
    task->setProjectId(item.projectId());
    task->setTagIDsRaw(item.tagIDsRaw());
    return task;
}

// Leaves the original in today's list as carriedOver and plans a copy for tomorrow. The copy takes
// over the texts, estimate, project and tags, but no recorded time.
void TaskListEditing::carryOverTomorrow(TaskItem *task)
{
    if (!task || !m_day.canModifyToday())
        return;
    if (task->isRunning())
        m_execution.stop(task);
    // Read only after the stop, because stopping changes the status.
    const TaskStatus status = task->status();
    if (status == TaskStatus::completed || isAdjustedFromToday(status))
        return;
    const QDateTime tomorrow = addingDays(m_day.now(), 1);
    auto copy = std::make_unique<TaskItem>(task->title(), task->estimatedMinutes(), tomorrow, TaskSource::carryOver,
                                           nextSortOrder(tomorrow));
    // restoreToToday() finds the copy again through this id, so a copy without it would stay in
    // tomorrow's list after a restore.
    copy->setCarriedOverFromTaskId(task->id());
    copy->setCarryOverRootTaskId(task->lineageRootTaskId());
    copy->setNote(task->noteStorage().value_or(QString()));
    copy->setFirstAction(task->firstActionStorage().value_or(QString()));
    copy->setProjectId(task->projectId());
    copy->setTagIDsRaw(task->tagIDsRaw());
    // Ownership passes to the context here and `copy` is empty afterwards; the lines below deal
    // with the original only.
    m_day.context.insert(std::move(copy));
    task->setStatus(TaskStatus::carriedOver);
    task->setUpdatedAt(Clock::now());
    m_day.setSelectedTaskID(task->id());
    m_day.saveChanges(QStringLiteral("明日への移動"));
}

// Does not save, unlike the other moves here, so the caller has to do it, as
// removeSuggestedTaskFromToday() does.
void TaskListEditing::removeFromToday(TaskItem *task)
{
    if (!task || !m_day.canModifyToday())
        return;
    const TaskStatus status = task->status();
    if (status == TaskStatus::completed || isAdjustedFromToday(status))
        return;
    if (status == TaskStatus::running)
        m_execution.stop(task);
    task->setStatus(TaskStatus::removedFromToday);
    // Puts the task far behind the live ones: with a largest live order of 7 it gets 8 + 1000 =
    // 1008.
    task->setSortOrder(nextSortOrder() + 1000);
    task->setUpdatedAt(Clock::now());
    m_day.setSelectedTaskID(task->id());
}

// Undoes carryOverTomorrow() or removeFromToday(); a task in another status is left alone.
void TaskListEditing::restoreToToday(TaskItem *task)
{
    if (!task || !m_day.canModifyToday())
        return;
    const TaskStatus status = task->status();
    if (status != TaskStatus::carriedOver && status != TaskStatus::removedFromToday)
        return;
    if (status == TaskStatus::carriedOver) {
        // A copy that never started and holds no time goes; one with work in it stays.
        const std::vector<TaskItem *> all = m_day.tasks.records();
        // One moment is used for every copy withdrawn. `all` is a local vector, so deleting inside
        // the loop does not disturb the iteration.
        const QDateTime now = Clock::now();
        for (TaskItem *copy : all) {
            if (copy->carriedOverFromTaskId() != task->id() || copy->hasStarted())
                continue;
            // Without stored seconds the minutes stand in: 3 recorded minutes count as 180
            // seconds, and the copy is kept.
            const qint64 seconds = copy->actualSecondsStorage().value_or(saturatingMul(copy->actualMinutes(), 60));
            if (seconds <= 0)
                copy->softDelete(now);
        }
    }
    // A task with earlier work comes back as paused, so that it does not read as untouched.
    task->setStatus(task->hasStarted() ? TaskStatus::paused : TaskStatus::planned);
    // The old position is not kept: the task returns behind today's live tasks.
    task->setSortOrder(nextSortOrder());
    task->setUpdatedAt(Clock::now());
    m_day.setSelectedTaskID(task->id());
    m_day.saveChanges(QStringLiteral("今日への復元"));
}

void TaskListEditing::deleteTask(TaskItem *task)
{
    if (!task || !m_day.canModifyToday())
        return;
    if (task->isRunning())
        m_execution.stop(task);
    // The selection moves only if it was on this task.
    if (m_day.selectedTaskID() == task->id())
        m_day.setSelectedTaskID(firstActiveIdOtherThan(m_day.activeTasks(), task->id()));
    const bool calendar = task->isCalendarTask();
    // A calendar task is marked as hidden in addition to the soft delete, and its save carries the
    // matching label.
    if (calendar)
        task->setCalendarHiddenAt(Clock::now());
    task->softDelete(Clock::now());
    m_day.saveChanges(calendar ? QStringLiteral("Calendar予定を非表示") : QStringLiteral("タスクの削除"));
}

void TaskListEditing::moveTaskToBacklog(TaskItem *task)
{
    // Only a planned task that never started qualifies, so there is no running entry to stop and
    // no recorded work to lose.
    if (!task || !m_day.canModifyToday() || task->status() != TaskStatus::planned || task->hasStarted())
        return;
    m_day.context.insert(std::make_unique<BacklogItem>(task->title(), task->noteStorage().value_or(QString()),
                                                       task->firstActionStorage().value_or(QString()),
                                                       task->estimatedMinutes(), task->projectId(), task->tagIDs()));
    task->softDelete(Clock::now());
    m_day.setSelectedTaskID(firstActiveIdOtherThan(m_day.activeTasks(), task->id()));
    // The message appears only after a successful save.
    if (m_day.saveChanges(QStringLiteral("バックログへ戻す")))
        m_day.presentation.showFeedback(u'「' + task->title() + QStringLiteral("」をバックログへ戻しました"));
}

namespace {
TaskItem *activeWithId(const std::vector<TaskItem *> &active, const QUuid &id)
{
    // The id may belong to a task that has since left the active list. Null is returned then, and
    // the banner's actions do nothing.
    for (TaskItem *task : active) {
        if (task->id() == id)
            return task;
    }
    return nullptr;
}
} // namespace

void TaskListEditing::sendSuggestedTaskToTomorrow(const QUuid &id)
{
    if (TaskItem *task = activeWithId(m_day.activeTasks(), id))
        carryOverTomorrow(task);
}

void TaskListEditing::removeSuggestedTaskFromToday(const QUuid &id)
{
    if (TaskItem *task = activeWithId(m_day.activeTasks(), id)) {
        removeFromToday(task);
        // Needed because removeFromToday() does not save.
        m_day.saveChanges(QStringLiteral("今日から外す"));
    }
}

void TaskListEditing::moveSuggestedTaskToBacklog(const QUuid &id)
{
    if (TaskItem *task = activeWithId(m_day.activeTasks(), id))
        moveTaskToBacklog(task);
}

void TaskListEditing::moveSuggestedTaskLater(const QUuid &id)
{
    if (TaskItem *task = activeWithId(m_day.activeTasks(), id))
        m_order.moveTask(task, +1);
}
