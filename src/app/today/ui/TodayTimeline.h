#pragma once

#include "app/today/TaskRowPresenter.h"
#include "app/today/Timeline.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

class DayState;
class DropZone;
class ExecutionOrder;
class QVBoxLayout;
class QWidget;
class TaskRow;
class TodayCalendarBlockRow;
class WindowState;
struct TaskDropTarget;

// The rows of Today's timeline in the list widget it is given: a task row with an insertion target
// in front of it for each task, a row for each calendar event, and a last insertion target after
// them while there are tasks. Row widgets are kept by task id and the list is rebuilt only when the
// order of its ids changes; what the list takes the keyboard for stays with whoever owns it.
class TodayTimeline : public QObject
{
    Q_OBJECT
public:
    // Over the list widget that holds the rows (they are made its children, in a column of its
    // own) and what the insertion targets need to move a dropped task.
    TodayTimeline(QWidget *list, DayState &day, ExecutionOrder &order, WindowState &window, QObject *parent = nullptr);

    // Shows `items` in their order, followed by the last insertion target when `withEnd`, making at
    // most `newRowBudget` new rows (each taken from it); false when it left out items whose rows it
    // could not make yet, and then compares them afresh next time.
    bool arrange(const std::vector<TodayTimelineItem> &items, bool withEnd, int &newRowBudget);
    // Draws every row of `items` that is shown; `selected` is the day's chosen task.
    void present(const std::vector<TodayTimelineItem> &items, const QDateTime &now,
                 const std::optional<QUuid> &selected, RowGates gates);
    // Redraws each insertion target's highlight.
    void updateDropZones();

    TaskRow *row(const QUuid &taskID) const { return m_rows.value(taskID); }
    DropZone *dropZone(const TaskDropTarget &target) const;
    // The task ids in the order shown.
    QList<QUuid> taskIDs() const;

Q_SIGNALS:
    // What the rows ask for, passed on.
    void selectRequested(const QUuid &taskID);
    void actionRequested(const QUuid &taskID, TaskAction action);
    void pointerMenuClosed(const QUuid &taskID);

private:
    // Puts the timeline's widgets in the order of `items`, making at most `newRowBudget` new rows
    // (each taken from it); false when it left out items whose rows it could not make yet.
    bool rebuild(const std::vector<TodayTimelineItem> &items, int &newRowBudget);
    TaskRow *makeRow(const QUuid &taskID);
    DropZone *makeZone(const TaskDropTarget &target);

    QWidget *m_list;
    DayState &m_day;
    ExecutionOrder &m_order;
    WindowState &m_window;
    QVBoxLayout *m_listLayout;

    // The timeline's widgets, kept by id while they stay in the list.
    QStringList m_timelineIds;
    QHash<QUuid, TaskRow *> m_rows;
    QHash<QUuid, DropZone *> m_zones;
    DropZone *m_endZone = nullptr;
    std::vector<TodayCalendarBlockRow *> m_blockRows;
};
