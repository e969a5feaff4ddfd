// The window's imports with the accessibility bridge on, each in a process of its own on an X
// display of the harness's own with the accessibility bus and a listener on it.

#include "DisplayConnection.h"
#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QThread>

#include "app/shell/SidebarModel.h"
#include "engine/AppSettings.h"
#include "engine/DailyLifecycle.h"
#include "model/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <poll.h>
#include <xcb/xcb.h>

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

// Whether a desktop has a window manager, and an accessibility bus with the listener on it.
struct DesktopParts
{
    bool windowManager = false;
    bool accessibilityBus = true;
};

// Xvfb, a session bus that starts nothing of the machine's, the accessibility bus of that session
// (as the desktop tests start them) and the listener, and a window manager when asked for. Empty
// display() when any could not start.
class AccessibleDesktop
{
public:
    explicit AccessibleDesktop(const QString &workDir, DesktopParts parts = {})
    {
        m_server.process().start(QStringLiteral("Xvfb"),
                                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
        const QByteArray number = m_server.readLine(10000);
        if (number.isEmpty())
            return;
        if (parts.windowManager) {
            // Openbox, as a desktop's own window manager: it frames, places and focuses windows and
            // answers for the desktop (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW).
            QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
            display.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number));
            m_windowManager.process().setProcessEnvironment(display);
            m_windowManager.process().setStandardOutputFile(QProcess::nullDevice());
            m_windowManager.process().setStandardErrorFile(QProcess::nullDevice());
            m_windowManager.process().start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            if (!m_windowManager.process().waitForStarted(10000))
                return;
        }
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
        if (!parts.accessibilityBus) {
            m_display = m_environment.value(QStringLiteral("DISPLAY"));
            return;
        }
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
        const QJsonObject answer = ask("count\n");
        if (!answer.contains(QStringLiteral("events")))
            return std::nullopt;
        return long(answer.value(QStringLiteral("events")).toDouble());
    }
    // The same, with the most of them heard within one second.
    std::optional<std::pair<long, long>> takeEventCounts()
    {
        const QJsonObject answer = ask("count\n");
        if (!answer.contains(QStringLiteral("events")))
            return std::nullopt;
        return std::pair{long(answer.value(QStringLiteral("events")).toDouble()),
                         long(answer.value(QStringLiteral("busiest_second")).toDouble())};
    }
    // Presses the first object of this role and name on the bus, as a screen reader's user does.
    bool press(const QString &role, const QString &name)
    {
        return ask(QStringLiteral("press %1\t%2\n").arg(role, name).toUtf8()).value(QStringLiteral("pressed")).toBool();
    }
    // The events heard within `ms` after the first notification starting with `prefix` came into
    // view, since the last count, with their most frequent kinds; nothing when none came.
    std::optional<std::pair<long, QStringList>> eventsAfterResult(const QString &prefix, int ms)
    {
        const QJsonObject answer = ask(QStringLiteral("after %1\t%2\n").arg(prefix).arg(ms).toUtf8());
        if (!answer.value(QStringLiteral("result")).toBool())
            return std::nullopt;
        QStringList kinds;
        for (const QJsonValue &kind : answer.value(QStringLiteral("kinds")).toArray())
            kinds << QStringLiteral("%1: %2").arg(kind.toArray().at(0).toString()).arg(kind.toArray().at(1).toInt());
        return std::pair{long(answer.value(QStringLiteral("events")).toDouble()), kinds};
    }
    // Writes every event heard since the last count to `path`, for a closer look.
    void logEvents(const QString &path) { ask(QStringLiteral("log %1\n").arg(path).toUtf8()); }
    // The middle of that object on the screen.
    std::optional<QPoint> middleOf(const QString &role, const QString &name)
    {
        const QJsonObject answer = ask(QStringLiteral("where %1\t%2\n").arg(role, name).toUtf8());
        if (!answer.contains(QStringLiteral("x")))
            return std::nullopt;
        return QPoint(answer.value(QStringLiteral("x")).toInt() + answer.value(QStringLiteral("width")).toInt() / 2,
                      answer.value(QStringLiteral("y")).toInt() + answer.value(QStringLiteral("height")).toInt() / 2);
    }

