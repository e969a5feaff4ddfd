#pragma once

#include "engine/Estimates.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

class BacklogItem;
class DayState;
class TaskListEditing;

// The operations that change the backlog: adding an item by its title, moving an item to today or
// tomorrow (it becomes a planned task of that day and leaves the backlog) and deleting an item,
// each saved under its own label (a failed save is reported by the day's save and nothing is
// rolled back); and the edits of an item's fields that the row and the inspector make, which are
// written into the item and left to the context's autosave. No widget writes an item itself.
class BacklogOperations
{
public:
    // Moves make their task through the list editing, so it lands after the day's other tasks.
    BacklogOperations(DayState &day, TaskListEditing &listEditing);

    // A new item with the trimmed title, estimate 25 and nothing else, returned; a blank title adds
    // nothing (null).
    BacklogItem *createBacklogItem(const QString &title);
    // Turns the item into a task planned at `date` (its time of day included) and deletes the
    // item. A date on the day of `now` is a move to today, which also shows the task on Today.
    void moveBacklogItem(BacklogItem *item, const QDateTime &date);
    void moveToToday(BacklogItem *item);
    void moveToTomorrow(BacklogItem *item);
    // Deletes the item for good: no question, no message.
    void deleteBacklogItem(BacklogItem *item);

    // Field edits, stamped now except the title and a typed estimate.
    void setTitle(BacklogItem &item, const QString &title);
    // Written as `entry` says (see Estimates.h): a submitted estimate is at least 1 minute.
    void setEstimate(BacklogItem &item, qint64 minutes, EstimateEntry entry = EstimateEntry::submitted);
    // Stored trimmed, absent when nothing is left.
    void setFirstAction(BacklogItem &item, const QString &firstAction);
    void setNote(BacklogItem &item, const QString &note);
    void setProject(BacklogItem &item, const std::optional<QUuid> &projectID);
    // Attaches a tag the item does not carry, detaches one it does. Ids that match no tag stay on
    // the item.
    void toggleTag(BacklogItem &item, const QUuid &tagID);

private:
    DayState &m_day;
    TaskListEditing &m_listEditing;
};
