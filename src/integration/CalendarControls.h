#pragma once

#include "engine/Services.h"

#include <QDateTime>
#include <QSet>
#include <QString>

class DayState;

// What the calendar controls ask of the calendar manager.
class CalendarConnection
{
public:
    virtual ~CalendarConnection() = default;
    virtual void refresh(const QDateTime &date, const QSet<QString> &selectedCalendarIDs) = 0;
    virtual void requestAccess(const QDateTime &date, const QSet<QString> &selectedCalendarIDs) = 0;
    virtual void disconnect() = 0;
    // A read asked for is still under way; its day arrives later, through the mirroring.
    virtual bool isReading() const = 0;
};

// What the calendar controls ask of the calendar-task mirroring. Both return false when their save
// failed (the failure has then been reported).
class CalendarTaskUpdates
{
public:
    virtual ~CalendarTaskUpdates() = default;
    virtual bool syncCalendarTasks(const QDateTime &date) = 0;
    virtual bool removeUnstartedCalendarTasks(const QDateTime &date) = 0;
};

// The user's two calendar settings (the day's settings), whether the integration is on and which
// calendars are read, turned into calls on the calendar manager and the calendar-task mirroring: the periodic refresh,
// connecting, reloading, turning the integration off and changing the selection. A confirmation
// that would claim success is left out when the save behind it failed, since the save-failure
// alert then speaks.
class CalendarControls : public CalendarHooks
{
public:
    // The controls act at the day's `now` and confirm through its presentation.
    CalendarControls(DayState &day, CalendarConnection &connection, CalendarTaskUpdates &tasks);

    // The stored form of a selection: the identifiers in code-point order, one line feed between
    // them. Reading splits at every line feed, drops empty pieces (without trimming any) and
    // collapses repeats. The empty text means every calendar.
    static QString storedSelection(const QSet<QString> &ids);
    static QSet<QString> parseSelection(const QString &stored);

    bool integrationEnabled() const;
    QSet<QString> selectedCalendarIDs() const;
    // Stores the selection, then reloads (which turns the integration on when it is off).
    void setSelectedCalendarIDs(const QSet<QString> &ids);
    // The settings switch: on connects, off turns the integration off.
    void setIntegrationEnabled(bool enabled);

    // On: refresh the calendar, then mirror it. Off: disconnect, then remove the day's unstarted
    // calendar tasks, at every call.
    void refreshCalendarIfEnabled(const QDateTime &date) override;
    void mirrorReadEvents(const QDateTime &date) override;
    bool completeElapsedCalendarTasks(const std::vector<TaskItem *> &tasks, const QDateTime &at) override;
    // Turns the integration on and asks for access.
    void reconnectCalendar();
    // The settings sheet's reload; connects first when the integration is off.
    void refreshCalendarFromSettings();
    // Turns the integration off; the user's answer about access stays as it is.
    void disconnectCalendar();
    // A read's day was published and mirrored (`saved` says whether the mirror's save held): a
    // reload the user asked for is confirmed only now, once what it read is on the screen.
    void readPublished(bool saved);

    static const QString kCheckingMessage;
    static const QString kReloadedMessage;
    static const QString kDisconnectedMessage;

private:
    DayState &m_day;
    CalendarConnection &m_connection;
    CalendarTaskUpdates &m_tasks;
    // The user's reload waits for its read to confirm it.
    bool m_reloadAwaitsRead = false;
};
