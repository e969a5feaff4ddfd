/*
 * Runs the panel behind the application root and checks that tasks, the day, the setting and the
 * clock reach it. Tests prepare a day, start a task through `root`, let `tick` carry the change to
 * the panel, and read the result from the recorded surface. The panel's own actions, the tray
 * toggle and the setting binding refresh the panel without a tick, while a task started directly
 * through `execution()` appears only at the next one. Several tests therefore leave out the tick
 * on purpose, and adding one would hide a missing refresh.
 */
#include "RootStatusSurfacesFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class CompactPanelFeedTest : public RootStatusSurfacesFixture
{
public:
    // A task that runs since now, set directly so that it runs whatever the day allows.
    TaskItem *runningTask(const QString &title, double sortOrder)
    {
        TaskItem *task = addTask(title, 30, sortOrder);
        task->setStatusRaw(QStringLiteral("running"));
        task->setStartedAt(clock.current());
        return task;
    }
    // Falls back to an empty state while there is no surface or no content, so a failed
    // expectation reports a difference instead of crashing. The reference points into the surface,
    // so call this again after each change rather than keeping it.
    const CompactExecutionPanelState &shownState()
    {
        static const CompactExecutionPanelState none;
        return panel.surface && panel.surface->state ? *panel.surface->state : none;
    }
};

} // namespace

namespace {

// One day setting per case, each on a fresh store and settings file.
struct DayCase
{
    // Also becomes the name of the generated test, so it must be unique and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char *name;
    // Runs after the startup sequence and before the task is made to run.
    std::function<void(CompactPanelFeedTest &)> setUp;
    bool shown;
};

class CompactPanelDayTest : public CompactPanelFeedTest, public ::testing::WithParamInterface<DayCase>
{
};

const DayCase kDayCases[] = {
    {"startedOpenDefaultSetting", [](CompactPanelFeedTest &t) { t.startDay(); }, true},
    {"storedTextThatNamesNoModeAllowsIt",
     [](CompactPanelFeedTest &t) {
         // The day is started here as well, so the setting text is the only thing that differs
         // from the default case.
         t.startDay();
         t.root->settings().setCompactPanelDisplayMode(QStringLiteral("sideways"));
     },
     true},
    {"settingOff",
     [](CompactPanelFeedTest &t) {
         t.startDay();
         t.root->settings().setCompactPanelDisplayMode(QStringLiteral("off"));
     },
     false},
    {"noPlanForToday", [](CompactPanelFeedTest &) {}, false},
    {"planButDayNotStarted", [](CompactPanelFeedTest &t) { t.root->lifecycle().ensureTodayPlan(); }, false},
    {"todaysReviewClosed",
     [](CompactPanelFeedTest &t) {
         // Starting the day first leaves the closed review as the only reason for the panel to
         // stay hidden.
         t.startDay();
         t.root->modelContext()
             .insert(std::make_unique<DayReview>(t.root->day().now(), QString(), 0, 0, 0, QString()))
             ->setClosedAt(t.clock.current());
     },
     false},
};

} // namespace

