#pragma once

#include "engine/DayState.h"

// The order in which today's remaining tasks are worked through: toolbar moves, offsets and drops.
class ExecutionOrder
{
public:
    explicit ExecutionOrder(DayState &day);

    bool canMoveSelectedTask(int offset);
    void moveSelectedTask(int offset);
    void moveTask(TaskItem *task, int offset);
    void reorder(const QString &draggedTaskId, const TaskDropTarget &target);

private:
    void renumber(const std::vector<TaskItem *> &ordered, bool onlyChanged);

    DayState &m_day;
};
