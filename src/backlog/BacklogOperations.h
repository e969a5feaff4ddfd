#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class BacklogItem;
class ModelContext;
class TaskItem;

// The operations that change the backlog as a whole: adding an item by its title, moving an item
// to today or tomorrow (it becomes a planned task of that day and leaves the backlog) and deleting
// an item. Each one saves under its own label; a failed save is reported by the root and nothing
// is rolled back. Edits of single fields are written straight into the item by the row and the
// inspector and reach the store through the autosave.
class BacklogOperations
{
public:
    // What the operations need of the root.
    struct Root
    {
        ModelContext &context;
        // The root's current moment.
        std::function<QDateTime()> now;
        // A planned task made from an item, not inserted yet.
        std::function<std::unique_ptr<TaskItem>(const BacklogItem &, const QDateTime &)> makeTask;
        // Saves under a label; false (and the alert shown) when the save failed.
        std::function<bool(const QString &)> saveChanges;
        std::function<void(const QString &)> showFeedback;
        // Switches the window to the Today screen with the task selected.
        std::function<void(const QUuid &)> showOnToday;
    };

    explicit BacklogOperations(Root root);

    // A new item with the trimmed title, estimate 25 and nothing else; a blank title adds nothing.
    void createBacklogItem(const QString &title);
    // Turns the item into a task planned at `date` (its time of day included) and deletes the
    // item. A date on the day of `now` is a move to today, which also shows the task on Today.
    void moveBacklogItem(BacklogItem *item, const QDateTime &date);
    void moveToToday(BacklogItem *item);
    void moveToTomorrow(BacklogItem *item);
    // Deletes the item for good: no question, no message.
    void deleteBacklogItem(BacklogItem *item);

private:
    Root m_root;
};