private:
    QJsonObject ask(const QByteArray &command)
    {
        if (m_listener.process().state() != QProcess::Running)
            return {};
        m_listener.process().write(command);
        return QJsonDocument::fromJson(m_listener.readLine(240000)).object();
    }

    Child m_server;
    Child m_windowManager;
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

namespace {

// The windows of a display as its window manager lists them, and the main window's answers to the
// window manager's ping (_NET_WM_PING): a window answers it on the thread that draws it, when that
// thread next turns its event loop, so the time to each answer is how long the window could not
// answer its user.
class DesktopWindows
{
public:
    explicit DesktopWindows(const QString &display)
        : m_display(display)
    {
        if (!m_display.isOpen())
            return;
        m_clientList = m_display.atom("_NET_CLIENT_LIST");
        m_name = m_display.atom("_NET_WM_NAME");
        m_utf8 = m_display.atom("UTF8_STRING");
        m_check = m_display.atom("_NET_SUPPORTING_WM_CHECK");
    }

    bool isOpen() const { return m_display.isOpen(); }
    bool hasWindowManager() { return !windows(m_check).empty(); }

    // The window the window manager lists with this title, if any.
    std::optional<xcb_window_t> windowTitled(const QString &title)
    {
        const QByteArray wanted = title.toUtf8();
        for (const xcb_window_t window : windows(m_clientList)) {
            if (m_display.property(window, m_name, m_utf8) == wanted)
                return window;
        }
        return std::nullopt;
    }

    // The size of a window's inside, without the window manager's frame.
    std::optional<QSize> sizeOf(xcb_window_t window)
    {
        xcb_connection_t *connection = m_display.connection();
        xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window),
                                                                 nullptr);
        if (!reply)
            return std::nullopt;
        const QSize size(reply->width, reply->height);
        std::free(reply);
        return size;
    }

    // Asks `window` whether it is there; its answer comes to answered().
    void ping(xcb_window_t window, uint32_t number) { m_display.ping(window, number); }

    // The numbers of the pings answered since the last call, waiting for one at most `waitMs`.
    std::vector<uint32_t> answered(int waitMs)
    {
        std::vector<uint32_t> numbers;
        pollfd descriptor{m_display.descriptor(), POLLIN, 0};
        if (::poll(&descriptor, 1, waitMs) < 0)
            return numbers;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_display.connection())) {
            if (const std::optional<uint32_t> number = m_display.pingAnswered(event))
                numbers.push_back(*number);
            std::free(event);
        }
        return numbers;
    }

private:
    std::vector<xcb_window_t> windows(xcb_atom_t list)
    {
        const QByteArray value = m_display.property(m_display.root(), list, XCB_ATOM_WINDOW);
        std::vector<xcb_window_t> out(size_t(value.size()) / sizeof(xcb_window_t));
        std::memcpy(out.data(), value.constData(), out.size() * sizeof(xcb_window_t));
        return out;
    }

    DisplayConnection m_display;
    xcb_atom_t m_clientList = XCB_NONE;
    xcb_atom_t m_name = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_check = XCB_NONE;
};

// Runs xdotool on the display: the keys and presses of a user. False when it failed.
bool userInput(const QProcessEnvironment &environment, const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment);
    xdotool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(30000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// Waits, the application running, until `done` says so; false when it ended or `ms` passed first.
bool waitWhileRunning(QProcess &app, int ms, const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired() || app.state() != QProcess::Running)
            return false;
        app.waitForFinished(20);
    }
    return true;
}

