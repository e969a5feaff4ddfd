// The main window over what a hostile archive leaves in the store: it shows every task, the
// inspector of each, and the day moving on, without crashing or overflowing.

#include "app/shell/ui/MainWindow.h"
#include "kit/MotionSystem.h"
#include "support/EngineFixture.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"
#include "transfer/BackupFolder.h"
#include "transfer/ImportScripts.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class HostileImportWindowTest : public EngineFixture
{
protected:
    ScopedDataHome home;
};

TEST_F(HostileImportWindowTest, TheWindowShowsEveryTaskAndMovesOn)
{
    // Set before the window is built, so it is in force for the window's whole life.
    const ScopedReduceMotion motion(true);
    auto window = std::make_unique<MainWindow>(*root, *windowState);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));

    const QString path = dir.filePath(QStringLiteral("hostile.json"));
    QString error;
    // The archive's dates come from the fixture's at(), which keeps them relative to the test's
    // own days.
    ASSERT_TRUE(writeArchiveFile(hostileArchive([this](int day, int hour) { return at(day, hour); }), path, &error))
        << error.toStdString();
    auto dialogs = std::make_unique<ScriptedImportDialogs>();
    // File and answers are filled in before the move below, after which this pointer is empty.
    dialogs->file = path;
    dialogs->answers = {0, 1};
    root->archiveImport().setDialogs(std::move(dialogs));

    const std::optional<QString> result = root->archiveImport().importData();
    // A refusal also returns text, so the prefix is what shows that the import succeeded.
    ASSERT_TRUE(result && result->startsWith(QStringLiteral("読み込みました: "))) << result.value_or("").toStdString();
    for (TaskItem *task : root->day().tasks.records()) {
        SCOPED_TRACE(task->title().toStdString());
        root->day().setSelectedTaskID(task->id());
        windowState->setInspectorVisible(true);
        // Lets queued updates from the selection and the inspector run before the window is drawn.
        QCoreApplication::processEvents();
        // grab() paints the window at once, so a failure in painting shows under this task's
        // trace.
        EXPECT_FALSE(window->grab().isNull());
    }
    tick(60);
    QCoreApplication::processEvents();
    // 86400 seconds, a full day, so the date changes with the imported tasks still in the store.
    tick(24 * 60 * 60);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->grab().isNull());
    // Destroys the window while the store it refers to is still alive and filled.
    window.reset();
}

} // namespace
