/*
 * Builds the hints column of the planning sheet and keeps it in step with a panel object that
 * holds the state. Inputs go to the panel first; redraw() then reads back whether anything shows,
 * fills the previous-review card and has the two suggestion cards draw themselves from the panel's
 * cards. A change that starts inside a suggestion card comes back through its changed callback and
 * is redrawn through m_redrawTurn, not at once. The column and the review card both start hidden
 * until a redraw finds something to show.
 */
#include "learning/ui/PlanningLearningHintsView.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/TextAndColor.h"
#include "learning/ui/EstimateSuggestionCardView.h"
#include "model/UserCalendar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using PlanningLearningHints::PreviousReviewCard;

// Makes the fixed labels once, with empty texts; setContent() later fills them and builds only the
// lines whose presence varies.
PreviousReviewLearningCard::PreviousReviewLearningCard(QWidget *parent)
    : SoftPanel(parent)
{
    setObjectName(QStringLiteral("learning.previousReview"));
    setAccessibleName(QString::fromUtf8(PlanningLearningHints::kPreviousReviewAccessibleName));
    contentLayout()->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *symbol = new QLabel(this);
    setSymbol(symbol, QStringLiteral("arrow.uturn.forward.circle.fill"), AppFonts::pixelSize(TextStyle::headline) + 2,
              AppTheme::teal());
    header->addWidget(symbol);
    header->addWidget(sheetLabel(QStringLiteral("前回のログから"), TextStyle::headline, AppTheme::primaryText(), this,
                                 QFont::DemiBold));
    header->addStretch(1);
    m_day = sheetLabel(QString(), TextStyle::caption, AppTheme::secondaryText(), this);
    m_day->setObjectName(QStringLiteral("learning.previousReview.day"));
    m_day->setFont(AppFonts::monospacedDigits(m_day->font()));
    header->addWidget(m_day);
    contentLayout()->addLayout(header);

    // Holds the lines that differ from one review to the next, so setContent() can empty and
    // refill this part without touching the header or the figures.
    m_written = new QVBoxLayout;
    m_written->setSpacing(6);
    contentLayout()->addLayout(m_written);

    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(14);
    const QColor secondary = AppTheme::secondaryText();
    // symbolLine() returns the whole line for the layout and hands out its text label through the
    // last argument. m_estimate and m_actual are therefore null until these two calls have run,
    // and the names and fonts set below depend on them.
    numbers->addWidget(symbolLine(QStringLiteral("calendar"), QString(), TextStyle::caption, secondary, this,
                                  QFont::Normal, &m_estimate));
    numbers->addWidget(symbolLine(QStringLiteral("stopwatch"), QString(), TextStyle::caption, secondary, this,
                                  QFont::Normal, &m_actual));
    m_difference = sheetLabel(QString(), TextStyle::caption, secondary, this);
    numbers->addWidget(m_difference);
    numbers->addStretch(1);
    m_estimate->setObjectName(QStringLiteral("learning.previousReview.estimate"));
    m_actual->setObjectName(QStringLiteral("learning.previousReview.actual"));
    m_difference->setObjectName(QStringLiteral("learning.previousReview.difference"));
    for (QLabel *label : {m_estimate, m_actual, m_difference})
        label->setFont(AppFonts::monospacedDigits(label->font()));
    contentLayout()->addLayout(numbers);
    // Agrees with the empty m_shown: a first call without content finds nothing changed and leaves
    // the card hidden.
    hide();
}

