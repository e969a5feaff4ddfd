#pragma once

#include "kit/ThemeTokens.h"
#include "learning/EstimateSuggestionCards.h"
#include "learning/LearningInsights.h"
#include "learning/ReviewLearning.h"

#include <QString>

#include <optional>
#include <vector>

class AppSettings;
class RoutineOperations;
class UserCalendar;

// The planning sheet's panel "今日へのヒント": the previous closed review, then the task card, then
// the routine card. It computes no advice: the summary and the suggestions arrive ready-made with
// every evaluation of the sheet. It owns what the two cards share for as long as the sheet is
// open: whether a confirmation shows, and the one open row of the whole panel.
namespace PlanningLearningHints {

// ---- The previous-review card
struct PreviousReviewCard
{
    QString day;                                            // "3月5日"
    std::optional<QString> reviewText;                      // as stored, when it says anything once trimmed
    std::optional<QString> varianceSummary;                 // as stored, likewise
    std::optional<QString> emptyNote;                       // instead of both when neither says anything
    QString estimate;                                       // "見積 1時間30分"
    QString actual;                                         // "実績 2時間5分"
    QString difference;                                     // "差異 35分"
    ThemeColor differenceColor = ThemeColor::secondaryText; // amber when over the estimate
    bool operator==(const PreviousReviewCard &) const = default;
};
inline constexpr const char *kPreviousReviewAccessibleName = "前回のふりかえり";
// Absent without a previous review: the card then takes no space.
std::optional<PreviousReviewCard> previousReviewCard(const std::optional<ReviewLearningSummary> &summary,
                                                     const UserCalendar &calendar);

// ---- The panel
struct CardSettings
{
    EstimateSuggestions::StoredText hidden;
    EstimateSuggestions::StoredText dismissed;
};

class Panel
{
public:
    using Card = EstimateSuggestions::Card;

    Panel(CardSettings taskSettings, CardSettings routineSettings, Card::Apply applyTaskEstimate,
          Card::Apply applyRoutineEstimate, Card::Schedule schedule, Card::TodayKey todayKey);
    // Over the stored settings, the routines' adopt operation (and its undo), the task's adoption
    // (the planning sheet's edit, which learning does not build on), and the day key of the clock
    // in the user's calendar.
    Panel(AppSettings &settings, RoutineOperations &routines, Card::Apply applyTaskEstimate, Card::Schedule schedule);
    // The cards keep a reference to the shared state.
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;

    // The advice of one evaluation of the sheet. The suggestions' texts follow the user's calendar.
    void setInputs(const std::optional<ReviewLearningSummary> &previousReviewSummary,
                   const std::vector<LearningInsights::RoutineEstimate> &routineEstimates,
                   const std::vector<LearningInsights::TaskEstimate> &taskEstimates, const UserCalendar &calendar);

    // Shown while there is a previous review, a suggestion in either list (hidden or put off ones
    // count), or a confirmation.
    bool isShown() const;
    const std::optional<PreviousReviewCard> &previousReview() const { return m_previousReview; }
    Card &taskCard() { return m_taskCard; }
    Card &routineCard() { return m_routineCard; }
    const EstimateSuggestions::SharedState &shared() const { return m_shared; }

private:
    EstimateSuggestions::SharedState m_shared;
    Card m_taskCard;
    Card m_routineCard;
    std::optional<PreviousReviewCard> m_previousReview;
};

} // namespace PlanningLearningHints
