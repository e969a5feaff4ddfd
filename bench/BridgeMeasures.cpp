// The window's imports with the accessibility bridge on, each in a process of its own on an X
// display of the harness's own with the accessibility bus and a listener on it.

#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <memory>

namespace bench {

namespace {

const std::pair<ImportedArchive, const char *> kImportedArchiveNames[] = {
    {ImportedArchive::itsOwn, "its-own"},
    {ImportedArchive::intoEmpty, "into-empty"},
    {ImportedArchive::everyRecordChanged, "every-record-changed"},
};

// A child process of the harness's, ended with it.
class Child
{
public:
    Child() { m_process.setProcessChannelMode(QProcess::SeparateChannels); }
    ~Child()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    QProcess &process() { return m_process; }

    // The next line of its standard output, or an empty text when none came in time.
    QByteArray readLine(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }

private:
    QProcess m_process;
};

// Xvfb, a session bus that starts nothing of the machine's, the accessibility bus of that session
// (as the desktop tests start them) and the listener. Empty display() when any could not start.
class AccessibleDesktop
{
public:
    explicit AccessibleDesktop(const QString &workDir)
    {
        m_server.process().start(QStringLiteral("Xvfb"),
                                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
        const QByteArray number = m_server.readLine(10000);
        if (number.isEmpty())
            return;
        const QString busFolder = QDir(workDir).filePath(QStringLiteral("bridge-bus"));
        QDir().mkpath(busFolder);
        const QString config = QDir(busFolder).filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                       .arg(busFolder)
                       .toUtf8());
        file.close();
        m_bus.process().start(QStringLiteral("dbus-daemon"),
                              {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        const QString address = QString::fromLocal8Bit(m_bus.readLine(10000));
        if (address.isEmpty())
            return;
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number));
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_launcher.process().setProcessEnvironment(m_environment);
        m_launcher.process().setStandardOutputFile(QProcess::nullDevice());
        m_launcher.process().setStandardErrorFile(QProcess::nullDevice());
        m_launcher.process().start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                   {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
        // The accessibility bus is there once the launcher owns its name on the session bus.
        {
            QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("bench-bridge"));
            const QDeadlineTimer deadline(30000);
            while (session.isConnected() && !session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"))
                   && !deadline.hasExpired())
                QThread::msleep(20);
            const bool ready = session.isConnected()
                && session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
            QDBusConnection::disconnectFromBus(QStringLiteral("bench-bridge"));
            if (!ready)
                return;
        }
        m_listener.process().setProcessEnvironment(m_environment);
        m_listener.process().start(QStringLiteral(LUMENRAKE_BENCH_LISTENER_PATH), {});
        if (m_listener.readLine(30000) != R"({"ready":true})")
            return;
        m_display = m_environment.value(QStringLiteral("DISPLAY"));
    }
    ~AccessibleDesktop()
    {
        if (m_listener.process().state() == QProcess::Running) {
            m_listener.process().write("quit\n");
            m_listener.process().waitForFinished(5000);
        }
    }
    AccessibleDesktop(const AccessibleDesktop &) = delete;
    AccessibleDesktop &operator=(const AccessibleDesktop &) = delete;

    const QString &display() const { return m_display; }
    const QProcessEnvironment &environment() const { return m_environment; }

    // The events the listener heard since the last count.
    std::optional<long> takeEventCount()
    {
        m_listener.process().write("count\n");
        const QJsonObject answer = QJsonDocument::fromJson(m_listener.readLine(30000)).object();
        if (!answer.contains(QStringLiteral("events")))
            return std::nullopt;
        return long(answer.value(QStringLiteral("events")).toDouble());
    }

private:
    Child m_server;
    Child m_bus;
    Child m_launcher;
    Child m_listener;
    QProcessEnvironment m_environment;
    QString m_display;
};

} // namespace

const char *importedArchiveName(ImportedArchive imported)
{
    for (const auto &[i, name] : kImportedArchiveNames) {
        if (i == imported)
            return name;
    }
    return "";
}

std::optional<ImportedArchive> importedArchiveNamed(const QString &name)
{
    for (const auto &[i, n] : kImportedArchiveNames) {
        if (name == QLatin1String(n))
            return i;
    }
    return std::nullopt;
}

std::vector<BridgeImportStalls> bridgeImportStalls(const StorePaths &stores, const QString &workDir, int runs)
{
    AccessibleDesktop desktop(workDir);
    if (desktop.display().isEmpty()) {
        std::fprintf(stderr, "lumenrake_bench: no Xvfb or accessibility bus, the bridge's imports are not measured\n");
        return {};
    }
    std::vector<BridgeImportStalls> stalls;
    for (const auto &[imported, name] : kImportedArchiveNames)
        stalls.push_back({imported, {}, {}, {}});
    const QString childWork = QDir(workDir).filePath(QStringLiteral("bridge-import"));
    QProcessEnvironment environment = desktop.environment();
    // The bridge answers whoever asks once the accessibility bus says a screen reader runs; this
    // makes it so whatever the bus says.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    for (int run = 0; run < runs; ++run) {
        for (BridgeImportStalls &archive : stalls) {
            QDir(childWork).removeRecursively();
            QDir().mkpath(childWork);
            desktop.takeEventCount();
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("-platform"), QStringLiteral("xcb"),
                           QStringLiteral("--window-import=") + QLatin1String(importedArchiveName(archive.imported)),
                           QStringLiteral("--store=") + stores.history, QStringLiteral("--empty-store=") + stores.empty,
                           QStringLiteral("--work-dir=") + childWork});
            if (!process.waitForFinished(10 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit
                || process.exitCode() != 0) {
                std::fprintf(stderr, "lumenrake_bench: the import %s with the bridge on failed\n",
                             importedArchiveName(archive.imported));
                continue;
            }
            for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
                if (line.startsWith("stall_us="))
                    archive.seconds.push_back(double(line.mid(9).trimmed().toLongLong()) / 1e6);
                else if (line.startsWith("busiest_turn_us="))
                    archive.busiestTurnSeconds.push_back(double(line.mid(16).trimmed().toLongLong()) / 1e6);
            }
            if (const std::optional<long> events = desktop.takeEventCount())
                archive.events.push_back(*events);
        }
    }
    QDir(childWork).removeRecursively();
    return stalls;
}

} // namespace bench
