/*
 * Checks two presenters that turn state into what the today screen shows. The focus bar takes the
 * list of active tasks and fills two halves, the running task and the next one, each with a title,
 * a button and an action. The quick-add bar turns three gates into enabled flags. Both are plain
 * functions of their arguments, so the tests are mostly tables of inputs and expected results.
 */
#include "app/today/TodayFocus.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FocusBarPresenter : public ::testing::Test
{
protected:
    std::vector<std::unique_ptr<TaskItem>> owned;

    TaskItem *task(const QString &title, TaskStatus status, const QString &firstAction = {})
    {
        owned.push_back(
            std::make_unique<TaskItem>(title, 25, zonedTime("Asia/Tokyo", 2026, 12, 14, 9), TaskSource::planned, 0));
        owned.back()->setStatus(status);
        owned.back()->setFirstAction(firstAction);
        return owned.back().get();
    }

    // Adds the button title in brackets only when the half has a task id. One expected string thus
    // covers both the text and whether there is a task to act on.
    static QString describe(const FocusItemPresentation &item)
    {
        return item.title + (item.taskID ? QStringLiteral(" [") + item.buttonTitle + QStringLiteral("]") : QString());
    }
};

} // namespace

TEST_F(FocusBarPresenter, HalvesFollowTheRunningAndNextTask)
{
    TaskItem *paused = task(QStringLiteral("A"), TaskStatus::paused, QStringLiteral("メールを開く"));
    TaskItem *running = task(QStringLiteral("B"), TaskStatus::running);
    TaskItem *planned = task(QStringLiteral("C"), TaskStatus::planned);
    // A stored status that names no case reads as planned, so it is not running.
    TaskItem *unknown = task(QStringLiteral("D"), TaskStatus::planned);
    unknown->setStatusRaw(QStringLiteral("archived"));

    struct Case
    {
        const char *name;
        std::vector<TaskItem *> active;
        const char *running;
        const char *next;
    };
    // The next task is the first one in list order that is not running. A paused task gets no
    // precedence: {planned, paused} gives C, and A is next only where it comes before C.
    const std::vector<Case> cases{
        {"no active task", {}, "なし", "なし"},
        {"none running", {planned, paused}, "なし", "C [1分だけ開始]"},
        {"a task running; a paused task is next", {running, paused, planned}, "B [停止]", "A [1分だけ開始]"},
        {"the running task is the only one", {running}, "B [停止]", "なし"},
        {"an unknown status counts as not running", {unknown, running}, "B [停止]", "D [1分だけ開始]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FocusBarPresentation bar = presentFocusBar(c.active, true);
        EXPECT_EQ(describe(bar.running), QString::fromUtf8(c.running));
        EXPECT_EQ(describe(bar.next), QString::fromUtf8(c.next));
        EXPECT_EQ(bar.running.label, QStringLiteral("実行中"));
        EXPECT_EQ(bar.next.label, QStringLiteral("次にやること"));
        EXPECT_EQ(bar.running.titleColor, ThemeColor::blue);
        EXPECT_EQ(bar.next.titleColor, ThemeColor::primaryText);
    }

    // Disabling the bar changes the flag alone; both halves keep their tasks and actions.
    const FocusBarPresentation bar = presentFocusBar({running, paused}, false);
    EXPECT_FALSE(bar.enabled);
    EXPECT_EQ(bar.running.taskID, running->id());
    EXPECT_EQ(bar.running.action, TaskAction::stop);
    EXPECT_EQ(bar.next.taskID, paused->id());
    EXPECT_EQ(bar.next.action, TaskAction::start);
    EXPECT_EQ(bar.next.firstAction, QStringLiteral("メールを開く"));
    EXPECT_TRUE(bar.running.firstAction.isEmpty());
    EXPECT_TRUE(presentFocusBar({running}, true).enabled);
}

TEST(QuickAddPresenter, EnablementFollowsEntryAndGates)
{
    struct Case
    {
        bool canAddTask;
        bool executionEnabled;
        bool modificationEnabled;
        QuickAddPresentation expected;
    };
    // In these rows the first expected flag follows modificationEnabled, the second follows
    // canAddTask, and the third, for the interruption, needs canAddTask and executionEnabled
    // together.
    const std::vector<Case> cases{
        {true, true, true, {true, true, true}},
        {false, true, true, {true, false, false}},
        // Day not started: adding works, the interruption does not.
        {true, false, true, {true, true, false}},
        // Day closed: the whole bar is off.
        {false, false, false, {false, false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(presentQuickAdd(c.canAddTask, c.executionEnabled, c.modificationEnabled), c.expected);
}
