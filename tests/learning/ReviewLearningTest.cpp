/*
 * Checks which day reviews count as learning history, in what order they come, and what a summary
 * keeps of one. The selection tests fill a list of open and closed reviews and pass it with a
 * moment and a calendar: latestBefore gives the newest closed review dated before that moment's
 * day, while closedReviews lists the closed ones through that day, newest first. Results point
 * into the input list, so the list's owner has to outlive them. The summary tests build single
 * reviews and look at texts, trimming and equality.
 */
#include "learning/ReviewLearning.h"

#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reviews of December 2026 in Tokyo, each dated at the start of its day as the day engine stores
// them; closedHour < 0 leaves the review open.
class Reviews
{
public:
    DayReview *add(int day, int closedHour, const QString &text = QStringLiteral("note"))
    {
        auto review = std::make_unique<DayReview>(tokyoOn(day, 0), text, 1, 60, 75, QString());
        if (closedHour >= 0)
            review->setClosedAt(tokyoOn(day, closedHour));
        // The raw pointer is taken before the move, which leaves the local unique_ptr null.
        m_list.push_back(review.get());
        m_owned.push_back(std::move(review));
        return m_list.back();
    }
    const std::vector<DayReview *> &list() const { return m_list; }

private:
    std::vector<std::unique_ptr<DayReview>> m_owned;
    // Borrowed pointers in the order of the add() calls. That order is the input order which
    // settles full ties.
    std::vector<DayReview *> m_list;
};

class ReviewLearningTest : public ::testing::Test
{
protected:
    // Handed to each call explicitly, so a test can pass another zone without changing the current
    // calendar.
    UserCalendar calendar{QTimeZone("Asia/Tokyo"), 2};
};

TEST_F(ReviewLearningTest, NothingClosedGivesNothing)
{
    Reviews reviews;
    EXPECT_FALSE(ReviewLearning::latestBefore(tokyoAt(9), reviews.list(), calendar));
    EXPECT_TRUE(ReviewLearning::closedReviews(reviews.list(), tokyoAt(9), calendar).empty());
    // One open review before today, the 14th, and one on it: neither the date nor the presence of
    // a text makes up for a missing closing time.
    reviews.add(10, -1);
    reviews.add(14, -1);
    EXPECT_FALSE(ReviewLearning::latestBefore(tokyoAt(9), reviews.list(), calendar));
    EXPECT_TRUE(ReviewLearning::closedReviews(reviews.list(), tokyoAt(9), calendar).empty());
}

TEST_F(ReviewLearningTest, TodaysReviewIsHistoryButNotThePreviousLog)
{
    Reviews reviews;
    DayReview *older = reviews.add(11, 22);
    DayReview *previous = reviews.add(12, 21);
    reviews.add(13, -1);
    DayReview *today = reviews.add(14, 18);
    reviews.add(15, 20); // the day after `through`

    // At 23:59 today's review has long been closed, at 18:00, yet it is left out: the cut is by
    // day and not by closing time.
    const auto latest = ReviewLearning::latestBefore(tokyoAt(23, 59), reviews.list(), calendar);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->id, previous->id());

    // At 00:30 the review closed at 18:00 that day is still listed, so the hour of the moment
    // plays no part. The open 13th and the closed 15th are missing.
    EXPECT_EQ(ReviewLearning::closedReviews(reviews.list(), tokyoAt(0, 30), calendar),
              (std::vector<DayReview *>{today, previous, older}));
}

