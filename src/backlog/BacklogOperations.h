#pragma once

#include <QDateTime>
#include <QString>

class BacklogItem;
class DayState;
class TaskListEditing;

// The operations that change the backlog as a whole: adding an item by its title, moving an item
// to today or tomorrow (it becomes a planned task of that day and leaves the backlog) and deleting
// an item. Each one saves under its own label; a failed save is reported by the day's save and nothing
// is rolled back. Edits of single fields are written straight into the item by the row and the
// inspector and reach the store through the autosave.
class BacklogOperations
{
public:
    // Moves make their task through the list editing, so it lands after the day's other tasks.
    BacklogOperations(DayState &day, TaskListEditing &listEditing);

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
    DayState &m_day;
    TaskListEditing &m_listEditing;
};
