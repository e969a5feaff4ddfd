/*
 * Checks what a routine derives from its moment of creation and on which days each recurrence rule
 * then applies. The tests fix the clock and the user's calendar, build a routine, overwrite the
 * fields under test, and ask the schedule about single days. The order matters: construction reads
 * both the clock and the calendar, so they have to be in place first, and the overwrites must come
 * after it. Weekdays are numbered from Sunday as 1 to Saturday as 7.
 */
#include "model/RoutineSchedule.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Noon of a day in the zone of the test calendar.
QDateTime day(int y, int m, int d, int hour = 12)
{
    return zonedTime("Europe/Berlin", y, m, d, hour);
}

// The new routine already carries a mask, an anchor and a day of the month, so a test of an absent
// value has to clear that field afterwards.
std::unique_ptr<RoutineItem> routine(RecurrenceType type, qint64 weekday)
{
    return std::make_unique<RoutineItem>(QStringLiteral("ルーチン"), 15, type, weekday);
}

} // namespace

TEST(RoutineItemInit, SetsTheMaskAnchorAndDayFromCreation)
{
    ScopedUserCalendar calendar("Europe/Berlin");
    // 2026-12-16 00:30 in Berlin is still the 15th in UTC: the day counts in the user's zone.
    FixedClock clock(zonedTime("Europe/Berlin", 2026, 12, 16, 0, 30));
    RoutineItem r(QStringLiteral("週次"), 20, RecurrenceType::weekly, 3);
    // The mask has bit weekday - 1 set, so Tuesday, 3, gives 1 << 2 = 4.
    EXPECT_EQ(r.weekdayMask(), 4);
    // The anchor is the exact moment of creation, not the start of that day or week.
    EXPECT_EQ(r.anchorDate(), clock.current());
    EXPECT_EQ(r.dayOfMonth(), 16);
    EXPECT_TRUE(r.isActive());
    EXPECT_TRUE(r.defaultNote().isEmpty());
    EXPECT_EQ(r.recurrenceTypeRaw(), "weekly");

    // Weekdays below 1 count as 1. Above 7 the bit simply moves on: 64 reaches the top bit, which
    // makes the number negative, and from 65 on no bit is left, so the mask is 0.
    const struct
    {
        qint64 weekday;
        qint64 mask;
    } masks[] = {{1, 1}, {7, 64}, {0, 1}, {-4, 1}, {64, qint64(1) << 63}, {65, 0}, {1000, 0}};
    for (const auto &m : masks)
        EXPECT_EQ(RoutineItem(QString(), 1, RecurrenceType::daily, m.weekday).weekdayMask(), m.mask) << m.weekday;

    r.setRecurrenceTypeRaw(QStringLiteral("fortnightly"));
    EXPECT_EQ(r.recurrenceType(), RecurrenceType::daily);
    clock.advanceSeconds(5);
    r.setDefaultNote(QString());
    // A null note is stored as absent, yet the write still stamps the update time.
    EXPECT_FALSE(r.defaultNoteStorage());
    EXPECT_EQ(r.updatedAt(), clock.current());
    clock.advanceSeconds(5);
    // Switching a routine on or off does not stamp, so five seconds later the update time still
    // lags behind the clock.
    r.setIsActive(false);
    EXPECT_NE(r.updatedAt(), clock.current());
}

