#include "integration/ui/CompactExecutionPanelView.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "kit/ui/DesignSystem.h"
#include "support/EngineFixture.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

// The panel over a running task with a first action and a next task, as the root hands it over.
// The picture is written only when LUMENRAKE_SCREENSHOT_DIR names a folder
// (scripts/screenshot.sh --panel).
using CompactPanelScreenshot = EngineFixture;

TEST_F(CompactPanelScreenshot, ARunningTaskWithAFirstActionAndANextTask)
{
    applyDesignSystem(*qApp);
    startDay();
    TaskItem *running = addTask(QStringLiteral("企画書のドラフトを書く"), 45, 0);
    running->setFirstAction(QStringLiteral("見出しだけ並べる"));
    addTask(QStringLiteral("資料のレビュー"), 30, 1);
    root->lifecycle().runStartupSequence();
    root->execution().start(running);
    tick(12 * 60 + 5);

    const auto state = CompactExecutionPanelState::make(root->day().runningTask(), root->day().activeTasks(),
                                                        root->day().now());
    ASSERT_TRUE(state);
    CompactExecutionPanelWindow window(dir.filePath(QStringLiteral("settings.conf")));
    window.setContent(*state, {});
    window.orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const CompactExecutionPanelPresentation &shown = window.view()->presentation();
    EXPECT_EQ(shown.elapsed, QStringLiteral("12:05"));
    EXPECT_EQ(shown.nextTask, QStringLiteral("資料のレビュー"));
    EXPECT_EQ(shown.completionTime, QStringLiteral("9:45")); // 09:00 + 45 minutes
    EXPECT_TRUE(window.view()->findChild<QWidget *>(QStringLiteral("compactPanel.firstAction"))->isVisible());
    // The short texts and the close button are never squeezed out by the long ones.
    const auto *completion = window.view()->findChild<QLabel *>(QStringLiteral("compactPanel.completion"));
    ASSERT_TRUE(completion);
    EXPECT_GE(completion->width(), completion->sizeHint().width());
    const auto *close = window.view()->findChild<QToolButton *>(QStringLiteral("compactPanel.close"));
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->icon().isNull());
    EXPECT_TRUE(window.view()->rect().contains(close->geometry()))
        << close->geometry().x() << "," << close->geometry().y();

    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("compact-panel.png"))));
    }
}
