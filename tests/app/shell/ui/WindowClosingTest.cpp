#include "app/shell/ui/MainWindow.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Closing the window and quitting: what is pending is written on the way out, and when it cannot
// be, the quit question keeps the window until the user decides.
namespace {

class WindowClosingTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        showWindow();
    }
};

} // namespace

TEST_F(WindowClosingTest, CtrlWClosesTheWindowAndCtrlQQuitsBothSavingWhatIsPending)
{
    EXPECT_EQ(window->closeWindowAction()->shortcut(), QKeySequence(QKeySequence::Close));
    EXPECT_EQ(window->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    addTask(QStringLiteral("閉じる前に追加"), 10, 0); // pending: the fixture's autosave waits an hour
    QTest::keySequence(window.get(), QKeySequence(QKeySequence::Close));
    EXPECT_FALSE(window->isVisible());
    {
        auto stored = ModelContext::open(storePath());
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->records<TaskItem>().size(), 1u);
        EXPECT_EQ(stored->records<TaskItem>().front()->title(), QStringLiteral("閉じる前に追加"));
    }

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
    addTask(QStringLiteral("終了前に追加"), 10, 1);
    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.get(), [&quitting] { quitting = true; });
    // Quitting ends the event loop it runs in.
    QTimer::singleShot(0, window.get(), [this] { window->quitAction()->trigger(); });
    QTimer::singleShot(kHangGuardMs, window.get(), [] { QCoreApplication::exit(1); }); // should quitting fail
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(quitting);
    EXPECT_FALSE(window->isVisible());
    auto stored = ModelContext::open(storePath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->records<TaskItem>().size(), 2u);
}

// When the save on the way out fails, neither Ctrl+W nor Ctrl+Q lets the window go silently: it
// stays with the quit question, which names the error, as often as it is closed. After Ctrl+Q,
// "保存せずに終了" closes the window and quits the application.
TEST_F(WindowClosingTest, AFailedSaveOnTheWayOutKeepsTheWindowAndAsks)
{
    addTask(QStringLiteral("保存できない"), 10, 0);
    failSaves(QStringLiteral("disk I/O error"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        window->closeWindowAction()->trigger();
        settle();
        EXPECT_TRUE(window->isVisible()) << attempt;
        ASSERT_TRUE(window->quitQuestion()) << attempt;
        EXPECT_TRUE(window->quitQuestion()->text().startsWith(
            QStringLiteral("変更内容を保存できませんでした。\ndisk I/O error")));
    }
    window->quitQuestion()->findChild<QPushButton *>(QStringLiteral("alert.keepWorking"))->click();
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->quitQuestion());
    EXPECT_TRUE(root->modelContext().hasChanges());

    bool quitting = false;
    bool askedBeforeQuitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.get(), [&quitting] { quitting = true; });
    QTimer::singleShot(0, window.get(), [this] { window->quitAction()->trigger(); });
    QTimer::singleShot(300, window.get(), [&] {
        askedBeforeQuitting = !quitting && window->isVisible() && window->quitQuestion();
        if (QMessageBox *question = window->quitQuestion())
            question->findChild<QPushButton *>(QStringLiteral("alert.discardChanges"))->click();
    });
    // A fallback that ends the loop even while the window refuses to close (only a hang reaches it).
    QTimer::singleShot(kHangGuardMs, window.get(), [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(askedBeforeQuitting);
    EXPECT_TRUE(quitting);
    EXPECT_FALSE(window->isVisible());
    // The change was dropped, not written.
    auto stored = ModelContext::open(storePath());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->records<TaskItem>().empty());
}

// A request to quit repeated while the question waits (a second termination signal) insists: the
// window closes without the changes and the application quits.
TEST_F(WindowClosingTest, QuittingWithoutTheChangesEndsTheApplicationWhileTheQuestionWaits)
{
    addTask(QStringLiteral("保存できない"), 10, 0);
    failSaves(QStringLiteral("disk I/O error"));
    bool quitting = false;
    bool refusedFirst = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.get(), [&quitting] { quitting = true; });
    QTimer::singleShot(0, window.get(), [&] {
        refusedFirst = !window->quitApplication() && window->quitQuestion();
        window->quitDiscardingChanges();
    });
    QTimer::singleShot(kHangGuardMs, window.get(), [] { QCoreApplication::exit(1); }); // only a hang reaches it
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(refusedFirst);
    EXPECT_TRUE(quitting);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowClosingTest, ClosingWithChangesThatCannotBeSavedAsksBeforeDroppingThem)
{
    addTask(QStringLiteral("未保存"), 10, 0);
    failSaves(QStringLiteral("database or disk is full"));
    auto answer = [&](const char *button) {
        EXPECT_FALSE(window->close());
        settle();
        QMessageBox *question = window->quitQuestion();
        EXPECT_TRUE(question);
        if (!question)
            return;
        EXPECT_EQ(question->windowTitle(), QStringLiteral("保存できませんでした"));
        EXPECT_TRUE(question->text().startsWith(QStringLiteral("変更内容を保存できませんでした。\n")
                                                + ModelContext::diskFullText()));
        EXPECT_TRUE(question->text().contains(QStringLiteral("失われます")));
        auto *choice = question->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(choice);
        EXPECT_FALSE(choice->text().isEmpty());
        choice->click();
        settle();
    };

    // Keep working: the window stays and so do the changes.
    answer("alert.keepWorking");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(root->modelContext().hasChanges());

    // Trying again while the disk is still full asks again; once there is room it saves and closes.
    answer("alert.retrySave");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->quitQuestion());
    root->modelContext().setFaults({});
    window->quitQuestion()->findChild<QPushButton *>(QStringLiteral("alert.retrySave"))->click();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(root->modelContext().hasChanges());
}

TEST_F(WindowClosingTest, ClosingWithoutSavingIsTheUsersChoice)
{
    addTask(QStringLiteral("捨てる"), 10, 0);
    failSaves(QStringLiteral("disk I/O error"));
    EXPECT_FALSE(window->close());
    settle();
    ASSERT_TRUE(window->quitQuestion());
    window->quitQuestion()->findChild<QPushButton *>(QStringLiteral("alert.discardChanges"))->click();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(root->modelContext().hasChanges());

    // With nothing pending the window simply closes.
    window->show();
    root->modelContext().setFaults({});
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("t")));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->quitQuestion());
}
