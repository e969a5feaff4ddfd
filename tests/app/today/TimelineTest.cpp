/*
 * Checks how a day's tasks are laid out on a timeline around calendar blocks. Most tests hand
 * buildTimelineItems a task list, a block list and an explicit "now", then compare the ids, order
 * and planned spans of the items that come back. The TimelineIntervals tests call the underlying
 * steps directly: which spans are reserved, where the next free instant lies, and where a task of
 * a given length fits. The last test covers the text comparison that settles ties between items
 * with equal starts. All times are built in Tokyo time, mostly with "now" at 10:00.
 */
#include "app/today/Timeline.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets just the id, the two times and the all-day flag, and leaves the other fields at their
// defaults. The times are taken as given, so a test can also build an inverted block.
CalendarBlock block(const QString &id, QDateTime start, QDateTime end, bool allDay = false)
{
    CalendarBlock b;
    b.id = id;
    b.startDate = std::move(start);
    b.endDate = std::move(end);
    b.isAllDay = allDay;
    return b;
}

struct Span
{
    QDateTime start;
    QDateTime end;
};

// The tests work with raw TaskItem pointers while the fixture keeps ownership, so a task lives
// until its test ends.
class Timeline : public ::testing::Test
{
protected:
    ScopedUserCalendar calendar{kTokyo};
    FixedClock clock{tokyoAt(10, 0)};
    // Holds pointers rather than the tasks themselves, so a pointer returned by task() stays valid
    // when the vector grows.
    std::vector<std::unique_ptr<TaskItem>> owned;

    // A task with `remainingSeconds` left of its estimate at any moment (it is not running).
    TaskItem *task(qint64 remainingSeconds, const char *uuid = nullptr)
    {
        // The estimate is in whole minutes, so it is rounded up here and the surplus is booked
        // below as time already worked. For 61 seconds: (61 + 59) / 60 = 2 minutes of estimate and
        // 120 - 61 = 59 seconds worked, which leaves 61. For 0 both values are 0.
        const qint64 estimateMinutes = (remainingSeconds + 59) / 60;
        owned.push_back(
            std::make_unique<TaskItem>(QStringLiteral("t"), estimateMinutes, tokyoAt(9, 0), TaskSource::planned, 0));
        TaskItem *item = owned.back().get();
        item->setActualSeconds(estimateMinutes * 60 - remainingSeconds);
        // A fixed id matters just where a test depends on the order of equal starts. The parse
        // result is dereferenced directly, so the text must be a valid UUID.
        if (uuid)
            item->setId(*parseUuid(QString::fromLatin1(uuid)));
        return item;
    }

    // The task keeps 30 minutes of estimate, so a test can tell whether a span came from the
    // scheduled times or from the estimate. Either time may be absent.
    TaskItem *calendarTask(std::optional<QDateTime> start, std::optional<QDateTime> end)
    {
        TaskItem *item = task(30 * 60);
        item->setSource(TaskSource::calendar);
        item->setScheduledStartAt(start);
        item->setScheduledEndAt(end);
        return item;
    }

    static QStringList ids(const std::vector<TodayTimelineItem> &items)
    {
        QStringList out;
        for (const auto &item : items)
            out << item.id;
        return out;
    }
};

// Prints the item id on failure, because one test often checks several items in a row.
void expectSpan(const TodayTimelineItem &item, const QDateTime &start, const QDateTime &end)
{
    EXPECT_EQ(item.plannedStart, start) << item.id.toStdString();
    EXPECT_EQ(item.plannedEnd, end) << item.id.toStdString();
}

} // namespace

TEST_F(Timeline, EmptyInputsAndBlocksAloneAreOrderedByStart)
{
    EXPECT_TRUE(buildTimelineItems({}, {}, tokyoAt(10, 0)).empty());

    // The later block is passed first, so the expected order can only come from sorting.
    const auto items = buildTimelineItems({},
                                          {block(QStringLiteral("late"), tokyoAt(15, 0), tokyoAt(16, 0)),
                                           block(QStringLiteral("early"), tokyoAt(11, 0), tokyoAt(12, 0))},
                                          tokyoAt(10, 0));
    EXPECT_EQ(ids(items), (QStringList{QStringLiteral("calendar-early"), QStringLiteral("calendar-late")}));
    for (const auto &item : items)
        EXPECT_EQ(item.kind, TodayTimelineItem::Kind::calendar);
}

