/*
 * Gathers the day's state and hands it to the menu bar item and the floating panel, each through
 * its own update method. Control comes back through callbacks: the menu's toggle changes the panel
 * setting, and the panel's buttons act on the running task. These callbacks capture `this`, so the
 * object must live as long as either surface can call them. Every update passes fresh callbacks
 * along with the values.
 */
#include "RootStatusSurfaces.h"

#include "engine/DayState.h"
#include "engine/ExecutionOrder.h"
#include "engine/Projection.h"
#include "engine/TaskExecution.h"
#include "integration/CompactExecutionPanelController.h"
#include "integration/CompactPanelSetting.h"
#include "integration/MenuBarStatusController.h"
#include "model/Clock.h"
#include "model/ModelContext.h"

#include <algorithm>

RootStatusSurfaces::RootStatusSurfaces(DayState &day, TaskExecution &execution, ExecutionOrder &order,
                                       CompactPanelSetting &panelSetting, MenuBarStatusController &menuBar,
                                       CompactExecutionPanelController &panel)
    : m_day(day)
    , m_execution(execution)
    , m_order(order)
    , m_panelSetting(panelSetting)
    , m_menuBar(menuBar)
    , m_panel(panel)
{
}

void RootStatusSurfaces::updateMenuBarStatus(const QDateTime &at)
{
    const TaskItem *running = m_day.runningTask();
    std::optional<QString> nextTitle;
    // The next task is the first active one that is not running, in the list's order: with A
    // running, then B and C, it is B. The title stays absent if none is left.
    for (const TaskItem *task : m_day.activeTasks()) {
        if (!task->isRunning()) {
            nextTitle = task->title();
            break;
        }
    }
    m_menuBar.update(running ? std::optional<QString>(running->title()) : std::nullopt,
                     running ? Projection::cumulativeSeconds(*running, at) : 0, nextTitle,
                     m_panelSetting.compactPanelDisplayMode() != CompactPanelDisplayMode::off,
                     [this] { toggleCompactPanel(); });
}

void RootStatusSurfaces::updateCompactPanelStatus(const QDateTime &at)
{
    TaskItem *running = m_day.runningTask();
    const std::optional<CompactExecutionPanelState> state = CompactExecutionPanelState::make(running,
                                                                                             m_day.activeTasks(), at);

    // There may be no plan for today, in which case the start time stays absent.
    const DayPlan *plan = m_day.todayPlan();
    CompactPanelPolicy policy;
    policy.displayMode = m_panelSetting.compactPanelDisplayMode();
    policy.dayStartedAt = plan ? plan->dayStartedAt() : std::nullopt;
    policy.dayClosed = m_day.hasClosedReview(at);
    policy.hasRunningTask = running != nullptr;
    policy.appIsActive = m_panel.isApplicationActive();

    // Each action finds the task again among today's tasks by its id when it is clicked, rather than
    // keeping a record that something (an import) may have replaced in between.
    const std::optional<QUuid> taskID = running ? std::optional<QUuid>(running->id()) : std::nullopt;
    // Wraps an operation on a task into a click handler without arguments. Only the id is
    // captured, by value, so the handler stays bound to the task that ran at this update, even if
    // another has started since.
    const auto onTask = [this, taskID](std::function<void(TaskItem &)> operation) {
        return [this, taskID, operation = std::move(operation)] {
            // While an import holds the store nothing else changes it (the panel is blocked too).
            if (!taskID || m_day.context.savesHeld())
                return;
            const std::vector<TaskItem *> &today = m_day.todayTasks();
            const auto task = std::find_if(today.begin(), today.end(), [&](TaskItem *t) { return t->id() == *taskID; });
            // A task that has left today's list makes the click do nothing.
            if (task == today.end())
                return;
            operation(**task);
            // Uses the time of the click, not `at`, which may be old by then.
            updateCompactPanelStatus(Clock::now());
        };
    };
    CompactExecutionPanelActions actions;
    actions.toggleRunning = onTask([this](TaskItem &task) {
        // The status is read at the click, so a task stopped since the last update is started
        // again.
        if (task.statusRaw() == u"running")
            m_execution.stop(&task);
        else
            m_execution.start(&task);
    });
    actions.complete = onTask([this](TaskItem &task) { m_execution.complete(&task); });
    actions.moveEarlier = onTask([this](TaskItem &task) { m_order.moveTask(&task, -1); });
    actions.moveLater = onTask([this](TaskItem &task) { m_order.moveTask(&task, +1); });
    // Closing needs no work here; an empty lambda, unlike an empty std::function, can be called
    // without throwing.
    actions.close = [] {};
    m_panel.update(state, policy.isEnabled(), actions);
}

void RootStatusSurfaces::toggleCompactPanel()
{
    // An earlier mode is not remembered: a mode other than `runningOnly` turns to `off`, and the
    // next toggle gives `runningOnly`.
    m_panelSetting.setCompactPanelDisplayMode(m_panelSetting.compactPanelDisplayMode() == CompactPanelDisplayMode::off
                                                  ? CompactPanelDisplayMode::runningOnly
                                                  : CompactPanelDisplayMode::off);
}
