/*
 * Checks the menu-bar status at two levels. The static functions of the controller are fed tables
 * of plain inputs, with no application behind them. The fixture tests then plug a controller into
 * a whole root and drive it through start-up, ticks, task edits and the settings. In those tests
 * the controller is read back after a tick, because a change to a task or a setting reaches it
 * there and not at the moment of the change.
 */
#include "RootStatusSurfacesFixture.h"
#include "integration/MenuBarStatusController.h"

#include <gtest/gtest.h>

namespace {

using Kind = MenuBarMenuEntry::Kind;

// Flattens the menu to one string per entry, so a single comparison covers order, wording and
// enabled state. A disabled "次: R&D メモ" becomes "次: R&D メモ (disabled)"; a separator becomes "---"
// whatever its text and flag hold.
QStringList menuLines(const MenuBarStatusPresentation &p)
{
    QStringList lines;
    for (const MenuBarMenuEntry &e : p.menu)
        lines << (e.kind == Kind::separator ? QStringLiteral("---") : e.text + (e.enabled ? "" : " (disabled)"));
    return lines;
}

} // namespace

TEST(MenuBarStatus, ElapsedTextShowsSecondsBelowAnHourAndMinutesFromThere)
{
    // 3599 and 3600 stand on either side of the switch in format. Above it the seconds are
    // dropped: 3661 is 1 h 1 min 1 s and reads "1:01", with the hour unpadded. Negative times
    // count as zero.
    const struct
    {
        qint64 seconds;
        const char *expected;
    } cases[] = {
        {754, "12:34"}, {0, "00:00"},     {59, "00:59"}, {3599, "59:59"},  {3600, "1:00"},
        {3661, "1:01"}, {36000, "10:00"}, {-1, "00:00"}, {-7200, "00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MenuBarStatusController::elapsedText(c.seconds), QString::fromUtf8(c.expected)) << c.seconds;
}

TEST(MenuBarStatus, PresentationByState)
{
    // A missing running title and an empty one are different inputs: the last case passes an empty
    // title and still expects the timer symbol, with a tooltip that begins at the line break. The
    // panel entry names the action a click would take, so a panel that is on yields the wording
    // for hiding it.
    const struct
    {
        const char *name;
        std::optional<QString> running;
        qint64 elapsed;
        std::optional<QString> next;
        bool panel;
        QString symbol;
        QString toolTip;
        QStringList menu;
    } cases[] = {
        {"nothing runs, nothing next",
         std::nullopt,
         0,
         std::nullopt,
         true,
         "checklist",
         "Lumenrake",
         {"現在、実行中のタスクはありません (disabled)", "次のタスクはありません (disabled)", "---",
          "ミニ実行パネルを表示しない", "Lumenrakeを表示", "---", "Lumenrakeを終了"}},
        {"running with a next task, panel off",
         QStringLiteral("資料作成"),
         754,
         QStringLiteral("R&D メモ"),
         false,
         "timer",
         "資料作成\n12:34",
         {"実行中: 資料作成 (disabled)", "次: R&D メモ (disabled)", "---", "ミニ実行パネルを表示する",
          "Lumenrakeを表示", "---", "Lumenrakeを終了"}},
        {"running over an hour, nothing next",
         QStringLiteral("長い作業"),
         3661,
         std::nullopt,
         true,
         "timer",
         "長い作業\n1:01",
         {"実行中: 長い作業 (disabled)", "次のタスクはありません (disabled)", "---", "ミニ実行パネルを表示しない",
          "Lumenrakeを表示", "---", "Lumenrakeを終了"}},
        {"an empty title still runs",
         QString(),
         5,
         std::nullopt,
         true,
         "timer",
         "\n00:05",
         {"実行中:  (disabled)", "次のタスクはありません (disabled)", "---", "ミニ実行パネルを表示しない",
          "Lumenrakeを表示", "---", "Lumenrakeを終了"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MenuBarStatusPresentation p = MenuBarStatusController::present(c.running, c.elapsed, c.next, c.panel);
        EXPECT_EQ(p.symbol, c.symbol);
        EXPECT_EQ(p.toolTip, c.toolTip);
        EXPECT_EQ(menuLines(p), c.menu);
    }
}

using RootStatusSurfacesTest = RootStatusSurfacesFixture;

TEST_F(RootStatusSurfacesTest, FollowsTheRunningAndTheNextTaskFromStartUpOnEveryTick)
{
    EXPECT_FALSE(menuBar.hasUpdated()); // nothing is shown before start-up
    startDay();
    TaskItem *first = addTask(QStringLiteral("first"), 30, 0);
    TaskItem *second = addTask(QStringLiteral("second"), 30, 1);
    // Given -1 where the others get 0, 1 and 2, so that choosing by the lowest of these values
    // alone would pick this task.
    TaskItem *done = addTask(QStringLiteral("done"), 30, -1);
    done->setStatus(TaskStatus::completed);
    TaskItem *odd = addTask(QStringLiteral("odd status"), 30, 2);
    odd->setStatusRaw(QStringLiteral("sideways"));
    root->lifecycle().runStartupSequence();
    ASSERT_TRUE(menuBar.hasUpdated());
    EXPECT_EQ(menuBar.runningTitle(), std::nullopt);
    EXPECT_EQ(menuBar.nextTitle(), QStringLiteral("first")); // the completed task is not next
    EXPECT_EQ(menuBar.presentation().toolTip, QStringLiteral("Lumenrake"));

    // The running task is first in the list: next is the first one after it that does not run.
    first->setActualSeconds(700);
    root->execution().start(first);
    // The 700 seconds already recorded and these 54 make 754, which is 12 minutes 34 seconds.
    tick(54);
    EXPECT_EQ(menuBar.runningTitle(), QStringLiteral("first"));
    EXPECT_EQ(menuBar.presentation().toolTip, QStringLiteral("first\n12:34"));
    EXPECT_EQ(menuBar.nextTitle(), QStringLiteral("second"));

    root->execution().complete(first);
    // With the first task completed and the second moved to tomorrow, the task with the unknown
    // status is the one candidate left.
    root->listEditing().carryOverTomorrow(second);
    tick(1);
    EXPECT_EQ(menuBar.runningTitle(), std::nullopt);
    EXPECT_EQ(menuBar.nextTitle(), QStringLiteral("odd status")); // a status that names none is not running
}

TEST_F(RootStatusSurfacesTest, ThePanelEntryFollowsTheSettingAndTogglesIt)
{
    // Anything but "off" counts as enabled, even a missing or unknown value. Switching back on
    // writes "runningOnly", so an unknown value is not restored. The absent case has to come
    // first: the cases share one root, and each toggle writes the setting.
    const struct
    {
        const char *stored; // nullptr: never written
        bool enabled;
        const char *written;
    } cases[] = {
        {nullptr, true, "off"},
        {"runningOnly", true, "off"},
        {"sideways", true, "off"},
        {"off", false, "runningOnly"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        if (c.stored)
            root->settings().setCompactPanelDisplayMode(QString::fromUtf8(c.stored));
        // The clock does not move here; the tick just carries the stored value to the menu bar.
        root->lifecycle().handleTick(clock.current());
        EXPECT_EQ(menuBar.compactPanelEnabled(), c.enabled);
        const MenuBarStatusPresentation before = menuBar.presentation();

        menuBar.toggleCompactPanelFromMenu();
        EXPECT_EQ(root->settings().compactPanelDisplayMode(), QString::fromUtf8(c.written));
        // The wording follows at the next tick.
        EXPECT_EQ(menuBar.presentation(), before);
        root->lifecycle().handleTick(clock.current());
        EXPECT_EQ(menuBar.compactPanelEnabled(), !c.enabled);
    }
}
