/*
 * Drives the panel controller through a `RecordingPanel` and checks when the panel is visible and
 * what its surface receives. The table test replays short step sequences, and after each step the
 * recorded panel and the controller must agree on visibility. The second test follows one
 * controller from before it has a surface until the user closes the panel. States, the flag that
 * allows the panel and the actions go in through `controller.update`; the close button is played
 * by calling the `close` that the controller left on the surface.
 */
#include "RecordingPanelSurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum class Step {
    updateA,         // task A runs, the panel enabled
    updateB,         // task B runs
    updateNone,      // nothing runs
    updateADisabled, // task A runs, the day does not allow the panel
    updateAPaused,   // a state of task A that does not run
    activate,        // Lumenrake becomes the active application
    leave,           // the user switches to another application
    close,           // the panel's close button
};

// The switch has no default branch, so a compiler that checks enum switches can point out a step
// added without a name. The final return only serves values outside the enum.
const char *stepName(Step step)
{
    switch (step) {
    case Step::updateA: return "update A";
    case Step::updateB: return "update B";
    case Step::updateNone: return "update none";
    case Step::updateADisabled: return "update A disabled";
    case Step::updateAPaused: return "update A paused";
    case Step::activate: return "activate";
    case Step::leave: return "leave";
    case Step::close: return "close";
    }
    return "";
}

const QUuid kTaskA = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
const QUuid kTaskB = QUuid::fromString(QStringLiteral("{7A0000FF-8B86-D011-B42D-00C04FC964FF}"));

// Equal arguments give equal states, which lets the second test compare the surface's state with a
// freshly built one. Any id other than `kTaskA` gets the title "B".
CompactExecutionPanelState stateOf(const QUuid &id, bool running = true)
{
    CompactExecutionPanelState s;
    s.taskID = id;
    s.taskTitle = id == kTaskA ? QStringLiteral("A") : QStringLiteral("B");
    s.isRunning = running;
    return s;
}

struct Expect
{
    Step step;
    // The visibility right after the step, not a change: a step that leaves the panel as it was
    // repeats the previous value.
    bool shown;
};

} // namespace

