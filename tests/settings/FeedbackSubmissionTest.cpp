/*
 * Checks how typed feedback becomes a message, when it may be submitted, and which outcomes close
 * the form.
 */
#include "settings/FeedbackSubmission.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(FeedbackSubmission, CommentIsTrimmedOfUnicodeSpaceAndLineBreaksOnly)
{
    const struct
    {
        QString typed;
        std::optional<QString> message;
    } cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral(" \n\t\r"), std::nullopt},
        {QStringLiteral("\u3000\u2028\u00a0"), std::nullopt}, // ideographic space, line separator, no-break space
        {QStringLiteral("\n 使いやすい \n"), QStringLiteral("使いやすい")},
        {QStringLiteral("一行目\n\n 二行目\u3000"), QStringLiteral("一行目\n\n 二行目")},
    };
    // Both functions have to agree: text that trims to nothing gives no message and cannot be
    // submitted. Line breaks and spaces inside the text survive.
    for (const auto &c : cases) {
        EXPECT_EQ(feedbackMessage(c.typed), c.message) << c.typed.toStdString();
        EXPECT_EQ(canSubmitFeedback(c.typed, false, false), c.message.has_value()) << c.typed.toStdString();
    }
    // Either flag alone blocks submission, even with valid text.
    EXPECT_FALSE(canSubmitFeedback(QStringLiteral("x"), true, false));
    EXPECT_FALSE(canSubmitFeedback(QStringLiteral("x"), false, true));
}

TEST(FeedbackSubmission, WithoutAReporterNothingIsSentAndTheFormStays)
{
    EXPECT_EQ(submitFeedback(nullptr, {QStringLiteral("感想"), {}, {}}), FeedbackOutcome::failed);
    // A failed outcome keeps the form open; a report kept locally closes it just as a sent one
    // does.
    EXPECT_FALSE(feedbackOutcomeCloses(FeedbackOutcome::failed));
    EXPECT_TRUE(feedbackOutcomeCloses(FeedbackOutcome::sent));
    EXPECT_TRUE(feedbackOutcomeCloses(FeedbackOutcome::keptLocally));
}

} // namespace
