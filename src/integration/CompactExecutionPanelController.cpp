/*
 * Keeps the latest state, permission and actions, and derives from them what the panel window
 * shows and whether it is in front. Updates refresh the content before the visibility, because the
 * refresh creates the window that the visibility step needs. Closing the panel sets a dismissal
 * flag, which holds until the task's id changes or the application becomes active.
 */
#include "CompactExecutionPanelController.h"

#include <QPointer>

// Both functions are called without a check, so neither may be empty.
CompactExecutionPanelController::CompactExecutionPanelController(SurfaceFactory makeSurface,
                                                                 std::function<bool()> isApplicationActive,
                                                                 QObject *parent)
    : QObject(parent)
    , m_makeSurface(std::move(makeSurface))
    , m_isApplicationActive(std::move(isApplicationActive))
{
}

CompactExecutionPanelController::~CompactExecutionPanelController() = default;

void CompactExecutionPanelController::update(const std::optional<CompactExecutionPanelState> &state, bool isEnabled,
                                             const CompactExecutionPanelActions &actions)
{
    const std::optional<QUuid> taskID = state ? std::optional<QUuid>(state->taskID) : std::nullopt;
    // An absent task counts as a change too: a dismissed task that stops being reported and then
    // returns shows its panel again.
    if (taskID != m_currentTaskID) {
        m_currentTaskID = taskID;
        m_isDismissedForCurrentTask = false;
    }
    m_state = state;
    m_isEnabled = isEnabled;
    m_actions = actions;
    refreshContent();
    synchronizeVisibility();
}

void CompactExecutionPanelController::refreshContent()
{
    // Without a state the panel keeps what it showed: it is hidden anyway.
    if (!m_state || !m_actions)
        return;
    CompactExecutionPanelActions shown = *m_actions;
    // The guarded pointer lets the surface call this after the controller is gone. The panel is
    // dismissed before the caller's own close action runs.
    shown.close = [controller = QPointer<CompactExecutionPanelController>(this), close = m_actions->close] {
        if (controller)
            controller->dismiss();
        if (close)
            close();
    };
    // The window exists from the first state on, shown or not, so it is placed before it first shows.
    if (!m_surface)
        m_surface = m_makeSurface();
    // A factory that gave no window is asked again at the next refresh.
    if (m_surface)
        m_surface->setContent(*m_state, shown);
}

void CompactExecutionPanelController::synchronizeVisibility()
{
    if (!m_surface)
        return;
    // The activation is asked afresh on each call, and only once the enabled, state and running
    // tests have passed.
    const bool visible = m_isEnabled && m_state && m_state->isRunning && !m_isApplicationActive()
        && !m_isDismissedForCurrentTask;
    if (visible)
        m_surface->orderFront();
    else
        m_surface->orderOut();
    m_isShown = visible;
}

void CompactExecutionPanelController::dismiss()
{
    m_isDismissedForCurrentTask = true;
    if (m_surface)
        m_surface->orderOut();
    m_isShown = false;
}

// Relies on the activation function already answering false, otherwise the panel stays hidden
// until the next synchronization.
void CompactExecutionPanelController::applicationDidResignActive()
{
    synchronizeVisibility();
}

void CompactExecutionPanelController::applicationDidBecomeActive()
{
    // Hides directly without asking for the activation, so the result does not depend on when that
    // answer changes.
    if (m_surface)
        m_surface->orderOut();
    m_isShown = false;
    m_isDismissedForCurrentTask = false;
}
