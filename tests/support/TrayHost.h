#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

class QThread;

// The desktop side of the tray on the private session bus (see PrivateDesktop.h): a
// StatusNotifierWatcher of the test's own, which Qt finds and registers the item with, and a
// reader that asks the item what a tray host asks it.

// The watcher, with a host registered. It lives in a thread of its own because Qt asks it
// questions with blocking calls from the main thread.
class TestStatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &serviceOrPath);
    void RegisterStatusNotifierHost(const QString &) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

// Puts `watcher` on the private session bus from `thread`, over a connection named
// `connectionName`: the name org.kde.StatusNotifierWatcher and its object. Tells whether both
// were taken.
bool registerTestWatcher(TestStatusNotifierWatcher *watcher, QThread *thread, const QString &connectionName);
// Gives the watcher's name up, as a panel that quits does.
void unregisterTestWatcher(TestStatusNotifierWatcher *watcher, const QString &connectionName);

// Reads and clicks a registered item as a tray host does, over a connection of its own. Each call
// waits without blocking the test's thread, so the application in it can answer meanwhile; a call
// that fails or does not finish within a minute fails the test.
class TrayItemReader
{
public:
    explicit TrayItemReader(QString itemService);

    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments);
    QVariant property(const QString &name);
    // The tool tip's title and text.
    QStringList toolTip();
    // The menu's visible entries with their ids: a label (as shown) with " (disabled)", or "---".
    std::vector<std::pair<int, QString>> menu();
    QStringList menuLines();
    // Chooses the entry with the label, as the host does when the user clicks it.
    void click(const QString &label);
    // A click on the item itself.
    void activate();

    QDBusConnection &connection() { return m_host; }
    const QString &service() const { return m_service; }
    const QString &menuPath();

private:
    QDBusConnection m_host;
    QString m_service;
    QString m_menuPath;
};