TEST_F(Timeline, RemainingSecondsCountStartedMinutesAsWhole)
{
    struct Case
    {
        qint64 remainingSeconds;
        qint64 minutes;
    };
    // The layout counts a started minute as a full one: 61 seconds from 10:00 end at 10:02, and 1
    // second ends at 10:01. Zero seconds give an empty span at 10:00, and the task is still
    // listed.
    for (const Case &c : {Case{1, 1}, Case{60, 1}, Case{61, 2}, Case{0, 0}, Case{1500, 25}}) {
        SCOPED_TRACE(c.remainingSeconds);
        TaskItem *a = task(c.remainingSeconds);
        const auto items = buildTimelineItems({a}, {}, tokyoAt(10, 0));
        // Stops the test here if the count is wrong, since items[0] is read next.
        ASSERT_EQ(items.size(), 1u);
        expectSpan(items[0], tokyoAt(10, 0), tokyoAt(10, 0).addSecs(c.minutes * 60));
    }
}

TEST_F(Timeline, TasksAreLaidOneAfterAnotherAroundBlocks)
{
    struct Case
    {
        const char *name;
        QList<CalendarBlock> blocks;
        QDateTime now;
        Span expected;
    };
    // Each case places one 30-minute task. In the first, 10:00 to 10:30 would run into the block
    // at 10:15, so the task is not split but starts at 11:00. In the third, 10:15 lies in block a,
    // whose end at 11:00 lies in block b, so the task lands at 12:00.
    const std::vector<Case> cases{
        {"a task that does not fit before a block moves behind it whole",
         {block(QStringLiteral("b"), tokyoAt(10, 15), tokyoAt(11, 0))},
         tokyoAt(10, 0),
         {tokyoAt(11, 0), tokyoAt(11, 30)}},
        {"touching is no overlap",
         {block(QStringLiteral("b"), tokyoAt(10, 30), tokyoAt(11, 0))},
         tokyoAt(10, 0),
         {tokyoAt(10, 0), tokyoAt(10, 30)}},
        {"overlapping blocks are jumped one after the other",
         {block(QStringLiteral("a"), tokyoAt(10, 0), tokyoAt(11, 0)),
          block(QStringLiteral("b"), tokyoAt(10, 30), tokyoAt(12, 0))},
         tokyoAt(10, 15),
         {tokyoAt(12, 0), tokyoAt(12, 30)}},
        {"a block that began before now reserves its whole interval",
         {block(QStringLiteral("b"), tokyoAt(9, 30), tokyoAt(10, 20))},
         tokyoAt(10, 0),
         {tokyoAt(10, 20), tokyoAt(10, 50)}},
        {"an all-day block reserves nothing",
         {block(QStringLiteral("b"), tokyoAt(0, 0), tokyoAt(23, 59), true)},
         tokyoAt(10, 0),
         {tokyoAt(10, 0), tokyoAt(10, 30)}},
        {"a block that ended at now is dropped",
         {block(QStringLiteral("b"), tokyoAt(9, 0), tokyoAt(10, 0))},
         tokyoAt(10, 0),
         {tokyoAt(10, 0), tokyoAt(10, 30)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskItem *a = task(30 * 60);
        const auto items = buildTimelineItems({a}, c.blocks, c.now);
        // The result may list blocks beside the task. Their task pointer is null, so the first
        // item with a non-null one is the task.
        const auto found = std::find_if(items.begin(), items.end(), [](const auto &i) { return i.task; });
        ASSERT_NE(found, items.end());
        expectSpan(*found, c.expected.start, c.expected.end);
    }
}

TEST_F(Timeline, ListedBlocksFollowTheirVisibility)
{
    // The block that ended at 9:00 and the all-day block are both left out of the list, which
    // leaves the running block and the task.
    const auto items = buildTimelineItems({task(30 * 60)},
                                          {block(QStringLiteral("past"), tokyoAt(8, 0), tokyoAt(9, 0)),
                                           block(QStringLiteral("allDay"), tokyoAt(0, 0), tokyoAt(23, 0), true),
                                           block(QStringLiteral("running"), tokyoAt(9, 30), tokyoAt(10, 20))},
                                          tokyoAt(10, 0));
    // The running block keeps its own (past) start and so comes first; the task starts at its end.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, QStringLiteral("calendar-running"));
    EXPECT_EQ(items[0].start(), tokyoAt(9, 30));
    expectSpan(items[1], tokyoAt(10, 20), tokyoAt(10, 50));
}

TEST_F(Timeline, ZeroMinuteTaskStaysAtTheFirstFreeInstant)
{
    // Both start at 10:10; their ids put the used-up one first.
    TaskItem *used = task(0, "00000000-0000-4000-8000-000000000001");
    TaskItem *next = task(10 * 60, "FFFFFFFF-0000-4000-8000-000000000001");
    // Now lies inside the block, so the first free instant is 10:10. The used-up task takes no
    // time there, and the next task can start at the same instant.
    const auto items = buildTimelineItems({used, next}, {block(QStringLiteral("b"), tokyoAt(9, 50), tokyoAt(10, 10))},
                                          tokyoAt(10, 0));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, QStringLiteral("calendar-b"));
    expectSpan(items[1], tokyoAt(10, 10), tokyoAt(10, 10));
    expectSpan(items[2], tokyoAt(10, 10), tokyoAt(10, 20));
}

TEST_F(Timeline, CalendarTasksKeepTheirOwnTimes)
{
    // A calendar task later today: the task before it avoids it, the task after it starts at its end
    // although time was free before it.
    TaskItem *before = task(30 * 60);
    TaskItem *meeting = calendarTask(tokyoAt(10, 45), tokyoAt(11, 15));
    TaskItem *after = task(10 * 60);
    // The last task needs 10 minutes and would fit between 10:30 and 10:45. It still starts at
    // 11:15, because tasks keep their list order and the calendar task moves the position on to
    // its own end.
    auto items = buildTimelineItems({before, meeting, after}, {}, tokyoAt(10, 0));
    ASSERT_EQ(items.size(), 3u);
    expectSpan(items[0], tokyoAt(10, 0), tokyoAt(10, 30));
    expectSpan(items[1], tokyoAt(10, 45), tokyoAt(11, 15));
    expectSpan(items[2], tokyoAt(11, 15), tokyoAt(11, 25));

    // A task that would overlap it moves behind it.
    TaskItem *long_ = task(60 * 60);
    // The meeting comes second in the input, yet the first task already avoids it: 10:00 to 11:00
    // would cross 10:45. Calendar spans therefore have to be reserved before any task is placed.
    items = buildTimelineItems({long_, meeting}, {}, tokyoAt(10, 0));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].task, meeting);
    EXPECT_EQ(items[1].task, long_);
    expectSpan(items[1], tokyoAt(11, 15), tokyoAt(12, 15));
}

