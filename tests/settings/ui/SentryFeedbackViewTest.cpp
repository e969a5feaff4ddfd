/*
 * Types into the feedback form, presses its buttons and then checks what it shows and what a
 * CrashReporter on a temporary folder has left in its outbox. A test usually starts the reporter,
 * opens the form over it, fills in the fields and clicks send, and the fixture reads the waiting
 * envelope back from disk. The form holds a bare pointer to the reporter, so it has to be
 * destroyed first. Its delayed close goes into a list rather than a timer, which lets a test
 * decide when, or after what, the close runs.
 */
#include "settings/ui/SentryFeedbackView.h"
#include "kit/ui/DesignSystem.h"
#include "platform/CrashReporter.h"
#include "support/EngineFixture.h"
#include "support/QStringPrinter.h"
#include "support/TextFit.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The form over a reporter on a temporary folder, beside a root whose store holds the user's
// records (none of which may reach the reporter). The delayed close is recorded and run by hand.
class SentryFeedbackViewTest : public EngineFixture
{
public:
    // Declared before the reporter and the form, so the folder is still there when those members
    // are destroyed.
    QTemporaryDir reports;
    std::unique_ptr<CrashReporter> reporter;
    std::unique_ptr<SentryFeedbackView> form;
    // Each entry is a delay in milliseconds and the work the form asked to have run after it.
    // Nothing here runs by itself: a test calls the function to let the time pass.
    std::vector<std::pair<int, std::function<void()>>> scheduled;

    void SetUp() override
    {
        EngineFixture::SetUp();
        // The title and the note share the marker 秘密, which sentFeedback() looks for in the
        // envelope.
        addTask(QStringLiteral("秘密のタスク"), 25, 0)->setNote(QStringLiteral("秘密のメモ"));
        reporter = std::make_unique<CrashReporter>(reports.path());
    }
    void TearDown() override
    {
        // The form goes first because it was built with a raw pointer to the reporter.
        form.reset();
        reporter.reset();
    }

    // Starts the reporter; an https address makes it one that sends (to a closed local port, so
    // nothing leaves the machine and the envelope stays in the outbox).
    void startReporter(bool withAddress)
    {
        // Without an address the options stay at their defaults and the form reports its feedback
        // as kept locally. A failed ASSERT_TRUE leaves this helper only, so the calling test goes
        // on after it.
        CrashReporterOptions options;
        if (withAddress)
            options.dsn = QStringLiteral("https://publickey@127.0.0.1:9/1");
        ASSERT_TRUE(reporter->start(options));
    }

    void open()
    {
        // The form takes its scheduler as an argument, and this one only appends to the list. The
        // reporter must exist by now, though it need not have been started.
        form = std::make_unique<SentryFeedbackView>(
            reporter.get(), nullptr,
            [this](int delayMs, std::function<void()> work) { scheduled.emplace_back(delayMs, std::move(work)); });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kHangGuardMs));
    }

    // Types text the way a keyboard or an input method delivers it, one character at a time.
    void type(QWidget *field, const QString &text)
    {
        // The events name no real key and carry the character as text, so Japanese characters that
        // no key stands for go in the same way as Latin ones. The field's own handling of input
        // runs, unlike with setPlainText().
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // The feedback of the one envelope in the outbox.
    QJsonObject sentFeedback()
    {
        // Reads the outbox folder instead of asking the form, so it checks what was really
        // written. It expects a single envelope, which means one call after one send.
        const QStringList waiting = reporter->pendingEnvelopes();
        // A fatal assertion cannot be used in a function that returns a value, hence the explicit
        // return below: front() on an empty list would be undefined.
        EXPECT_EQ(waiting.size(), 1);
        if (waiting.isEmpty())
            return {};
        QFile file(waiting.front());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The search covers the raw bytes, so the header lines are checked along with the payload.
        EXPECT_FALSE(bytes.contains(QStringLiteral("秘密").toUtf8())) << "no record of the store is sent";
        const QList<QByteArray> lines = bytes.split('\n');
        EXPECT_GE(lines.size(), 3);
        // An envelope is a sequence of lines: its own header, the item's header, then the payload,
        // which is index 2. With fewer lines value(2) gives an empty array and the result is an
        // empty object.
        const QJsonObject payload = QJsonDocument::fromJson(lines.value(2)).object();
        return payload.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("feedback")).toObject();
    }
};

