/*
 * Checks the functions that turn a RoutineItem into what its settings row shows, and the
 * RoutineEdits functions that write the user's changes back to it. The tests work on one weekly
 * routine built by the fixture under a Tokyo calendar and a clock that stands still until it is
 * moved. Tests of an edit move the clock first and then compare updatedAt with the new time, so an
 * edit that failed to stamp the routine would show. Inputs and expected results mostly sit in
 * small tables, and a table's steps may build on the state left by the step before.
 */
#include "settings/RoutineManager.h"
#include "model/Clock.h"
#include "model/RoutineSchedule.h"
#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Members are built in declared order, so the calendar and the clock are in place before the
// routine is made and are still there when it is destroyed.
class RoutineManagerTest : public ::testing::Test
{
public:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(9)};
    // The tests rely on these values: 15 minutes shows as "15", and weekday 4 is Wednesday,
    // counted from Sunday as 1.
    std::unique_ptr<RoutineItem> routine = std::make_unique<RoutineItem>(QStringLiteral("朝の整理"), 15,
                                                                         RecurrenceType::weekly, 4);

    // Moves the clock on, so that a stamp shows as a later time.
    QDateTime later()
    {
        clock.advanceSeconds(60);
        return clock.current();
    }
};

TEST_F(RoutineManagerTest, RecurrenceLabelsFollowThePickerOrder)
{
    // The loop runs to the size of kRoutineRecurrences, so this list needs one label for each
    // entry there, in the same order.
    const char16_t *expected[] = {u"毎日", u"平日", u"毎週同曜日", u"毎週特定曜日", u"隔週", u"毎月"};
    for (size_t i = 0; i < kRoutineRecurrences.size(); ++i)
        EXPECT_EQ(routineRecurrenceLabel(kRoutineRecurrences[i]), QString::fromUtf16(expected[i]));
}

TEST_F(RoutineManagerTest, PresentationPicksTheDayChoiceOfEachRecurrence)
{
    const struct
    {
        RecurrenceType type;
        RoutineDayChoice choice;
    } cases[] = {
        {RecurrenceType::daily, RoutineDayChoice::none},
        {RecurrenceType::weekdays, RoutineDayChoice::none},
        {RecurrenceType::weekly, RoutineDayChoice::weekday},
        {RecurrenceType::selectedWeekdays, RoutineDayChoice::dayToggles},
        {RecurrenceType::biweekly, RoutineDayChoice::weekday},
        {RecurrenceType::monthly, RoutineDayChoice::dayOfMonth},
    };
    for (const auto &c : cases) {
        routine->setRecurrenceType(c.type);
        const RoutineRowPresentation row = presentRoutineRow(*routine);
        EXPECT_EQ(row.dayChoice, c.choice) << routineRecurrenceLabel(c.type).toStdString();
        // recurrenceIndex is a position in kRoutineRecurrences, so looking it up there has to give
        // back the type just set.
        EXPECT_EQ(kRoutineRecurrences[size_t(row.recurrenceIndex)], c.type);
    }
    routine->setRecurrenceTypeRaw(QStringLiteral("fortnightly")); // unknown text reads as daily
    EXPECT_EQ(presentRoutineRow(*routine).recurrenceIndex, 0);
}

