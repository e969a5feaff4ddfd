#pragma once

#include "integration/CalendarControls.h"
#include "integration/CalendarTaskMirror.h"

#include <QMetaObject>

#include <memory>

class CalendarManager;
class DayState;
class TaskExecution;
class TaskListEditing;

// The calendar integration as one piece: the controls over the calendar manager and the mirroring
// of its events into calendar tasks. Every publication of the manager's blocks runs a pass of the
// mirroring over the blocks as they stand then, at the day's `now`.
class CalendarIntegration
{
public:
    // Calendar tasks are placed after the day's other tasks through the list editing, and a
    // running one whose event went away is stopped through the execution.
    CalendarIntegration(DayState &day, CalendarManager &manager, TaskExecution &execution,
                        TaskListEditing &listEditing);
    ~CalendarIntegration();
    CalendarIntegration(const CalendarIntegration &) = delete;
    CalendarIntegration &operator=(const CalendarIntegration &) = delete;

    CalendarControls &controls() { return m_controls; }
    CalendarTaskMirror &mirror() { return m_mirror; }
    // The calendar blocks the application uses: the manager's blocks without all-day events, while
    // the integration is on and access is allowed; otherwise none (the blocks the mirror mirrors).
    QList<CalendarBlock> visibleCalendarBlocks() const;

private:
    // Mirrors the blocks as they stand, unless an import holds the store: then once it is done.
    void mirrorPublished();

    DayState &m_day;
    class ManagerConnection;
    std::unique_ptr<ManagerConnection> m_connection;
    CalendarTaskMirror m_mirror;
    CalendarControls m_controls;
    QMetaObject::Connection m_published;
    QMetaObject::Connection m_released;
    bool m_publishedWhileHeld = false;
};
