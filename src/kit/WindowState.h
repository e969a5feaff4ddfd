#pragma once

#include "engine/Presentation.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The main window's own state: the sidebar's destination, which sheet shows, the visibility of
// the sidebar and the inspector, the Today list's open sections, the quick-add texts, the drop
// highlight, the alert of a failed save and the confirmation toast. The application layer owns it
// (the application object, and in tests their fixtures) and hands it to the root, whose operations
// reach it through the engine's Presentation interface; a new root gets a new one. The widgets
// read it and listen to the signal of each part they show, so a keystroke in quick add redraws the
// quick-add bar and nothing beside it. Each signal is coalesced: any number of changes within one turn of the event loop reach the
// listeners once, on the next turn.
class WindowState : public QObject, public Presentation
{
    Q_OBJECT
public:
    // How the toast's clearing is deferred: the root's scheduling (`AppRoot::day().queue`), which
    // tests run explicitly.
    using Queue = std::function<void(std::function<void()> work, int delayMs)>;
    explicit WindowState(Queue queue, QObject *parent = nullptr);

    TodaySidebarItem selectedSidebarItem() const { return m_selectedSidebarItem; }
    void setSelectedSidebarItem(TodaySidebarItem item) override;

    // ---- Sheets (when more than one flag is set, the window picks which one shows)
    bool showingReview() const { return m_showingReview; }
    void setShowingReview(bool value) override;
    bool showingPlan() const override { return m_showingPlan; }
    void setShowingPlan(bool value) override;
    bool showingSettings() const { return m_showingSettings; }
    void setShowingSettings(bool value) override;
    bool showingOnboarding() const { return m_showingOnboarding; }
    void setShowingOnboarding(bool value) override;
    bool showingSentryFeedback() const { return m_showingSentryFeedback; }
    void setShowingSentryFeedback(bool value);

    // ---- Columns
    bool isInspectorVisible() const { return m_isInspectorVisible; }
    void setInspectorVisible(bool value);
    bool isSidebarVisible() const { return m_isSidebarVisible; }
    void setSidebarVisible(bool value);

    // ---- The Today list's completed and adjusted sections
    bool completedExpanded() const { return m_completedExpanded; }
    void setCompletedExpanded(bool value);
    bool adjustedExpanded() const { return m_adjustedExpanded; }
    void setAdjustedExpanded(bool value);

    // ---- The entry texts quick add and the planning sheet share
    const QString &newTaskTitle() const override { return m_newTaskTitle; }
    void setNewTaskTitle(const QString &text) override;
    const QString &newTaskEstimateText() const override { return m_newTaskEstimateText; }
    void setNewTaskEstimateText(const QString &text) override;
    // Back to an empty title and the default estimate, after the entry was added.
    void resetNewTaskTexts() override;
    static QString defaultEstimateText() { return QStringLiteral("25"); }

    const std::optional<TaskDropTarget> &activeDropTarget() const { return m_activeDropTarget; }
    void setActiveDropTarget(std::optional<TaskDropTarget> target) override;

    // ---- The alert of a failed save
    const std::optional<QString> &persistenceErrorMessage() const override { return m_persistenceErrorMessage; }
    void setPersistenceErrorMessage(std::optional<QString> message) override;
    // The alert's text: the message, or the fallback sentence while it is empty.
    QString persistenceAlertText() const;

    // ---- The confirmation toast
    const std::optional<QString> &feedbackMessage() const { return m_feedbackMessage; }
    // Shows the toast for 2.4 seconds; a newer text replaces an older one.
    void showFeedback(const QString &text) override;

    // The day's selected task changed (the selection itself is the day's state).
    void selectionChanged() override;

Q_SIGNALS:
    void selectedTaskChanged();
    void selectedSidebarItemChanged();
    // One of the five sheet flags changed.
    void sheetsChanged();
    void inspectorVisibilityChanged();
    void sidebarVisibilityChanged();
    void sectionsChanged();
    void newTaskTextsChanged();
    void activeDropTargetChanged();
    void persistenceErrorMessageChanged();
    void feedbackMessageChanged();

private:
    enum Change : unsigned {
        selectedTask = 1u << 0,
        sidebarItem = 1u << 1,
        sheets = 1u << 2,
        inspectorVisibility = 1u << 3,
        sidebarVisibility = 1u << 4,
        sections = 1u << 5,
        newTaskTexts = 1u << 6,
        dropTarget = 1u << 7,
        persistenceError = 1u << 8,
        feedback = 1u << 9,
    };
    template<typename T>
    void assign(T &field, T value, Change change);
    void note(Change change);
    void deliver();

    Queue m_queue;
    TodaySidebarItem m_selectedSidebarItem = TodaySidebarItem::today;
    bool m_showingReview = false;
    bool m_showingPlan = false;
    bool m_showingSettings = false;
    bool m_showingOnboarding = false;
    bool m_showingSentryFeedback = false;
    bool m_isInspectorVisible = false;
    bool m_isSidebarVisible = true;
    bool m_completedExpanded = true;
    bool m_adjustedExpanded = false;
    QString m_newTaskTitle;
    QString m_newTaskEstimateText = defaultEstimateText();
    std::optional<TaskDropTarget> m_activeDropTarget;
    std::optional<QString> m_persistenceErrorMessage;
    std::optional<QString> m_feedbackMessage;
    quint64 m_feedbackToken = 0;
    unsigned m_pending = 0;
};
