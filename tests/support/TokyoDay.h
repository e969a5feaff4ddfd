#pragma once

#include "support/TestEnvironment.h"

#include <QDateTime>

// The zone and the day most tests fix the user's calendar and clock to: Monday 14 December 2026 in
// Tokyo (ScopedUserCalendar calendar{kTokyo, 2}; FixedClock clock{tokyoAt(9)};).
inline constexpr const char *kTokyo = "Asia/Tokyo";

// A wall-clock time in Tokyo on a day of December 2026.
inline QDateTime tokyoOn(int day, int hour, int minute = 0, int second = 0)
{
    return zonedTime(kTokyo, 2026, 12, day, hour, minute, second);
}

// A wall-clock time in Tokyo on the 14th.
inline QDateTime tokyoAt(int hour, int minute = 0, int second = 0)
{
    return tokyoOn(14, hour, minute, second);
}