TEST_F(Timeline, PastOrIncompleteCalendarTasks)
{
    // Past: listed at its own times (so it sorts near the top), reserves nothing, cursor stays.
    TaskItem *past = calendarTask(tokyoAt(8, 0), tokyoAt(9, 0));
    TaskItem *a = task(30 * 60);
    // The past task is passed last and comes out first, since the list is sorted by start after
    // the layout.
    auto items = buildTimelineItems({a, past}, {}, tokyoAt(10, 0));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].task, past);
    expectSpan(items[0], tokyoAt(8, 0), tokyoAt(9, 0));
    expectSpan(items[1], tokyoAt(10, 0), tokyoAt(10, 30));

    // Without an end it is laid out like any other task from its remaining estimate.
    TaskItem *noEnd = calendarTask(tokyoAt(12, 0), std::nullopt);
    // The stored 12:00 start has no effect without an end; the 30 minutes of estimate are laid out
    // from now.
    items = buildTimelineItems({noEnd}, {}, tokyoAt(10, 0));
    expectSpan(items[0], tokyoAt(10, 0), tokyoAt(10, 30));

    // An inverted span reserves nothing but is still listed at its stored times.
    TaskItem *inverted = calendarTask(tokyoAt(10, 20), tokyoAt(10, 10));
    TaskItem *b = task(30 * 60);
    // Task b runs from 10:00 to 10:30, straight across both stored times of the inverted task, and
    // is not moved by them.
    items = buildTimelineItems({b, inverted}, {}, tokyoAt(10, 0));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].task, b);
    expectSpan(items[0], tokyoAt(10, 0), tokyoAt(10, 30));
    expectSpan(items[1], tokyoAt(10, 20), tokyoAt(10, 10));
}

