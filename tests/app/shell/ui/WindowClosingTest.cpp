#include "app/shell/ui/WindowClosing.h"
#include "app/shell/AppRoot.h"
#include "app/shell/ui/MainWindow.h"
#include "app/shell/ui/SheetHost.h"
#include "support/Announcements.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImportFlow.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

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

namespace {

// Where the user's quit comes during an import: while the file is read, at its question, while
// the archive is written into the store.
enum class ImportStage { reading, asking, writing };

// The import's dialogs as the user answers them: the file, then "読み込む"; the question runs
// `atQuestion` first.
struct QuitDuringImportDialogs : ArchiveImportDialogs
{
    QString file;
    std::function<void()> atQuestion;
    std::optional<QString> chooseOpenFile(const OpenFileRequest &) override { return file; }
    std::optional<int> ask(const ImportQuestion &) override
    {
        if (atQuestion)
            atQuestion();
        return 0;
    }
};

class QuitDuringImportTest : public EngineFixture, public ::testing::WithParamInterface<ImportStage>
{
};

} // namespace

// The user's quit is refused from the chosen file to the import's result, whichever stage it is
// in, and the refusal is said once, in words; once the import has ended, quitting closes the
// window as ever.
TEST_P(QuitDuringImportTest, IsRefusedUntilTheImportEndsAndSaysWhy)
{
    const ImportStage stage = GetParam();
    addTask(QStringLiteral("読み込む前から"), 10, 0);
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("archive.json"));
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(root->archiveExport().archiveJSON().value_or(QByteArray()));
    }
    QWidget host;
    host.show();
    SheetHost sheets(*root, *windowState, host);
    WindowClosing closing(host, root->modelContext(), sheets, root->archiveImport());
    SentAnnouncements told(&host);
    // Each attempt: refused, the window still there, the reason said once.
    int attempts = 0;
    const auto quitIsRefused = [&] {
        ++attempts;
        EXPECT_TRUE(root->archiveImport().isUnderWay());
        EXPECT_FALSE(closing.quitAsked());
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(told.take(), QStringList{WindowClosing::importRefusal()});
    };

    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool writing = false;
    bool released = false;
    const auto release = [&] {
        const std::lock_guard lock(gateMutex);
        released = true;
        gateChanged.notify_all();
    };
    // A failed step must not leave the worker waiting: the import's end waits for it.
    const auto releaseOnExit = qScopeGuard(release);
    auto dialogs = std::make_unique<QuitDuringImportDialogs>();
    dialogs->file = archive;
    if (stage == ImportStage::asking)
        dialogs->atQuestion = quitIsRefused;
    root->archiveImport().setDialogs(std::move(dialogs));
    root->archiveImport().setInBackground(true);
    root->archiveImport().setBeforeWriting([&] {
        std::unique_lock lock(gateMutex);
        writing = true;
        gateChanged.notify_all();
        gateChanged.wait(lock, [&] { return released; });
    });

    EXPECT_FALSE(root->archiveImport().isUnderWay());
    EXPECT_EQ(root->archiveImport().importData(), std::nullopt);
    // The file is being read: its job's end has not been delivered yet.
    if (stage == ImportStage::reading)
        quitIsRefused();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(gateMutex);
            return writing;
        },
        kHangGuardMs));
    if (stage == ImportStage::writing)
        quitIsRefused();
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->archiveImport().isUnderWay(); }, kHangGuardMs));
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(closing.quitAsked());
    EXPECT_FALSE(host.isVisible());
    EXPECT_TRUE(told.take().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stages, QuitDuringImportTest,
                         ::testing::Values(ImportStage::reading, ImportStage::asking, ImportStage::writing));
