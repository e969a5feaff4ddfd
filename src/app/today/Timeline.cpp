/*
 * Plans the day by moving one cursor through the tasks in the order given, starting at now.
 * buildTimelineItems drops the blocks that are all-day or over, and calendarReservedIntervals
 * turns the rest and the calendar tasks into reserved time. An ordinary task then gets its span
 * from scheduledRange, which asks firstAvailableStart for free instants, and the cursor moves to
 * the end of that span. Event rows are appended last, and a final sort by start merges them with
 * the tasks.
 */
#include "Timeline.h"

#include "engine/Projection.h"
#include "model/Models.h"
#include "model/TextHelpers.h"

#include <algorithm>

namespace {

// The timeline goes by the stored source text, so only a task stored as "calendar" keeps its
// event's own times.
bool isStoredAsCalendarTask(const TaskItem &task)
{
    return task.sourceRaw() == u"calendar";
}

// Guards the places that dereference both optionals. A calendar task with only one of the two
// times fails it, so it reserves nothing and is laid out from the cursor like an ordinary task.
bool hasEventTimes(const TaskItem &task)
{
    return task.scheduledStartAt().has_value() && task.scheduledEndAt().has_value();
}

QString taskItemId(const TaskItem &task)
{
    return QStringLiteral("task-") + uuidText(task.id());
}

// A remaining estimate in whole minutes, a started minute counting as a whole one.
qint64 minutesFromSeconds(qint64 seconds)
{
    // 60 seconds give 1, 61 give 2, and zero or less gives 0. Testing the remainder instead of
    // adding 59 first keeps very large values from overflowing.
    return seconds > 0 ? seconds / 60 + (seconds % 60 != 0 ? 1 : 0) : 0;
}

} // namespace

int compareTextScalars(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    // Composition makes "é" as one character equal to "e" plus an accent. UCS-4 is needed because
    // UTF-16 surrogates would order characters beyond U+FFFF before those from U+E000 to U+FFFF.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [ix, iy] = std::mismatch(x.cbegin(), x.cend(), y.cbegin(), y.cend());
    if (ix == x.cend())
        return iy == y.cend() ? 0 : -1;
    if (iy == y.cend())
        return 1;
    return *ix < *iy ? -1 : 1;
}

QDateTime firstAvailableStart(const QDateTime &from, const std::vector<TimelineReservedInterval> &intervals)
{
    QDateTime t = from;
    bool moved = true;
    while (moved) {
        moved = false;
        // Moving t to an interval's end can put it inside another one, so the pass repeats until
        // nothing moves it, whatever the order of the intervals. With 9:00 to 9:30 and 9:30 to
        // 10:00 reserved, 9:10 becomes 10:00. Each move makes t later, so the loop ends.
        for (const TimelineReservedInterval &interval : intervals) {
            if (interval.start <= t && t < interval.end) {
                t = interval.end;
                moved = true;
            }
        }
    }
    return t;
}

std::pair<QDateTime, QDateTime> scheduledRange(const QDateTime &startingAt, qint64 minutes,
                                               const std::vector<TimelineReservedInterval> &intervals)
{
    const qint64 length = std::max<qint64>(0, minutes);
    QDateTime start = firstAvailableStart(startingAt, intervals);
    for (;;) {
        // addingMinutes keeps the start when the sum cannot be represented.
        const QDateTime end = Projection::addingMinutes(start, length);
        // Touching is no overlap, so a task may end exactly when an event starts. From 9:00, a
        // 30-minute task meets an event from 9:20 to 10:00 and is placed at 10:00 to 10:30. A span
        // of zero length fits at once, since start is already known to be uncovered.
        const auto overlapping = std::find_if(
            intervals.cbegin(), intervals.cend(),
            [&](const TimelineReservedInterval &i) { return i.end > start && i.start < end; });
        if (overlapping == intervals.cend())
            return {start, end};
        // The start only grows (to the end of an interval that lies after it), so this ends.
        start = firstAvailableStart(overlapping->end, intervals);
    }
}

