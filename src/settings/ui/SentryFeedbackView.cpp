/*
 * Builds the feedback dialog and carries one submission from the button to the closing of the
 * form. Typing and every step of a submission end in refresh(), which derives the send button, the
 * activity bar and the outcome row from the comment text, m_isSubmitting, m_didSubmit and
 * m_outcome; the state must therefore be set before refresh() is called. submit() hands the three
 * texts to submitFeedback() and, when the outcome is one that closes, passes a delayed close to
 * the scheduler.
 */
#include "SentryFeedbackView.h"

#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/SoftPanel.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    return InspectorStyle::sectionTitle(text, parent);
}

} // namespace

SentryFeedbackView::SentryFeedbackView(CrashReporter *reporter, QWidget *parent, Scheduler scheduler)
    : QDialog(parent)
    , m_reporter(reporter)
    , m_scheduler(std::move(scheduler))
{
    setObjectName(QStringLiteral("feedbackForm"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("フィードバックを送る"));
    setMinimumWidth(kMinimumWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);
    // The form is the timer's context object, so Qt drops the pending work if the form is
    // destroyed first. A scheduler passed in gives no such guarantee, so submit() guards its
    // closure itself.
    if (!m_scheduler) {
        m_scheduler = [this](int delayMs, std::function<void()> work) {
            QTimer::singleShot(delayMs, this, std::move(work));
        };
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);

    layout->addLayout(
        sheetHeader(this, this, QStringLiteral("フィードバックを送る"), QStringLiteral("feedback.close")));

    auto *card = new SoftPanel(this);
    QVBoxLayout *cardColumn = card->contentLayout();
    cardColumn->setSpacing(12);
    auto *commentBlock = new QVBoxLayout;
    commentBlock->setSpacing(6);
    commentBlock->addWidget(fieldLabel(QStringLiteral("内容（必須）"), card));
    m_comments = new QPlainTextEdit(card);
    m_comments->setMinimumHeight(100);
    m_comments->setFont(AppFonts::font(TextStyle::body));
    // Without this, Tab would insert a tab character and keyboard users could not leave the box
    // for the fields below it.
    m_comments->setTabChangesFocus(true);
    m_comments->setObjectName(QStringLiteral("feedback.comments"));
    m_comments->setAccessibleName(QStringLiteral("内容（必須）"));
    m_comments->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; padding: 1px; }")
            .arg(AppTheme::styleSheetColor(ThemeColor::border))
        + focusBorderRule(QStringLiteral("QPlainTextEdit:focus"), QStringLiteral("0px")));
    // The slot uses m_send and the outcome widgets, which are created further down, so nothing may
    // change the text before the constructor has built them.
    connect(m_comments, &QPlainTextEdit::textChanged, this, &SentryFeedbackView::refresh);
    commentBlock->addWidget(m_comments);
    cardColumn->addLayout(commentBlock);

    auto *contact = new QHBoxLayout;
    contact->setSpacing(12);
    // Builds one labelled field; the visible label doubles as the accessible name. Both columns
    // get stretch 1, so neither field is favoured when the row widens.
    auto field = [card, contact](const QString &label, const QString &placeholder, const QString &name) {
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(fieldLabel(label, card));
        auto *edit = new TextField(card);
        edit->setObjectName(name);
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(label);
        edit->setStyleSheet(InspectorStyle::textFieldStyleSheet());
        column->addWidget(edit);
        contact->addLayout(column, 1);
        return edit;
    };
    m_name = field(QStringLiteral("名前（任意）"), QStringLiteral("例: 北野葉月"), QStringLiteral("feedback.name"));
    m_email = field(QStringLiteral("メール（任意）"), QStringLiteral("例: hazuki@example.com"),
                    QStringLiteral("feedback.email"));
    cardColumn->addLayout(contact);
    layout->addWidget(card);

    m_outcomeRow = new QWidget(this);
    auto *outcome = flushRow(m_outcomeRow, 6);
    m_outcomeSymbol = new QLabel(m_outcomeRow);
    m_outcomeText = new QLabel(m_outcomeRow);
    m_outcomeText->setObjectName(QStringLiteral("feedback.outcome"));
    m_outcomeText->setWordWrap(true);
    m_outcomeText->setFont(AppFonts::font(TextStyle::callout));
    outcome->addWidget(m_outcomeSymbol, 0, Qt::AlignTop);
    outcome->addWidget(m_outcomeText, 1);
    m_outcomeRow->hide();
    layout->addWidget(m_outcomeRow);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->addStretch();
    m_activity = new QProgressBar(this);
    // An empty range of 0 to 0 makes Qt show a busy indicator, since the progress of a submission
    // is not measured.
    m_activity->setRange(0, 0);
    m_activity->setTextVisible(false);
    m_activity->setFixedSize(16, 16);
    m_activity->setAccessibleName(QStringLiteral("送信中"));
    m_activity->hide();
    bottom->addWidget(m_activity);
    bottom->addSpacing(8);
    m_send = new QPushButton(QStringLiteral("送信する"), this);
    m_send->setObjectName(QStringLiteral("feedback.send"));
    m_send->setAutoDefault(false); // no key sends the form
    styleButton(m_send, ButtonLook::prominent, ControlSize::regular);
    connect(m_send, &QPushButton::clicked, this, &SentryFeedbackView::submit);
    bottom->addWidget(m_send);
    layout->addLayout(bottom);

    // Sets the initial state of the button and the rows; it comes last because it touches widgets
    // from all the sections above.
    refresh();
}

