// The order in which today's remaining tasks are worked through: toolbar moves, offsets and drops.

#include "engine/AppRoot.h"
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

void AppRoot::renumber(const std::vector<TaskItem *> &ordered, bool onlyChanged)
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

bool AppRoot::canMoveSelectedTask(int offset)
{
    if (!canModifyToday() || !m_selectedTaskID)
        return false;
    const auto &active = activeTasks();
    const auto i = indexOf(active, *m_selectedTaskID);
    if (!i)
        return false;
    const qsizetype target = *i + offset;
    return target >= 0 && target < qsizetype(active.size());
}

void AppRoot::moveSelectedTask(int offset)
{
    if (!canMoveSelectedTask(offset))
        return;
    std::vector<TaskItem *> list = activeTasks();
    const qsizetype i = *indexOf(list, *m_selectedTaskID);
    std::swap(list[size_t(i)], list[size_t(i + offset)]);
    renumber(list, true);
}

void AppRoot::moveTask(TaskItem *task, int offset)
{
    if (!task || !canModifyToday())
        return;
    std::vector<TaskItem *> list = activeTasks();
    const auto i = indexOf(list, task->id());
    if (!i)
        return;
    const qsizetype target = *i + offset;
    if (target < 0 || target >= qsizetype(list.size()))
        return;
    std::swap(list[size_t(*i)], list[size_t(target)]);
    renumber(list, false);
    setSelectedTaskID(task->id());
    saveChanges(QStringLiteral("実行順"));
}

void AppRoot::reorder(const QString &draggedTaskId, const TaskDropTarget &target)
{
    if (!canModifyToday())
        return;
    const auto dragged = parseUuid(draggedTaskId);
    if (!dragged)
        return;
    std::vector<TaskItem *> list = activeTasks();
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
    setActiveDropTarget(std::nullopt);
}
