#pragma once

#include "model/Models.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class UserCalendar;

// A plain copy of one day review, passed around by the planning sheet and its hints instead of the
// stored record.
struct ReviewLearningSummary
{
    QUuid id;
    QDateTime date;
    QString reviewText;
    QString varianceSummary;
    qint64 postponedCount = 0;
    qint64 totalEstimatedMinutes = 0;
    qint64 totalActualMinutes = 0;

    // Copies the seven fields unchanged; whether the review is closed is not looked at.
    explicit ReviewLearningSummary(const DayReview &review);

    // Whether either note says anything once white space and line breaks (the ideographic space
    // included) are cut from both ends.
    bool hasWrittenInsight() const;

    // Texts compare by canonical equivalence: a note typed with a combining mark equals the same
    // note typed precomposed.
    bool operator==(const ReviewLearningSummary &other) const;
};

// What the rest of the application asks of the stored reviews. A review counts as closed when its
// closedAt is set. Both queries read only and keep the input's order among full ties.
namespace ReviewLearning {

// The latest closed review dated before the start of `day`'s day: the latest date wins, then the
// later closedAt; among reviews equal in both, the one earlier in the input.
std::optional<ReviewLearningSummary> latestBefore(const QDateTime &day, const std::vector<DayReview *> &reviews,
                                                  const UserCalendar &calendar);

// Every closed review dated before the end of `through`'s day, newest date first, then the later
// closedAt first.
std::vector<DayReview *> closedReviews(const std::vector<DayReview *> &reviews, const QDateTime &through,
                                       const UserCalendar &calendar);

// The short date the planning sheet and the previous-review card show: "M月d日" in Japanese,
// whatever the user's language, on the day the review was dated in the user's calendar.
QString dayText(const QDateTime &date, const UserCalendar &calendar);

} // namespace ReviewLearning
