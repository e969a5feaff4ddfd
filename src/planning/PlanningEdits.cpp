#include "PlanningEdits.h"

#include "engine/DayState.h"
#include "engine/TaskListEditing.h"
#include "model/Clock.h"
#include "planning/PlanningSession.h"
#include "platform/CrashReporter.h"

#include <algorithm>

PlanningEdits::PlanningEdits(DayState &day, TaskListEditing &listEditing, PlanningSession &session)
    : m_day(day)
    , m_listEditing(listEditing)
    , m_session(session)
{
}

void PlanningEdits::updateEstimate(TaskItem *task, qint64 minutes)
{
    if (task && m_day.canModifyToday())
        m_listEditing.setEstimate(*task, minutes);
}

void PlanningEdits::movePlanTasks(const std::set<qsizetype> &fromOffsets, qsizetype toOffset)
{
    if (!m_day.canModifyToday())
        return;
    const std::vector<TaskItem *> &active = m_day.activeTasks();
    const qsizetype count = qsizetype(active.size());
    const qsizetype destination = std::clamp<qsizetype>(toOffset, 0, count);
    std::vector<TaskItem *> moved;
    std::vector<TaskItem *> order;
    order.reserve(active.size());
    qsizetype insertAt = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (fromOffsets.count(i)) {
            moved.push_back(active[size_t(i)]);
        } else {
            order.push_back(active[size_t(i)]);
            if (i < destination)
                ++insertAt;
        }
    }
    order.insert(order.begin() + insertAt, moved.begin(), moved.end());

    qsizetype renumbered = 0;
    const QDateTime now = Clock::now();
    for (size_t p = 0; p < order.size(); ++p) {
        TaskItem *task = order[p];
        // A NaN sort order never equals its position.
        if (task->sortOrder() == double(p))
            continue;
        task->setSortOrder(double(p));
        task->setUpdatedAt(now);
        ++renumbered;
    }
    // The count alone says whether a reorder did what it should; titles never leave the machine.
    if (CrashReporter *reporter = CrashReporter::active()) {
        reporter->addBreadcrumb(QStringLiteral("task.reorder"), ReportLevel::Info,
                                QStringLiteral("タスク並び替え: %1/%2件を更新").arg(renumbered).arg(count));
    }
}

bool PlanningEdits::applyTaskEstimate(const QUuid &taskID, qint64 minutes)
{
    if (!m_day.canModifyToday())
        return false;
    const std::vector<TaskItem *> &today = m_day.todayTasks();
    const auto found = std::find_if(today.begin(), today.end(),
                                    [&taskID](const TaskItem *t) { return t->id() == taskID; });
    if (found == today.end())
        return false;
    TaskItem *task = *found;
    const TaskStatus status = task->status();
    if (task->hasStarted() || status == TaskStatus::completed || isAdjustedFromToday(status))
        return false;
    m_listEditing.setEstimate(*task, minutes);
    m_day.saveChanges(QStringLiteral("実績からのタスク見積更新"));
    return true;
}

void PlanningEdits::addBacklogItemToPlan(const BacklogItem &item)
{
    if (!m_day.presentation.showingPlan() || !m_session.notePendingMove(item.id()))
        return;
    std::unique_ptr<TaskItem> task = m_listEditing.makeTask(item, m_day.now());
    task->setPlanningBacklogSourceId(item.id());
    TaskItem *inserted = m_day.context.insert(std::move(task));
    m_day.setSelectedTaskID(inserted->id());
    m_day.saveChanges(QStringLiteral("バックログから計画へ追加"));
}
