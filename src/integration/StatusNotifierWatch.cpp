/*
 * Turns bus events into asynchronous questions and their replies into one remembered state.
 * Construction, a new owner of the watcher's name and a newly registered host each lead to ask(),
 * whose reply goes on to setAvailable(), which signals real changes only. m_question numbers the
 * questions, so a late reply cannot undo newer knowledge.
 */
#include "StatusNotifierWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

StatusNotifierWatch::StatusNotifierWatch(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_names(new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this))
{
    connect(m_names, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty()) {
                    // Losing the owner uses up a number too: a reply still on its way from the old
                    // watcher then no longer matches and cannot bring the tray back.
                    ++m_question;
                    setAvailable(false);
                } else {
                    ask();
                }
            });
    // From any sender on the watcher's path: naming the service would look its owner up with a
    // blocking call.
    m_bus.connect(QString(), kPath, kService, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(hostRegistered()));
    ask();
}

void StatusNotifierWatch::hostRegistered()
{
    ask();
}

void StatusNotifierWatch::ask()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kService, QStringLiteral("IsStatusNotifierHostRegistered")});
    const quint64 question = ++m_question;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // With questions 1 and 2 both open, m_question is 2, so the reply to 1 is dropped in
        // whichever order they arrive.
        if (question != m_question)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *call;
        setAvailable(!reply.isError() && reply.value().variant().toBool());
    });
}

void StatusNotifierWatch::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged(available);
}
