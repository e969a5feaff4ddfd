/*
 * Checks how WindowState holds one window's state and tells its listeners about changes. A setter
 * stores the value at once, but its signal comes from the event loop on the next turn, at most
 * once however many changes were made, so the tests call processEvents() before counting. Timed
 * work goes to a scheduling function handed to the constructor; the fixture keeps that work in a
 * list and runs it by hand. The last test goes through the engine root instead, where the day's
 * operations write to the state.
 */
#include "kit/WindowState.h"

#include "support/EngineFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Signal = void (WindowState::*)();

// The names are the keys that counts() returns and that the expected maps use. A signal missing
// from this list is not watched, so the checks that nothing else was sent would not cover it.
const std::vector<std::pair<std::string, Signal>> &allSignals()
{
    static const std::vector<std::pair<std::string, Signal>> all{
        {"selectedTask", &WindowState::selectedTaskChanged},
        {"sidebarItem", &WindowState::selectedSidebarItemChanged},
        {"sheets", &WindowState::sheetsChanged},
        {"inspectorVisibility", &WindowState::inspectorVisibilityChanged},
        {"sidebarVisibility", &WindowState::sidebarVisibilityChanged},
        {"sections", &WindowState::sectionsChanged},
        {"newTaskTexts", &WindowState::newTaskTextsChanged},
        {"dropTarget", &WindowState::activeDropTargetChanged},
        {"persistenceError", &WindowState::persistenceErrorMessageChanged},
        {"feedback", &WindowState::feedbackMessageChanged},
    };
    return all;
}

// Counts every signal of one window state.
struct SignalCounts
{
    // Counts from construction on, so a notification still queued at that moment is counted when
    // it arrives. Tests that want a clean start process events first.
    explicit SignalCounts(WindowState &state)
    {
        for (const auto &[name, signal] : allSignals())
            spies.emplace(name, std::make_unique<QSignalSpy>(&state, signal));
    }
    // Signals that never fired are left out. Comparing the whole map therefore also checks that no
    // other listed signal was sent, and an empty map means silence.
    std::map<std::string, int> counts() const
    {
        std::map<std::string, int> out;
        for (const auto &[name, spy] : spies) {
            if (spy->count() > 0)
                out[name] = int(spy->count());
        }
        return out;
    }
    // Held by pointer because a QSignalSpy can be neither copied nor moved.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
};

struct WindowStateTest : ::testing::Test
{
    // Declared before `state`, whose scheduling function writes into it: members are built in this
    // order and destroyed in reverse, so the list outlives its user. Each entry holds the delay in
    // milliseconds and the work.
    std::vector<std::pair<int, std::function<void()>>> queued;
    WindowState state{
        [this](std::function<void()> work, int delayMs) { queued.emplace_back(delayMs, std::move(work)); }};
};

struct Change
{
    const char *what;
    std::function<void(WindowState &)> apply;
    // A name from allSignals(), the only one that may be counted for this change.
    std::string signal;
};

} // namespace

