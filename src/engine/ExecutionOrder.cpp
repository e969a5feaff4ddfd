// The order in which today's remaining tasks are worked through: toolbar moves, offsets and drops.

#include "engine/ExecutionOrder.h"

#include "model/Clock.h"
#include "model/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace {
std::optional<qsizetype> indexOf(const std::vector<TaskItem *> &list, const QUuid &id)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->id() == id)
            return qsizetype(i);
    }
    return std::nullopt;
}
} // namespace

ExecutionOrder::ExecutionOrder(DayState &day)
    : m_day(day)
{
}

void ExecutionOrder::renumber(const std::vector<TaskItem *> &ordered, bool onlyChanged)
{
    for (size_t p = 0; p < ordered.size(); ++p) {
        TaskItem *task = ordered[p];
        // A NaN sort order never equals its position.
        if (onlyChanged && task->sortOrder() == double(p))
            continue;
        task->setSortOrder(double(p));
        task->setUpdatedAt(Clock::now());
    }
}

bool ExecutionOrder::canMoveSelectedTask(int offset)
{
    if (!m_day.canModifyToday() || !m_day.selectedTaskID())
        return false;
    const auto &active = m_day.activeTasks();
    const auto i = indexOf(active, *m_day.selectedTaskID());
    if (!i)
        return false;
    const qsizetype target = *i + offset;
    return target >= 0 && target < qsizetype(active.size());
}

void ExecutionOrder::moveSelectedTask(int offset)
{
    if (!canMoveSelectedTask(offset))
        return;
    std::vector<TaskItem *> list = m_day.activeTasks();
    const qsizetype i = *indexOf(list, *m_day.selectedTaskID());
    std::swap(list[size_t(i)], list[size_t(i + offset)]);
    renumber(list, true);
}

void ExecutionOrder::moveTask(TaskItem *task, int offset)
{
    if (!task || !m_day.canModifyToday())
        return;
    std::vector<TaskItem *> list = m_day.activeTasks();
    const auto i = indexOf(list, task->id());
    if (!i)
        return;
    const qsizetype target = *i + offset;
    if (target < 0 || target >= qsizetype(list.size()))
        return;
    std::swap(list[size_t(*i)], list[size_t(target)]);
    renumber(list, false);
    m_day.setSelectedTaskID(task->id());
    m_day.saveChanges(QStringLiteral("実行順"));
}

void ExecutionOrder::reorder(const QString &draggedTaskId, const TaskDropTarget &target)
{
    if (!m_day.canModifyToday())
        return;
    const auto dragged = parseUuid(draggedTaskId);
    if (!dragged)
        return;
    std::vector<TaskItem *> list = m_day.activeTasks();
    const auto from = indexOf(list, *dragged);
    if (!from)
        return;
    TaskItem *task = list[size_t(*from)];
    list.erase(list.begin() + *from);
    if (target.kind == TaskDropTarget::Kind::end) {
        list.push_back(task);
    } else {
        if (target.taskID == *dragged)
            return;
        const auto at = indexOf(list, target.taskID);
        if (!at)
            return;
        list.insert(list.begin() + *at, task);
    }
    renumber(list, false);
    m_day.presentation.setActiveDropTarget(std::nullopt);
}
