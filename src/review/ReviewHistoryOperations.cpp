#include "review/ReviewHistoryOperations.h"

#include "engine/DayState.h"
#include "learning/ReviewLearning.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"

ReviewHistoryOperations::ReviewHistoryOperations(DayState &day)
    : m_day(day)
{
}

std::vector<DayReview *> ReviewHistoryOperations::closedReviews()
{
    return ReviewLearning::closedReviews(m_day.dayReviews.records(), m_day.now(), UserCalendar::current());
}

LearningInsights::WeeklyComparison ReviewHistoryOperations::weeklyComparison()
{
    return LearningInsights::weeklyComparison(m_day.index, m_day.now());
}

bool ReviewHistoryOperations::saveReview(DayReview *review, const QString &reviewText, const QString &varianceSummary)
{
    if (!review)
        return false;
    review->setReviewText(reviewText);
    review->setVarianceSummary(varianceSummary);
    review->setUpdatedAt(Clock::now());
    return m_day.saveChanges(QStringLiteral("ふりかえり"));
}