TEST(RoutineScheduleApplies, FollowsEachRecurrenceRule)
{
    ScopedUserCalendar calendar("Europe/Berlin", 2);
    FixedClock clock(day(2026, 12, 2)); // a Wednesday
    // December 2026: Sunday 6, Monday 7, Tuesday 8, Wednesday 9, Friday 11, Saturday 12.
    struct Case
    {
        const char *name;
        // Runs after construction, so it can replace values the constructor derived, such as the
        // mask.
        std::function<void(RoutineItem &)> setup;
        RecurrenceType type;
        qint64 weekday;
        QList<int> appliesOn; // December days between 6 and 12
    };
    // Mask 42 is 2 + 8 + 32, the bits of weekdays 2, 4 and 6. A mask of 0 is a real choice that
    // matches no day; only an absent mask is rebuilt from the weekday, by the constructor's rule,
    // so 0 becomes Sunday and 65 never matches. A weekly rule compares the weekday directly, and 8
    // equals none. The active flag is not considered, so a caller that wants only active routines
    // has to test it separately.
    const Case cases[] = {
        {"daily", {}, RecurrenceType::daily, 4, {6, 7, 8, 9, 10, 11, 12}},
        {"unknown raw counts as daily",
         [](RoutineItem &r) { r.setRecurrenceTypeRaw("?"); },
         RecurrenceType::weekly,
         4,
         {6, 7, 8, 9, 10, 11, 12}},
        {"weekdays ignore weekday", {}, RecurrenceType::weekdays, 1, {7, 8, 9, 10, 11}},
        {"weekly on Tuesday", {}, RecurrenceType::weekly, 3, {8}},
        {"weekly with weekday 8", {}, RecurrenceType::weekly, 8, {}},
        {"mask 42 is Monday, Wednesday, Friday",
         [](RoutineItem &r) { r.setWeekdayMask(42); },
         RecurrenceType::selectedWeekdays,
         1,
         {7, 9, 11}},
        {"mask 0", [](RoutineItem &r) { r.setWeekdayMask(0); }, RecurrenceType::selectedWeekdays, 2, {}},
        {"absent mask uses weekday 2",
         [](RoutineItem &r) { r.setWeekdayMask(std::nullopt); },
         RecurrenceType::selectedWeekdays,
         2,
         {7}},
        {"absent mask with weekday 0 is Sunday",
         [](RoutineItem &r) { r.setWeekdayMask(std::nullopt); },
         RecurrenceType::selectedWeekdays,
         0,
         {6}},
        {"absent mask with weekday 65 is never",
         [](RoutineItem &r) { r.setWeekdayMask(std::nullopt); },
         RecurrenceType::selectedWeekdays,
         65,
         {}},
        {"inactive still answers", [](RoutineItem &r) { r.setIsActive(false); }, RecurrenceType::weekly, 7, {12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = routine(c.type, c.weekday);
        // Rows without a setup hold an empty function, and calling one would throw.
        if (c.setup)
            c.setup(*r);
        QList<int> applies;
        for (int d = 6; d <= 12; ++d) {
            for (int hour : {0, 12, 23}) {
                if (RoutineSchedule::applies(*r, day(2026, 12, d, hour), UserCalendar::current()) && hour == 12)
                    applies << d;
            }
        }
        EXPECT_EQ(applies, c.appliesOn);
    }
}

TEST(RoutineScheduleApplies, BiweeklyCountsWholeWeeksFromTheAnchorWeek)
{
    FixedClock clock(day(2026, 12, 2));
    // A day applies when its weekday matches and its week lies an even number of weeks after the
    // anchor's week. Earlier weeks never apply: 23 November is exactly two weeks before the 7
    // December anchor and is still refused. 8 December falls in week 0 but is a Tuesday.
    const struct
    {
        const char *name;
        // Decides where a week begins, 1 for Sunday and 2 for Monday, and can therefore change
        // which week a Sunday belongs to.
        int firstWeekday;
        QDateTime anchor;
        qint64 weekday;
        QList<QDate> yes;
        QList<QDate> no;
    } cases[] = {
        {"Monday anchor",
         2,
         day(2026, 12, 7),
         2,
         {QDate(2026, 12, 7), QDate(2026, 12, 21), QDate(2027, 1, 4)},
         {QDate(2026, 12, 14), QDate(2026, 12, 28), QDate(2026, 11, 30), QDate(2026, 11, 23), QDate(2026, 12, 8)}},
        // A Wednesday anchor: the Monday of its own week is week 0, whichever day starts the week.
        {"Wednesday anchor, Monday-first",
         2,
         day(2026, 12, 9),
         2,
         {QDate(2026, 12, 7), QDate(2026, 12, 21)},
         {QDate(2026, 12, 14), QDate(2026, 11, 30)}},
        {"Wednesday anchor, Sunday-first",
         1,
         day(2026, 12, 9),
         2,
         {QDate(2026, 12, 7), QDate(2026, 12, 21)},
         {QDate(2026, 12, 14)}},
        // A Sunday routine with a Wednesday anchor: with Sunday-first weeks the Sunday before the
        // anchor opens week 0; with Monday-first weeks that Sunday ends week -1 and the Sunday after
        // the anchor ends week 0.
        {"Sunday routine, Sunday-first",
         1,
         day(2026, 12, 9),
         1,
         {QDate(2026, 12, 6), QDate(2026, 12, 20)},
         {QDate(2026, 12, 13), QDate(2026, 11, 29)}},
        {"Sunday routine, Monday-first",
         2,
         day(2026, 12, 9),
         1,
         {QDate(2026, 12, 13), QDate(2026, 12, 27)},
         {QDate(2026, 12, 6), QDate(2026, 12, 20)}},
        // Across the autumn clock change (25 October 2026 in Berlin) the weeks still count whole.
        {"across daylight saving",
         2,
         day(2026, 10, 19),
         2,
         {QDate(2026, 10, 19), QDate(2026, 11, 2)},
         {QDate(2026, 10, 26), QDate(2026, 11, 9)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, before the routine, so that UserCalendar::current() answers
        // with this row's first weekday.
        ScopedUserCalendar calendar(UserCalendar(QTimeZone("Europe/Berlin"), c.firstWeekday));
        auto r = routine(RecurrenceType::biweekly, c.weekday);
        r->setAnchorDate(c.anchor);
        for (const QDate &d : c.yes)
            EXPECT_TRUE(RoutineSchedule::applies(*r, day(d.year(), d.month(), d.day()), UserCalendar::current()))
                << d.toString(Qt::ISODate).toStdString();
        for (const QDate &d : c.no)
            EXPECT_FALSE(RoutineSchedule::applies(*r, day(d.year(), d.month(), d.day()), UserCalendar::current()))
                << d.toString(Qt::ISODate).toStdString();
    }

    // Without an anchor the weeks count from the week of creation.
    ScopedUserCalendar calendar("Europe/Berlin", 2);
    auto r = routine(RecurrenceType::biweekly, 2);
    // Construction has set an anchor, so it must be cleared before the creation date can take
    // over.
    r->setAnchorDate(std::nullopt);
    r->setCreatedAt(day(2026, 12, 16));
    // Creation on Wednesday the 16th makes 14 to 20 December week 0. The 14th applies although it
    // precedes the creation, the 21st is in week 1, and the 7th lies before the start.
    EXPECT_TRUE(RoutineSchedule::applies(*r, day(2026, 12, 14), UserCalendar::current()));
    EXPECT_FALSE(RoutineSchedule::applies(*r, day(2026, 12, 21), UserCalendar::current()));
    EXPECT_FALSE(RoutineSchedule::applies(*r, day(2026, 12, 7), UserCalendar::current()));
}

TEST(RoutineScheduleApplies, MonthlyClampsTheDayToTheMonth)
{
    ScopedUserCalendar calendar("Europe/Berlin");
    FixedClock clock(day(2026, 12, 2));
    // The day is held between 1 and the length of the month: 31 becomes 30 in April and 28 or 29
    // in February, while 0 and -7 become 1. A day too large for the month is not carried into the
    // next one, so 30 in February 2028 means the 29th and not 1 March.
    const struct
    {
        OptionalInteger dayOfMonth;
        QDate yes;
        QDate no;
    } cases[] = {
        {31, QDate(2026, 1, 31), QDate(2026, 1, 30)},         {31, QDate(2026, 4, 30), QDate(2026, 4, 29)},
        {31, QDate(2026, 2, 28), QDate(2026, 2, 27)},         {31, QDate(2028, 2, 29), QDate(2028, 2, 28)},
        {30, QDate(2028, 2, 29), QDate(2028, 3, 1)},          {0, QDate(2026, 5, 1), QDate(2026, 5, 31)},
        {-7, QDate(2026, 5, 1), QDate(2026, 5, 2)},           {15, QDate(2026, 3, 15), QDate(2026, 3, 16)},
        {std::nullopt, QDate(2026, 6, 9), QDate(2026, 6, 2)}, // from createdAt, the 9th
    };
    for (const auto &c : cases) {
        // The weekday plays no part in a monthly rule; 31 January 2026 applies although it is a
        // Saturday and the routine says Sunday.
        auto r = routine(RecurrenceType::monthly, 1);
        r->setDayOfMonth(c.dayOfMonth);
        // Matters only for the row without a day. There the 9th comes from this date, while the
        // 2nd, the clock's day at construction, must not apply.
        r->setCreatedAt(day(2026, 12, 9));
        SCOPED_TRACE(c.yes.toString(Qt::ISODate).toStdString());
        EXPECT_TRUE(
            RoutineSchedule::applies(*r, day(c.yes.year(), c.yes.month(), c.yes.day()), UserCalendar::current()));
        EXPECT_FALSE(RoutineSchedule::applies(*r, day(c.no.year(), c.no.month(), c.no.day()), UserCalendar::current()));
    }
}
