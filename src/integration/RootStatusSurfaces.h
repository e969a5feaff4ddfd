#pragma once

#include "engine/Services.h"

class CompactExecutionPanelController;
class CompactPanelSetting;
class DayState;
class ExecutionOrder;
class MenuBarStatusController;
class TaskExecution;

// Feeds the status surfaces from the root: what runs, for how long, what comes next and the
// floating panel's setting. The start-up sequence and the one-second tick call it, so the status
// item follows the running task within a second.
class RootStatusSurfaces : public StatusSurfaces
{
public:
    RootStatusSurfaces(DayState &day, TaskExecution &execution, ExecutionOrder &order,
                       CompactPanelSetting &panelSetting, MenuBarStatusController &menuBar,
                       CompactExecutionPanelController &panel);

    void updateMenuBarStatus(const QDateTime &at) override;
    // Hands the panel the running task's state at `at`, whether the day allows the panel, and its
    // actions: each stops or starts, completes or moves the task and then refreshes the panel at
    // once with the current time (the status item follows at the next tick).
    void updateCompactPanelStatus(const QDateTime &at) override;

    // The menu's panel entry: "off" becomes "runningOnly", anything else "off", and the panel
    // follows at once. The menu's own wording follows at the next tick.
    void toggleCompactPanel();

private:
    DayState &m_day;
    TaskExecution &m_execution;
    ExecutionOrder &m_order;
    CompactPanelSetting &m_panelSetting;
    MenuBarStatusController &m_menuBar;
    CompactExecutionPanelController &m_panel;
};
