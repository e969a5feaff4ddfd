/*
 * Runs the date and time helpers over tables of inputs and expected text: durations, clock
 * readings, day and time-of-day arithmetic, weekdays and short date formats. The zone-dependent
 * tests first put a ScopedUserCalendar in place, because local() reads UserCalendar::current() at
 * the moment it is called. Inputs are built with an explicit zone, so they are fixed instants
 * whichever calendar is current. Results are mostly compared as text that carries the zone
 * abbreviation, so a wrong offset fails as plainly as a wrong hour.
 */
#include "model/DateHelpers.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The abbreviation at the end separates instants that read the same on the wall, such as 01:30 EDT
// and 01:30 EST on the day the clocks go back.
QString local(const QDateTime &instant)
{
    return UserCalendar::current().toLocal(instant).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

} // namespace

// The sign stands once in front and a zero part is left out: 1530 is 25 × 60 + 30, and -60 has no
// minutes to show. The smallest qint64 has no positive counterpart, so negating it before dividing
// would overflow. Its last digit is one higher than that of the largest, hence 8 minutes where the
// other has 7.
TEST(MinutesText, FormatsWholeMinutes)
{
    const struct
    {
        qint64 minutes;
        const char *text;
    } cases[] = {
        {0, "0分"},
        {1, "1分"},
        {45, "45分"},
        {59, "59分"},
        {60, "1時間"},
        {61, "1時間1分"},
        {65, "1時間5分"},
        {120, "2時間"},
        {1440, "24時間"},
        {1530, "25時間30分"},
        {-1, "-1分"},
        {-5, "-5分"},
        {-60, "-1時間"},
        {-61, "-1時間1分"},
        {-90, "-1時間30分"},
        {std::numeric_limits<qint64>::max(), "153722867280912930時間7分"},
        {std::numeric_limits<qint64>::min(), "-153722867280912930時間8分"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(minutesText(c.minutes), QString::fromUtf8(c.text));
    }
}

// Fractions are cut off, not rounded, so 59.99 stays 00:59. Negative values and NaN give 00:00.
// The hour appears from 3600 on, unpadded, and does not wrap at 24. Values beyond qint64 stop at
// its maximum: 2562047788015215 × 3600 + 30 × 60 + 7 is 9223372036854775807.
TEST(ClockText, FormatsSecondsAsClock)
{
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "00:00"},
        {-5, "00:00"},
        {-0.5, "00:00"},
        {0.99, "00:00"},
        {2.9, "00:02"},
        {59.99, "00:59"},
        {65, "01:05"},
        {3599, "59:59"},
        {3599.9, "59:59"},
        {3600, "1:00:00"},
        {10 * 3600 + 5 * 60 + 9, "10:05:09"},
        {86400, "24:00:00"},
        {25 * 3600 + 61, "25:01:01"},
        {std::nan(""), "00:00"},
        {-INFINITY, "00:00"},
        {INFINITY, "2562047788015215:30:07"},
        {1e300, "2562047788015215:30:07"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(clockText(c.seconds), QLatin1String(c.text));
    }
}

