#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/TaskRow.h"
#include "kit/MotionSystem.h"
#include "kit/ui/DesignSystem.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QTest>

// The whole window over a realistic day, with the inspector open on the running task. The picture
// is written only when LUMENRAKE_SCREENSHOT_DIR names a folder (scripts/screenshot.sh --today).
class WindowScreenshot : public EngineFixture
{
};

TEST_F(WindowScreenshot, ATodayWithEveryKindOfRow)
{
    applyDesignSystem(*qApp);
    const ScopedReduceMotion motion(true);
    startDay();
    TaskItem *running = addTask(QStringLiteral("企画書のドラフトを書く"), 45, 0);
    running->setFirstAction(QStringLiteral("見出しだけ並べる"));
    addTask(QStringLiteral("経費精算"), 15, 1, {}, TaskSource::routine);
    TaskItem *meeting = addTask(QStringLiteral("チーム定例"), 60, 2, {}, TaskSource::calendar);
    meeting->setScheduledStartAt(at(14, 11));
    meeting->setScheduledEndAt(at(14, 12));
    meeting->setCalendarName(QStringLiteral("仕事"));
    addTask(QStringLiteral("資料のレビュー"), 30, 3);
    TaskItem *done = addTask(QStringLiteral("メール返信"), 10, 4);
    root->execution().start(done);
    tick(8 * 60);
    root->execution().complete(done);
    root->execution().start(running);
    tick(12 * 60 + 5);
    windowState->setInspectorVisible(true);

    MainWindow window(*root, *windowState);
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Every kind of row is on screen.
    for (const TaskItem *task : {running, meeting, done}) {
        const QWidget *row = window.findChild<QWidget *>(QStringLiteral("row.task.") + uuidText(task->id()));
        ASSERT_TRUE(row) << task->title().toStdString();
        EXPECT_TRUE(row->isVisible()) << task->title().toStdString();
        EXPECT_GT(row->height(), 0) << task->title().toStdString();
    }

    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("today-window.png"))));
        // The same day at the window's minimum size, where the list scrolls sideways.
        window.resize(window.minimumSize());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("today-window-minimum.png"))));
    }
}