TEST_F(Timeline, EqualStartsAreOrderedByIdText)
{
    // Two 0-minute tasks at the same instant: by UUID text, whatever their input order.
    TaskItem *high = task(0, "F0000000-0000-4000-8000-000000000000");
    TaskItem *low = task(0, "0A000000-0000-4000-8000-000000000000");
    // Both input orders are tried, because a stable sort on the start alone would pass for one of
    // them.
    for (const auto &input : {std::vector<TaskItem *>{high, low}, std::vector<TaskItem *>{low, high}}) {
        const auto items = buildTimelineItems(input, {}, tokyoAt(10, 0));
        EXPECT_EQ(ids(items),
                  (QStringList{QStringLiteral("task-0A000000-0000-4000-8000-000000000000"),
                               QStringLiteral("task-F0000000-0000-4000-8000-000000000000")}));
    }
    // A block and a calendar task starting at the same instant: the block first ("calendar-" < "task-").
    TaskItem *meeting = calendarTask(tokyoAt(10, 30), tokyoAt(11, 0));
    // The block id "zzz" would sort after any UUID, so this order shows that the prefix decides
    // and not the id behind it.
    const auto items = buildTimelineItems({meeting}, {block(QStringLiteral("zzz"), tokyoAt(10, 30), tokyoAt(10, 45))},
                                          tokyoAt(10, 0));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, QStringLiteral("calendar-zzz"));
    EXPECT_EQ(items[1].task, meeting);
}

TEST_F(Timeline, DuplicateBlockIdsAreNotMerged)
{
    // Item ids are derived from block ids, so two items can share one id and it cannot serve as a
    // unique key.
    const auto items = buildTimelineItems({},
                                          {block(QStringLiteral("x"), tokyoAt(11, 0), tokyoAt(12, 0)),
                                           block(QStringLiteral("x"), tokyoAt(13, 0), tokyoAt(14, 0))},
                                          tokyoAt(10, 0));
    EXPECT_EQ(ids(items), (QStringList{QStringLiteral("calendar-x"), QStringLiteral("calendar-x")}));
}

TEST(TimelineIntervals, ReservedIntervalsAndFreeInstants)
{
    ScopedUserCalendar calendar{kTokyo};
    // The first two intervals overlap and together cover 10:00 to 12:00. The free gap before the
    // third is exactly 60 minutes long.
    const std::vector<TimelineReservedInterval> intervals{
        {tokyoAt(10, 0), tokyoAt(11, 0)}, {tokyoAt(10, 30), tokyoAt(12, 0)}, {tokyoAt(13, 0), tokyoAt(14, 0)}};
    struct Case
    {
        QDateTime from;
        QDateTime expected;
    };
    // An interval includes its start and excludes its end: 10:00 is pushed to 12:00, while 12:00
    // itself is free. 10:45 lies in both of the first two intervals and also ends up at 12:00.
    for (const Case &c : {Case{tokyoAt(9, 0), tokyoAt(9, 0)}, Case{tokyoAt(10, 0), tokyoAt(12, 0)},
                          Case{tokyoAt(10, 45), tokyoAt(12, 0)}, Case{tokyoAt(12, 0), tokyoAt(12, 0)},
                          Case{tokyoAt(13, 59), tokyoAt(14, 0)}}) {
        EXPECT_EQ(firstAvailableStart(c.from, intervals), c.expected) << c.from.toString().toStdString();
    }
    // A later interval that covers the instant an earlier pass reached: passes repeat until nothing moves.
    const std::vector<TimelineReservedInterval> reversed{{tokyoAt(11, 0), tokyoAt(12, 0)},
                                                         {tokyoAt(10, 0), tokyoAt(11, 0)}};
    EXPECT_EQ(firstAvailableStart(tokyoAt(10, 0), reversed), tokyoAt(12, 0));

    // 9:00 to 10:30 overlaps the first interval; 12:00 to 13:30 the third; so it goes behind both.
    EXPECT_EQ(scheduledRange(tokyoAt(9, 0), 90, intervals), std::make_pair(tokyoAt(14, 0), tokyoAt(15, 30)));
    // 60 minutes fill the gap up to 13:00 exactly and may touch the next interval. With 61 minutes
    // the range would reach 13:01, so it moves to 14:00 as a whole.
    EXPECT_EQ(scheduledRange(tokyoAt(12, 0), 60, intervals), std::make_pair(tokyoAt(12, 0), tokyoAt(13, 0)));
    EXPECT_EQ(scheduledRange(tokyoAt(12, 0), 61, intervals), std::make_pair(tokyoAt(14, 0), tokyoAt(15, 1)));
    // A negative length counts as zero, so the range never ends before it starts.
    EXPECT_EQ(scheduledRange(tokyoAt(9, 0), -5, intervals), std::make_pair(tokyoAt(9, 0), tokyoAt(9, 0)));
    // This many minutes cannot be expressed as seconds in a qint64. Only the start is pinned down;
    // the end is left open.
    EXPECT_EQ(scheduledRange(tokyoAt(9, 0), std::numeric_limits<qint64>::max(), {}).first, tokyoAt(9, 0));
}

