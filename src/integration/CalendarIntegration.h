#pragma once

#include "integration/CalendarControls.h"
#include "integration/CalendarTaskMirror.h"

#include <QMetaObject>

#include <memory>

class AppRoot;
class AppSettings;
class CalendarManager;

// The root's calendar integration as one piece: the controls over the root's calendar manager and
// the mirroring of its events into calendar tasks. Every publication of the manager's blocks runs
// a pass of the mirroring over the blocks as they stand then, at the root's `now`.
class CalendarIntegration
{
public:
    explicit CalendarIntegration(AppRoot &root);
    ~CalendarIntegration();
    CalendarIntegration(const CalendarIntegration &) = delete;
    CalendarIntegration &operator=(const CalendarIntegration &) = delete;

    CalendarControls &controls() { return m_controls; }
    CalendarTaskMirror &mirror() { return m_mirror; }
    // The calendar blocks the application uses: the manager's blocks without all-day events, while
    // the integration is on and access is allowed; otherwise none.
    QList<CalendarBlock> visibleCalendarBlocks() const;

private:
    AppSettings &m_settings;
    CalendarManager &m_manager;
    class ManagerConnection;
    std::unique_ptr<ManagerConnection> m_connection;
    CalendarTaskMirror m_mirror;
    CalendarControls m_controls;
    QMetaObject::Connection m_published;
};
