#pragma once

#include "settings/FeedbackSubmission.h"

#include <QDialog>

#include <functional>
#include <optional>

class CrashReporter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The feedback form: a comment with an optional name and e-mail address, handed to the crash
// reporter as one feedback item. Every opening is a new, empty form; nothing typed is kept. After
// the reporter took the item the form says so and closes itself 1.5 seconds later; when it refused
// it, the form stays open with the text and says that sending failed.
class SentryFeedbackView : public QDialog
{
    Q_OBJECT
public:
    using Scheduler = std::function<void(int delayMs, std::function<void()>)>;
    static constexpr int kCloseDelayMs = 1500;
    static constexpr int kMinimumWidth = 420;

    // `reporter` may be null (no reporter runs: sending fails). `scheduler` queues the delayed
    // close; by default a timer of the form's own.
    explicit SentryFeedbackView(CrashReporter *reporter, QWidget *parent = nullptr, Scheduler scheduler = {});

    QPlainTextEdit *commentEditor() const { return m_comments; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *emailField() const { return m_email; }
    QPushButton *sendButton() const { return m_send; }
    QLabel *outcomeLabel() const { return m_outcomeText; }
    QWidget *outcomeRow() const { return m_outcomeRow; }
    bool isSubmitting() const { return m_isSubmitting; }
    bool didSubmit() const { return m_didSubmit; }
    const std::optional<FeedbackOutcome> &outcome() const { return m_outcome; }

    void submit();

private:
    void refresh();

    CrashReporter *m_reporter;
    Scheduler m_scheduler;
    bool m_isSubmitting = false;
    bool m_didSubmit = false;
    std::optional<FeedbackOutcome> m_outcome;
    QPlainTextEdit *m_comments = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QWidget *m_outcomeRow = nullptr;
    QLabel *m_outcomeSymbol = nullptr;
    QLabel *m_outcomeText = nullptr;
    QProgressBar *m_activity = nullptr;
    QPushButton *m_send = nullptr;
};