TEST_F(RoutineManagerTest, PresentationReadsMissingValuesAsTheScreenShowsThem)
{
    // With no stored mask the row ticks no day, and with no stored day of the month it shows the
    // 1st.
    routine->setWeekdayMask(std::nullopt);
    routine->setDayOfMonth(std::nullopt);
    routine->setIsActive(false);
    const RoutineRowPresentation row = presentRoutineRow(*routine);
    EXPECT_EQ(row.selectedDays, (std::array<bool, 7>{}));
    EXPECT_EQ(row.dayOfMonth, 1);
    EXPECT_EQ(row.dayOfMonthLabel, QStringLiteral("毎月 1日"));
    // The index counts from 0 while the stored weekday counts from 1, so weekday 4 gives 3.
    EXPECT_EQ(row.weekdayIndex, 3);
    EXPECT_EQ(row.estimateText, QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(row.opacity, 0.54);

    // Bit n of the mask stands for weekday n + 1: 1, 8 and 64 are bits 0, 3 and 6, which tick the
    // first, fourth and seventh toggles.
    routine->setWeekdayMask(1 + 8 + 64);
    routine->setDayOfMonth(31);
    routine->setIsActive(true);
    const RoutineRowPresentation active = presentRoutineRow(*routine);
    EXPECT_EQ(active.selectedDays, (std::array<bool, 7>{true, false, false, true, false, false, true}));
    EXPECT_EQ(active.dayOfMonthLabel, QStringLiteral("毎月 31日"));
    EXPECT_DOUBLE_EQ(active.opacity, 1.0);
}

TEST_F(RoutineManagerTest, DayToggleFlipsOneBitAndKeepsTheMaskPresent)
{
    routine->setWeekdayMask(std::nullopt);
    const struct
    {
        int weekday;
        qint64 mask;
    } steps[] = {{4, 8}, {4, 0}, {1, 1}, {7, 65}, {1, 64}};
    // Each step toggles the mask the last one left: absent counts as 0 and becomes 8, 8 goes back
    // to 0, then 1, then 1 + 64 = 65, then 65 - 1 = 64.
    for (const auto &step : steps) {
        const QDateTime time = later();
        RoutineEdits::toggleDay(*routine, step.weekday);
        // Comparing with a filled optional tells a stored 0 from no mask, so clearing the last day
        // must leave 0 and not nullopt.
        EXPECT_EQ(routine->weekdayMask(), std::optional<qint64>(step.mask)) << step.weekday;
        EXPECT_EQ(routine->updatedAt(), time);
    }
    EXPECT_EQ(routine->weekday(), 4); // the weekday is a field of its own
    EXPECT_EQ(routineDayToggleName(4), QStringLiteral("水曜日"));
}

// A control that every row repeats is named by its routine, the title in quotes so that a title
// ending in "の…" stays apart from what follows; a routine without a title is "ルーチン".
TEST_F(RoutineManagerTest, ARowsControlsAreNamedByTheQuotedTitle)
{
    // The second part brings its own particle, の or を, so the name is a plain join of title and
    // text.
    const struct
    {
        QString title;
        const char16_t *what;
        QString name;
    } cases[] = {
        {QStringLiteral("メールの確認"), u"の日曜日", QStringLiteral("「メールの確認」の日曜日")},
        {QStringLiteral("月次の締め"), u"の毎月の日付", QStringLiteral("「月次の締め」の毎月の日付")},
        {QStringLiteral("週報"), u"を削除", QStringLiteral("「週報」を削除")},
        {QString(), u"の日曜日", QStringLiteral("ルーチンの日曜日")},
        {QString(), u"を有効にする", QStringLiteral("ルーチンを有効にする")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(routineControlName(c.title, c.what), c.name) << c.title.toStdString();
}

TEST_F(RoutineManagerTest, DayOfMonthIsClampedIntoTheMonth)
{
    const struct
    {
        qint64 typed;
        qint64 stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {15, 15}, {31, 31}, {32, 31}};
    // The first three cases all store 1, so the second and third also show that an edit which
    // changes nothing still moves updatedAt.
    for (const auto &c : cases) {
        const QDateTime time = later();
        RoutineEdits::setDayOfMonth(*routine, c.typed);
        EXPECT_EQ(routine->dayOfMonth(), std::optional<qint64>(c.stored)) << c.typed;
        EXPECT_EQ(routine->updatedAt(), time);
    }
}

TEST_F(RoutineManagerTest, EstimateStoresOnlyWholeMinutesAboveZero)
{
    // Spaces, tabs and line breaks around the number and a leading plus are accepted, and so is
    // the largest qint64. One more than that overflows and is refused, as are fractions, trailing
    // letters and full-width digits.
    const struct
    {
        const char *text;
        std::optional<qint64> stored;
    } cases[] = {
        {" 30 ", 30},
        {"+15", 15},
        {"\n45\t", 45},
        {"9223372036854775807", 9223372036854775807},
        {"0", {}},
        {"-3", {}},
        {"", {}},
        {"4a", {}},
        {"1.5", {}},
        {"１２", {}},
        {"9223372036854775808", {}},
    };
    for (const auto &c : cases) {
        // The estimate is reset before the old stamp is read, so the stamp compared below cannot
        // be mixed up with one from the reset.
        routine->setEstimatedMinutes(20);
        const QDateTime before = routine->updatedAt();
        const QDateTime time = later();
        EXPECT_EQ(RoutineEdits::commitEstimate(*routine, QString::fromUtf8(c.text)), c.stored.has_value()) << c.text;
        EXPECT_EQ(routine->estimatedMinutes(), c.stored.value_or(20)) << c.text;
        EXPECT_EQ(routine->updatedAt(), c.stored ? time : before) << c.text;
    }
    // The same value again still counts as an edit.
    const QDateTime time = later();
    // The last case in the table was refused, so the estimate is still the 20 set at its start.
    EXPECT_TRUE(RoutineEdits::commitEstimate(*routine, u"20"));
    EXPECT_EQ(routine->updatedAt(), time);
}

TEST_F(RoutineManagerTest, RecurrenceSwitchKeepsTheDayChoices)
{
    routine->setWeekdayMask(2);
    routine->setDayOfMonth(12);
    const std::optional<QDateTime> anchor = routine->anchorDate();
    // The detour passes through the types that use the day of the month and the mask, then returns
    // to weekly, so a switch that cleared the fields it does not use would be caught.
    RoutineEdits::setRecurrence(*routine, RecurrenceType::monthly);
    RoutineEdits::setRecurrence(*routine, RecurrenceType::selectedWeekdays);
    const QDateTime time = later();
    RoutineEdits::setRecurrence(*routine, RecurrenceType::weekly);
    EXPECT_EQ(routine->recurrenceTypeRaw(), QStringLiteral("weekly"));
    EXPECT_EQ(routine->weekday(), 4);
    EXPECT_EQ(routine->weekdayMask(), std::optional<qint64>(2));
    EXPECT_EQ(routine->dayOfMonth(), std::optional<qint64>(12));
    EXPECT_EQ(routine->anchorDate(), anchor);
    EXPECT_EQ(routine->updatedAt(), time);

    const QDateTime weekdayTime = later();
    RoutineEdits::setWeekday(*routine, 6);
    EXPECT_EQ(routine->weekday(), 6);
    EXPECT_EQ(routine->weekdayMask(), std::optional<qint64>(2)); // the mask is left alone
    EXPECT_EQ(routine->updatedAt(), weekdayTime);
}

TEST_F(RoutineManagerTest, TextEditsStampAndKeepWhatWasTyped)
{
    const QDateTime titleTime = later();
    RoutineEdits::setTitle(*routine, QString());
    EXPECT_EQ(routine->title(), QString());
    EXPECT_EQ(routine->updatedAt(), titleTime);

    // Only the empty string becomes nullopt; spaces and a trailing line break count as text and
    // are not trimmed.
    const struct
    {
        QString typed;
        std::optional<QString> stored;
    } notes[] = {{QStringLiteral("  "), QStringLiteral("  ")},
                 {QStringLiteral(" 水を飲む\n"), QStringLiteral(" 水を飲む\n")},
                 {QString(), std::nullopt}};
    for (const auto &note : notes) {
        const QDateTime time = later();
        RoutineEdits::setDefaultNote(*routine, note.typed);
        EXPECT_EQ(routine->defaultNoteStorage(), note.stored);
        EXPECT_EQ(routine->updatedAt(), time);
    }
}

} // namespace
