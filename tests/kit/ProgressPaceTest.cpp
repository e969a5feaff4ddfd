/*
 * Feeds scripted sequences of readings to a ProgressPace under a fixed clock and compares, reading
 * by reading, whether isDue() lets it through. The answer depends on the phase, on the time since
 * the last reading shown and on reset(), so every case gets a new clock and a new pace.
 */
#include "kit/ProgressPace.h"

#include "model/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each reading: the time since the one before (negative: the clock set back), its phase, and
// whether it is shown.
struct PaceReading
{
    qint64 laterMs;
    int phase;
    bool shown;
};

struct PaceCase
{
    const char *what;
    std::vector<PaceReading> readings;
    // Whether the display goes (reset) before the last reading.
    bool resetBeforeLast = false;
};

TEST(ProgressPaceTest, ShowsAReadingAtMostEveryIntervalButANewPhaseAtOnce)
{
    constexpr qint64 every = ProgressPace::kEveryMs;
    // The half-interval cases add up to a full interval only while kEveryMs is even. In the clock
    // set back case the reading at -1 ms is shown and becomes the new start, so the one 1 ms later
    // is too early.
    const PaceCase cases[] = {
        {"the first reading", {{0, 0, true}}},
        {"the same phase at once", {{0, 0, true}, {0, 0, false}}},
        {"the same phase just short of the interval", {{0, 1, true}, {every - 1, 1, false}}},
        {"the same phase at the interval", {{0, 1, true}, {every, 1, true}}},
        {"the interval counts from the last shown, not the last taken",
         {{0, 1, true}, {every / 2, 1, false}, {every / 2, 1, true}, {every / 2, 1, false}}},
        {"another phase at once", {{0, 0, true}, {1, 1, true}, {1, 2, true}}},
        {"the interval after another phase counts from its first reading",
         {{0, 0, true}, {every / 2, 1, true}, {every / 2, 1, false}, {every / 2, 1, true}}},
        {"back to an earlier phase at once", {{0, 1, true}, {1, 0, true}}},
        {"a clock set back", {{0, 1, true}, {-1, 1, true}, {1, 1, false}}},
        {"the first reading after the display went", {{0, 1, true}, {1, 1, true}}, true},
    };
    for (const PaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
        ProgressPace pace;
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            const PaceReading &reading = c.readings[i];
            SCOPED_TRACE(i);
            clock.advanceMilliseconds(reading.laterMs);
            // Without the reset this reading, 1 ms after one of the same phase, would be held
            // back.
            if (c.resetBeforeLast && i + 1 == c.readings.size())
                pace.reset();
            // Asked once per reading, since a true answer also restarts the interval.
            EXPECT_EQ(pace.isDue(reading.phase), reading.shown);
        }
    }
}

} // namespace