void PreviousReviewLearningCard::setContent(const std::optional<PreviousReviewCard> &content)
{
    setVisible(content.has_value());
    // Equal content stops here, so the existing labels survive a redraw, and with them any text
    // the user has selected in the review.
    if (content == m_shown)
        return;
    m_shown = content;
    // Old lines go even when the new content is absent. The day and the figures keep their last
    // texts while the card is hidden; since m_shown is then empty, the next content always counts
    // as different and overwrites them all.
    clearLayout(m_written);
    if (!content)
        return;
    m_day->setText(content->day);
    // The three optional parts are tested independently and stack in this order: the written text,
    // the variance line, the note for an empty review.
    if (content->reviewText) {
        QLabel *text = sheetLabel(*content->reviewText, TextStyle::subheadline, AppTheme::primaryText(), this);
        text->setObjectName(QStringLiteral("learning.previousReview.text"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_written->addWidget(text);
    }
    if (content->varianceSummary) {
        QLabel *label = nullptr;
        // The line with its symbol goes into the layout, while the name and the word wrap belong
        // to the text label inside it, which symbolLine() returns through the pointer.
        QWidget *line = symbolLine(QStringLiteral("clock.arrow.trianglehead.counterclockwise.rotate.90"),
                                   *content->varianceSummary, TextStyle::caption, AppTheme::secondaryText(), this,
                                   QFont::Normal, &label);
        label->setObjectName(QStringLiteral("learning.previousReview.variance"));
        label->setWordWrap(true);
        m_written->addWidget(line);
    }
    if (content->emptyNote) {
        QLabel *note = sheetLabel(*content->emptyNote, TextStyle::caption, AppTheme::secondaryText(), this);
        note->setObjectName(QStringLiteral("learning.previousReview.empty"));
        note->setWordWrap(true);
        m_written->addWidget(note);
    }
    m_estimate->setText(content->estimate);
    m_actual->setText(content->actual);
    m_difference->setText(content->difference);
    // The content only names a colour; it is turned into a theme colour here, so the content
    // itself can be compared without asking the theme.
    setTextColor(m_difference, AppTheme::color(content->differenceColor));
}

// The order matters: the panel must exist before the two card views, because each keeps a
// reference to a card that the panel owns.
PlanningLearningHintsView::PlanningLearningHintsView(AppSettings &settings, RoutineOperations &routines,
                                                     EstimateSuggestions::Card::Apply applyTaskEstimate,
                                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("planning.learningHints"));
    setAccessibleName(QStringLiteral("今日へのヒント"));
    // Qt's timers stop counting while the computer sleeps, so a confirmation seen across a sleep
    // lasts longer than 8 seconds of wall time; harmless for a confirmation.
    m_panel = std::make_unique<PlanningLearningHints::Panel>(
        settings, routines, std::move(applyTaskEstimate),
        [this](std::chrono::milliseconds delay, std::function<void()> work) {
            // The view is the timer's context object, so work still pending when the view is
            // destroyed is dropped and cannot reach a panel that is gone. The delay is passed in
            // milliseconds: 8 seconds arrive as 8000.
            QTimer::singleShot(int(delay.count()), this, std::move(work));
        });

    auto *column = flushColumn(this, 8);
    QWidget *heading = symbolLine(QStringLiteral("lightbulb.min"), QStringLiteral("今日へのヒント"),
                                  TextStyle::headline, AppTheme::primaryText(), this, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("learning.heading"));
    column->addWidget(heading);
    m_previousReview = new PreviousReviewLearningCard(this);
    column->addWidget(m_previousReview);
    m_taskCard = new EstimateSuggestionCardView(m_panel->taskCard(), this);
    column->addWidget(m_taskCard);
    m_routineCard = new EstimateSuggestionCardView(m_panel->routineCard(), this);
    column->addWidget(m_routineCard);

    // Either card redraws the whole column, not just itself: its change can decide whether the
    // column shows at all, and the open row is shared between the two cards.
    m_panel->taskCard().changed = [this] { m_redrawTurn.schedule(); };
    m_panel->routineCard().changed = [this] { m_redrawTurn.schedule(); };
    hide();
}

PlanningLearningHintsView::~PlanningLearningHintsView() = default;

// The calendar is fetched anew on each call, so a changed calendar setting takes effect with the
// next inputs. The redraw runs before this returns, unlike the one a card asks for.
void PlanningLearningHintsView::setInputs(const std::optional<ReviewLearningSummary> &previousReviewSummary,
                                          const std::vector<LearningInsights::RoutineEstimate> &routineEstimates,
                                          const std::vector<LearningInsights::TaskEstimate> &taskEstimates)
{
    m_panel->setInputs(previousReviewSummary, routineEstimates, taskEstimates, UserCalendar::current());
    redraw();
}

void PlanningLearningHintsView::redraw()
{
    // The children are updated even when the column hides, so that no outdated advice is left in
    // them when it shows again.
    setVisible(m_panel->isShown());
    m_previousReview->setContent(m_panel->previousReview());
    // The task card comes first, so it is the first to open a row when both come into view.
    m_taskCard->refresh();
    m_routineCard->refresh();
}
