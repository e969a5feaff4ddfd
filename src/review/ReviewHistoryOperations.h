#pragma once

#include "learning/WeeklySnapshot.h"

#include <QString>

#include <vector>

class DayReview;
class DayState;

// What the review history reads of the day and the one change it makes: the closed reviews up to
// today, the weekly comparison around `now`, and the save of a review's corrected notes.
class ReviewHistoryOperations
{
public:
    explicit ReviewHistoryOperations(DayState &day);

    // Every closed review dated up to the end of the displayed day, newest first (later closedAt
    // first within a day). The one read of the whole review history for the screen.
    std::vector<DayReview *> closedReviews();

    // The seven days ending today beside the seven before, read from the day index.
    LearningInsights::WeeklyComparison weeklyComparison();

    // Stores both notes exactly as typed, stamps updatedAt with the clock and saves under
    // "ふりかえり" (a failure shows the save alert; the notes stay on the review in memory). The
    // day, the totals and closedAt are never touched; any review the history shows may change.
    // Whether the store took it.
    bool saveReview(DayReview *review, const QString &reviewText, const QString &varianceSummary);

private:
    DayState &m_day;
};