TEST_F(SentryFeedbackViewTest, SendButtonNeedsAComment)
{
    startReporter(false);
    open();
    EXPECT_FALSE(form->sendButton()->isEnabled());
    // Spaces, a line break and a tab together still count as no comment, so the button stays off
    // through all three. One visible character is enough to turn it on.
    type(form->commentEditor(), QStringLiteral("  "));
    QTest::keyClick(form->commentEditor(), Qt::Key_Return); // a line break, nothing sent
    type(form->commentEditor(), QStringLiteral("\t"));
    EXPECT_FALSE(form->sendButton()->isEnabled());
    EXPECT_TRUE(reporter->pendingEnvelopes().isEmpty());
    type(form->commentEditor(), QStringLiteral("x"));
    EXPECT_TRUE(form->sendButton()->isEnabled());
    EXPECT_EQ(form->nameField()->placeholderText(), QStringLiteral("例: 北野葉月"));
    // Only the two ends of the mail example are pinned, so the name in the middle may change
    // without breaking the test.
    EXPECT_TRUE(form->emailField()->placeholderText().startsWith(QStringLiteral("例: ")));
    EXPECT_TRUE(form->emailField()->placeholderText().endsWith(QStringLiteral("@example.com")));
}

TEST_F(SentryFeedbackViewTest, ItemCarriesTheTrimmedCommentAndOnlyGivenContacts)
{
    startReporter(true);
    open();
    // The line break and two spaces in front go, and so do the space, the ideographic space U+3000
    // and the line breaks at the end. The break and the space between the two lines are inside the
    // text and stay.
    form->commentEditor()->setPlainText(QStringLiteral("\n  並び替えが\n 便利です \u3000\n\n"));
    type(form->nameField(), QStringLiteral(" "));
    form->sendButton()->click();
    const QJsonObject feedback = sentFeedback();
    EXPECT_EQ(feedback.value(QStringLiteral("message")).toString(), QStringLiteral("並び替えが\n 便利です"));
    // The name is passed on untrimmed, so a single space counts as given. The mail field was never
    // touched, and its key is absent rather than empty.
    EXPECT_EQ(feedback.value(QStringLiteral("name")).toString(), QStringLiteral(" "));
    EXPECT_FALSE(feedback.contains(QStringLiteral("contact_email")));
    EXPECT_EQ(feedback.value(QStringLiteral("source")).toString(), QStringLiteral("widget"));
}

