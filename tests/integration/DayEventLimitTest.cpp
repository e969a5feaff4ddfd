#include "integration/DayEventLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr qint64 kMinuteMs = 60'000;

DayEventTimes timed(int startMinute, int minutes)
{
    return {startMinute * kMinuteMs, (startMinute + minutes) * kMinuteMs, false};
}

std::vector<qsizetype> keptAt(const std::vector<DayEventTimes> &events, qsizetype limit, int minute)
{
    return chooseDayEvents(events, limit, minute * kMinuteMs).kept;
}

} // namespace

TEST(DayEventLimit, KeepsWhatIsAheadEarliestFirstAndFillsWithWhatEndedLast)
{
    // Ten timed events of 30 minutes, listed out of order; two all-day events between them.
    std::vector<DayEventTimes> events;
    const int starts[] = {600, 660, 540, 720, 480, 780, 420, 840, 360, 900}; // minutes after midnight
    for (const int start : starts)
        events.push_back(timed(start, 30));
    events.insert(events.begin() + 3, DayEventTimes{0, 24 * 60 * kMinuteMs, true});
    events.insert(events.begin() + 7, DayEventTimes{0, 24 * 60 * kMinuteMs, true});
    // By start: 6:00 (10), 7:00 (8), 8:00 (5), 9:00 (2), 10:00 (0), 11:00 (1), 12:00 (4),
    // 13:00 (6), 14:00 (9), 15:00 (11); the all-day ones are 3 and 7.
    const struct
    {
        const char *name;
        qsizetype limit;
        int minute;
        std::vector<qsizetype> kept;
        qsizetype ended;
        qsizetype later;
        qsizetype allDay;
    } cases[] = {
        {"everything fits", 20, 600, {3, 7, 10, 8, 5, 2, 0, 1, 4, 6, 9, 11}, 0, 0, 0},
        {"before the day: the earliest", 3, 0, {3, 7, 10, 8, 5}, 0, 7, 0},
        {"in progress and the next ones", 3, 610, {3, 7, 0, 1, 4}, 4, 3, 0},
        {"an event ending now has ended", 3, 630, {3, 7, 1, 4, 6}, 5, 2, 0},
        {"few ahead: those that ended last fill", 4, 800, {3, 7, 4, 6, 9, 11}, 6, 0, 0},
        {"after the day: the last to end", 2, 1440, {3, 7, 9, 11}, 8, 0, 0},
        {"all-day events have a limit of their own", 1, 610, {3, 0}, 4, 5, 1},
        {"no room", 0, 610, {}, 4, 6, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DayEventChoice choice = chooseDayEvents(events, c.limit, c.minute * kMinuteMs);
        EXPECT_EQ(choice.kept, c.kept);
        EXPECT_EQ(choice.leftOutEnded, c.ended);
        EXPECT_EQ(choice.leftOutLater, c.later);
        EXPECT_EQ(choice.leftOutAllDay, c.allDay);
        // The timed ones left out are exactly the timed ones not kept.
        std::set<qsizetype> expectedOut;
        for (qsizetype i = 0; i < qsizetype(events.size()); ++i) {
            if (!events[size_t(i)].isAllDay && std::find(c.kept.begin(), c.kept.end(), i) == c.kept.end())
                expectedOut.insert(i);
        }
        EXPECT_EQ(std::set<qsizetype>(choice.leftOutTimed.begin(), choice.leftOutTimed.end()), expectedOut);
        EXPECT_EQ(choice.leftOutTimed.size(), expectedOut.size());
    }
}

TEST(DayEventLimit, EventsOfTheSameStartOrEndAreChosenInTheOrderGiven)
{
    // Six events at 10:00 and a limit of four: the first four listed; after they all ended, the
    // first four listed again (ends tie too), whichever way a sort would break the ties.
    std::vector<DayEventTimes> events(6, timed(600, 30));
    EXPECT_EQ(keptAt(events, 4, 0), (std::vector<qsizetype>{0, 1, 2, 3}));
    EXPECT_EQ(keptAt(events, 4, 700), (std::vector<qsizetype>{0, 1, 2, 3}));
}

TEST(DayEventLimit, AsTheDayMovesOnAKeptEventLeavesOnlyOnceEnded)
{
    // A crowded day of overlapping events of varied lengths, chosen every minute: an event kept a
    // minute earlier and left out now has ended, and the day keeps as many as before.
    std::vector<DayEventTimes> events;
    for (int i = 0; i < 600; ++i)
        events.push_back(timed((i * 37) % (24 * 60), 5 + (i * 13) % 90));
    for (const qsizetype limit : {qsizetype(50), qsizetype(300), qsizetype(590)}) {
        SCOPED_TRACE(limit);
        std::vector<qsizetype> before = keptAt(events, limit, 0);
        for (int minute = 1; minute <= 25 * 60; ++minute) {
            const std::vector<qsizetype> now = keptAt(events, limit, minute);
            const std::set<qsizetype> kept(now.begin(), now.end());
            for (const qsizetype i : before) {
                if (kept.count(i) == 0) {
                    ASSERT_LE(events[size_t(i)].endMs, minute * kMinuteMs)
                        << "event " << i << " left before its end at minute " << minute;
                }
            }
            ASSERT_EQ(qsizetype(now.size()), std::min<qsizetype>(limit, qsizetype(events.size())));
            before = now;
        }
    }
}