TEST_F(WindowStateTest, EachChangeReachesOnlyItsOwnListenersOnceOnTheNextTurn)
{
    // Each value must differ from the starting one, or the setter stays silent. That is why the
    // sidebar and the completed section are set to false while the other flags are set to true.
    const std::vector<Change> changes{
        {"selection", [](WindowState &s) { s.selectionChanged(); }, "selectedTask"},
        {"destination", [](WindowState &s) { s.setSelectedSidebarItem(TodaySidebarItem::backlog); }, "sidebarItem"},
        {"review sheet", [](WindowState &s) { s.setShowingReview(true); }, "sheets"},
        {"planning sheet", [](WindowState &s) { s.setShowingPlan(true); }, "sheets"},
        {"settings sheet", [](WindowState &s) { s.setShowingSettings(true); }, "sheets"},
        {"onboarding sheet", [](WindowState &s) { s.setShowingOnboarding(true); }, "sheets"},
        {"feedback sheet", [](WindowState &s) { s.setShowingSentryFeedback(true); }, "sheets"},
        {"inspector", [](WindowState &s) { s.setInspectorVisible(true); }, "inspectorVisibility"},
        {"sidebar", [](WindowState &s) { s.setSidebarVisible(false); }, "sidebarVisibility"},
        {"completed section", [](WindowState &s) { s.setCompletedExpanded(false); }, "sections"},
        {"adjusted section", [](WindowState &s) { s.setAdjustedExpanded(true); }, "sections"},
        {"title", [](WindowState &s) { s.setNewTaskTitle(QStringLiteral("a")); }, "newTaskTexts"},
        {"estimate", [](WindowState &s) { s.setNewTaskEstimateText(QStringLiteral("30")); }, "newTaskTexts"},
        {"drop target", [](WindowState &s) { s.setActiveDropTarget(TaskDropTarget::end()); }, "dropTarget"},
        {"save failure", [](WindowState &s) { s.setPersistenceErrorMessage(QStringLiteral("x")); }, "persistenceError"},
        {"toast", [](WindowState &s) { s.showFeedback(QStringLiteral("ok")); }, "feedback"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        // A new state per change keeps the defaults in place for the next case. Its scheduler
        // drops the work, so the toast is never cleared and sends no second signal.
        WindowState fresh{[](std::function<void()>, int) {}};
        SignalCounts counts(fresh);
        change.apply(fresh);
        EXPECT_TRUE(counts.counts().empty()); // not while the change is still being made
        QCoreApplication::processEvents();
        EXPECT_EQ(counts.counts(), (std::map<std::string, int>{{change.signal, 1}}));
    }
}

TEST_F(WindowStateTest, ChangesWithinOneTurnArriveOnceAndSettingTheSameValueIsSilent)
{
    SignalCounts counts(state);
    for (const QString &text : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")})
        state.setNewTaskTitle(text);
    // The title and the estimate share one signal, so four changes of text still arrive as one.
    state.setNewTaskEstimateText(QStringLiteral("40"));
    state.setInspectorVisible(true);
    state.setInspectorVisible(false);
    QCoreApplication::processEvents();
    // The listener reads the last values; the inspector's flag went back and forth and is told so.
    EXPECT_EQ(counts.counts(), (std::map<std::string, int>{{"newTaskTexts", 1}, {"inspectorVisibility", 1}}));
    EXPECT_EQ(state.newTaskTitle(), QStringLiteral("abc"));
    EXPECT_EQ(state.newTaskEstimateText(), QStringLiteral("40"));

    // New spies start at zero. The values below are the ones already held, three from the steps
    // above or the defaults they went back to and the rest untouched defaults, so no signal may
    // follow.
    SignalCounts again(state);
    state.setNewTaskTitle(QStringLiteral("abc"));
    state.setInspectorVisible(false);
    state.setSidebarVisible(true);
    state.setSelectedSidebarItem(TodaySidebarItem::today);
    state.setActiveDropTarget(std::nullopt);
    state.setPersistenceErrorMessage(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.counts().empty());
}

TEST_F(WindowStateTest, TheEntryTextsResetToAnEmptyTitleAndTheDefaultEstimate)
{
    EXPECT_EQ(state.newTaskTitle(), QString());
    EXPECT_EQ(state.newTaskEstimateText(), QStringLiteral("25"));
    state.setNewTaskTitle(QStringLiteral("企画書"));
    state.setNewTaskEstimateText(QStringLiteral("90"));
    // Puts back the starting values checked above, 25 included, rather than clearing both fields.
    state.resetNewTaskTexts();
    EXPECT_EQ(state.newTaskTitle(), QString());
    EXPECT_EQ(state.newTaskEstimateText(), QStringLiteral("25"));
}

// The save alert shows the error, or the general advice when there is none to show.
TEST_F(WindowStateTest, TheAlertTextIsTheErrorOrTheGeneralAdvice)
{
    const QString advice = QStringLiteral("変更内容を確認して、もう一度お試しください。");
    const struct
    {
        const char *name;
        std::optional<QString> error;
        QString shown;
    } cases[] = {
        {"an error", QStringLiteral("開始記録を保存できませんでした。\ndisk I/O error"),
         QStringLiteral("開始記録を保存できませんでした。\ndisk I/O error")},
        {"an empty error", QString(), advice},
        {"none", std::nullopt, advice},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        state.setPersistenceErrorMessage(c.error);
        EXPECT_EQ(state.persistenceAlertText(), c.shown);
    }
}

TEST_F(WindowStateTest, TheToastClearsThroughTheQueueOnlyForItsOwnText)
{
    state.showFeedback(QStringLiteral("今日を始めました"));
    state.showFeedback(QStringLiteral("保存しました"));
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].first, 2400);
    EXPECT_EQ(queued[1].first, 2400);
    // Delivers the notification of the two toasts before the spies are attached, so that only the
    // clearing is counted below.
    QCoreApplication::processEvents();
    SignalCounts counts(state);
    // The first toast's timer runs out while the second text is showing. It finds a text that is
    // not its own and leaves it, without a signal.
    queued[0].second();
    EXPECT_EQ(state.feedbackMessage(), QStringLiteral("保存しました"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(counts.counts().empty());
    // This one matches the text on show, so the message goes and listeners hear of it once.
    queued[1].second();
    EXPECT_FALSE(state.feedbackMessage());
    QCoreApplication::processEvents();
    EXPECT_EQ(counts.counts(), (std::map<std::string, int>{{"feedback", 1}}));
}

namespace {
class WindowStateOfARootTest : public EngineFixture
{
};
} // namespace

TEST_F(WindowStateOfARootTest, TheRootsOperationsReachItAndAReopenedRootStartsAfresh)
{
    // A failed save and the toast are the day's operations talking to the window.
    root->day().reportSaveFailure(QStringLiteral("タスク"), QStringLiteral("disk full"));
    // The message is built from the name passed in, a fixed sentence ending and, on a line of its
    // own, the error's detail.
    EXPECT_EQ(windowState->persistenceErrorMessage(), QStringLiteral("タスクを保存できませんでした。\ndisk full"));
    windowState->setInspectorVisible(true);
    windowState->setNewTaskTitle(QStringLiteral("途中"));
    windowState->setSelectedSidebarItem(TodaySidebarItem::tags);
    windowState->showFeedback(QStringLiteral("ok"));
    ASSERT_EQ(queued.size(), 1u); // the toast's clear waits in the root's queue

    reopen();
    // Taken after reopen(), so that the checks below read the state belonging to the reopened
    // root.
    const WindowState &fresh = *windowState;
    EXPECT_FALSE(fresh.persistenceErrorMessage());
    EXPECT_FALSE(fresh.isInspectorVisible());
    EXPECT_TRUE(fresh.isSidebarVisible());
    EXPECT_EQ(fresh.newTaskTitle(), QString());
    EXPECT_EQ(fresh.selectedSidebarItem(), TodaySidebarItem::today);
    EXPECT_FALSE(fresh.feedbackMessage());
    // The two sections start differently: completed open, adjusted closed.
    EXPECT_TRUE(fresh.completedExpanded());
    EXPECT_FALSE(fresh.adjustedExpanded());
}