TEST_F(SentryFeedbackViewTest, OutcomesSayWhatHappenedAndCloseOnlyWhenTaken)
{
    // Each row sets up the reporter and names the outcome and the exact line expected. Both sent
    // and keptLocally count as taken, and the two failures show the same text whatever their
    // cause.
    const struct
    {
        const char *name;
        bool started;
        bool withAddress;
        bool outboxBlocked;
        FeedbackOutcome outcome;
        const char16_t *text;
    } cases[] = {
        {"sent", true, true, false, FeedbackOutcome::sent, u"送信しました。ありがとうございます！"},
        {"no project address", true, false, false, FeedbackOutcome::keptLocally,
         u"このビルドには送信先が設定されていないため、フィードバックはこのコンピュータに保存されました。"},
        {"reporter not started", false, false, false, FeedbackOutcome::failed,
         u"送信できませんでした。もう一度お試しください。"},
        {"outbox not writable", true, false, true, FeedbackOutcome::failed,
         u"送信できませんでした。もう一度お試しください。"},
    };
    for (const auto &c : cases) {
        // The previous form is dropped before its reporter, and the recorded closes with them, so
        // the count checked below belongs to this case alone.
        form.reset();
        reporter.reset();
        scheduled.clear();
        QTemporaryDir folder;
        reporter = std::make_unique<CrashReporter>(folder.path());
        if (c.started)
            startReporter(c.withAddress);
        if (c.outboxBlocked) {
            // A file where the outbox should be: no write can succeed, whoever runs the test.
            ASSERT_TRUE(QDir(reporter->outboxPath()).removeRecursively());
            // This works only after the directory is gone, as a file cannot be opened for writing
            // where a directory stands.
            QFile blocker(reporter->outboxPath());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        open();
        type(form->commentEditor(), QStringLiteral("感想"));
        form->sendButton()->click();
        // Read right after the click with no turn of the event loop, so the form has to settle its
        // outcome within the click itself.
        ASSERT_EQ(form->outcome(), std::optional<FeedbackOutcome>(c.outcome)) << c.name;
        EXPECT_TRUE(form->outcomeRow()->isVisible()) << c.name;
        EXPECT_EQ(form->outcomeLabel()->text(), QString::fromUtf16(c.text)) << c.name;
        EXPECT_FALSE(form->isSubmitting());
        const bool taken = c.outcome != FeedbackOutcome::failed;
        EXPECT_EQ(form->didSubmit(), taken) << c.name;
        EXPECT_EQ(form->sendButton()->isEnabled(), !taken) << c.name << ": a failure may be sent again";
        // The typed text stays in every case, so after a failure the user can send it again
        // without retyping.
        EXPECT_EQ(form->commentEditor()->toPlainText(), QStringLiteral("感想")) << c.name;
        // A failure schedules no close. The check is fatal because front() below needs an entry.
        ASSERT_EQ(scheduled.size(), taken ? 1U : 0U) << c.name;
        if (taken) {
            EXPECT_EQ(scheduled.front().first, 1500);
            // The form is still up while the close waits, which leaves the thanks on screen;
            // running the recorded work is what closes it.
            EXPECT_TRUE(form->isVisible());
            scheduled.front().second();
            EXPECT_FALSE(form->isVisible()) << c.name;
        }
    }
}

// Both contact fields show their whole example, and every text of the form shows whole, at the
// form's own size and at the smallest the window allows it.
TEST_F(SentryFeedbackViewTest, EveryTextAndExampleShowsWhole)
{
    // Applied before the form is built, so the sizes taken below are those of the styled form.
    applyDesignSystem(*qApp);
    startReporter(false);
    open();
    // Both sizes are read before the first resize, so resizing the form in the loop does not
    // change what the second pass uses.
    for (const QSize size : {form->size(), form->minimumSizeHint()}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        // Lets the layout react to the new size before the texts are measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(fieldsCuttingTheirPlaceholder(form.get()), QStringList());
        EXPECT_EQ(labelsShowingLessThanTheirText(form.get()), QStringList());
    }
}

TEST_F(SentryFeedbackViewTest, DelayedCloseActsOnlyOnItsOwnForm)
{
    startReporter(false);
    QDialog settings;
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings, kHangGuardMs));
    // A plain pointer is enough here: the dialog is the parent, and the sheet deletes itself once
    // closed.
    auto *sheet = new SentryFeedbackView(reporter.get(), &settings, [this](int delayMs, std::function<void()> work) {
        scheduled.emplace_back(delayMs, std::move(work));
    });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    type(sheet->commentEditor(), QStringLiteral("感想"));
    sheet->sendButton()->click();
    ASSERT_EQ(scheduled.size(), 1U);
    sheet->findChild<QPushButton *>(QStringLiteral("feedback.close"))->click(); // closed by hand first
    // Closing only posts the deletion. Delivering it here makes sure the sheet is gone before its
    // delayed close runs, which is the case under test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The form this work was made for no longer exists, so it must do nothing: neither touch the
    // dead form nor close the dialog that was its parent.
    scheduled.front().second();
    EXPECT_TRUE(settings.isVisible());
}

TEST_F(SentryFeedbackViewTest, EscapeClosesWithoutSending)
{
    startReporter(false);
    open();
    type(form->commentEditor(), QStringLiteral("感想"));
    // The comment is already typed, so the send button is on; Escape must still drop the text
    // without writing an envelope.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(reporter->pendingEnvelopes().isEmpty());
}

// The form after sending, with the design system: the thanks show and every text shows whole. The
// picture is written when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(SentryFeedbackViewTest, Screenshot)
{
    applyDesignSystem(*qApp);
    startReporter(true);
    open();
    type(form->commentEditor(), QStringLiteral("計画の画面がとても使いやすいです。"));
    type(form->nameField(), QStringLiteral("北野葉月"));
    form->sendButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->outcomeRow()->isVisible(); }, kHangGuardMs));
    EXPECT_EQ(form->outcomeLabel()->text(), QStringLiteral("送信しました。ありがとうございます！"));
    EXPECT_EQ(labelsShowingLessThanTheirText(form.get()), QStringList());
    EXPECT_EQ(fieldsCuttingTheirPlaceholder(form.get()), QStringList());
    const QImage picture = form->grab().toImage();
    // The grabbed picture is measured in device pixels and the form in logical ones. At a ratio of
    // 2 a form 500 wide gives a picture 1000 wide, and dividing brings it back to 500.
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), form->size());
    if (const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("feedback-sent.png"))));
    }
}

} // namespace
