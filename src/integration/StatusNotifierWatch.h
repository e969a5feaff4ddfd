#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Whether the desktop has a StatusNotifier tray (a watcher on the session bus with a host
// registered), learned without ever waiting for an answer on the main thread. The watcher's name
// is watched, and the watcher is asked, asynchronously, whenever it appears or reports a new
// host; when its name goes, so does the tray. A watcher that never answers leaves the tray absent
// and holds up nothing. (Qt's own check, QSystemTrayIcon::isSystemTrayAvailable(), asks with
// blocking calls, and Qt remembers its first answer for the life of the process.)
class StatusNotifierWatch : public QObject
{
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kPath = QStringLiteral("/StatusNotifierWatcher");

    // Starts watching at once; the first answer comes through `availabilityChanged`.
    explicit StatusNotifierWatch(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isAvailable() const { return m_available; }

Q_SIGNALS:
    void availabilityChanged(bool available);

private Q_SLOTS:
    void hostRegistered();

private:
    void ask();
    void setAvailable(bool available);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_names;
    quint64 m_question = 0; // an answer to an earlier question is dropped
    bool m_available = false;
};