TEST(TimelineIntervals, CalendarReservationsDropEndedAndEmptySpans)
{
    ScopedUserCalendar calendar{kTokyo};
    std::vector<std::unique_ptr<TaskItem>> owned;
    // The source is set as raw text, so one task can carry calendar times without being a calendar
    // task.
    const auto calendarTask = [&](QDateTime start, QDateTime end, const char *source = "calendar") {
        owned.push_back(std::make_unique<TaskItem>(QStringLiteral("c"), 30, tokyoAt(9, 0), TaskSource::planned, 0));
        owned.back()->setSourceRaw(QString::fromLatin1(source));
        owned.back()->setScheduledStartAt(start);
        owned.back()->setScheduledEndAt(end);
        return owned.back().get();
    };
    // Only the first task reserves time. The second ended before now, the third is empty, and the
    // fourth has the source "planned".
    const std::vector<TaskItem *> tasks{
        calendarTask(tokyoAt(13, 0), tokyoAt(14, 0)), calendarTask(tokyoAt(8, 0), tokyoAt(9, 0)),
        calendarTask(tokyoAt(11, 0), tokyoAt(11, 0)), calendarTask(tokyoAt(12, 0), tokyoAt(12, 30), "planned")};
    // The inverted block lies after now, so it is dropped for its shape and not for being over. In
    // the result the block at 10:00 comes before the task at 13:00, in order of start.
    const auto intervals = calendarReservedIntervals(
        tasks,
        {block(QStringLiteral("b"), tokyoAt(10, 0), tokyoAt(10, 30)),
         block(QStringLiteral("inverted"), tokyoAt(16, 0), tokyoAt(15, 0))},
        tokyoAt(10, 0));
    EXPECT_EQ(
        intervals,
        (std::vector<TimelineReservedInterval>{{tokyoAt(10, 0), tokyoAt(10, 30)}, {tokyoAt(13, 0), tokyoAt(14, 0)}}));
}

TEST(TimelineText, OrdersByScalarValues)
{
    EXPECT_LT(compareTextScalars(QStringLiteral("calendar-x"), QStringLiteral("task-x")), 0);
    EXPECT_EQ(compareTextScalars(QStringLiteral("a"), QStringLiteral("a")), 0);
    EXPECT_LT(compareTextScalars(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    // U+FF61 sorts before U+1F600 by scalar value, although its UTF-16 unit is larger.
    EXPECT_LT(compareTextScalars(QString(QChar(0xFF61)), QString::fromUcs4(U"\U0001F600")), 0);
    // A decomposed "é" equals the composed one.
    EXPECT_EQ(compareTextScalars(QStringLiteral("e\u0301"), QStringLiteral("\u00e9")), 0);
}