TEST_P(CompactPanelDayTest, TheDayAndTheSettingDecideWhetherThePanelShows)
{
    const DayCase &c = GetParam();
    root->lifecycle().runStartupSequence();
    c.setUp(*this);
    // Bypasses `execution()`, so a running task exists in the hidden cases too; otherwise they
    // could pass merely because nothing runs.
    runningTask(QStringLiteral("run"), 0);
    tick(1);
    EXPECT_EQ(panel.shown(), c.shown);
    // The two answers match here only because a task runs and another application is in front.
    // While the application is active, an enabled panel is still hidden, as the next check shows.
    EXPECT_EQ(panel.controller.isEnabled(), c.shown);
    // Switching applications back and forth changes nothing for a day that does not allow it.
    panel.activate();
    EXPECT_FALSE(panel.shown());
    panel.leave();
    EXPECT_EQ(panel.shown(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Days, CompactPanelDayTest, ::testing::ValuesIn(kDayCases),
                         [](const ::testing::TestParamInfo<DayCase> &info) { return std::string(info.param.name); });

TEST_F(CompactPanelFeedTest, ThePanelShowsTheRunningTaskAndFollowsTheTick)
{
    startDay();
    TaskItem *first = addTask(QStringLiteral("first"), 30, 0);
    TaskItem *second = addTask(QStringLiteral("second"), 25, 1);
    second->setFirstAction(QStringLiteral("open the draft"));
    root->lifecycle().runStartupSequence();
    EXPECT_EQ(panel.surfacesMade, 0); // nothing runs: no window yet

    // Set before the task starts, so the window is made while it may not show.
    panel.applicationActive = true;
    root->execution().start(second);
    tick(5);
    ASSERT_EQ(panel.surfacesMade, 1);
    EXPECT_FALSE(panel.shown()); // Lumenrake is in front
    EXPECT_EQ(shownState().taskTitle, QStringLiteral("second"));
    EXPECT_EQ(shownState().firstAction, QStringLiteral("open the draft"));
    // The next task is the first one that does not run, so it can stand before the running one.
    EXPECT_EQ(shownState().nextTaskTitle, QStringLiteral("first"));
    EXPECT_EQ(shownState().elapsedSeconds, 5);
    EXPECT_TRUE(shownState().canMoveEarlier);
    EXPECT_FALSE(shownState().canMoveLater);

    panel.leave();
    EXPECT_TRUE(panel.shown());
    // Together with the 5 seconds already run, this makes 1500, exactly the 25 minute estimate:
    // the task would end now and is not yet over. The single second after it tips it over.
    tick(25 * 60 - 5);
    EXPECT_EQ(shownState().estimatedTaskCompletionTime, clock.current());
    tick(1);
    EXPECT_TRUE(shownState().isTaskEstimateExceeded);
    EXPECT_EQ(shownState().estimatedTaskCompletionText(), QStringLiteral("超過中"));
    EXPECT_EQ(first->status(), TaskStatus::planned);
}

TEST_F(CompactPanelFeedTest, ThePanelsControlsActOnTheTaskAndRefreshItAtOnce)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("b"), 30, 1);
    TaskItem *c = addTask(QStringLiteral("c"), 30, 2);
    root->lifecycle().runStartupSequence();
    root->execution().start(b);
    tick(61);
    ASSERT_TRUE(panel.shown());
    // Only the middle one of three tasks can move both ways, which is why `b` is the one started.
    ASSERT_TRUE(shownState().canMoveEarlier && shownState().canMoveLater);

    // Moving earlier reorders today and the panel knows at once, without a tick.
    clock.advanceSeconds(2);
    // The clock was advanced without a tick, so the 63 seconds checked below (61 + 2) can only
    // come from a refresh made by the action itself.
    panel.surface->actions.moveEarlier();
    EXPECT_EQ(titles(root->day().activeTasks()), (QStringList{"b", "a", "c"}));
    EXPECT_FALSE(shownState().canMoveEarlier);
    EXPECT_EQ(shownState().elapsedSeconds, 63); // refreshed with the current time
    panel.surface->actions.moveEarlier();       // already first: nothing moves
    EXPECT_EQ(titles(root->day().activeTasks()), (QStringList{"b", "a", "c"}));
    // Two moves take `b` from first to last: b, a, c becomes a, b, c and then a, c, b.
    panel.surface->actions.moveLater();
    panel.surface->actions.moveLater();
    EXPECT_EQ(titles(root->day().activeTasks()), (QStringList{"a", "c", "b"}));
    EXPECT_FALSE(shownState().canMoveLater);

    // Completing hides the panel at once: nothing runs any more.
    panel.surface->actions.complete();
    EXPECT_EQ(b->status(), TaskStatus::completed);
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(panel.controller.state(), std::nullopt);

    // Stopping from the panel hides it; the stopped task does not stay shown as paused.
    root->execution().start(c);
    tick(1);
    ASSERT_TRUE(panel.shown());
    // Stopping puts the task back to planned, so there is no running task left to build a state
    // from.
    panel.surface->actions.toggleRunning();
    EXPECT_EQ(c->status(), TaskStatus::planned);
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(panel.controller.state(), std::nullopt);
    // A later tick must not bring the stopped task back.
    tick(1);
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(a->status(), TaskStatus::planned);
}

TEST_F(CompactPanelFeedTest, ClosingLastsForTheTaskUntilAnotherRuns)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("a"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("b"), 30, 1);
    root->lifecycle().runStartupSequence();
    root->execution().start(a);
    tick(1);
    ASSERT_TRUE(panel.shown());
    panel.surface->actions.close();
    for (int i = 0; i < 3; ++i) {
        // Each tick hands the same task to the panel again, and the dismissal has to outlast that.
        tick(1);
        EXPECT_FALSE(panel.shown());
    }
    root->execution().start(b);
    EXPECT_FALSE(panel.shown()); // the panel follows at the next tick
    tick(1);
    EXPECT_TRUE(panel.shown());
    EXPECT_EQ(shownState().taskTitle, QStringLiteral("b"));
}

TEST_F(CompactPanelFeedTest, TheTrayToggleAndTheSettingBindingRefreshThePanelAtOnce)
{
    startDay();
    root->lifecycle().runStartupSequence();
    root->execution().start(addTask(QStringLiteral("a"), 30, 0));
    tick(1);
    ASSERT_TRUE(panel.shown());

    // No tick follows from here on, so each change of visibility comes from the toggle or the
    // binding itself.
    menuBar.toggleCompactPanelFromMenu();
    EXPECT_EQ(root->settings().compactPanelDisplayMode(), QStringLiteral("off"));
    EXPECT_EQ(root->compactPanelSetting().compactPanelDisplayMode(), CompactPanelDisplayMode::off);
    EXPECT_FALSE(panel.shown());
    menuBar.toggleCompactPanelFromMenu();
    EXPECT_EQ(root->settings().compactPanelDisplayMode(), QStringLiteral("runningOnly"));
    EXPECT_TRUE(panel.shown());

    // Goes through the binding instead of the tray. The stored text is checked each time because
    // both routes have to write the same setting.
    root->compactPanelSetting().setCompactPanelDisplayMode(CompactPanelDisplayMode::off);
    EXPECT_EQ(root->settings().compactPanelDisplayMode(), QStringLiteral("off"));
    EXPECT_FALSE(panel.shown());
    root->compactPanelSetting().setCompactPanelDisplayMode(CompactPanelDisplayMode::runningOnly);
    EXPECT_EQ(root->settings().compactPanelDisplayMode(), QStringLiteral("runningOnly"));
    EXPECT_TRUE(panel.shown());
}