std::vector<TimelineReservedInterval> calendarReservedIntervals(const std::vector<TaskItem *> &tasks,
                                                                const QList<CalendarBlock> &blocks,
                                                                const QDateTime &now)
{
    std::vector<TimelineReservedInterval> intervals;
    for (const TaskItem *task : tasks) {
        // An event in progress still reserves its time; one that ends exactly at now does not.
        if (isStoredAsCalendarTask(*task) && hasEventTimes(*task) && *task->scheduledEndAt() > now)
            intervals.push_back({*task->scheduledStartAt(), *task->scheduledEndAt()});
    }
    for (const CalendarBlock &block : blocks)
        intervals.push_back({block.startDate, block.endDate});
    // An empty interval at 9:10 would pass the overlap test against a span from 9:00 to 9:30 and
    // push that task to 9:10 for nothing.
    std::erase_if(intervals, [](const TimelineReservedInterval &i) { return !(i.end > i.start); });
    std::stable_sort(
        intervals.begin(), intervals.end(),
        [](const TimelineReservedInterval &a, const TimelineReservedInterval &b) { return a.start < b.start; });
    return intervals;
}

std::vector<TodayTimelineItem> buildTimelineItems(const std::vector<TaskItem *> &tasks,
                                                  const QList<CalendarBlock> &calendarBlocks, const QDateTime &now)
{
    QList<CalendarBlock> visible;
    for (const CalendarBlock &block : calendarBlocks) {
        if (!block.isAllDay && block.endDate > now)
            visible.append(block);
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const CalendarBlock &a, const CalendarBlock &b) { return a.startDate < b.startDate; });

    // Built before the loop from the whole task list, so a task placed early already avoids an
    // event whose calendar task comes later in the list.
    const std::vector<TimelineReservedInterval> reserved = calendarReservedIntervals(tasks, visible, now);

    std::vector<TodayTimelineItem> items;
    items.reserve(tasks.size() + size_t(visible.size()));
    QDateTime cursor = now;
    for (TaskItem *task : tasks) {
        TodayTimelineItem item;
        item.id = taskItemId(*task);
        item.kind = TodayTimelineItem::Kind::task;
        item.task = task;
        if (isStoredAsCalendarTask(*task) && hasEventTimes(*task)) {
            // An event keeps its own times; the tasks after it start no earlier than its end.
            item.plannedStart = *task->scheduledStartAt();
            item.plannedEnd = *task->scheduledEndAt();
            // The cursor never moves back: at 9:00, an event that ended at 8:30 leaves it alone.
            // An event from 14:00 to 15:00 moves it to 15:00, so tasks later in the list do not
            // fill the gap before that event.
            if (item.plannedEnd >= cursor)
                cursor = item.plannedEnd;
        } else {
            const qint64 minutes = minutesFromSeconds(Projection::remainingSeconds(*task, now));
            std::tie(item.plannedStart, item.plannedEnd) = scheduledRange(cursor, minutes, reserved);
            cursor = item.plannedEnd;
        }
        items.push_back(std::move(item));
    }
    for (const CalendarBlock &block : std::as_const(visible)) {
        TodayTimelineItem item;
        item.id = QStringLiteral("calendar-") + block.id;
        item.kind = TodayTimelineItem::Kind::calendar;
        item.block = block;
        items.push_back(std::move(item));
    }

    // List order has only steered the cursor; from here time decides. A task with nothing left to
    // do ends where it starts, so the next one can share its start, and then the id text orders
    // the two.
    std::stable_sort(items.begin(), items.end(), [](const TodayTimelineItem &a, const TodayTimelineItem &b) {
        const QDateTime sa = a.start();
        const QDateTime sb = b.start();
        if (sa != sb)
            return sa < sb;
        return compareTextScalars(a.id, b.id) < 0;
    });
    return items;
}
