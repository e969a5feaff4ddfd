#include "Projection.h"

#include "model/Saturating.h"

#include <algorithm>

namespace {

// Blocks that can shape the work from `start`: timed, ending after it, with an end after their
// start (a block that ends before it starts is dropped so no loop can stall on it).
std::vector<const CalendarBlock *> workBlocks(const QDateTime &start, const QList<CalendarBlock> &blocks)
{
    std::vector<const CalendarBlock *> kept;
    for (const CalendarBlock &b : blocks) {
        if (!b.isAllDay && b.endDate > start && b.endDate > b.startDate)
            kept.push_back(&b);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CalendarBlock *a, const CalendarBlock *b) { return a->startDate < b->startDate; });
    return kept;
}

// Walks the blocks (by start) along a cursor that only moves forward, so that placing every task
// of a day among its blocks reads each block once rather than once per step of every task.
class BlockWalk
{
public:
    explicit BlockWalk(const std::vector<const CalendarBlock *> &blocks)
        : m_blocks(blocks)
    {
    }

    // The first moment at or after `cursor` that no block covers.
    QDateTime firstFreeFrom(QDateTime cursor)
    {
        for (;;) {
            while (m_next < m_blocks.size() && m_blocks[m_next]->startDate <= cursor) {
                if (!m_furthestEnd.isValid() || m_furthestEnd < m_blocks[m_next]->endDate)
                    m_furthestEnd = m_blocks[m_next]->endDate;
                ++m_next;
            }
            if (!m_furthestEnd.isValid() || !(cursor < m_furthestEnd))
                return cursor;
            cursor = m_furthestEnd;
        }
    }

    // The first block starting after the last cursor given to firstFreeFrom(); null when none.
    const CalendarBlock *nextBlock() const { return m_next < m_blocks.size() ? m_blocks[m_next] : nullptr; }

private:
    const std::vector<const CalendarBlock *> &m_blocks;
    size_t m_next = 0;       // the blocks before it start at or before the cursor
    QDateTime m_furthestEnd; // the latest end among them
};

// `minutes` of work from `from`, around the blocks: the work stops inside a block and goes on at
// its end. `from` never goes back between calls on one walk.
QDateTime addWork(qint64 minutes, const QDateTime &from, BlockWalk &walk)
{
    QDateTime cursor = from;
    qint64 left = minutes;
    while (left > 0) {
        cursor = walk.firstFreeFrom(cursor);
        const CalendarBlock *next = walk.nextBlock();
        if (!next)
            return Projection::addingMinutes(cursor, left);
        const qint64 gap = std::max<qint64>(0, Projection::wholeMinutesBetween(cursor, next->startDate));
        if (gap >= left)
            return Projection::addingMinutes(cursor, left);
        if (gap > 0) {
            cursor = Projection::addingMinutes(cursor, gap);
            left -= gap;
        }
        cursor = std::max(cursor, next->endDate);
    }
    return cursor;
}

} // namespace

qint64 Projection::wholeSecondsBetween(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    return saturatingSub(b.toMSecsSinceEpoch(), a.toMSecsSinceEpoch()) / 1000;
}

qint64 Projection::wholeMinutesBetween(const QDateTime &a, const QDateTime &b)
{
    return wholeSecondsBetween(a, b) / 60;
}

QDateTime Projection::addingMinutes(const QDateTime &date, qint64 minutes)
{
    const QDateTime moved = date.addMSecs(saturatingMul(minutes, 60'000));
    return moved.isValid() ? moved : date;
}

bool Projection::isOpen(const TaskItem &task)
{
    const TaskStatus s = task.status();
    return s != TaskStatus::completed && !isAdjustedFromToday(s);
}

qint64 Projection::cumulativeSeconds(const TaskItem &task, const QDateTime &now)
{
    const qint64 recorded = std::max<qint64>(0, task.actualSeconds());
    if (task.isRunning() && task.startedAt()) {
        const qint64 running = std::max<qint64>(0, wholeSecondsBetween(*task.startedAt(), now));
        return saturatingAdd(recorded, running);
    }
    return recorded;
}

qint64 Projection::remainingSeconds(const TaskItem &task, const QDateTime &now)
{
    return std::max<qint64>(0, saturatingSub(saturatingMul(task.estimatedMinutes(), 60), cumulativeSeconds(task, now)));
}

qint64 Projection::overrunSeconds(const TaskItem &task, const QDateTime &now)
{
    return std::max<qint64>(0, saturatingSub(cumulativeSeconds(task, now), saturatingMul(task.estimatedMinutes(), 60)));
}

qint64 Projection::remainingMinutes(const TaskItem &task, const QDateTime &now)
{
    const qint64 r = remainingSeconds(task, now);
    return r > 0 ? r / 60 + (r % 60 != 0 ? 1 : 0) : 0;
}

QDateTime Projection::endTime(const QDateTime &start, const std::vector<TaskItem *> &tasks,
                              const QList<CalendarBlock> &calendarBlocks)
{
    const auto blocks = workBlocks(start, calendarBlocks);
    BlockWalk walk(blocks);
    QDateTime cursor = start;
    for (const TaskItem *task : tasks) {
        if (!isOpen(*task))
            continue;
        cursor = addWork(remainingMinutes(*task, start), cursor, walk);
    }
    return cursor;
}

qint64 Projection::availableWorkMinutes(const QDateTime &start, const QDateTime &end,
                                        const QList<CalendarBlock> &calendarBlocks)
{
    if (!(end > start))
        return 0;
    std::vector<std::pair<QDateTime, QDateTime>> intervals;
    for (const CalendarBlock &b : calendarBlocks) {
        if (b.isAllDay || !(b.endDate > start) || !(b.startDate < end))
            continue;
        intervals.emplace_back(std::max(b.startDate, start), std::min(b.endDate, end));
    }
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::pair<QDateTime, QDateTime>> merged;
    for (const auto &interval : intervals) {
        if (!merged.empty() && interval.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, interval.second);
        else
            merged.push_back(interval);
    }
    qint64 busy = 0;
    for (const auto &[from, to] : merged)
        busy = saturatingAdd(busy, std::max<qint64>(0, wholeMinutesBetween(from, to)));
    return std::max<qint64>(0, saturatingSub(wholeMinutesBetween(start, end), busy));
}

Projection::PlanningCapacity Projection::planningCapacity(const QDateTime &start, const QDateTime &targetEndTime,
                                                          const std::vector<TaskItem *> &tasks,
                                                          const QList<CalendarBlock> &calendarBlocks)
{
    PlanningCapacity capacity;
    for (const TaskItem *task : tasks) {
        if (isOpen(*task))
            capacity.taskMinutes = saturatingAdd(capacity.taskMinutes, remainingMinutes(*task, start));
    }
    capacity.projectedEndTime = endTime(start, tasks, calendarBlocks);
    capacity.availableMinutes = availableWorkMinutes(start, targetEndTime, calendarBlocks);
    capacity.differenceMinutes = wholeMinutesBetween(targetEndTime, capacity.projectedEndTime);
    return capacity;
}
