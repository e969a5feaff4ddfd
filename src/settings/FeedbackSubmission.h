#pragma once

#include <QString>

#include <optional>

class CrashReporter;

// What the feedback form sends and what it tells the user afterwards, display-free.

struct FeedbackDraft
{
    QString comments;
    QString name;
    QString email;
};

// The comment with white space and line breaks removed from both ends; nothing when none is left.
std::optional<QString> feedbackMessage(const QString &comments);

// Whether "送信する" may be pressed.
bool canSubmitFeedback(const QString &comments, bool isSubmitting, bool didSubmit);

enum class FeedbackOutcome {
    sent,        // the reporter took the item and sends it to the project address
    keptLocally, // the reporter took the item, but this build has no project address
    failed,      // the reporter refused it (not started, outbox not writable) or there is none
};

// Hands the draft to the reporter as one feedback item: the trimmed comment, the name and the
// address only when not empty (untrimmed), nothing else. A draft whose comment is blank is not
// sent and fails.
FeedbackOutcome submitFeedback(CrashReporter *reporter, const FeedbackDraft &draft);

// The line the form shows after an outcome.
QString feedbackOutcomeText(FeedbackOutcome outcome);

// Whether the form closes by itself after the outcome (the item was taken).
inline bool feedbackOutcomeCloses(FeedbackOutcome outcome)
{
    return outcome != FeedbackOutcome::failed;
}
