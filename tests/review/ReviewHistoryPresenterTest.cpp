/*
 * Checks the texts and the selection that the review history shows, all computed from plain values
 * without a store or a window. Reviews are built by makeReview and never inserted anywhere, so
 * each test owns its own. Expected texts are spelled out in full, since wording, spacing and sign
 * are what is being fixed.
 */
#include "review/ReviewHistoryPresenter.h"

#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using namespace ReviewHistoryPresenter;

// Only the minutes and the postponed count vary; the day is fixed and both notes are empty.
std::unique_ptr<DayReview> makeReview(qint64 estimated, qint64 actual, qint64 postponed = 0)
{
    return std::make_unique<DayReview>(tokyoOn(7, 0), QString(), postponed, estimated, actual, QString());
}

TEST(ReviewHistoryPresenterTest, TheLongDayIsJapaneseWithTheShortWeekdayOnTheCalendarsDay)
{
    const UserCalendar tokyo(QTimeZone("Asia/Tokyo"), 2);
    EXPECT_EQ(longDayText(zonedTime("Asia/Tokyo", 2025, 3, 7), tokyo), QStringLiteral("2025年3月7日 (金)"));
    EXPECT_EQ(longDayText(zonedTime("Asia/Tokyo", 2025, 3, 4, 23, 59), tokyo), QStringLiteral("2025年3月4日 (火)"));
    EXPECT_EQ(longDayText(zonedTime("Asia/Tokyo", 2026, 12, 14), tokyo), QStringLiteral("2026年12月14日 (月)"));
    // The day is the user's: midnight in Tokyo is still the previous evening in Berlin.
    const UserCalendar berlin(QTimeZone("Europe/Berlin"), 2);
    EXPECT_EQ(longDayText(zonedTime("Asia/Tokyo", 2025, 3, 7), berlin), QStringLiteral("2025年3月6日 (木)"));
}

TEST(ReviewHistoryPresenterTest, RowLinesAndTilesCarryTheSignOfMinutesText)
{
    struct Case
    {
        qint64 estimated;
        qint64 actual;
        qint64 postponed;
        const char *actualLine;
        const char *varianceLine;
        const char *varianceTile;
        bool highlighted;
    };
    // The variance is actual minus estimated: 130 - 150 gives -20, and 105 - 30 gives 75, shown as
    // 1時間15分. Only a positive variance is highlighted, so neither zero nor time saved is. In the
    // last case the difference does not fit in 64 bits and stops at the largest value,
    // 9223372036854775807 minutes, which is 153722867280912930 hours and 7 minutes.
    const Case cases[] = {
        {150, 130, 2, "実績 2時間10分", "差異 -20分", "-20分", false},
        {60, 75, 0, "実績 1時間15分", "差異 15分", "15分", true},
        {30, 105, 1, "実績 1時間45分", "差異 1時間15分", "1時間15分", true},
        {40, 40, 0, "実績 40分", "差異 0分", "0分", false},
        {0, 0, 0, "実績 0分", "差異 0分", "0分", false},
        {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0, "実績 153722867280912930時間7分",
         "差異 153722867280912930時間7分", "153722867280912930時間7分", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.varianceLine);
        const auto review = makeReview(c.estimated, c.actual, c.postponed);
        EXPECT_EQ(actualText(*review), QString::fromUtf8(c.actualLine));
        EXPECT_EQ(varianceText(*review), QString::fromUtf8(c.varianceLine));
        const auto tiles = detailMetrics(*review);
        ASSERT_EQ(tiles.size(), 4u);
        EXPECT_EQ(tiles[0].title, QStringLiteral("見積"));
        EXPECT_EQ(tiles[1].title, QStringLiteral("実績"));
        EXPECT_EQ(tiles[2].title, QStringLiteral("差異"));
        EXPECT_EQ(tiles[2].value, QString::fromUtf8(c.varianceTile));
        EXPECT_EQ(tiles[2].highlight, c.highlighted);
        EXPECT_FALSE(tiles[0].highlight || tiles[1].highlight || tiles[3].highlight);
        EXPECT_EQ(tiles[3].title, QStringLiteral("未着手"));
        EXPECT_EQ(tiles[3].value, QString::number(c.postponed) + QStringLiteral("件"));
    }
}

TEST(ReviewHistoryPresenterTest, ANoteIsBlankOnlyWhenNothingButUnicodeWhiteSpaceRemains)
{
    const struct
    {
        const char16_t *text;
        // Beyond ASCII blanks this covers the ideographic space U+3000, the next-line character
        // U+0085 and the em space U+2003. One other character anywhere makes the note count as
        // written.
        bool blank;
    } cases[] = {
        {u"", true},
        {u"   ", true},
        {u"\u3000\u3000", true},
        {u"\t\n\r\n", true},
        {u"\u0085\u2003", true},
        {u" \u3000a\n", false},
        {u"\n\n気づき", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isBlankNote(QString::fromUtf16(c.text)), c.blank) << QString::fromUtf16(c.text).toStdString();
}

TEST(ReviewHistoryPresenterTest, TheChosenReviewIsShownAndHighlightedOnlyWhileListed)
{
    auto newest = makeReview(0, 0);
    auto older = makeReview(0, 0);
    auto gone = makeReview(0, 0);
    const std::vector<DayReview *> list{newest.get(), older.get()};
    // The first member is the index of the review shown, the second that of the highlighted row.
    // An empty list gives the default Selection even when an id is still chosen.
    EXPECT_EQ(selection({}, std::nullopt), Selection{});
    EXPECT_EQ(selection({}, older->id()), Selection{});
    EXPECT_EQ(selection(list, std::nullopt), (Selection{0, std::nullopt}));
    EXPECT_EQ(selection(list, older->id()), (Selection{1, 1}));
    EXPECT_EQ(selection(list, newest->id()), (Selection{0, 0}));
    // An id that is no longer listed falls back to the newest review, as if nothing were chosen,
    // and highlights no row; choosing the newest itself gives {0, 0}.
    EXPECT_EQ(selection(list, gone->id()), (Selection{0, std::nullopt}));
}

} // namespace