// The rows separate what lifts a dismissal from what does not. After a close, further updates for
// task A and a bare leave keep the panel hidden; an activation lifts the dismissal, so the next
// leave shows it. An update with another task, or one without a task followed by task A, lifts it
// too. The flag that allows the panel is judged at each update, so a disabled update hides a panel
// that was already showing.
TEST(CompactExecutionPanelController, VisibilityFollowsTheDayTheTaskTheActivationAndTheDismissal)
{
    const struct
    {
        const char *name;
        bool startsActive;
        std::vector<Expect> steps;
    } cases[] = {
        {"active hides, leaving shows",
         true,
         {{Step::updateA, false}, {Step::leave, true}, {Step::activate, false}, {Step::leave, true}}},
        {"shows at once when updated while another application is active", false, {{Step::updateA, true}}},
        {"close keeps it hidden across ticks for the same task",
         false,
         {{Step::updateA, true},
          {Step::close, false},
          {Step::updateA, false},
          {Step::updateA, false},
          {Step::leave, false}}},
        {"activation then leaving brings it back",
         false,
         {{Step::updateA, true},
          {Step::close, false},
          {Step::activate, false},
          {Step::updateA, false},
          {Step::leave, true}}},
        {"another task brings it back", false, {{Step::updateA, true}, {Step::close, false}, {Step::updateB, true}}},
        {"no task after one forgets the dismissal",
         false,
         {{Step::updateA, true}, {Step::close, false}, {Step::updateNone, false}, {Step::updateA, true}}},
        {"a stopped task hides it, and its return shows it",
         false,
         {{Step::updateA, true}, {Step::updateNone, false}, {Step::updateA, true}}},
        {"a day that does not allow it never shows it",
         false,
         {{Step::updateADisabled, false},
          {Step::leave, false},
          {Step::activate, false},
          {Step::leave, false},
          {Step::updateA, true},
          {Step::updateADisabled, false}}},
        {"a task that does not run is not shown", false, {{Step::updateAPaused, false}, {Step::leave, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPanel panel;
        // Set directly and before the first update, so the controller meets this activation state
        // without having been told of a switch.
        panel.applicationActive = c.startsActive;
        int closes = 0;
        CompactExecutionPanelActions actions;
        actions.close = [&closes] { ++closes; };
        int expectedCloses = 0;
        for (const Expect &e : c.steps) {
            SCOPED_TRACE(stepName(e.step));
            switch (e.step) {
            case Step::updateA: panel.controller.update(stateOf(kTaskA), true, actions); break;
            case Step::updateB: panel.controller.update(stateOf(kTaskB), true, actions); break;
            case Step::updateNone: panel.controller.update(std::nullopt, true, actions); break;
            case Step::updateADisabled: panel.controller.update(stateOf(kTaskA), false, actions); break;
            case Step::updateAPaused: panel.controller.update(stateOf(kTaskA, false), true, actions); break;
            case Step::activate: panel.activate(); break;
            case Step::leave: panel.leave(); break;
            case Step::close:
                // The surface exists only once an update has carried a state, so a row must update
                // with a task before its first close. The fatal assertion stops the test before a
                // null surface is used.
                ASSERT_TRUE(panel.surface);
                // This is the controller's own close as the surface holds it. It has to dismiss
                // the panel and also reach the counting lambda, which the count after the loop
                // verifies.
                panel.surface->actions.close();
                ++expectedCloses;
                break;
            }
            EXPECT_EQ(panel.shown(), e.shown);
            EXPECT_EQ(panel.controller.isShown(), e.shown);
        }
        // The handed-in close runs after the controller's own dismissal.
        EXPECT_EQ(closes, expectedCloses);
    }
}

TEST(CompactExecutionPanelController, TheWindowComesWithTheFirstStateAndIsRefilledOnEveryUpdate)
{
    RecordingPanel panel;
    panel.applicationActive = true;
    const CompactExecutionPanelActions actions;

    // No state, no window; activation changes are harmless without one.
    panel.controller.update(std::nullopt, true, actions);
    // The order matters for later: after the leave, the activation puts the application back in
    // front, so the updates below do not show the panel until the next leave.
    panel.leave();
    panel.activate();
    EXPECT_EQ(panel.surfacesMade, 0);

    // The first state makes the window even while it may not show, so it is placed before it shows.
    panel.controller.update(stateOf(kTaskA), false, actions);
    ASSERT_EQ(panel.surfacesMade, 1);
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(panel.surface->state, stateOf(kTaskA));

    // Each update replaces the content; an update without a state keeps the last one.
    CompactExecutionPanelState later = stateOf(kTaskA);
    later.elapsedSeconds = 61;
    panel.controller.update(later, true, actions);
    // Two, because the update that was not allowed to show the panel had already filled the
    // surface once.
    EXPECT_EQ(panel.surface->contentUpdates, 2);
    EXPECT_EQ(panel.surface->state->elapsedSeconds, 61);
    panel.controller.update(std::nullopt, true, actions);
    EXPECT_EQ(panel.surface->contentUpdates, 2);
    // The controller forgets the task although the surface keeps its last content, so the
    // surface's state cannot tell whether a task runs.
    EXPECT_EQ(panel.controller.currentTaskID(), std::nullopt);
    EXPECT_EQ(panel.surfacesMade, 1);

    // The handed-in close may be empty: the dismissal still happens.
    panel.leave();
    // Needs the leave before it: with the application in front, the panel would stay hidden and
    // the close could not be tried on a visible panel.
    panel.controller.update(stateOf(kTaskB), true, actions);
    ASSERT_TRUE(panel.shown());
    panel.surface->actions.close();
    EXPECT_FALSE(panel.shown());
    // The dismissal belongs to the current task, and closing does not clear that task: the id is
    // still there to compare with the next update.
    EXPECT_TRUE(panel.controller.isDismissedForCurrentTask());
    EXPECT_EQ(panel.controller.currentTaskID(), kTaskB);
}
