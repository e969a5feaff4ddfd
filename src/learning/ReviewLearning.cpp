/*
 * Copies a day review into a plain value and answers which closed reviews lie before a given day's
 * start or end. Both queries drop reviews without a closedAt, take their limit from the user's
 * calendar and rank by comesBefore(), so latestBefore() picks the review that closedReviews()
 * would list first among the same candidates. The first returns a copy, the second the caller's
 * own pointers.
 */
#include "learning/ReviewLearning.h"

#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QLocale>

#include <algorithm>

ReviewLearningSummary::ReviewLearningSummary(const DayReview &review)
    : id(review.id())
    , date(review.date())
    , reviewText(review.reviewText())
    , varianceSummary(review.varianceSummary())
    , postponedCount(review.postponedCount())
    , totalEstimatedMinutes(review.totalEstimatedMinutes())
    , totalActualMinutes(review.totalActualMinutes())
{
}

bool ReviewLearningSummary::hasWrittenInsight() const
{
    return !trimmedText(reviewText).isEmpty() || !trimmedText(varianceSummary).isEmpty();
}

namespace {

// Normalizes only when the plain comparison fails, so equal texts cost no conversion. が as one
// character and か with a combining mark differ in the first test and match in the second.
bool canonicallyEqual(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

// A missing closedAt counts as the distant past; only closed reviews are ever compared.
QDateTime closedAtOrPast(const DayReview &review)
{
    return review.closedAt().value_or(QDateTime());
}

// A strict order, as the sort needs: two reviews equal in date and closing time come before each
// other in neither direction. On one date, a review closed at 21:00 comes before one closed at
// 23:00, and one without a valid closing time before both.
bool comesBefore(const DayReview &a, const DayReview &b)
{
    if (a.date() == b.date()) {
        const QDateTime ca = closedAtOrPast(a);
        const QDateTime cb = closedAtOrPast(b);
        if (!ca.isValid())
            return cb.isValid();
        return cb.isValid() && ca < cb;
    }
    return a.date() < b.date();
}

} // namespace

bool ReviewLearningSummary::operator==(const ReviewLearningSummary &other) const
{
    return id == other.id && date == other.date && canonicallyEqual(reviewText, other.reviewText)
        && canonicallyEqual(varianceSummary, other.varianceSummary) && postponedCount == other.postponedCount
        && totalEstimatedMinutes == other.totalEstimatedMinutes && totalActualMinutes == other.totalActualMinutes;
}

namespace ReviewLearning {

std::optional<ReviewLearningSummary> latestBefore(const QDateTime &day, const std::vector<DayReview *> &reviews,
                                                  const UserCalendar &calendar)
{
    const QDateTime start = calendar.startOfDay(day);
    const DayReview *best = nullptr;
    for (const DayReview *review : reviews) {
        // A review dated exactly at the start of the day belongs to that day and is left out.
        if (!review->closedAt() || !(review->date() < start))
            continue;
        // Only a strictly later review replaces the best so far, which keeps the earlier one of a
        // full tie.
        if (!best || comesBefore(*best, *review))
            best = review;
    }
    if (!best)
        return std::nullopt;
    return ReviewLearningSummary(*best);
}

std::vector<DayReview *> closedReviews(const std::vector<DayReview *> &reviews, const QDateTime &through,
                                       const UserCalendar &calendar)
{
    // When the calendar cannot make the next day's start, the instant itself becomes the limit,
    // and reviews dated at or after it are left out.
    QDateTime end = calendar.startOfNextDay(through);
    if (!end.isValid())
        end = through;
    std::vector<DayReview *> kept;
    for (DayReview *review : reviews) {
        if (review->closedAt() && review->date() < end)
            kept.push_back(review);
    }
    // The swapped arguments give the newest first. Sorting upwards and reversing would also turn
    // round the input order of full ties, which the stable sort keeps.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const DayReview *a, const DayReview *b) { return comesBefore(*b, *a); });
    return kept;
}

QString dayText(const QDateTime &date, const UserCalendar &calendar)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(calendar.dayOf(date), QStringLiteral("M月d日"));
}

} // namespace ReviewLearning
