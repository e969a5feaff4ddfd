/*
 * Keeps the window's values and turns changes to them into signals that arrive on a later turn of
 * the event loop. Most setters go through assign, which drops equal values; note then records a
 * bit in m_pending and queues deliver, which emits one signal per bit. Getters return a new value
 * at once, before its signal.
 */
#include "WindowState.h"

#include "engine/DayState.h"

WindowState::WindowState(Queue queue, QObject *parent)
    : QObject(parent)
    , m_queue(std::move(queue))
{
}

// The early return keeps a setter called with the current value from waking listeners. A value
// changed and changed back before delivery still signals, since its bit stays set.
template<typename T>
void WindowState::assign(T &field, T value, Change change)
{
    if (field == value)
        return;
    field = std::move(value);
    note(change);
}

void WindowState::note(Change change)
{
    // A nonzero mask means a delivery is already queued, so only the first change posts one:
    // resetting both quick-add texts sets the same bit twice and emits one signal.
    const bool posted = m_pending != 0;
    m_pending |= change;
    if (!posted)
        QMetaObject::invokeMethod(this, &WindowState::deliver, Qt::QueuedConnection);
}

void WindowState::deliver()
{
    // Cleared before the first emit, so a listener that changes state here finds an empty mask and
    // queues a fresh delivery instead of losing its change.
    const unsigned pending = m_pending;
    m_pending = 0;
    // The order matters where one listener follows several parts: the destination before the
    // columns and the sheets, so that a screen is chosen before it is shown.
    if (pending & sidebarItem)
        Q_EMIT selectedSidebarItemChanged();
    if (pending & selectedTask)
        Q_EMIT selectedTaskChanged();
    if (pending & sidebarVisibility)
        Q_EMIT sidebarVisibilityChanged();
    if (pending & inspectorVisibility)
        Q_EMIT inspectorVisibilityChanged();
    if (pending & sections)
        Q_EMIT sectionsChanged();
    if (pending & newTaskTexts)
        Q_EMIT newTaskTextsChanged();
    if (pending & dropTarget)
        Q_EMIT activeDropTargetChanged();
    if (pending & persistenceError)
        Q_EMIT persistenceErrorMessageChanged();
    if (pending & sheets)
        Q_EMIT sheetsChanged();
    if (pending & feedback)
        Q_EMIT feedbackMessageChanged();
}

void WindowState::selectionChanged()
{
    // No copy of the selection is held here to compare with, so every call signals.
    note(selectedTask);
}

void WindowState::setSelectedSidebarItem(TodaySidebarItem item)
{
    assign(m_selectedSidebarItem, item, sidebarItem);
}

void WindowState::setShowingReview(bool value)
{
    assign(m_showingReview, value, sheets);
}

void WindowState::setShowingPlan(bool value)
{
    assign(m_showingPlan, value, sheets);
}

void WindowState::setShowingSettings(bool value)
{
    assign(m_showingSettings, value, sheets);
}

void WindowState::setShowingOnboarding(bool value)
{
    assign(m_showingOnboarding, value, sheets);
}

void WindowState::setShowingSentryFeedback(bool value)
{
    assign(m_showingSentryFeedback, value, sheets);
}

void WindowState::setInspectorVisible(bool value)
{
    assign(m_isInspectorVisible, value, inspectorVisibility);
}

void WindowState::setSidebarVisible(bool value)
{
    assign(m_isSidebarVisible, value, sidebarVisibility);
}

void WindowState::setCompletedExpanded(bool value)
{
    assign(m_completedExpanded, value, sections);
}

void WindowState::setAdjustedExpanded(bool value)
{
    assign(m_adjustedExpanded, value, sections);
}

void WindowState::setNewTaskTitle(const QString &text)
{
    assign(m_newTaskTitle, text, newTaskTexts);
}

void WindowState::setNewTaskEstimateText(const QString &text)
{
    assign(m_newTaskEstimateText, text, newTaskTexts);
}

void WindowState::resetNewTaskTexts()
{
    setNewTaskTitle(QString());
    setNewTaskEstimateText(defaultEstimateText());
}

void WindowState::setActiveDropTarget(std::optional<TaskDropTarget> target)
{
    assign(m_activeDropTarget, std::move(target), dropTarget);
}

void WindowState::setPersistenceErrorMessage(std::optional<QString> message)
{
    assign(m_persistenceErrorMessage, std::move(message), persistenceError);
}

QString WindowState::persistenceAlertText() const
{
    if (!m_persistenceErrorMessage || m_persistenceErrorMessage->isEmpty())
        return DayState::saveFallbackText();
    return *m_persistenceErrorMessage;
}

void WindowState::showFeedback(const QString &text)
{
    // Each toast takes a new token, and its deferred clearing acts only while that token is
    // current. With toasts at 0 and 1000 ms, the clearing due at 2400 finds token 2 instead of 1
    // and returns; the second toast goes at 3400.
    const quint64 token = ++m_feedbackToken;
    m_feedbackMessage = text;
    note(feedback);
    m_queue(
        [this, token] {
            if (token != m_feedbackToken)
                return;
            m_feedbackMessage.reset();
            note(feedback);
        },
        2400);
}
