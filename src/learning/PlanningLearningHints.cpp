/*
 * Turns the latest review summary into the texts of the previous-review card and sets up the two
 * estimate cards as one panel. The constructor over the application's settings and routine
 * operations makes the stored texts and callbacks from them and delegates to the other one, which
 * gives both cards the same shared state. Each setInputs() then replaces the review card and both
 * suggestion lists, and isShown() answers from what the last call left plus the shared
 * confirmation.
 */
#include "PlanningLearningHints.h"

#include "engine/AppSettings.h"
#include "engine/RoutineOperations.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

namespace PlanningLearningHints {

using EstimateSuggestions::Card;
using EstimateSuggestions::Kind;

namespace {

// A routine's learned default; taken back with what the adoption changed.
Card::Apply routineAdoption(RoutineOperations &routines)
{
    // Holds `routines` by reference, so the operations must outlive the card that keeps this
    // callback. An empty result tells the card that nothing was adopted, and then there is nothing
    // to undo either.
    return [&routines](const QUuid &id, qint64 minutes, qint64) -> std::optional<Card::Undo> {
        std::optional<RoutineEstimateAdoption> adoption = routines.applyRoutineEstimate(id, minutes);
        if (!adoption)
            return std::nullopt;
        // The undo carries its own copy of the adoption record, because the local one is gone once
        // this lambda returns.
        return Card::Undo([&routines, adoption = *adoption] { return routines.undoRoutineEstimate(adoption); });
    };
}

} // namespace

std::optional<PreviousReviewCard> previousReviewCard(const std::optional<ReviewLearningSummary> &summary,
                                                     const UserCalendar &calendar)
{
    if (!summary)
        return std::nullopt;
    PreviousReviewCard card;
    card.day = ReviewLearning::dayText(summary->date, calendar);
    // The same trimmed test decides the branch and each text below, so a card has either at least
    // one text or the empty note, never both and never neither.
    if (summary->hasWrittenInsight()) {
        // Only the emptiness test trims: what shows is the text as the user left it.
        if (!trimmedText(summary->reviewText).isEmpty())
            card.reviewText = summary->reviewText;
        if (!trimmedText(summary->varianceSummary).isEmpty())
            card.varianceSummary = summary->varianceSummary;
    } else {
        card.emptyNote = QStringLiteral(
            "前回はメモを残していません。見積と実績だけを確認して、今日の量を決められます。");
    }
    // Signed, actual minus estimate: 125 minutes against 90 gives 35 and amber, while an exact hit
    // or a shorter day keeps the secondary colour.
    const qint64 difference = summary->totalActualMinutes - summary->totalEstimatedMinutes;
    card.estimate = QStringLiteral("見積 ") + minutesText(summary->totalEstimatedMinutes);
    card.actual = QStringLiteral("実績 ") + minutesText(summary->totalActualMinutes);
    card.difference = QStringLiteral("差異 ") + minutesText(difference);
    card.differenceColor = difference > 0 ? ThemeColor::amber : ThemeColor::secondaryText;
    return card;
}

// `schedule` and `todayKey` are copied into both cards; moving them into the first would leave the
// second with empty callbacks. m_shared is declared before the cards, so it exists when they take
// their reference to it.
Panel::Panel(CardSettings taskSettings, CardSettings routineSettings, Card::Apply applyTaskEstimate,
             Card::Apply applyRoutineEstimate, Card::Schedule schedule, Card::TodayKey todayKey)
    : m_taskCard(Kind::task, std::move(taskSettings.hidden), std::move(taskSettings.dismissed), m_shared,
                 std::move(applyTaskEstimate), schedule, todayKey)
    , m_routineCard(Kind::routine, std::move(routineSettings.hidden), std::move(routineSettings.dismissed), m_shared,
                    std::move(applyRoutineEstimate), schedule, todayKey)
{
}

// The day key is worked out at each call, not once here, so a sheet left open past midnight gets
// the new day, and a changed calendar is followed too.
Panel::Panel(AppSettings &settings, RoutineOperations &routines, Card::Apply applyTaskEstimate, Card::Schedule schedule)
    : Panel({EstimateSuggestions::hiddenSetting(settings, Kind::task),
             EstimateSuggestions::dismissedSetting(settings, Kind::task)},
            {EstimateSuggestions::hiddenSetting(settings, Kind::routine),
             EstimateSuggestions::dismissedSetting(settings, Kind::routine)},
            std::move(applyTaskEstimate), routineAdoption(routines), std::move(schedule),
            [] { return EstimateSuggestions::dayKey(Clock::now(), UserCalendar::current()); })
{
}

void Panel::setInputs(const std::optional<ReviewLearningSummary> &previousReviewSummary,
                      const std::vector<LearningInsights::RoutineEstimate> &routineEstimates,
                      const std::vector<LearningInsights::TaskEstimate> &taskEstimates, const UserCalendar &calendar)
{
    // Replaced as a whole: an evaluation without a previous review clears the card of the one
    // before.
    m_previousReview = previousReviewCard(previousReviewSummary, calendar);
    m_taskCard.setSuggestions(EstimateSuggestions::suggestions(taskEstimates, calendar));
    m_routineCard.setSuggestions(EstimateSuggestions::suggestions(routineEstimates, calendar));
}

bool Panel::isShown() const
{
    return m_previousReview || !m_taskCard.allSuggestions().empty() || !m_routineCard.allSuggestions().empty()
        || m_shared.hasAppliedFeedback();
}

} // namespace PlanningLearningHints
