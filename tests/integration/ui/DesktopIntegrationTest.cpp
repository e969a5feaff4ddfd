/*
 * Builds the desktop integration over a real engine root where no system tray exists, runs a task
 * under it, then destroys it while the root keeps working.
 */
#include "integration/ui/DesktopIntegration.h"
#include "support/EngineFixture.h"

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using DesktopIntegrationTest = EngineFixture;

TEST_F(DesktopIntegrationTest, WithoutATrayThereIsNoItemAndTheRestStillWorks)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // the offscreen platform has none
    root->settings().setTaskNotificationsEnabled(true);
    auto desktop = std::make_unique<DesktopIntegration>(root->day(), root->execution(), root->executionOrder(),
                                                        root->compactPanelSetting(), [] {});
    EXPECT_FALSE(desktop->trayItem());
    EXPECT_TRUE(desktop->notificationManager().isEnabled());

    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 30, 0);
    root->lifecycle().runStartupSequence();
    root->execution().start(task);
    // Five seconds on the running task become the tooltip's second line, 00:05, under the title.
    tick(5);
    EXPECT_EQ(desktop->menuBarStatus().runningTitle(), QStringLiteral("t"));
    EXPECT_EQ(desktop->menuBarStatus().presentation().toolTip, QStringLiteral("t\n00:05"));

    // Gone, it is no longer called: the day goes on without it.
    desktop.reset();
    // Stopping and ticking follow the reset on purpose: a callback left connected to the destroyed
    // object would be run here.
    root->execution().stop(task);
    tick(1);
    EXPECT_EQ(task->status(), TaskStatus::planned);
}
