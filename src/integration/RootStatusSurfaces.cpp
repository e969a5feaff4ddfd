#include "RootStatusSurfaces.h"

#include "app/shell/AppRoot.h"
#include "engine/Projection.h"
#include "integration/CompactExecutionPanelController.h"
#include "integration/MenuBarStatusController.h"
#include "model/Clock.h"

#include <algorithm>

RootStatusSurfaces::RootStatusSurfaces(AppRoot &root, MenuBarStatusController &menuBar,
                                       CompactExecutionPanelController &panel)
    : m_root(root)
    , m_menuBar(menuBar)
    , m_panel(panel)
{
}

void RootStatusSurfaces::updateMenuBarStatus(const QDateTime &at)
{
    const TaskItem *running = m_root.day().runningTask();
    std::optional<QString> nextTitle;
    for (const TaskItem *task : m_root.day().activeTasks()) {
        if (!task->isRunning()) {
            nextTitle = task->title();
            break;
        }
    }
    m_menuBar.update(running ? std::optional<QString>(running->title()) : std::nullopt,
                     running ? Projection::cumulativeSeconds(*running, at) : 0, nextTitle,
                     m_root.compactPanelSetting().compactPanelDisplayMode() != CompactPanelDisplayMode::off,
                     [this] { toggleCompactPanel(); });
}

void RootStatusSurfaces::updateCompactPanelStatus(const QDateTime &at)
{
    TaskItem *running = m_root.day().runningTask();
    const std::optional<CompactExecutionPanelState> state = CompactExecutionPanelState::make(
        running, m_root.day().activeTasks(), at);

    const DayPlan *plan = m_root.day().todayPlan();
    CompactPanelPolicy policy;
    policy.displayMode = m_root.compactPanelSetting().compactPanelDisplayMode();
    policy.dayStartedAt = plan ? plan->dayStartedAt() : std::nullopt;
    policy.dayClosed = m_root.day().hasClosedReview(at);
    policy.hasRunningTask = running != nullptr;
    policy.appIsActive = m_panel.isApplicationActive();

    // Each action finds the task again among today's tasks by its id when it is clicked, rather than
    // keeping a record that something (an import) may have replaced in between.
    const std::optional<QUuid> taskID = running ? std::optional<QUuid>(running->id()) : std::nullopt;
    const auto onTask = [this, taskID](std::function<void(TaskItem &)> operation) {
        return [this, taskID, operation = std::move(operation)] {
            if (!taskID)
                return;
            const std::vector<TaskItem *> &today = m_root.day().todayTasks();
            const auto task = std::find_if(today.begin(), today.end(), [&](TaskItem *t) { return t->id() == *taskID; });
            if (task == today.end())
                return;
            operation(**task);
            updateCompactPanelStatus(Clock::now());
        };
    };
    CompactExecutionPanelActions actions;
    actions.toggleRunning = onTask([this](TaskItem &task) {
        if (task.statusRaw() == u"running")
            m_root.execution().stop(&task);
        else
            m_root.execution().start(&task);
    });
    actions.complete = onTask([this](TaskItem &task) { m_root.execution().complete(&task); });
    actions.moveEarlier = onTask([this](TaskItem &task) { m_root.executionOrder().moveTask(&task, -1); });
    actions.moveLater = onTask([this](TaskItem &task) { m_root.executionOrder().moveTask(&task, +1); });
    actions.close = [] {};
    m_panel.update(state, policy.isEnabled(), actions);
}

void RootStatusSurfaces::toggleCompactPanel()
{
    m_root.compactPanelSetting().setCompactPanelDisplayMode(m_root.compactPanelSetting().compactPanelDisplayMode()
                                                                    == CompactPanelDisplayMode::off
                                                                ? CompactPanelDisplayMode::runningOnly
                                                                : CompactPanelDisplayMode::off);
}
