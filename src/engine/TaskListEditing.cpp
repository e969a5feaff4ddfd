// Editing today's list without running a task: tomorrow, out of today, back, delete, backlog.

#include "engine/AppRoot.h"
#include "engine/DailyLifecycle.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/Saturating.h"
#include "planning/TodayReplanning.h"

#include <cmath>

namespace {
// Where the selection goes when the selected task leaves the list.
std::optional<QUuid> firstActiveIdOtherThan(const std::vector<TaskItem *> &active, const QUuid &id)
{
    for (const TaskItem *other : active) {
        if (other->id() != id)
            return other->id();
    }
    return std::nullopt;
}
} // namespace

double AppRoot::nextSortOrder(const std::optional<QDateTime> &day)
{
    const QDateTime d = day.value_or(m_now);
    const double largest = DailyLifecycle::largestLiveSortOrder(m_index.tasksOn(m_index.dayOf(d)));
    // No live task gives -1, so the first task of a day gets 0.
    return largest + 1;
}

std::unique_ptr<TaskItem> AppRoot::makeTask(const BacklogItem &item, const QDateTime &plannedDate)
{
    auto task = std::make_unique<TaskItem>(item.title(), item.estimatedMinutes(), plannedDate, TaskSource::planned,
                                           nextSortOrder(plannedDate));
    task->setNote(item.note());
    task->setFirstAction(item.firstActionStorage().value_or(QString()));
    task->setProjectId(item.projectId());
    task->setTagIDsRaw(item.tagIDsRaw());
    return task;
}

void AppRoot::carryOverTomorrow(TaskItem *task)
{
    if (!task || !canModifyToday())
        return;
    if (task->status() == TaskStatus::running)
        stop(task);
    const TaskStatus status = task->status();
    if (status == TaskStatus::completed || isAdjustedFromToday(status))
        return;
    const QDateTime tomorrow = addingDays(m_now, 1);
    auto copy = std::make_unique<TaskItem>(task->title(), task->estimatedMinutes(), tomorrow, TaskSource::carryOver,
                                           nextSortOrder(tomorrow));
    copy->setCarriedOverFromTaskId(task->id());
    copy->setCarryOverRootTaskId(task->lineageRootTaskId());
    copy->setNote(task->noteStorage().value_or(QString()));
    copy->setFirstAction(task->firstActionStorage().value_or(QString()));
    copy->setProjectId(task->projectId());
    copy->setTagIDsRaw(task->tagIDsRaw());
    m_context->insert(std::move(copy));
    task->setStatus(TaskStatus::carriedOver);
    task->setUpdatedAt(Clock::now());
    setSelectedTaskID(task->id());
    saveChanges(QStringLiteral("明日への移動"));
}

void AppRoot::removeFromToday(TaskItem *task)
{
    if (!task || !canModifyToday())
        return;
    const TaskStatus status = task->status();
    if (status == TaskStatus::completed || isAdjustedFromToday(status))
        return;
    if (status == TaskStatus::running)
        stop(task);
    task->setStatus(TaskStatus::removedFromToday);
    task->setSortOrder(nextSortOrder() + 1000);
    task->setUpdatedAt(Clock::now());
    setSelectedTaskID(task->id());
}

void AppRoot::restoreToToday(TaskItem *task)
{
    if (!task || !canModifyToday())
        return;
    const TaskStatus status = task->status();
    if (status != TaskStatus::carriedOver && status != TaskStatus::removedFromToday)
        return;
    if (status == TaskStatus::carriedOver) {
        // A copy that never started and holds no time goes; one with work in it stays.
        const std::vector<TaskItem *> all = tasks();
        const QDateTime now = Clock::now();
        for (TaskItem *copy : all) {
            if (copy->carriedOverFromTaskId() != task->id() || copy->hasStarted())
                continue;
            const qint64 seconds = copy->actualSecondsStorage().value_or(saturatingMul(copy->actualMinutes(), 60));
            if (seconds <= 0)
                copy->softDelete(now);
        }
    }
    task->setStatus(task->hasStarted() ? TaskStatus::paused : TaskStatus::planned);
    task->setSortOrder(nextSortOrder());
    task->setUpdatedAt(Clock::now());
    setSelectedTaskID(task->id());
    saveChanges(QStringLiteral("今日への復元"));
}

void AppRoot::deleteTask(TaskItem *task)
{
    if (!task || !canModifyToday())
        return;
    if (task->status() == TaskStatus::running)
        stop(task);
    if (m_selectedTaskID == task->id())
        setSelectedTaskID(firstActiveIdOtherThan(activeTasks(), task->id()));
    const bool calendar = task->source() == TaskSource::calendar;
    if (calendar)
        task->setCalendarHiddenAt(Clock::now());
    task->softDelete(Clock::now());
    saveChanges(calendar ? QStringLiteral("Calendar予定を非表示") : QStringLiteral("タスクの削除"));
}

void AppRoot::moveTaskToBacklog(TaskItem *task)
{
    if (!task || !canModifyToday() || task->status() != TaskStatus::planned || task->hasStarted())
        return;
    m_context->insert(std::make_unique<BacklogItem>(task->title(), task->noteStorage().value_or(QString()),
                                                    task->firstActionStorage().value_or(QString()),
                                                    task->estimatedMinutes(), task->projectId(), task->tagIDs()));
    task->softDelete(Clock::now());
    setSelectedTaskID(firstActiveIdOtherThan(activeTasks(), task->id()));
    if (saveChanges(QStringLiteral("バックログへ戻す")))
        showFeedback(u'「' + task->title() + QStringLiteral("」をバックログへ戻しました"));
}

namespace {
TaskItem *activeWithId(const std::vector<TaskItem *> &active, const QUuid &id)
{
    for (TaskItem *task : active) {
        if (task->id() == id)
            return task;
    }
    return nullptr;
}
} // namespace

void AppRoot::sendSuggestedTaskToTomorrow(const QUuid &id)
{
    if (TaskItem *task = activeWithId(activeTasks(), id))
        carryOverTomorrow(task);
}

void AppRoot::removeSuggestedTaskFromToday(const QUuid &id)
{
    if (TaskItem *task = activeWithId(activeTasks(), id)) {
        removeFromToday(task);
        saveChanges(QStringLiteral("今日から外す"));
    }
}

void AppRoot::moveSuggestedTaskToBacklog(const QUuid &id)
{
    if (TaskItem *task = activeWithId(activeTasks(), id))
        moveTaskToBacklog(task);
}

void AppRoot::moveSuggestedTaskLater(const QUuid &id)
{
    if (TaskItem *task = activeWithId(activeTasks(), id))
        moveTask(task, +1);
}

void AppRoot::shortenSuggestedTaskEstimate(const QUuid &id)
{
    if (TaskItem *task = activeWithId(activeTasks(), id))
        shortenEstimateForReplanning(*this, task);
}
