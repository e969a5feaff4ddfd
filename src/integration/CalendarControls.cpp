/*
 * Turns the two calendar settings into ordered calls on the calendar connection and the task
 * mirroring. Each path stores its setting first, then addresses the connection, then updates the
 * mirrored tasks, and the user's own actions end in a feedback message. A reload whose read is
 * still running leaves a flag behind, and the later publication of that read gives the
 * confirmation instead.
 */
#include "CalendarControls.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "integration/CalendarTaskMirror.h"
#include "model/LiveQuery.h"

#include <QStringList>

#include <algorithm>
#include <utility>

const QString CalendarControls::kCheckingMessage = QStringLiteral("Calendarを確認しています");
const QString CalendarControls::kReloadedMessage = QStringLiteral("Calendarを再読み込みしました");
const QString CalendarControls::kDisconnectedMessage = QStringLiteral("Calendar連携をLumenrake内で解除しました");

CalendarControls::CalendarControls(DayState &day, CalendarConnection &connection, CalendarTaskUpdates &tasks)
    : m_day(day)
    , m_connection(connection)
    , m_tasks(tasks)
{
}

QString CalendarControls::storedSelection(const QSet<QString> &ids)
{
    QStringList sorted(ids.begin(), ids.end());
    // A set has no fixed order, so sorting makes equal selections give equal text: b and a are
    // stored as a, line feed, b.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return compareKeys(a, b) < 0; });
    return sorted.join(u'\n');
}

QSet<QString> CalendarControls::parseSelection(const QString &stored)
{
    const QStringList pieces = stored.split(u'\n', Qt::SkipEmptyParts);
    return QSet<QString>(pieces.begin(), pieces.end());
}

bool CalendarControls::integrationEnabled() const
{
    return m_day.settings.calendarIntegrationEnabled();
}

QSet<QString> CalendarControls::selectedCalendarIDs() const
{
    return parseSelection(m_day.settings.selectedCalendarIDs());
}

void CalendarControls::setSelectedCalendarIDs(const QSet<QString> &ids)
{
    // Must be stored before the reload, which reads the selection back from the settings.
    m_day.settings.setSelectedCalendarIDs(storedSelection(ids));
    refreshCalendarFromSettings();
}

void CalendarControls::setIntegrationEnabled(bool enabled)
{
    if (enabled)
        reconnectCalendar();
    else
        disconnectCalendar();
}

void CalendarControls::refreshCalendarIfEnabled(const QDateTime &date)
{
    // The results of both mirroring calls are ignored, as this refresh gives no feedback either
    // way.
    if (integrationEnabled()) {
        m_connection.refresh(date, selectedCalendarIDs());
        m_tasks.syncCalendarTasks(date);
    } else {
        m_connection.disconnect();
        m_tasks.removeUnstartedCalendarTasks(date);
    }
}

void CalendarControls::mirrorReadEvents(const QDateTime &date)
{
    // The mirroring finds no access and changes nothing while the integration is off.
    m_tasks.syncCalendarTasks(date);
}

bool CalendarControls::completeElapsedCalendarTasks(const std::vector<TaskItem *> &tasks, const QDateTime &at)
{
    return CalendarTaskMirror::completeElapsedCalendarTasks(tasks, at);
}

void CalendarControls::reconnectCalendar()
{
    const QDateTime now = m_day.now();
    // Switched on before access is requested, because the mirroring below treats a disabled
    // integration as having no access. A single reading of the time keeps both calls on the same
    // date even around midnight.
    m_day.settings.setCalendarIntegrationEnabled(true);
    m_connection.requestAccess(now, selectedCalendarIDs());
    // While the user's answer is pending this finds no access and changes nothing; the events of a
    // granted answer arrive with the manager's next publication of blocks.
    m_tasks.syncCalendarTasks(now);
    m_day.presentation.showFeedback(kCheckingMessage);
}

void CalendarControls::refreshCalendarFromSettings()
{
    // Connecting shows its own checking message, so this path ends here without claiming a reload.
    if (!integrationEnabled()) {
        reconnectCalendar();
        return;
    }
    const QDateTime now = m_day.now();
    m_connection.refresh(now, selectedCalendarIDs());
    if (m_connection.isReading()) {
        // Saying "reloaded" now would claim a read that has not ended; its publication confirms it.
        m_reloadAwaitsRead = true;
        return;
    }
    // Reached when no read is pending, so the mirroring can run now. If its save fails, the
    // message is left out.
    if (m_tasks.syncCalendarTasks(now))
        m_day.presentation.showFeedback(kReloadedMessage);
}

void CalendarControls::readPublished(bool saved)
{
    // Reads and clears the flag in one step, so one reload is confirmed at most once and reads
    // nobody asked for stay silent. It is cleared before the save is looked at: after a failed
    // save, a later successful read does not announce the old reload.
    if (!std::exchange(m_reloadAwaitsRead, false))
        return;
    if (saved)
        m_day.presentation.showFeedback(kReloadedMessage);
}

void CalendarControls::disconnectCalendar()
{
    const QDateTime now = m_day.now();
    m_day.settings.setCalendarIntegrationEnabled(false);
    // Drops a reload still waiting for its read, so a publication arriving after the integration
    // is off cannot announce it as reloaded.
    m_reloadAwaitsRead = false;
    m_connection.disconnect();
    // The message depends on the removal being saved, but the integration is already off by then
    // and stays off if that save fails.
    if (m_tasks.removeUnstartedCalendarTasks(now))
        m_day.presentation.showFeedback(kDisconnectedMessage);
}
