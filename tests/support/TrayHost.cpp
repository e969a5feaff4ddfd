/*
 * Plays the desktop's half of the tray protocol on a private D-Bus bus, so a test can read and
 * click a tray item with no real panel. The watcher collects registering items in its own thread;
 * the reader questions one item through call(), which keeps the test's event loop running until
 * the reply arrives. menu() flattens the nested layout reply into lines, and click() finds its
 * entry by those lines.
 */
#include "TrayHost.h"

#include "PrivateDesktop.h"
#include "Waits.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

QStringList TestStatusNotifierWatcher::registeredStatusNotifierItems() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

// A path sent by connection :1.7 is kept as ":1.7", a bus name as it came. An item that registers
// twice is listed twice.
void TestStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &serviceOrPath)
{
    // An item names its bus name, or only its object path on the caller's connection.
    const QString service = serviceOrPath.startsWith(u'/') ? message().service() : serviceOrPath;
    QMutexLocker lock(&m_mutex);
    m_items << service;
}

bool registerTestWatcher(TestStatusNotifierWatcher *watcher, QThread *thread, const QString &connectionName)
{
    watcher->moveToThread(thread);
    bool registered = false;
    // Blocking keeps `registered` alive while the lambda writes it. `thread` must already run an
    // event loop and must not be the caller's, or this waits forever.
    QMetaObject::invokeMethod(
        watcher,
        [&registered, watcher, connectionName] {
            QDBusConnection bus = QDBusConnection::connectToBus(startPrivateSessionBus(), connectionName);
            // The object goes up before the name, so whoever sees the name appear finds the object
            // already there.
            registered = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                                | QDBusConnection::ExportAllProperties)
                && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        },
        Qt::BlockingQueuedConnection);
    return registered;
}

void unregisterTestWatcher(TestStatusNotifierWatcher *watcher, const QString &connectionName)
{
    QMetaObject::invokeMethod(
        watcher,
        [connectionName] {
            // Finds the connection registerTestWatcher() opened under this name; it stays open,
            // and the object stays exported.
            QDBusConnection bus(connectionName);
            bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        },
        Qt::BlockingQueuedConnection);
}

namespace {

// One entry of an exported menu as a tray host reads it.
struct TrayMenuNode
{
    int id = 0;
    QVariantMap properties;
    std::vector<TrayMenuNode> children;
};

// Reads in wire order, as the argument is a cursor. Each child is a variant around another such
// structure, hence the recursion, which ends at entries with no children.
TrayMenuNode readTrayMenuNode(const QDBusArgument &argument)
{
    TrayMenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.push_back(readTrayMenuNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// A label as tray hosts show it: "_" marks the next character as the mnemonic, "__" is one "_".
QString shownTrayLabel(const QString &label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // The character after "_" is added unexamined: "_Open" gives "Open", "a__b" gives "a_b". A
        // "_" at the very end is dropped.
        if (label[i] == u'_' && i + 1 < label.size())
            ++i;
        else if (label[i] == u'_')
            continue;
        shown += label[i];
    }
    return shown;
}

} // namespace

TrayItemReader::TrayItemReader(QString itemService)
    : m_host(QDBusConnection::connectToBus(startPrivateSessionBus(), QStringLiteral("tray-host")))
    , m_service(std::move(itemService))
{
}

QDBusMessage TrayItemReader::call(const QString &path, const QString &interface, const QString &method,
                                  const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher pending(m_host.asyncCall(message));
    EXPECT_TRUE(QTest::qWaitFor([&pending] { return pending.isFinished(); }, kHangGuardMs));
    EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    return pending.reply();
}

QVariant TrayItemReader::property(const QString &name)
{
    const QDBusMessage reply = call(QStringLiteral("/StatusNotifierItem"),
                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.kde.StatusNotifierItem"), name});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QStringList TrayItemReader::toolTip()
{
    // Must be const: the const overloads of beginStructure() and beginArray() read, the others
    // write.
    const QDBusArgument argument = property(QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    return {title, text};
}

const QString &TrayItemReader::menuPath()
{
    // An empty path is not kept, so a failed read is tried again next time; a path once found is
    // never refreshed.
    if (m_menuPath.isEmpty())
        m_menuPath = property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    return m_menuPath;
}

std::vector<std::pair<int, QString>> TrayItemReader::menu()
{
    // Parent 0 is the root, depth -1 means every level, and an empty name list asks for all
    // properties. The reply starts with a revision, so the layout is argument 1.
    const QDBusMessage reply = call(menuPath(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"),
                                    {0, -1, QStringList()});
    const TrayMenuNode root = readTrayMenuNode(reply.arguments().value(1).value<QDBusArgument>());
    std::vector<std::pair<int, QString>> entries;
    for (const TrayMenuNode &node : root.children) {
        // dbusmenu leaves out properties that have their default value, so a missing "visible" or
        // "enabled" counts as true.
        if (!node.properties.value(QStringLiteral("visible"), true).toBool())
            continue;
        if (node.properties.value(QStringLiteral("type")).toString() == u"separator") {
            entries.emplace_back(node.id, QStringLiteral("---"));
            continue;
        }
        QString line = shownTrayLabel(node.properties.value(QStringLiteral("label")).toString());
        if (!node.properties.value(QStringLiteral("enabled"), true).toBool())
            line += QStringLiteral(" (disabled)");
        entries.emplace_back(node.id, line);
    }
    return entries;
}

QStringList TrayItemReader::menuLines()
{
    QStringList lines;
    for (const auto &[id, line] : menu())
        lines << line;
    return lines;
}

void TrayItemReader::click(const QString &label)
{
    // The whole line is compared, so a disabled "Quit" is found only as "Quit (disabled)"; of
    // equal lines the first wins.
    for (const auto &[id, line] : menu()) {
        if (line == label) {
            // Event's signature is isvu: without the QDBusVariant and the unsigned 0, both values
            // would go out as plain ints.
            call(menuPath(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                 {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
            return;
        }
    }
    ADD_FAILURE() << "no entry " << label.toStdString();
}

void TrayItemReader::activate()
{
    call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
         QStringLiteral("Activate"), {0, 0});
}
