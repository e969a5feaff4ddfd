#pragma once

#include "learning/WeeklySnapshot.h"

#include <QString>

// What the weekly learning strip shows, as plain texts: four figures of the recent seven days, one
// sentence on what the two weeks show and one suggestion for the coming week.
namespace WeeklyStripPresenter {

struct Content
{
    QString startRate;       // "67%"
    QString estimateError;   // "13分", or "まだ比較できません" when nothing was measured
    QString interruption;    // "0分"
    QString reviewDays;      // "3/7日"
    QString learningMessage; // no full stop
    QString nextWeekAdjustment;
    // Read by assistive technologies for the whole strip.
    QString accessibleName;

    bool operator==(const Content &) const = default;
};

// Started ÷ planned, within [0, 1]; 0 when nothing was planned.
double startRate(const LearningInsights::WeeklySnapshot &snapshot);
// A fraction as a whole percentage, halves rounded away from zero: 0.125 gives 13%.
QString percentText(double fraction);
// The average error in whole minutes (halves away from zero) as duration text, or the sentence that
// says there is nothing to compare yet.
QString estimateErrorText(const LearningInsights::WeeklySnapshot &snapshot);
QString learningMessage(const LearningInsights::WeeklyComparison &comparison);
QString nextWeekAdjustment(const LearningInsights::WeeklySnapshot &recent);

// While the weeks cannot be known (the history cannot be read): "—" for every figure, the sentence
// that says why in place of the message, and no suggestion.
Content present(const LearningInsights::WeeklyComparison &comparison);

} // namespace WeeklyStripPresenter