// A store made ready for the application on the real today (which it runs on): the day started,
// so that no planning sheet opens over the window.
void prepareForToday(const QString &source, const QString &target, const QString &workDir, FixedClock &clock)
{
    copyStore(source, target);
    const QDateTime benchNow = clock.current();
    clock.set(QDateTime::currentDateTime());
    {
        const QString settings = QDir(workDir).filePath(QStringLiteral("app-import-prepare.conf"));
        auto root = makeRoot(openContext(target), std::make_unique<AppSettings>(settings));
        root->lifecycle().runStartupSequence();
        root->lifecycle().startToday();
        if (!root->modelContext().save())
            fail(QStringLiteral("cannot save %1").arg(target));
        root.reset();
        QFile::remove(settings);
    }
    clock.set(benchNow);
}

const char *const kMainWindowTitle = "Lumenrake";
const char *const kSettingsTitle = "設定";
const char *const kOpenDialogTitle = "Lumenrakeデータを読み込む";
const char *const kQuestionTitle = "このバックアップを読み込みますか？";
const char *const kBlockTitle = "読み込み中";

} // namespace

std::vector<AppImportStalls> appImportStalls(const QString &app, const StorePaths &stores, const QString &workDir,
                                             FixedClock &clock, int runs, const QStringList &destinations)
{
    AccessibleDesktop withBridge(QDir(workDir).filePath(QStringLiteral("app-import-on")), {true, true});
    AccessibleDesktop withoutBridge(QDir(workDir).filePath(QStringLiteral("app-import-off")), {true, false});
    if (withBridge.display().isEmpty() || withoutBridge.display().isEmpty()) {
        std::fprintf(stderr,
                     "lumenrake_bench: no Xvfb, openbox or accessibility bus, the application's imports are "
                     "not measured\n");
        return {};
    }
    const QString prepared = QDir(workDir).filePath(QStringLiteral("app-import-history.sqlite"));
    const QString preparedEmpty = QDir(workDir).filePath(QStringLiteral("app-import-empty.sqlite"));
    prepareForToday(stores.history, prepared, workDir, clock);
    prepareForToday(stores.empty, preparedEmpty, workDir, clock);
    std::map<ImportedArchive, QString> archives;
    for (const ImportedArchive imported : {ImportedArchive::itsOwn, ImportedArchive::everyRecordChanged}) {
        archives[imported] = QDir(workDir).filePath(
            QStringLiteral("app-import-%1.json").arg(QLatin1String(importedArchiveName(imported))));
        writeImportedArchive(prepared, workDir, imported, archives[imported]);
    }
    archives[ImportedArchive::intoEmpty] = archives[ImportedArchive::itsOwn];

    std::vector<AppImportStalls> stalls;
    if (destinations.isEmpty()) {
        for (const bool bridge : {true, false}) {
            for (const auto &[imported, name] : kImportedArchiveNames)
                stalls.push_back({imported, bridge, {}, {}, {}, {}, {}, {}});
        }
    }
    // What a screen reader hears after the result, on each destination: the bridge on alone, the
    // archives that add records and that add none.
    for (const QString &destination : destinations) {
        for (const ImportedArchive imported : {ImportedArchive::intoEmpty, ImportedArchive::itsOwn})
            stalls.push_back({imported, true, destination, {}, {}, {}, {}, {}});
    }
    // Where the controls the user presses are, read over the bus with the bridge on, for the
    // same window without it.
    std::map<std::pair<ImportedArchive, QString>, QPoint> places;
    for (int run = 0; run < runs; ++run) {
        for (AppImportStalls &row : stalls) {
            AccessibleDesktop &desktop = row.bridge ? withBridge : withoutBridge;
            DesktopWindows windows(desktop.display());
            if (!windows.isOpen())
                return {};
            const QDir home(QDir(workDir).filePath(QStringLiteral("app-import-home")));
            QDir(home.path()).removeRecursively();
            QDir().mkpath(home.filePath(QStringLiteral("data/Lumenrake")));
            QDir().mkpath(home.filePath(QStringLiteral("config/Lumenrake")));
            QDir().mkpath(home.filePath(QStringLiteral("runtime")));
            QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            copyStore(row.imported == ImportedArchive::intoEmpty ? preparedEmpty : prepared,
                      home.filePath(QStringLiteral("data/Lumenrake/Lumenrake.sqlite")));
            {
                // No onboarding, and the day's backup taken: nothing else runs when the import does.
                AppSettings settings(home.filePath(QStringLiteral("config/Lumenrake/Lumenrake.conf")));
                settings.setHasCompletedOnboarding(true);
                settings.setLastAutomaticBackupTimestamp(double(QDateTime::currentSecsSinceEpoch()));
                settings.sync();
            }
            QProcessEnvironment environment = desktop.environment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
            environment.insert(QStringLiteral("TZ"), QLatin1String(kZone));
            if (row.bridge)
                environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));

            Child application;
            QProcess &process = application.process();
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(app, {});
            process.waitForStarted(60000);
            const auto step = [&](const char *what) {
                std::fprintf(stderr, "lumenrake_bench: %s %s %s: %s\n", importedArchiveName(row.imported),
                             row.bridge ? "on" : "off", qUtf8Printable(row.destination), what);
            };
            const auto failed = [&](const char *what) {
                std::fprintf(stderr, "lumenrake_bench: the application's import %s (bridge %s) %s: %s\n",
                             importedArchiveName(row.imported), row.bridge ? "on" : "off",
                             qUtf8Printable(row.destination), what);
            };
            std::optional<xcb_window_t> main;
            if (!waitWhileRunning(process, 120000,
                                  [&] { return bool(main = windows.windowTitled(kMainWindowTitle)); })) {
                failed("no window");
                continue;
            }
            // Settled: the first frame, what it posts and the day's reads.
            process.waitForFinished(3000);
            step("window");
            const auto pressed = [&](const QString &role, const QString &label) {
                const std::pair key{row.imported, label};
                if (row.bridge) {
                    if (const std::optional<QPoint> middle = desktop.middleOf(role, label))
                        places[key] = *middle;
                    return desktop.press(role, label);
                }
                const auto place = places.find(key);
                return place != places.end()
                    && userInput(environment,
                                 {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                  QString::number(place->second.x()), QString::number(place->second.y()),
                                  QStringLiteral("click"), QStringLiteral("1")});
            };
            if (!row.destination.isEmpty()) {
                const std::optional<TodaySidebarItem> item = SidebarModel::fromRawValue(row.destination);
                if (!item || !desktop.press(QStringLiteral("push button"), SidebarModel::title(*item))) {
                    failed("no such destination to press");
                    continue;
                }
                // The destination built and drawn, with what it reads.
                process.waitForFinished(3000);
            }
            if (!pressed(QStringLiteral("push button"), QStringLiteral("設定"))) {
                failed("no 設定 to press");
                continue;
            }
            std::optional<xcb_window_t> sheet;
            if (!waitWhileRunning(process, 60000, [&] { return bool(sheet = windows.windowTitled(kSettingsTitle)); })) {
                failed("no settings sheet");
                continue;
            }
            process.waitForFinished(1500);
            // The data card lies below the sheet's fold: a press over the bus reaches it there, a
            // click does not. Both runs scroll the sheet to its end with the wheel first, so that the
            // place read with the bridge on is where the button is in the run without it. The wheel
            // turns over the sheet's scroll bar, at its right edge: over a picker it would change a
            // setting.
            const std::optional<QSize> sheetSize = windows.sizeOf(*sheet);
            if (!sheetSize
                || !userInput(environment,
                              {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                               QString::number(*sheet), QString::number(sheetSize->width() - 9),
                               QString::number(sheetSize->height() / 2), QStringLiteral("click"),
                               QStringLiteral("--repeat"), QStringLiteral("40"), QStringLiteral("--delay"),
                               QStringLiteral("10"), QStringLiteral("5")})) {
                failed("no settings sheet to scroll");
                continue;
            }
            process.waitForFinished(500);
            if (!pressed(QStringLiteral("push button"), QStringLiteral("JSONを読み込む"))) {
                failed("no JSONを読み込む to press");
                continue;
            }
            std::optional<xcb_window_t> chooser;
            if (!waitWhileRunning(process, 60000,
                                  [&] { return bool(chooser = windows.windowTitled(kOpenDialogTitle)); })) {
                failed("no file dialog");
                continue;
            }
            process.waitForFinished(500);
            userInput(environment,
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(*chooser)});
            if (!userInput(
                    environment,
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), archives[row.imported]})
                || !userInput(environment, {QStringLiteral("key"), QStringLiteral("Return")})) {
                failed("the file's name could not be typed");
                continue;
            }
            std::optional<xcb_window_t> question;
            if (!waitWhileRunning(process, 300000,
                                  [&] { return bool(question = windows.windowTitled(kQuestionTitle)); })) {
                failed("no question");
                continue;
            }
            process.waitForFinished(500);
            userInput(environment,
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(*question)});
            if (row.bridge)
                desktop.takeEventCounts();

            // From the confirmation to kAfterImportMs after the box went, a ping every 20 ms.
            QElapsedTimer clockSinceConfirmed;
            clockSinceConfirmed.start();
            if (!userInput(environment, {QStringLiteral("key"), QStringLiteral("Return")})) {
                failed("読み込む could not be pressed");
                continue;
            }
            std::map<uint32_t, qint64> asked;
            uint32_t next = 0;
            qint64 longest = 0;
            bool blocked = false;
            std::optional<qint64> ended;
            qint64 lastAsked = -1000;
            while (process.state() == QProcess::Running) {
                const qint64 now = clockSinceConfirmed.elapsed();
                if (now - lastAsked >= 20) {
                    asked[next] = now;
                    windows.ping(*main, next++);
                    lastAsked = now;
                    const bool blocking = bool(windows.windowTitled(kBlockTitle));
                    if (blocking && !blocked)
                        step("box");
                    blocked = blocked || blocking;
                    if (blocked && !blocking && !ended)
                        ended = now;
                }
                for (const uint32_t number : windows.answered(5)) {
                    const auto sent = asked.find(number);
                    if (sent == asked.end())
                        continue;
                    longest = std::max(longest, clockSinceConfirmed.elapsed() - sent->second);
                    asked.erase(sent);
                }
                // A question unanswered is as long as it has waited.
                if (!asked.empty())
                    longest = std::max(longest, clockSinceConfirmed.elapsed() - asked.begin()->second);
                if (ended && now - *ended >= kAfterImportMs && asked.empty())
                    break;
                if (now > 15 * 60 * 1000)
                    break;
            }
            if (!ended) {
                failed("the import did not end");
                continue;
            }
            row.seconds.push_back(double(longest) / 1000.0);
            if (!row.destination.isEmpty()) {
                // The result comes once the window has settled after the box; what follows it is
                // heard in full.
                process.waitForFinished(kAfterResultMs + 1000);
                const auto after = desktop.eventsAfterResult(QStringLiteral("読み込みました"), kAfterResultMs);
                if (!qEnvironmentVariableIsEmpty("LUMENRAKE_BENCH_EVENT_LOG"))
                    desktop.logEvents(QStringLiteral("%1/%2-%3.tsv")
                                          .arg(qEnvironmentVariable("LUMENRAKE_BENCH_EVENT_LOG"), row.destination,
                                               QLatin1String(importedArchiveName(row.imported))));
                if (!after) {
                    failed("no result heard");
                    desktop.takeEventCounts();
                    continue;
                }
                row.afterResult.push_back(after->first);
                row.afterResultKinds = after->second;
            }
            if (row.bridge) {
                if (const std::optional<std::pair<long, long>> counts = desktop.takeEventCounts()) {
                    row.events.push_back(counts->first);
                    row.busiestSecond.push_back(counts->second);
                }
            }
        }
    }
    removeStore(prepared);
    removeStore(preparedEmpty);
    QFile::remove(archives[ImportedArchive::itsOwn]);
    QFile::remove(archives[ImportedArchive::everyRecordChanged]);
    QDir(QDir(workDir).filePath(QStringLiteral("app-import-home"))).removeRecursively();
    return stalls;
}

} // namespace bench
