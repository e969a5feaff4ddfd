// The window while an import holds the store: every window is blocked behind the import's box, so
// that an edit can be neither made nor lost, and the box goes with the import's end.

#include "app/kit/MotionSystem.h"
#include "app/shell/ui/MainWindow.h"
#include "support/EngineFixture.h"
#include "support/ScopedProcessState.h"
#include "transfer/BackupFolder.h"
#include "transfer/ImportScripts.h"
#include "transfer/TransferJob.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <future>

namespace {

class ImportBlockWindowTest : public EngineFixture
{
protected:
    ScopedDataHome home;
};

TEST_F(ImportBlockWindowTest, EveryEditIsRefusedUntilTheImportEndsAndNothingChanges)
{
    const ScopedReduceMotion motion(true);
    startDay();
    TaskItem *task = addTask(QStringLiteral("B"), 30, 1);
    ASSERT_TRUE(root->modelContext().save());
    root->day().setSelectedTaskID(task->id());
    auto window = std::make_unique<MainWindow>(*root, *windowState);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QAction *startStop = window->startStopAction();
    ASSERT_TRUE(startStop->isEnabled());

    // The archive holds the same task under another title, planned.
    Archive archive;
    archive.version = 1;
    archive.exportedAt = clock.current();
    TaskRecord record = TaskRecord::fromModel(*task);
    record.title = QStringLiteral("B・改");
    archive.tasks = {record};
    const QString path = dir.filePath(QStringLiteral("archive.json"));
    QString error;
    ASSERT_TRUE(writeArchiveFile(archive, path, &error)) << error.toStdString();
    auto dialogs = std::make_unique<ScriptedImportDialogs>();
    dialogs->file = path;
    dialogs->answers = {0};
    root->archiveImport().setDialogs(std::move(dialogs));
    root->archiveImport().setInBackground(true);
    // The worker waits before it writes until the test has tried its edits.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    root->archiveImport().setBeforeWriting([released] { released.wait(); });

    EXPECT_EQ(root->archiveImport().importData(), std::nullopt);
    ASSERT_TRUE(root->archiveImport().job());
    root->archiveImport().job()->waitForFinished(); // the preview, then "読み込む"
    ASSERT_TRUE(root->modelContext().savesHeld());
    QDialog *block = window->importBlock();
    ASSERT_TRUE(block);
    ASSERT_TRUE(QTest::qWaitFor([&] { return block->isVisible(); }));
    EXPECT_EQ(block->windowModality(), Qt::ApplicationModal);
    // It shows the import's progress, and its cancel may still stop it.
    auto *progress = block->findChild<QLabel *>(QStringLiteral("importBlock.text"));
    ASSERT_TRUE(progress);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->text() == QStringLiteral("読み込み中… 0 / 1件"); }));
    EXPECT_TRUE(block->findChild<QPushButton *>(QStringLiteral("importBlock.cancel"))->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), block);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == block; }));

    // The window's shortcut and its toolbar button, as the window system delivers them.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QWidget *button = window->findChild<QToolBar *>(QStringLiteral("toolbar"))->widgetForAction(startStop);
    ASSERT_TRUE(button);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window.get(), button->rect().center()));
    // The day's tick, a day later: the new day waits for the import.
    const QDateTime before = root->day().now();
    tick(24 * 60 * 60);
    EXPECT_EQ(root->day().now(), before);
    // Escape does not take the box away.
    QTest::keyClick(block->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(task->statusRaw(), QStringLiteral("planned"));
    EXPECT_EQ(task->title(), QStringLiteral("B"));
    EXPECT_TRUE(root->day().index.openEntries().empty());
    EXPECT_FALSE(root->modelContext().hasChanges());

    release.set_value();
    ASSERT_TRUE(root->archiveImport().job());
    root->archiveImport().job()->waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->modelContext().savesHeld(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->importBlock(); }));
    EXPECT_EQ(task->title(), QStringLiteral("B・改"));
    EXPECT_EQ(task->statusRaw(), QStringLiteral("planned"));
    EXPECT_TRUE(root->day().index.openEntries().empty());

    // The same shortcut works again once the import is over (the day that waited has come first).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
    tick(1);
    root->lifecycle().startToday();
    TaskItem *today = root->day().activeTasks().empty() ? nullptr : root->day().activeTasks().front();
    ASSERT_TRUE(today);
    root->day().setSelectedTaskID(today->id());
    QCoreApplication::processEvents();
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(today->isRunning());
    window.reset();
}

} // namespace