TEST(AddingDays, KeepsTheTimeOfDayInTheUserCalendar)
{
    ScopedUserCalendar calendar("America/New_York");
    const struct
    {
        QDateTime from;
        qint64 days;
        const char *expected;
    } cases[] = {
        {zonedTime("America/New_York", 2026, 1, 31, 14, 37, 52), 0, "2026-01-31 14:37:52 EST"},
        {zonedTime("America/New_York", 2026, 1, 31, 14, 37, 52), 1, "2026-02-01 14:37:52 EST"},
        {zonedTime("America/New_York", 2026, 3, 1, 8, 0), -1, "2026-02-28 08:00:00 EST"},
        {zonedTime("America/New_York", 2028, 3, 1, 8, 0), -1, "2028-02-29 08:00:00 EST"},
        {zonedTime("America/New_York", 2026, 12, 31, 23, 59), 1, "2027-01-01 23:59:00 EST"},
        // Across the spring-forward and fall-back changes the wall-clock time stays.
        {zonedTime("America/New_York", 2026, 3, 7, 9, 0), 1, "2026-03-08 09:00:00 EDT"},
        {zonedTime("America/New_York", 2026, 10, 31, 9, 0), 1, "2026-11-01 09:00:00 EST"},
        {zonedTime("America/New_York", 2026, 3, 9, 9, 0), -2, "2026-03-07 09:00:00 EST"},
        // A wall-clock time the clocks skip moves forward by the gap.
        {zonedTime("America/New_York", 2026, 3, 7, 2, 30), 1, "2026-03-08 03:30:00 EDT"},
        // A wall-clock time that occurs twice gives the earlier instant.
        {zonedTime("America/New_York", 2026, 10, 31, 1, 30), 1, "2026-11-01 01:30:00 EDT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(local(c.from).toStdString() + " + " + std::to_string(c.days));
        EXPECT_EQ(local(addingDays(c.from, c.days)), QLatin1String(c.expected));
    }
    // A day later across spring-forward is 23 hours, not 24.
    const QDateTime saturday = zonedTime("America/New_York", 2026, 3, 7, 9, 0);
    // 09:00 EST is 14:00 UTC and 09:00 EDT the next day is 13:00 UTC, which leaves 23 hours
    // between them.
    EXPECT_EQ(saturday.secsTo(addingDays(saturday, 1)), 23 * 3600);
}

// Neither overflow nor an invalid date may escape as a result. Four million million days can still
// be added to a day number in a qint64, but in milliseconds they come to about 3.5e20, far above
// the limit of about 9.2e18, so a check of the addition alone would not be enough.
TEST(AddingDays, ReturnsTheReceiverWhenTheResultCannotBeRepresented)
{
    ScopedUserCalendar calendar("Europe/Berlin");
    const QDateTime d = zonedTime("Europe/Berlin", 2026, 5, 4, 10, 0);
    EXPECT_EQ(addingDays(d, std::numeric_limits<qint64>::max()), d);
    EXPECT_EQ(addingDays(d, std::numeric_limits<qint64>::min()), d);
    EXPECT_EQ(addingDays(d, 4'000'000'000'000LL), d);
    EXPECT_EQ(addingDays(QDateTime(), 1), QDateTime());
}

// Seconds are cleared along with the change, so 14:37:52 set to 9:00 gives 09:00:00. A skipped
// time is treated differently from addingDays: 02:30 becomes 03:00 here, the first time that
// exists, but 03:30 there.
TEST(SettingTime, SetsTheTimeOnTheSameDay)
{
    const struct
    {
        const char *zone;
        QDateTime from;
        qint64 hour;
        qint64 minute;
        const char *expected;
    } cases[] = {
        {"America/New_York", zonedTime("America/New_York", 2026, 6, 10, 14, 37, 52), 9, 0, "2026-06-10 09:00:00 EDT"},
        {"America/New_York", zonedTime("America/New_York", 2026, 6, 10, 0, 0, 1), 23, 59, "2026-06-10 23:59:00 EDT"},
        // 02:30 does not exist on the spring-forward day: the next existing time is 03:00.
        {"America/New_York", zonedTime("America/New_York", 2026, 3, 8, 12, 0), 2, 30, "2026-03-08 03:00:00 EDT"},
        {"America/New_York", zonedTime("America/New_York", 2026, 3, 8, 12, 0), 3, 0, "2026-03-08 03:00:00 EDT"},
        {"America/New_York", zonedTime("America/New_York", 2026, 3, 8, 12, 0), 1, 59, "2026-03-08 01:59:00 EST"},
        // 01:30 occurs twice on the fall-back day: the earlier one.
        {"America/New_York", zonedTime("America/New_York", 2026, 11, 1, 12, 0), 1, 30, "2026-11-01 01:30:00 EDT"},
        // The receiver's day counts in the user's zone, not in UTC.
        {"Asia/Tokyo", zonedTime("Asia/Tokyo", 2026, 6, 10, 1, 0), 18, 0, "2026-06-10 18:00:00 JST"},
    };
    for (const auto &c : cases) {
        // The zone changes from case to case, so the calendar is replaced before either call of
        // local(). In the Tokyo case 01:00 on June 10 is 16:00 UTC on June 9, so taking the day in
        // UTC would land one day early.
        ScopedUserCalendar calendar(c.zone);
        SCOPED_TRACE(local(c.from).toStdString());
        EXPECT_EQ(local(settingTime(c.from, c.hour, c.minute)), QLatin1String(c.expected));
    }
}

// Excess is not carried over: 24:00 does not turn into the next midnight, nor 9:60 into 10:00. The
// huge hour must be turned down before it is multiplied into minutes or seconds, which would
// overflow.
TEST(SettingTime, ReturnsTheReceiverForTimesOutsideTheDay)
{
    ScopedUserCalendar calendar("Asia/Tokyo");
    const QDateTime d = zonedTime("Asia/Tokyo", 2026, 6, 10, 14, 0);
    for (const auto &[h, m] :
         {std::pair<qint64, qint64>{24, 0}, {-1, 0}, {9, 60}, {9, -1}, {std::numeric_limits<qint64>::max(), 0}}) {
        SCOPED_TRACE(std::to_string(h) + ":" + std::to_string(m));
        EXPECT_EQ(settingTime(d, h, m), d);
    }
}

TEST(UserCalendarDays, StartOfDayFollowsTheZone)
{
    // São Paulo once skipped midnight: that day began at 01:00.
    ScopedUserCalendar calendar("America/Sao_Paulo");
    const QDateTime noon = zonedTime("America/Sao_Paulo", 2018, 11, 4, 12, 0);
    EXPECT_EQ(local(UserCalendar::current().startOfDay(noon)), "2018-11-04 01:00:00 -02");
    // The missing hour lies before noon, so the afternoon still has its full 12 hours.
    EXPECT_EQ(noon.secsTo(UserCalendar::current().startOfNextDay(noon)), 12 * 3600);
    // Both calls ask for 00:30, which this day lacks. Setting the time goes to the first existing
    // time, 01:00, while adding a day shifts by the gap to 01:30.
    EXPECT_EQ(local(settingTime(noon, 0, 30)), "2018-11-04 01:00:00 -02");
    EXPECT_EQ(local(addingDays(zonedTime("America/Sao_Paulo", 2018, 11, 3, 0, 30), 1)), "2018-11-04 01:30:00 -02");
}

// The weekday number does not depend on the first day of the week: the calendar is made with 2,
// yet Sunday is still 1. Only weekStartDay uses that setting, which is why the same Sunday gives
// December 7 in one calendar and itself in the other.
TEST(UserCalendarDays, WeekdaysCountFromSunday)
{
    ScopedUserCalendar calendar("Europe/Berlin", 2);
    const UserCalendar &cal = UserCalendar::current();
    EXPECT_EQ(cal.weekday(zonedTime("Europe/Berlin", 2026, 12, 13, 23, 59)), 1); // Sunday
    EXPECT_EQ(cal.weekday(zonedTime("Europe/Berlin", 2026, 12, 14, 0, 0)), 2);   // Monday
    EXPECT_EQ(cal.weekday(zonedTime("Europe/Berlin", 2026, 12, 19, 12, 0)), 7);  // Saturday
    // Monday-first weeks: Sunday belongs to the week that began six days earlier.
    EXPECT_EQ(cal.weekStartDay(QDate(2026, 12, 13)), QDate(2026, 12, 7));
    EXPECT_EQ(cal.weekStartDay(QDate(2026, 12, 14)), QDate(2026, 12, 14));
    const UserCalendar sundayFirst(QTimeZone("Europe/Berlin"), 1);
    EXPECT_EQ(sundayFirst.weekStartDay(QDate(2026, 12, 13)), QDate(2026, 12, 13));
    EXPECT_EQ(sundayFirst.weekStartDay(QDate(2026, 12, 19)), QDate(2026, 12, 13));
}

TEST(DateFormatters, FormatTimesAndDaysInTheUserZone)
{
    ScopedUserCalendar calendar("Asia/Tokyo");
    const QDateTime t = zonedTime("Asia/Tokyo", 2026, 3, 5, 7, 4);
    EXPECT_EQ(DateFormatter::timeOnly().string(t), "7:04");
    EXPECT_EQ(DateFormatter::timeOnly().string(zonedTime("Asia/Tokyo", 2026, 3, 5, 23, 59)), "23:59");
    EXPECT_EQ(DateFormatter::monthDay().string(t), "3/5");
    EXPECT_EQ(DateFormatter::monthDay().string(zonedTime("Asia/Tokyo", 2026, 12, 25)), "12/25");
    // Comparing addresses shows that repeated calls hand out the same formatter object instead of
    // making a new one.
    EXPECT_EQ(&DateFormatter::timeOnly(), &DateFormatter::timeOnly());
    EXPECT_EQ(&DateFormatter::monthDay(), &DateFormatter::monthDay());
}

// Advancing the fixed clock moves Clock::now() by exactly that amount, so code that depends on
// time can be tested without waiting.
TEST(ClockSeam, FixedClockControlsNow)
{
    const QDateTime fixed = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    {
        FixedClock clock(fixed);
        EXPECT_EQ(Clock::now(), fixed);
        clock.advanceSeconds(65);
        EXPECT_EQ(Clock::now(), fixed.addSecs(65));
    }
    EXPECT_GT(Clock::now(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
}