TEST_F(ReviewLearningTest, SameDateOrdersByClosingThenByInput)
{
    Reviews reviews;
    DayReview *first = reviews.add(12, 20);
    DayReview *later = reviews.add(12, 23);
    DayReview *tie = reviews.add(12, 20);
    DayReview *earlierDay = reviews.add(11, 23);

    EXPECT_EQ(ReviewLearning::latestBefore(tokyoAt(9), reviews.list(), calendar)->id, later->id());
    // The date outranks the closing time: earlierDay closed at 23:00 like later, but on the 11th,
    // so it comes last. Of the two closed at 20:00 on the 12th, the one added first leads.
    EXPECT_EQ(ReviewLearning::closedReviews(reviews.list(), tokyoAt(9), calendar),
              (std::vector<DayReview *>{later, first, tie, earlierDay}));

    later->setClosedAt(tokyoOn(12, 20)); // now three full ties: the first in the input wins
    EXPECT_EQ(ReviewLearning::latestBefore(tokyoAt(9), reviews.list(), calendar)->id, first->id());
    EXPECT_EQ(ReviewLearning::closedReviews(reviews.list(), tokyoAt(9), calendar),
              (std::vector<DayReview *>{first, later, tie, earlierDay}));
}

TEST_F(ReviewLearningTest, DayBoundariesFollowTheCalendarsZone)
{
    Reviews reviews;
    DayReview *review = reviews.add(14, 10); // 14 December 00:00 in Tokyo = 13 December 15:00 UTC
    const UserCalendar utc(QTimeZone::utc(), 2);
    // In UTC the review is dated on the 13th, so it is the previous log of the 14th there.
    EXPECT_FALSE(ReviewLearning::latestBefore(tokyoAt(12), reviews.list(), calendar));
    // Noon in Tokyo is 03:00 UTC, still the 14th, so only the review's own date moves between the
    // two calendars.
    EXPECT_EQ(ReviewLearning::latestBefore(tokyoAt(12), reviews.list(), utc)->id, review->id());
    EXPECT_EQ(s(ReviewLearning::dayText(review->date(), calendar)), "12月14日");
    EXPECT_EQ(s(ReviewLearning::dayText(review->date(), utc)), "12月13日");
}

TEST_F(ReviewLearningTest, SummaryKeepsTextsAndJudgesInsightAfterTrimming)
{
    struct Case
    {
        const char *reviewText;
        const char *varianceSummary;
        bool insight;
    };
    // Blank covers more than ASCII spaces: the ideographic space U+3000 and the next-line control
    // U+0085 count too. One visible character in either text makes an insight.
    const Case cases[] = {
        {"", "", false},
        {" \u3000\t\n\r", "\u3000 \u0085", false},
        {"\u3000a", "", true},
        {"", " 見積が甘い", true},
    };
    for (const Case &c : cases) {
        DayReview review(tokyoOn(12, 0), QString::fromUtf8(c.reviewText), 2, 90, 120,
                         QString::fromUtf8(c.varianceSummary));
        const ReviewLearningSummary summary(review);
        EXPECT_EQ(summary.hasWrittenInsight(), c.insight) << c.reviewText << "|" << c.varianceSummary;
        // Compared with the untrimmed input, since trimming decides the insight but must not alter
        // what is stored.
        EXPECT_EQ(s(summary.reviewText), c.reviewText);
        EXPECT_EQ(s(summary.varianceSummary), c.varianceSummary);
        EXPECT_EQ(summary.postponedCount, 2);
        EXPECT_EQ(summary.totalEstimatedMinutes, 90);
        EXPECT_EQ(summary.totalActualMinutes, 120);
    }
}

TEST_F(ReviewLearningTest, SummariesCompareTextsByCanonicalEquivalence)
{
    DayReview review(tokyoOn(12, 0), QStringLiteral("ガ"), 0, 0, 0, QString());
    ReviewLearningSummary precomposed(review);
    ReviewLearningSummary decomposed = precomposed;
    // The base letter plus the combining mark U+3099 is two code units where the precomposed
    // letter is one, so a plain QString comparison would call these texts different.
    decomposed.reviewText = QStringLiteral("カ\u3099");
    EXPECT_EQ(precomposed, decomposed);
    decomposed.totalActualMinutes = 1;
    EXPECT_FALSE(precomposed == decomposed);
}

} // namespace
