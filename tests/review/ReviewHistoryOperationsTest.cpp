/*
 * Runs the history's list and its save against the fixture's model context, clock and window
 * state. The tests insert reviews straight into the context, go through root->reviewHistory(),
 * then look at the same objects, at the context's pending changes and at the error message. Day 14
 * is today throughout.
 */
#include "review/ReviewHistoryOperations.h"

#include "app/shell/AppRoot.h"
#include "support/EngineFixture.h"

namespace {

class ReviewHistoryOperationsTest : public EngineFixture
{
public:
    // The context owns the inserted review; the returned pointer only borrows it. Closing and
    // update time start out equal, so a save that moves just one of them shows.
    DayReview *closedReview(int day, int closedHour = 20)
    {
        auto review = std::make_unique<DayReview>(at(day, 0), QStringLiteral("元の気づき"), 2, 60, 90,
                                                  QStringLiteral("元の差異"));
        review->setClosedAt(at(day, closedHour));
        review->setUpdatedAt(at(day, closedHour));
        return root->modelContext().insert(std::move(review));
    }
};

TEST_F(ReviewHistoryOperationsTest, TheHistoryListsClosedReviewsUpToTodayNewestFirst)
{
    DayReview *oldest = closedReview(10);
    DayReview *middle = closedReview(12);
    DayReview *today = closedReview(14);
    closedReview(15); // tomorrow
    // Never closed, and dated within the range, so only the missing closing time can keep it off
    // the list.
    root->modelContext().insert(std::make_unique<DayReview>(at(13, 0), QString(), 0, 0, 0, QString()));
    const std::vector<DayReview *> expected{today, middle, oldest};
    EXPECT_EQ(root->reviewHistory().closedReviews(), expected);
}

TEST_F(ReviewHistoryOperationsTest, SavingStoresTheNotesAsTypedAndTouchesNothingElse)
{
    DayReview *review = closedReview(11);
    const QDateTime date = review->date();
    const auto closedAt = review->closedAt();
    // Later than the review's own stamps, so updatedAt can match only if the save read the clock.
    clock.set(at(14, 10, 30));
    EXPECT_TRUE(root->reviewHistory().saveReview(review, QStringLiteral("  空白つき\n"), QString()));
    EXPECT_EQ(review->reviewText(), QStringLiteral("  空白つき\n"));
    EXPECT_EQ(review->varianceSummary(), QString());
    EXPECT_EQ(review->updatedAt(), at(14, 10, 30));
    EXPECT_EQ(review->date(), date);
    EXPECT_EQ(review->closedAt(), closedAt);
    EXPECT_EQ(review->totalEstimatedMinutes(), 60);
    EXPECT_EQ(review->totalActualMinutes(), 90);
    EXPECT_EQ(review->postponedCount(), 2);
    EXPECT_FALSE(root->modelContext().hasChanges()) << "the notes were saved";
    EXPECT_FALSE(windowState->persistenceErrorMessage());

    // Unchanged texts still stamp and save.
    clock.set(at(14, 11));
    root->reviewHistory().saveReview(review, review->reviewText(), review->varianceSummary());
    EXPECT_EQ(review->updatedAt(), at(14, 11));
}

TEST_F(ReviewHistoryOperationsTest, AFailedSaveKeepsTheNotesAndReportsUnderItsLabel)
{
    DayReview *review = closedReview(11);
    failSaves(QStringLiteral("disk I/O error"));
    EXPECT_FALSE(
        root->reviewHistory().saveReview(review, QStringLiteral("新しい気づき"), QStringLiteral("新しい差異")));
    // The notes are applied before the store is tried and are not rolled back, so the typed text
    // survives and stays pending.
    EXPECT_EQ(review->reviewText(), QStringLiteral("新しい気づき"));
    EXPECT_TRUE(root->modelContext().hasChanges());
    ASSERT_TRUE(windowState->persistenceErrorMessage());
    EXPECT_EQ(*windowState->persistenceErrorMessage(),
              QStringLiteral("ふりかえりを保存できませんでした。\ndisk I/O error"));
}

} // namespace
