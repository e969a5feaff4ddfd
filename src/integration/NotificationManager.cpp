/*
 * Keeps the on/off state of reminders and passes scheduling and withdrawal on to the notification
 * center, whose answers come back later as callbacks. Two records keep late answers from undoing
 * newer decisions: a request number for `setEnabled`, and a per-identifier entry in `m_inFlight`
 * for reminders. Each callback holds a QPointer and does nothing once the manager is gone. The
 * client and the settings are held by reference and must outlive the manager, whose destructor
 * still calls the client.
 */
#include "NotificationManager.h"

#include "engine/AppSettings.h"
#include "model/Clock.h"

#include <QPointer>

NotificationManager::NotificationManager(NotificationCenterClient &client, AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_settings(settings)
    , m_isEnabled(settings.taskNotificationsEnabled())
{
    QPointer<NotificationManager> self(this);
    m_client.setDeliveryFailureHandler([self] {
        if (self)
            self->setStatusMessage(kSchedulingFailedMessage);
    });
}

NotificationManager::~NotificationManager()
{
    m_client.setDeliveryFailureHandler({});
}

QString NotificationManager::taskEstimateIdentifier(const QUuid &taskID)
{
    // Scheduling and withdrawing both build the key here, so they meet on the same pending
    // request; a change of format would leave reminders pending under the old key.
    return QStringLiteral("lumenrake.task-estimate.") + taskID.toString(QUuid::WithoutBraces).toUpper();
}

AppNotificationRequest NotificationManager::dayEndRequest(const QDateTime &targetEnd)
{
    return {kDayEndIdentifier, QStringLiteral("一日の終了目標です"),
            QStringLiteral("今日のログを確認して、必要なら計画を調整しましょう。"), targetEnd};
}

AppNotificationRequest NotificationManager::taskEstimateRequest(const QUuid &taskID, const QString &title,
                                                                const QDateTime &estimatedEnd)
{
    return {taskEstimateIdentifier(taskID), QStringLiteral("見積時間になりました"),
            QStringLiteral("「") + title + QStringLiteral("」の状況を確認しましょう。"), estimatedEnd};
}

void NotificationManager::setEnabled(bool enabled, std::function<void()> done)
{
    // Counted before the branch, so turning off also outdates a pending turn-on: on takes 1, off
    // takes 2, and the late answer to 1 no longer matches.
    const quint64 request = ++m_enableRequest;
    if (!enabled) {
        m_isEnabled = false;
        m_settings.setTaskNotificationsEnabled(false);
        m_client.removeAllPendingRequests();
        // Requests still waiting for an answer may be filed after the removal above, so each is
        // marked to be withdrawn when its answer arrives.
        for (InFlight &waiting : m_inFlight)
            waiting.withdrawnLast = true;
        m_statusMessage.reset();
        Q_EMIT changed();
        if (done)
            done();
        return;
    }

    QPointer<NotificationManager> self(this);
    m_client.authorizationState([self, request, done](NotificationAuthorizationState state) {
        if (!self || request != self->m_enableRequest)
            return;
        switch (state) {
        case NotificationAuthorizationState::allowed: self->applyAuthorization(true, done); break;
        case NotificationAuthorizationState::denied: self->applyAuthorization(false, done); break;
        case NotificationAuthorizationState::notDetermined:
            self->m_client.requestAuthorization([self, request, done](std::optional<bool> granted) {
                // Checked a second time because another `setEnabled` may have come while the
                // permission question was open. A request that failed counts as not granted.
                if (self && request == self->m_enableRequest)
                    self->applyAuthorization(granted.value_or(false), done);
            });
            break;
        }
    });
}

void NotificationManager::applyAuthorization(bool granted, const std::function<void()> &done)
{
    // Nothing is scheduled here: a reminder turned away while reminders were off needs a new
    // schedule call.
    m_isEnabled = granted;
    m_settings.setTaskNotificationsEnabled(granted);
    m_statusMessage = granted ? std::nullopt : std::optional<QString>(kNotAllowedMessage);
    Q_EMIT changed();
    if (done)
        done();
}

void NotificationManager::scheduleDayEnd(const QDateTime &targetEnd)
{
    // The comparison is strict, so an end that equals the current time withdraws the reminder.
    if (m_isEnabled && targetEnd > Clock::now())
        schedule(dayEndRequest(targetEnd));
    else
        withdraw(kDayEndIdentifier);
}

void NotificationManager::scheduleTaskEstimate(const QUuid &taskID, const QString &title, const QDateTime &estimatedEnd)
{
    if (m_isEnabled && estimatedEnd > Clock::now())
        schedule(taskEstimateRequest(taskID, title, estimatedEnd));
    else
        withdraw(taskEstimateIdentifier(taskID));
}

void NotificationManager::cancelTaskEstimate(const QUuid &taskID)
{
    withdraw(taskEstimateIdentifier(taskID));
}

void NotificationManager::cancelDayEnd()
{
    withdraw(kDayEndIdentifier);
}

void NotificationManager::removePendingRequests(const QStringList &identifiers)
{
    m_client.removePendingRequests(identifiers);
    for (const QString &identifier : identifiers) {
        auto it = m_inFlight.find(identifier);
        if (it != m_inFlight.end())
            it->withdrawnLast = true;
    }
}

void NotificationManager::withdraw(const QString &identifier)
{
    removePendingRequests({identifier});
}

void NotificationManager::schedule(const AppNotificationRequest &request)
{
    const QString identifier = request.identifier;
    // Creates the entry on first use. The count is needed because several requests under one
    // identifier can be waiting at once.
    InFlight &waiting = m_inFlight[identifier];
    ++waiting.waiting;
    // A newer request cancels the mark of an earlier withdrawal. After schedule, cancel, schedule,
    // two answers are awaited and neither removes the new reminder.
    waiting.withdrawnLast = false;
    QPointer<NotificationManager> self(this);
    m_client.schedule(request, [self, identifier](bool accepted) {
        if (!self)
            return;
        bool withdrawnSince = false;
        auto it = self->m_inFlight.find(identifier);
        if (it != self->m_inFlight.end()) {
            // Read before the entry may be erased below, since erasing invalidates the iterator.
            withdrawnSince = it->withdrawnLast;
            if (--it->waiting == 0)
                self->m_inFlight.erase(it);
        }
        // The center may have filed this request after a withdrawal that came later: withdraw again.
        if (accepted && withdrawnSince)
            self->m_client.removePendingRequests({identifier});
        self->setStatusMessage(accepted ? std::nullopt : std::optional<QString>(kSchedulingFailedMessage));
    });
}

void NotificationManager::setStatusMessage(std::optional<QString> message)
{
    // Repeated equal outcomes, such as a run of accepted reminders, emit no signal.
    if (m_statusMessage == message)
        return;
    m_statusMessage = std::move(message);
    Q_EMIT changed();
}
