#pragma once

#include "integration/CompactExecutionPanel.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The window that shows the panel, as the controller drives it. The widget library provides the
// real one; tests record what is asked of it.
class CompactPanelSurface
{
public:
    virtual ~CompactPanelSurface() = default;
    // Replaces the texts, flags and actions shown; `actions.close` is the controller's dismissal.
    virtual void setContent(const CompactExecutionPanelState &state, const CompactExecutionPanelActions &actions) = 0;
    // Shows the panel in front of other windows without activating the application.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

// The owner of the floating panel: creates its window at the first update that carries a state,
// fills it on every update and decides when it shows. The panel shows only while it is enabled for
// the day, a task runs, the application is not the active one and the user has not closed it for
// this task. Activating the application hides it and forgets the dismissal, so closing the panel
// lasts until the user comes back to Lumenrake and leaves again, or another task runs.
class CompactExecutionPanelController : public QObject
{
    Q_OBJECT
public:
    using SurfaceFactory = std::function<std::unique_ptr<CompactPanelSurface>()>;
    // `isApplicationActive` reads the application's activation at the moment it is asked.
    CompactExecutionPanelController(SurfaceFactory makeSurface, std::function<bool()> isApplicationActive,
                                    QObject *parent = nullptr);
    ~CompactExecutionPanelController() override;

    // The root's one entry point: the running task's state (absent when none runs), whether the day
    // allows the panel, and the actions bound to the task.
    void update(const std::optional<CompactExecutionPanelState> &state, bool isEnabled,
                const CompactExecutionPanelActions &actions);

    // The application's activation changed (the desktop integration forwards it).
    void applicationDidResignActive();
    void applicationDidBecomeActive();

    // Whether Lumenrake is the active application at this moment.
    bool isApplicationActive() const { return m_isApplicationActive(); }

    // Read-only views of the state machine.
    CompactPanelSurface *surface() const { return m_surface.get(); }
    const std::optional<CompactExecutionPanelState> &state() const { return m_state; }
    bool isEnabled() const { return m_isEnabled; }
    bool isDismissedForCurrentTask() const { return m_isDismissedForCurrentTask; }
    const std::optional<QUuid> &currentTaskID() const { return m_currentTaskID; }
    // Whether the panel was last ordered to the front (and not out since).
    bool isShown() const { return m_isShown; }

private:
    void refreshContent();
    void synchronizeVisibility();
    void dismiss();

    SurfaceFactory m_makeSurface;
    std::function<bool()> m_isApplicationActive;
    std::unique_ptr<CompactPanelSurface> m_surface;
    std::optional<CompactExecutionPanelState> m_state;
    std::optional<CompactExecutionPanelActions> m_actions;
    bool m_isEnabled = true;
    bool m_isDismissedForCurrentTask = false;
    std::optional<QUuid> m_currentTaskID;
    bool m_isShown = false;
};
