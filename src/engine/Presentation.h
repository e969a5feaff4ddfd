#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// The destinations of the main window's sidebar.
enum class TodaySidebarItem { today, review, routines, backlog, projects, tags };

// Where a dragged task is dropped in the Today list: in front of a task, or after the last one.
struct TaskDropTarget
{
    enum class Kind { before, end };
    Kind kind = Kind::end;
    QUuid taskID; // for `before`
    static TaskDropTarget before(const QUuid &id) { return {Kind::before, id}; }
    static TaskDropTarget end() { return {Kind::end, {}}; }
    bool operator==(const TaskDropTarget &) const = default;
};

// What the day's operations change in the window besides the records: the selection's redraw, the
// sheets an operation opens or closes, the entry texts an add consumes, the drop highlight, the
// confirmation toast and the alert of a failed save. The engine only talks to this interface, so
// it stays free of the window; the application layer implements it, owns the implementation and
// hands it to the root.
class Presentation
{
public:
    virtual ~Presentation() = default;
    // The selected task changed (the selection itself is the day's state).
    virtual void selectionChanged() = 0;
    virtual bool showingPlan() const = 0;
    virtual void setShowingPlan(bool value) = 0;
    virtual void setShowingReview(bool value) = 0;
    virtual void setShowingSettings(bool value) = 0;
    virtual void setShowingOnboarding(bool value) = 0;
    // The entry texts quick add and the planning sheet share: adding a task reads them and resets
    // them after the add; a cancelled planning session puts back what they held when it opened.
    virtual const QString &newTaskTitle() const = 0;
    virtual void setNewTaskTitle(const QString &text) = 0;
    virtual const QString &newTaskEstimateText() const = 0;
    virtual void setNewTaskEstimateText(const QString &text) = 0;
    // Back to an empty title and the default estimate.
    virtual void resetNewTaskTexts() = 0;
    virtual void setSelectedSidebarItem(TodaySidebarItem item) = 0;
    virtual void setActiveDropTarget(std::optional<TaskDropTarget> target) = 0;
    // The alert's message after a failed save; nothing closes it.
    virtual const std::optional<QString> &persistenceErrorMessage() const = 0;
    virtual void setPersistenceErrorMessage(std::optional<QString> message) = 0;
    // Shows the confirmation toast for 2.4 seconds; a newer text replaces an older one.
    virtual void showFeedback(const QString &text) = 0;
};