void SentryFeedbackView::submit()
{
    // This method is public and can be reached without the button, so it repeats the test that
    // refresh() uses to enable the button.
    if (!canSubmitFeedback(m_comments->toPlainText(), m_isSubmitting, m_didSubmit))
        return;
    // Raised before refresh() so that the controls show the running state, and before the call
    // below so that a submit() entered during it passes the flag to the test.
    m_isSubmitting = true;
    refresh();
    const FeedbackOutcome outcome = submitFeedback(m_reporter,
                                                   {m_comments->toPlainText(), m_name->text(), m_email->text()});
    m_isSubmitting = false;
    // Each attempt replaces the previous outcome, which stays shown until then. The fields are not
    // cleared, so a retry sends what they hold at that time.
    m_outcome = outcome;
    m_didSubmit = feedbackOutcomeCloses(outcome);
    refresh();
    if (m_didSubmit) {
        // Closes this form only: when the user closed it meanwhile, nothing happens.
        m_scheduler(kCloseDelayMs, [form = QPointer<SentryFeedbackView>(this)] {
            // Two cases are covered: the pointer is null once the form has been destroyed, and
            // isVisible() is false when it was closed but still exists.
            if (form && form->isVisible())
                form->close();
        });
    }
}

// Recomputes everything from the current state and keeps none of its own, so repeated calls are
// harmless; it runs on each change of the comment text.
void SentryFeedbackView::refresh()
{
    m_send->setEnabled(canSubmitFeedback(m_comments->toPlainText(), m_isSubmitting, m_didSubmit));
    m_activity->setVisible(m_isSubmitting);
    m_outcomeRow->setVisible(m_outcome.has_value());
    // Before the first attempt ends there is no outcome: the row stays hidden, and reading the
    // optional below would be undefined.
    if (!m_outcome)
        return;
    // Only `failed` gets the red information symbol; any other outcome is shown as a green check
    // mark.
    const bool failed = *m_outcome == FeedbackOutcome::failed;
    const QColor color = failed ? AppTheme::red() : AppTheme::green();
    setSymbol(m_outcomeSymbol, failed ? QStringLiteral("info.circle") : QStringLiteral("checkmark.circle.fill"),
              AppFonts::pixelSize(TextStyle::callout) + 2, color);
    m_outcomeText->setText(feedbackOutcomeText(*m_outcome));
    setTextColor(m_outcomeText, color);
}
