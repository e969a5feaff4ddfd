#pragma once

#include "kit/ui/SoftPanel.h"
#include "learning/PlanningLearningHints.h"
#include "model/OncePerTurn.h"

#include <QWidget>

#include <memory>
#include <optional>

class EstimateSuggestionCardView;
class QLabel;
class QVBoxLayout;

// The last closed review as the morning sees it: its day, what was written (or that nothing was),
// and the day's estimate, actual time and difference. Read as one element, "前回のふりかえり".
class PreviousReviewLearningCard : public SoftPanel
{
    Q_OBJECT
public:
    explicit PreviousReviewLearningCard(QWidget *parent = nullptr);
    // Absent hides the card.
    void setContent(const std::optional<PlanningLearningHints::PreviousReviewCard> &content);

private:
    std::optional<PlanningLearningHints::PreviousReviewCard> m_shown;
    QLabel *m_day = nullptr;
    QVBoxLayout *m_written = nullptr;
    QLabel *m_estimate = nullptr;
    QLabel *m_actual = nullptr;
    QLabel *m_difference = nullptr;
};

// The panel "今日へのヒント" in the planning sheet's column: heading, previous-review card, task
// card, routine card. It takes no space when there is no advice and no confirmation. Its shared
// state (the confirmation flag, the one open row) lives as long as the sheet.
class PlanningLearningHintsView : public QWidget
{
    Q_OBJECT
public:
    // Over the panel's settings and adopt operations (see PlanningLearningHints::Panel).
    PlanningLearningHintsView(AppSettings &settings, RoutineOperations &routines,
                              EstimateSuggestions::Card::Apply applyTaskEstimate, QWidget *parent = nullptr);
    ~PlanningLearningHintsView() override;

    // The advice of one evaluation of the sheet; redraws what changed.
    void setInputs(const std::optional<ReviewLearningSummary> &previousReviewSummary,
                   const std::vector<LearningInsights::RoutineEstimate> &routineEstimates,
                   const std::vector<LearningInsights::TaskEstimate> &taskEstimates);

    PlanningLearningHints::Panel &panel() { return *m_panel; }
    EstimateSuggestionCardView *taskCard() const { return m_taskCard; }
    EstimateSuggestionCardView *routineCard() const { return m_routineCard; }

private:
    void redraw();

    std::unique_ptr<PlanningLearningHints::Panel> m_panel;
    PreviousReviewLearningCard *m_previousReview = nullptr;
    EstimateSuggestionCardView *m_taskCard = nullptr;
    EstimateSuggestionCardView *m_routineCard = nullptr;
    // A card's action can remove the row whose button is being clicked: the redraw it asks for
    // runs after the action returns.
    OncePerTurn m_redrawTurn{this, [this] { redraw(); }};
};
