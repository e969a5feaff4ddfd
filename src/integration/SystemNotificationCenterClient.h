#pragma once

#include "integration/NotificationCenterClient.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QTimer>

// Reminders through the desktop's notification service (org.freedesktop.Notifications on the
// session bus). The service shows a notification when asked and keeps no schedule, so pending
// reminders live here, keyed by identifier, and are posted once the wall clock reaches their time;
// the clock is read every second rather than timed from the request, so a suspended machine posts
// what came due while it slept right after it wakes. Reminders therefore appear only while the
// application runs.
//
// The service has no permission of its own: reminders count as allowed when it answers, denied
// when it is missing or does not answer in time. Every call is asynchronous, so a hung service
// costs a failure after the timeout and never blocks the application.
class SystemNotificationCenterClient : public QObject, public NotificationCenterClient
{
    Q_OBJECT
public:
    static constexpr int kDefaultCallTimeoutMs = 5000;

    explicit SystemNotificationCenterClient(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                            int callTimeoutMs = kDefaultCallTimeoutMs, QObject *parent = nullptr);
    ~SystemNotificationCenterClient() override;

    void authorizationState(std::function<void(NotificationAuthorizationState)> done) override;
    void requestAuthorization(std::function<void(std::optional<bool>)> done) override;
    void schedule(const AppNotificationRequest &request, std::function<void(bool)> done) override;
    void removePendingRequests(const QStringList &identifiers) override;
    void removeAllPendingRequests() override;

    // Posts every pending reminder whose time has come; the timer calls it every second while a
    // reminder is pending.
    void deliverDueRequests();
    int pendingCount() const { return int(m_pending.size()); }

private Q_SLOTS:
    void forgetClosedNotification(uint notificationId, uint reason);

private:
    struct Pending
    {
        AppNotificationRequest request;
        QDateTime dueAt;
    };
    // Calls the service without waiting; `answered` gets the reply's arguments, or nothing when
    // the call failed or timed out.
    void callService(const QString &method, const QVariantList &arguments,
                     std::function<void(std::optional<QVariantList>)> answered);
    void post(const AppNotificationRequest &request);
    void updateTimer();

    QDBusConnection m_bus;
    int m_callTimeoutMs;
    QHash<QString, Pending> m_pending;
    // The service's id of the notification last shown under each identifier, so that posting the
    // identifier again replaces its bubble instead of adding a second one.
    QHash<QString, uint> m_shown;
    QTimer m_timer;
};

// The body as the service shows it: services that read markup get &, < and > escaped, so a title
// such as "<b>R&D</b>" appears exactly as typed.
QString notificationBodyText(const QString &body, bool serviceReadsMarkup);
