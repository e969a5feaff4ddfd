/*
 * Holds reminders until they are due and then hands them to the desktop's notification service
 * over D-Bus. schedule() files a request in m_pending, a one-second timer runs
 * deliverDueRequests() while that hash has entries, and post() makes two chained calls for each
 * due request: one for the service's capabilities, then one to show the notification. The id that
 * comes back is kept in m_shown until the service reports the notification closed. Replies arrive
 * through callService(), so nothing here waits for the service.
 */
#include "SystemNotificationCenterClient.h"

#include "model/Clock.h"
#include "platform/ApplicationId.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <algorithm>
#include <vector>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

QString notificationBodyText(const QString &body, bool serviceReadsMarkup)
{
    if (!serviceReadsMarkup)
        return body;
    QString escaped;
    escaped.reserve(body.size());
    // Each source character is looked at once, so the ampersands written here are not escaped
    // again: "a<b" becomes "a&lt;b", and a typed "&lt;" becomes "&amp;lt;".
    for (const QChar c : body) {
        if (c == u'&')
            escaped += QLatin1String("&amp;");
        else if (c == u'<')
            escaped += QLatin1String("&lt;");
        else if (c == u'>')
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

SystemNotificationCenterClient::SystemNotificationCenterClient(const QDBusConnection &bus, int callTimeoutMs,
                                                               QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_callTimeoutMs(callTimeoutMs)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SystemNotificationCenterClient::deliverDueRequests);
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(forgetClosedNotification(uint, uint)));
}

SystemNotificationCenterClient::~SystemNotificationCenterClient()
{
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(forgetClosedNotification(uint, uint)));
}

void SystemNotificationCenterClient::callService(const QString &method, const QVariantList &arguments,
                                                 std::function<void(std::optional<QVariantList>)> answered)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // The watcher is a child of the client and the lambda is bound to it as well, so `answered` is
    // not run once the client is destroyed.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answered](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // A successful reply without arguments gives an empty list, which is still a value; only
        // an error or a timeout gives nullopt. Callers rely on that difference to tell success
        // from failure.
        answered(w->isError() ? std::nullopt : std::optional<QVariantList>(w->reply().arguments()));
    });
}

void SystemNotificationCenterClient::authorizationState(std::function<void(NotificationAuthorizationState)> done)
{
    callService(QStringLiteral("GetServerInformation"), {}, [done](std::optional<QVariantList> reply) {
        done(reply ? NotificationAuthorizationState::allowed : NotificationAuthorizationState::denied);
    });
}

void SystemNotificationCenterClient::requestAuthorization(std::function<void(std::optional<bool>)> done)
{
    // There is nothing to ask the user: the answer is whether the service is there.
    callService(QStringLiteral("GetServerInformation"), {},
                [done](std::optional<QVariantList> reply) { done(reply.has_value()); });
}

void SystemNotificationCenterClient::schedule(const AppNotificationRequest &request, std::function<void(bool)> done)
{
    const QDateTime now = Clock::now();
    // The delay is cut to whole milliseconds and added to the same `now` it was computed from, so
    // 2.5 seconds makes the request due 2500 ms after this reading of the clock.
    const auto delayMs = qint64(reminderDelaySeconds(request.deliveryDate, now) * 1000.0);
    // Scheduling an identifier that is already pending overwrites its entry, so the reminder moves
    // instead of appearing twice.
    m_pending.insert(request.identifier, {request, now.addMSecs(delayMs)});
    updateTimer();
    // Filing the request cannot fail; the answer still comes later, as every client's does.
    QMetaObject::invokeMethod(
        this, [done] { done(true); }, Qt::QueuedConnection);
}

void SystemNotificationCenterClient::removePendingRequests(const QStringList &identifiers)
{
    // Identifiers that are not pending are skipped without effect. m_shown is left alone, so a
    // notification already on screen stays there.
    for (const QString &identifier : identifiers)
        m_pending.remove(identifier);
    updateTimer();
}

void SystemNotificationCenterClient::removeAllPendingRequests()
{
    m_pending.clear();
    updateTimer();
}

void SystemNotificationCenterClient::updateTimer()
{
    // A running timer is not started again: that would put off its next tick by a full second with
    // every request filed, and steady scheduling could hold back reminders already due.
    if (m_pending.isEmpty())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void SystemNotificationCenterClient::deliverDueRequests()
{
    const QDateTime now = Clock::now();
    // Due requests leave the hash before the first one is posted, so a later tick cannot post them
    // a second time while the service's answers are still on their way.
    std::vector<AppNotificationRequest> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->dueAt <= now) {
            due.push_back(it->request);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // The hash has no useful order. When several reminders came due together, for instance during
    // a suspend, they go out earliest delivery date first.
    std::sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.deliveryDate < b.deliveryDate; });
    updateTimer();
    for (const AppNotificationRequest &request : due)
        post(request);
}

void SystemNotificationCenterClient::post(const AppNotificationRequest &request)
{
    // Whether the body is read as markup decides how it is written, so ask the service each time:
    // the service may have been replaced since the last reminder.
    callService(QStringLiteral("GetCapabilities"), {}, [this, request](std::optional<QVariantList> reply) {
        // The request has already left m_pending, so a failed call is reported and not tried
        // again.
        if (!reply) {
            reportDeliveryFailure();
            return;
        }
        // A reply without arguments yields an empty list here, and the body is then sent as plain
        // text.
        const bool markup = reply->value(0).toStringList().contains(QStringLiteral("body-markup"));
        // The desktop entry lets the desktop show the application's icon and group its reminders.
        const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("alarm-clock-elapsed")},
                                {QStringLiteral("desktop-entry"), QString::fromLatin1(kApplicationId)}};
        // The order and the D-Bus types must match the Notify call, hence the unsigned id and the
        // 32-bit timeout. An identifier with no entry in m_shown sends id 0, which asks for a new
        // notification; -1 leaves the display time to the service.
        const QVariantList arguments{QStringLiteral("Lumenrake"),
                                     QVariant::fromValue(m_shown.value(request.identifier, 0u)),
                                     QString(),
                                     request.title,
                                     notificationBodyText(request.body, markup),
                                     QStringList(),
                                     hints,
                                     qint32(-1)};
        const QString identifier = request.identifier;
        callService(QStringLiteral("Notify"), arguments, [this, identifier](std::optional<QVariantList> shown) {
            if (shown)
                m_shown.insert(identifier, shown->value(0).toUInt());
            else
                reportDeliveryFailure();
        });
    });
}

// The hash is keyed by identifier, so the id has to be searched for among the values. An id that
// is not stored changes nothing.
void SystemNotificationCenterClient::forgetClosedNotification(uint notificationId, uint)
{
    // A closed bubble's id may be handed to another application's notification later; replacing
    // it then would remove that one.
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (it.value() == notificationId)
            it = m_shown.erase(it);
        else
            ++it;
    }
}
