/*
 * Checks workSpansOfDay, which reduces a list of time entries to at most one span per task for a
 * given day. A span runs from the task's earliest start to its latest end, cut to the day's
 * bounds, with open entries measured up to now. The table feeds in entries for two tasks and
 * compares the span of the first.
 */
#include "engine/DayWork.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Entry
{
    int task; // 0 or 1
    QDateTime start;
    // No value means that the entry is still open.
    std::optional<QDateTime> end;
};

} // namespace

// The day is the 14th in Tokyo; "now" is 10:00 of it.
TEST(DayWork, EachTaskSpansItsEntriesInsideTheDay)
{
    const QUuid tasks[] = {QUuid::createUuid(), QUuid::createUuid()};
    const QDateTime dayStart = tokyoOn(14, 0);
    const QDateTime dayEnd = tokyoOn(15, 0);
    const QDateTime now = tokyoAt(10);
    struct Case
    {
        const char *name;
        std::vector<Entry> entries;
        std::optional<WorkSpan> first; // task 0's span; none: it has none
    };
    // A span covers the gaps as well: 9:20 to 9:30 and 9:45 to 9:50 give 9:20 to 9:50, not 15
    // minutes of work. An entry that ends exactly at midnight leaves no span on the new day, not
    // even an empty one.
    const std::vector<Case> cases{
        {"one entry", {{0, tokyoAt(9), tokyoAt(9, 10)}}, WorkSpan{tokyoAt(9), tokyoAt(9, 10)}},
        {"several, in any order, with another task's between",
         {{0, tokyoAt(9, 45), tokyoAt(9, 50)},
          {1, tokyoAt(9, 30), tokyoAt(9, 45)},
          {0, tokyoAt(9, 20), tokyoAt(9, 30)}},
         WorkSpan{tokyoAt(9, 20), tokyoAt(9, 50)}},
        {"an open entry counts up to now", {{0, tokyoAt(9, 40), {}}}, WorkSpan{tokyoAt(9, 40), now}},
        {"begun yesterday, counted from midnight",
         {{0, tokyoOn(13, 23, 40), tokyoAt(0, 20)}},
         WorkSpan{dayStart, tokyoAt(0, 20)}},
        {"closed at midnight belongs to yesterday", {{0, tokyoOn(13, 23, 40), dayStart}}, std::nullopt},
        {"yesterday's alone does not count, today's does",
         {{0, tokyoOn(13, 22), tokyoOn(13, 22, 30)}, {0, tokyoAt(8), tokyoAt(8, 5)}},
         WorkSpan{tokyoAt(8), tokyoAt(8, 5)}},
        {"running past midnight ends with the day",
         {{0, tokyoAt(23, 50), tokyoOn(15, 0, 30)}},
         WorkSpan{tokyoAt(23, 50), dayEnd}},
        {"tomorrow's is not today's", {{0, tokyoOn(15, 8), tokyoOn(15, 9)}}, std::nullopt},
        {"an end before its start (the clock set back) ends where it starts",
         {{0, tokyoAt(9, 30), tokyoAt(9, 10)}},
         WorkSpan{tokyoAt(9, 30), tokyoAt(9, 30)}},
        {"open, begun after now", {{0, tokyoAt(11), {}}}, WorkSpan{tokyoAt(11), tokyoAt(11)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The function takes raw pointers, so this vector keeps the entries alive for the call.
        // They sit on the heap, so their addresses hold while the vector grows.
        std::vector<std::unique_ptr<TimeEntry>> owned;
        std::vector<TimeEntry *> entries;
        for (const Entry &e : c.entries) {
            owned.push_back(std::make_unique<TimeEntry>(tasks[e.task], e.start, TimeEntryType::work));
            owned.back()->setEndedAt(e.end);
            entries.push_back(owned.back().get());
        }
        const WorkSpans spans = workSpansOfDay(entries, dayStart, dayEnd, now);
        EXPECT_EQ(spans.contains(tasks[0]), c.first.has_value());
        // A missing span has already failed the check above; the guard keeps the row from
        // dereferencing an empty optional.
        if (c.first && spans.contains(tasks[0])) {
            EXPECT_EQ(spans.value(tasks[0]), *c.first);
        }
        // Covers the other task's span too. Ends before starts are raised to the start, so 9:30 to
        // 9:10 becomes an empty span at 9:30.
        for (const WorkSpan &span : spans)
            EXPECT_LE(span.start, span.end);
    }
}
