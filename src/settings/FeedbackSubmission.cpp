/*
 * Checks a feedback draft, hands it to the crash reporter and words the result for the user.
 * `feedbackMessage` decides what counts as a comment for both the button and the submission, so
 * the two cannot disagree about blank text.
 */
#include "FeedbackSubmission.h"

#include "platform/CrashReporter.h"

std::optional<QString> feedbackMessage(const QString &comments)
{
    const QString trimmed = comments.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool canSubmitFeedback(const QString &comments, bool isSubmitting, bool didSubmit)
{
    return feedbackMessage(comments).has_value() && !isSubmitting && !didSubmit;
}

FeedbackOutcome submitFeedback(CrashReporter *reporter, const FeedbackDraft &draft)
{
    const std::optional<QString> message = feedbackMessage(draft.comments);
    // Tests the comment again instead of relying on `canSubmitFeedback` having been asked first.
    if (!message || !reporter)
        return FeedbackOutcome::failed;
    const std::optional<QString> name = draft.name.isEmpty() ? std::nullopt : std::optional<QString>(draft.name);
    const std::optional<QString> email = draft.email.isEmpty() ? std::nullopt : std::optional<QString>(draft.email);
    // An empty result counts as a refusal. Only an accepted item gets to the next question,
    // whether this build sends it or keeps it.
    if (reporter->captureFeedback(*message, name, email).isEmpty())
        return FeedbackOutcome::failed;
    return reporter->sendsReports() ? FeedbackOutcome::sent : FeedbackOutcome::keptLocally;
}

QString feedbackOutcomeText(FeedbackOutcome outcome)
{
    switch (outcome) {
    case FeedbackOutcome::sent: return QStringLiteral("送信しました。ありがとうございます！");
    case FeedbackOutcome::keptLocally:
        return QStringLiteral(
            "このビルドには送信先が設定されていないため、フィードバックはこのコンピュータに保存されました。");
    case FeedbackOutcome::failed: return QStringLiteral("送信できませんでした。もう一度お試しください。");
    }
    return {};
}
