// What separate processes measure: the peak memory of a task, and the launch of the application.

#include "CalendarGenerator.h"
#include "DisplayConnection.h"
#include "MeasureSupport.h"

#include "app/shell/AppRoot.h"
#include "engine/AppSettings.h"
#include "engine/DailyLifecycle.h"
#include "integration/CalendarAccessConsent.h"
#include "integration/CalendarManager.h"
#include "model/Clock.h"
#include "planning/PlanningSession.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveReader.h"
#include "transfer/BackupManager.h"
#include "transfer/MarkdownTransfer.h"
#include "transfer/StoreArchive.h"
#include "transfer/TransferJob.h"

#include "model/SqliteStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace bench {

namespace {

// Ends a launched application: SIGTERM quits in order (the store saved and closed), so that the
// next launch finds it free; one that has not quit within 20 s is killed. Whether it quit.
bool endApplication(QProcess &process)
{
    process.terminate();
    if (process.waitForFinished(20000))
        return true;
    process.kill();
    process.waitForFinished(5000);
    return false;
}

const std::pair<PeakTask, const char *> kPeakTaskNames[] = {
    {PeakTask::workingDay, "working-day"},
    {PeakTask::archiveWrite, "archive-write"},
    {PeakTask::archiveRead, "archive-read"},
    {PeakTask::archiveParseReference, "archive-parse-reference"},
    {PeakTask::importNew, "import-new"},
    {PeakTask::importMatched, "import-matched"},
    {PeakTask::calendarFile, "calendar-file"},
    {PeakTask::streamBackup, "stream-backup"},
    {PeakTask::streamImportNew, "stream-import-new"},
    {PeakTask::streamImportMatched, "stream-import-matched"},
};

// The calendar folders of the calendar's memory measure, under the work folder.
QString largeCalendarRoot(const QString &workDir)
{
    return QDir(workDir).filePath(QStringLiteral("calendar-memory-large"));
}
QString smallCalendarRoot(const QString &workDir)
{
    return QDir(workDir).filePath(QStringLiteral("calendar-memory-small"));
}

// Writes them once per work folder (the measuring process writes them itself when run alone).
void writeCalendarMemoryFolders(const QString &workDir)
{
    if (QFileInfo::exists(largeCalendarRoot(workDir)))
        return;
    const QDateTime synchronised = benchMorning().addDays(-1);
    writeLargeCalendarFile(largeCalendarRoot(workDir), qsizetype(10) * 1000 * 1000, 10, benchToday(), synchronised);
    writeDayCalendar(smallCalendarRoot(workDir), 5, benchToday(), synchronised);
}

// Reads the day of a calendar folder on the manager's worker as the application reads it, and
// stops the process, naming the folder `what` and why, when the day has no events. The measure is of the memory a read holds and keeps,
// so the files are never skipped for the processor time they take: the reader's budget of two
// seconds a file (tested with the reader) is near what the 10 MB file takes on a busy machine
// (about one second to parse and half a second for the day here, idle, optimised), and a skipped
// file left the measure with nothing read, on a busy machine and in a sanitized build alike.
void readCalendarDay(const LocalCalendarStore::Locations &locations, const char *what)
{
    auto store = std::make_unique<LocalCalendarStore>(locations);
    LocalCalendarStore::FileBudget fileBudget;
    fileBudget.nanoseconds = qint64(600) * 1'000'000'000;
    store->setFileBudget(fileBudget);
    LocalCalendarStore::ReadBudget readBudget;
    readBudget.nanoseconds = fileBudget.nanoseconds;
    store->setReadBudget(readBudget);
    CalendarManager manager(std::move(store), CalendarManager::Reading::onWorker);
    manager.refresh(benchMorning(), std::nullopt);
    manager.waitForRead();
    if (manager.blocks().isEmpty()) {
        QString why = QStringLiteral("none read");
        if (manager.accessIssue())
            why = manager.accessIssue()->message;
        else if (const QStringList skipped = manager.store().skippedFiles(); !skipped.isEmpty())
            why = QStringLiteral("skipped: ") + skipped.join(QStringLiteral(", "));
        fail(QStringLiteral("the %1 calendar has no events on the bench day (%2)").arg(QLatin1String(what), why));
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

} // namespace

const char *peakTaskName(PeakTask task)
{
    for (const auto &[t, name] : kPeakTaskNames) {
        if (t == task)
            return name;
    }
    return "";
}

std::optional<PeakTask> peakTaskNamed(const QString &name)
{
    for (const auto &[t, n] : kPeakTaskNames) {
        if (name == QLatin1String(n))
            return t;
    }
    return std::nullopt;
}

std::optional<qint64> peakMemoryKb(const QString &store, const QString &workDir, PeakTask task)
{
    if (task == PeakTask::archiveRead || task == PeakTask::archiveParseReference || task == PeakTask::importNew
        || task == PeakTask::importMatched || task == PeakTask::streamImportNew
        || task == PeakTask::streamImportMatched) {
        const QString archive = archiveFilePath(store, workDir);
        if (!QFile::exists(archive)) {
            Workspace workspace(workDir, QStringLiteral("archive"));
            copyStore(store, workspace.store());
            const QByteArray text = exportText(modelsOf(*openContext(workspace.store())));
            QFile file(archive);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                fail(QStringLiteral("cannot write %1").arg(archive));
        }
    }
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--peak-memory=") + store, QStringLiteral("--work-dir=") + workDir,
                          QStringLiteral("--peak-memory-task=") + QLatin1String(peakTaskName(task))});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForFinished(5 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("peak_kb="))
            return line.mid(8).trimmed().toLongLong();
    }
    return std::nullopt;
}

CalendarMemory calendarMemoryKb(const QString &store, const QString &workDir)
{
    writeCalendarMemoryFolders(workDir);
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--peak-memory=") + store, QStringLiteral("--work-dir=") + workDir,
                          QStringLiteral("--peak-memory-task=") + QLatin1String(peakTaskName(PeakTask::calendarFile))});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    CalendarMemory memory;
    if (!process.waitForFinished(5 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return memory;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("calendar_kept_kb="))
            memory.keptKb = line.mid(17).trimmed().toLongLong();
        else if (line.startsWith("calendar_peak_kb="))
            memory.peakKb = line.mid(17).trimmed().toLongLong();
    }
    return memory;
}

namespace {

// Watches a display for the application's window to appear: the first window titled "Lumenrake"
// of class "lumenrake" that the server maps (Qt's unmapped group leader carries the title too, but
// is never mapped). It listens to the server's map events rather than asking it in a loop: a loop
// of xwininfo processes every 2 ms took processor time from the launch it measured, and more from
// a launch that keeps a second thread busy (reading the store) than from one that does not.
class WindowWatch
{
public:
    // The maps of the root's children besides the answers to a ping.
    explicit WindowWatch(const QString &display)
        : m_display(display, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)
    {
    }

    bool isOpen() const { return m_display.isOpen(); }

    // Forgets the maps seen so far (those of an earlier launch).
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_display.connection()))
            std::free(event);
    }

    // Waits until the application's window is mapped; false when `gone` says the process ended
    // or `deadline` passes first.
    bool waitForWindow(const QDeadlineTimer &deadline, const std::function<bool()> &gone)
    {
        pollfd descriptor{m_display.descriptor(), POLLIN, 0};
        while (!deadline.hasExpired() && !gone() && m_display.isOpen()) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_display.connection())) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                std::free(event);
                if (mapped && isApplicationWindow(window)) {
                    m_window = window;
                    return true;
                }
            }
            ::poll(&descriptor, 1, 20);
        }
        return false;
    }

    // The longest wait for the application's window to answer a ping sent every 20 ms over
    // `milliseconds`: the longest stall a user meets. Nothing when no window was seen, the
    // connection broke or the window never answered.
    std::optional<double> longestPingWait(int milliseconds)
    {
        if (m_window == XCB_NONE)
            return std::nullopt;
        drain();
        QElapsedTimer clock;
        clock.start();
        std::map<uint32_t, qint64> sentAt; // the pings not answered yet, by number
        qint64 longest = -1;
        uint32_t number = 0;
        qint64 nextPing = 0;
        pollfd descriptor{m_display.descriptor(), POLLIN, 0};
        while (clock.elapsed() < milliseconds && m_display.isOpen()) {
            if (clock.elapsed() >= nextPing) {
                m_display.ping(m_window, ++number);
                sentAt[number] = clock.nsecsElapsed();
                nextPing += 20;
            }
            ::poll(&descriptor, 1, int(std::max<qint64>(1, nextPing - clock.elapsed())));
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_display.connection())) {
                if (const std::optional<uint32_t> answered = m_display.pingAnswered(event)) {
                    const auto sent = sentAt.find(*answered);
                    if (sent != sentAt.end()) {
                        longest = std::max(longest, clock.nsecsElapsed() - sent->second);
                        sentAt.erase(sent);
                    }
                }
                std::free(event);
            }
        }
        // A ping still unanswered at the end has waited at least this long.
        for (const auto &[unanswered, sent] : sentAt) {
            if (unanswered != number)
                longest = std::max(longest, clock.nsecsElapsed() - sent);
        }
        if (longest < 0)
            return std::nullopt;
        return double(longest) / 1e9;
    }

private:
    bool isApplicationWindow(xcb_window_t window)
    {
        // WM_CLASS holds the instance and the class, each ended by a zero byte.
        return m_display.property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 256) == "Lumenrake"
            && m_display.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256)
                   .startsWith(QByteArray("lumenrake\0", 10));
    }

    DisplayConnection m_display;
    xcb_window_t m_window = XCB_NONE; // the application's window, once mapped
};

// VmHWM and VmRSS of a running process; nothing when its status cannot be read.
std::optional<LaunchMemory> memoryOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    LaunchMemory memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        auto kilobytes = [&line](int prefix) { return line.mid(prefix).trimmed().split(' ').value(0).toLongLong(); };
        if (line.startsWith("VmHWM:"))
            memory.peakKb = kilobytes(6);
        else if (line.startsWith("VmRSS:"))
            memory.residentKb = kilobytes(6);
    }
    if (memory.peakKb <= 0 || memory.residentKb <= 0)
        return std::nullopt;
    return memory;
}

struct LaunchResult
{
    std::optional<double> seconds;      // to the window; absent when it did not appear within a minute
    std::optional<LaunchMemory> memory; // read before it was asked to quit
};

// One launch: the seconds to the window; then, once `settled` says so (within a minute) and
// kLaunchSettleMs later, the process's memory, read just before it is asked to quit.
LaunchResult launchOnce(const QString &app, const QProcessEnvironment &environment, WindowWatch &watch,
                        const std::function<bool()> &settled)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    watch.drain();
    QElapsedTimer timer;
    timer.start();
    process.start(app, {});
    LaunchResult result;
    const auto gone = [&process] { return process.state() == QProcess::NotRunning; };
    if (watch.waitForWindow(QDeadlineTimer(60000), gone)) {
        result.seconds = double(timer.nsecsElapsed()) / 1e9;
        const QDeadlineTimer deadline(60000);
        while (!settled() && !deadline.hasExpired() && !gone())
            process.waitForFinished(20);
        if (settled() && !gone()) {
            process.waitForFinished(kLaunchSettleMs);
            if (!gone())
                result.memory = memoryOf(process.processId());
        }
    }
    endApplication(process);
    return result;
}

} // namespace

namespace {

// A store's own folders for its launches and the environment that points the application at them.
struct LaunchHome
{
    LaunchHome(const QString &store, const QString &workDir, const QString &display)
        : source(store)
        , home(QDir(workDir).filePath(QStringLiteral("launch-") + QFileInfo(store).completeBaseName()))
    {
        const QString data = home.filePath(QStringLiteral("data"));
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(data + QStringLiteral("/Lumenrake"));
        QDir().mkpath(home.filePath(QStringLiteral("config")));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("TZ"), QLatin1String(kZone));
        target = data + QStringLiteral("/Lumenrake/Lumenrake.sqlite");
    }
    // Where the application writes its automatic backups under this home's data folder.
    QString backupFolder() const { return home.filePath(QStringLiteral("data/Lumenrake/Backups")); }
    ~LaunchHome()
    {
        removeStore(target);
        QDir(home.path()).removeRecursively();
    }

    QString source;
    QDir home;
    QProcessEnvironment environment;
    QString target;
};

} // namespace

std::vector<LaunchRuns> launchRuns(const QString &app, const QStringList &stores, const QString &workDir,
                                   const QString &display, int launches)
{
    WindowWatch watch(display);
    if (!watch.isOpen())
        return {};
    std::vector<std::unique_ptr<LaunchHome>> homes;
    for (const QString &store : stores)
        homes.push_back(std::make_unique<LaunchHome>(store, workDir, display));
    std::vector<LaunchRuns> runs(homes.size());
    for (int i = 0; i <= launches; ++i) {
        for (size_t s = 0; s < homes.size(); ++s) {
            LaunchHome &home = *homes[s];
            copyStore(home.source, home.target);
            // The first launch takes the day's backup on a thread of its own after its window is
            // up; its memory is read once the backup is in the folder.
            const BackupManager backups(BackupFileSystem::shared(), home.backupFolder());
            const auto hasBackup = [&backups] {
                const auto snapshots = backups.backupSnapshots();
                return snapshots && !snapshots->empty();
            };
            const LaunchResult launch = launchOnce(
                app, home.environment, watch, i == 0 ? std::function<bool()>(hasBackup) : [] { return true; });
            if (!launch.seconds)
                return {};
            if (i == 0) {
                runs[s].firstOfDay = launch.memory;
                continue;
            }
            runs[s].seconds.push_back(*launch.seconds);
            if (launch.memory)
                runs[s].later.push_back(*launch.memory);
        }
    }
    return runs;
}

int runPeakMemoryProcess(const QString &store, const QString &workDir, FixedClock &clock, PeakTask task)
{
    switch (task) {
    case PeakTask::workingDay: {
        // Opened as the application opens it: the history stays in the store until read.
        Session session(store, workDir, clock);
        // The planning sheet, opened and cancelled as a morning may: it snapshots what it may change.
        session.root->planningSession().presentPlanning();
        session.root->planningSession().cancelPlanning();
        std::printf("peak_kb=%lld\n", static_cast<long long>(peakResidentKb()));
        return 0;
    }
    case PeakTask::archiveWrite: {
        Workspace workspace(workDir, QStringLiteral("peak-archive"));
        copyStore(store, workspace.store());
        std::unique_ptr<ModelContext> context = openContext(workspace.store());
        const QByteArray text = exportText(modelsOf(*context));
        benchmark::DoNotOptimize(text.constData());
        break;
    }
    case PeakTask::archiveRead: {
        const std::optional<Archive> archive = ArchiveReader::read(readFile(archiveFilePath(store, workDir)));
        if (!archive)
            fail(QStringLiteral("the archive of %1 does not read back").arg(store));
        break;
    }
    case PeakTask::archiveParseReference: {
        const QByteArray text = readFile(archiveFilePath(store, workDir));
        const nlohmann::json tree = nlohmann::json::parse(text.constBegin(), text.constEnd());
        benchmark::DoNotOptimize(tree.size());
        break;
    }
    case PeakTask::calendarFile: {
        writeCalendarMemoryFolders(workDir);
        // A small calendar first: the libraries, the zones and the worker set themselves up.
        readCalendarDay(calendarLocationsUnder(smallCalendarRoot(workDir)), "small");
        const qint64 before = residentKb();
        readCalendarDay(calendarLocationsUnder(largeCalendarRoot(workDir)), "large");
        const qint64 after = residentKb();
        std::printf("calendar_kept_kb=%lld\ncalendar_peak_kb=%lld\n", static_cast<long long>(after - before),
                    static_cast<long long>(peakResidentKb() - before));
        return 0;
    }
    case PeakTask::importNew:
    case PeakTask::importMatched: {
        Workspace workspace(workDir, QStringLiteral("peak-import"));
        if (task == PeakTask::importMatched)
            copyStore(store, workspace.store());
        else
            removeStore(workspace.store());
        std::unique_ptr<ModelContext> context = openContext(workspace.store());
        const auto outcome = DataTransfer::importArchive(readFile(archiveFilePath(store, workDir)), *context);
        if (std::holds_alternative<ImportFailure>(outcome))
            fail(QStringLiteral("the import of %1 failed").arg(store));
        break;
    }
    case PeakTask::streamBackup: {
        // Only the writing: what the application holds besides is the working day's (the row above).
        Workspace workspace(workDir, QStringLiteral("peak-stream"));
        copyStore(store, workspace.store());
        QFile file(QDir(workDir).filePath(QStringLiteral("peak-stream.json")));
        if (!file.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write %1").arg(file.fileName()));
        TransferControl control;
        const StoreArchive::Outcome written = StoreArchive::write(workspace.store(), file, &control);
        if (!written.written)
            fail(QStringLiteral("the archive of %1 was not streamed: %2").arg(store, written.failure));
        file.close();
        file.remove();
        break;
    }
    case PeakTask::streamImportNew:
    case PeakTask::streamImportMatched: {
        Workspace workspace(workDir, QStringLiteral("peak-stream-import"));
        if (task == PeakTask::streamImportMatched)
            copyStore(store, workspace.store());
        else
            removeStore(workspace.store());
        std::unique_ptr<ModelContext> context = openContext(workspace.store(), StoreLoading::recent);
        QFile file(archiveFilePath(store, workDir));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(file.fileName()));
        QString error;
        std::unique_ptr<SqliteStore> writer = SqliteStore::connectForWriting(workspace.store(), &error);
        if (!writer)
            fail(error);
        TransferControl control;
        const DataTransfer::StoreImport imported = DataTransfer::importIntoStore(file, *writer, control);
        writer.reset();
        if (const auto *failure = std::get_if<ImportFailure>(&imported.result))
            fail(QStringLiteral("the streamed import of %1 failed: %2").arg(store, failure->description));
        if (!context->mergeStoreWrites(imported.updated, &error))
            fail(error);
        break;
    }
    }
    std::printf("peak_kb=%lld\n", static_cast<long long>(peakResidentKb()));
    return 0;
}

} // namespace bench

namespace bench {

namespace {

// User and system processor seconds a running process has spent, from /proc/<pid>/stat.
std::optional<double> processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis: state is the first, utime the 12th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks > 0 ? ticks : 100);
}

} // namespace

std::vector<CrowdedDayLaunch> crowdedDayLaunches(const QString &app, const QString &store, const QString &workDir,
                                                 const QString &display)
{
    WindowWatch watch(display);
    if (!watch.isOpen())
        return {};
    std::vector<CrowdedDayLaunch> launches;
    std::vector<int> counts{0};
    counts.insert(counts.end(), std::begin(kCrowdedDayEvents), std::end(kCrowdedDayEvents));
    for (const int events : counts) {
        LaunchHome home(store, workDir, display);
        copyStore(home.source, home.target);
        // The application runs on the real clock: the events are on the real today of the zone.
        const QDate today = QDateTime::currentDateTime().toTimeZone(QTimeZone(kZone)).date();
        if (events > 0)
            writeCrowdedDayCalendar(home.home.filePath(QStringLiteral("data/calendars")), QStringLiteral("crowded.ics"),
                                    events, today, QDateTime::currentDateTime().addDays(-1));
        CalendarAccessConsent consent(home.home.filePath(QStringLiteral("config/Lumenrake/CalendarAccess.conf")), {});
        if (!consent.setAnswer(CalendarAccessConsent::Answer::fullAccess))
            return {};

        CrowdedDayLaunch launch;
        launch.events = events;
        QProcess process;
        process.setProcessEnvironment(home.environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        watch.drain();
        QElapsedTimer timer;
        timer.start();
        process.start(app, {});
        const auto gone = [&process] { return process.state() == QProcess::NotRunning; };
        if (watch.waitForWindow(QDeadlineTimer(120000), gone)) {
            launch.windowSeconds = double(timer.nsecsElapsed()) / 1e9;
            // Settled: the day read, mirrored and listed, the day's backup written.
            process.waitForFinished(kCrowdedDaySettleMs);
            const std::optional<double> before = processorSeconds(process.processId());
            process.waitForFinished(60000);
            const std::optional<double> after = processorSeconds(process.processId());
            if (before && after)
                launch.cpuSecondsPerMinute = *after - *before;
            // Pinged in a minute of its own, so that the answers cost nothing in the one above.
            launch.settledPingWaitSeconds = watch.longestPingWait(60000);
            if (const std::optional<LaunchMemory> memory = memoryOf(process.processId())) {
                launch.peakKb = memory->peakKb;
                launch.residentKb = memory->residentKb;
            }
        }
        QElapsedTimer quitting;
        quitting.start();
        if (endApplication(process))
            launch.quitSeconds = double(quitting.nsecsElapsed()) / 1e9;
        launches.push_back(launch);
    }
    return launches;
}

namespace {

// Where Debian's package faketime puts the library; the multi-threaded one, since the application
// reads the clock from several threads.
constexpr const char *kFaketimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// The calendar tasks of a store that are not deleted, or absent when the store cannot be read.
std::optional<qint64> liveCalendarTasks(const QString &storePath)
{
    sqlite3 *db = nullptr;
    std::optional<qint64> count;
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM TaskItem WHERE sourceRaw = 'calendar' AND deletedAt IS NULL",
                               -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

} // namespace

namespace {

// What runningCrowdedDay() says when the launch never mirrored the calendar.
const QString kCalendarNotRead = QStringLiteral("the calendar was never read");

RunningCrowdedDay runningCrowdedDayOnce(const QString &app, const QString &store, const QString &workDir,
                                        const QString &display, FixedClock &clock)
{
    RunningCrowdedDay run;
    if (!QFileInfo::exists(QString::fromLatin1(kFaketimeLibrary))) {
        run.notRun = QStringLiteral("no libfaketime (Debian's package faketime)");
        return run;
    }
    WindowWatch watch(display);
    if (!watch.isOpen()) {
        run.notRun = QStringLiteral("no X display");
        return run;
    }
    LaunchHome home(store, workDir, display);
    copyStore(home.source, home.target);
    const QDate today = QDateTime::currentDateTime().toTimeZone(QTimeZone(kZone)).date();
    // The welcome done and the day started at 10:00, before the calendar is there: the
    // application opens on Today, with no welcome or planning sheet over it, as after a user
    // cancelled the sheet.
    {
        const QDateTime benchNow = clock.current();
        clock.set(QDateTime(today, QTime(10, 0), QTimeZone(kZone)));
        auto root = makeRoot(
            openContext(home.target),
            std::make_unique<AppSettings>(home.home.filePath(QStringLiteral("config/Lumenrake/Lumenrake.conf"))));
        root->settings().setHasCompletedOnboarding(true);
        root->lifecycle().runStartupSequence();
        root->lifecycle().startToday();
        const bool saved = root->modelContext().save();
        root.reset();
        clock.set(benchNow);
        if (!saved) {
            run.notRun = QStringLiteral("the day could not be started in the store");
            return run;
        }
    }
    writeCrowdedDayCalendar(home.home.filePath(QStringLiteral("data/calendars")), QStringLiteral("crowded.ics"),
                            kRunningDayEvents, today, QDateTime::currentDateTime().addDays(-1));
    CalendarAccessConsent consent(home.home.filePath(QStringLiteral("config/Lumenrake/CalendarAccess.conf")), {});
    if (!consent.setAnswer(CalendarAccessConsent::Answer::fullAccess)) {
        run.notRun = QStringLiteral("the calendar access could not be granted");
        return run;
    }

    // The clock starts at 10:00 at its own pace until the day is mirrored, then runs ten times as
    // fast. The start is read in the zone of the home's environment (TZ).
    const QString rate = home.home.filePath(QStringLiteral("faketime.rc"));
    const QString start = QStringLiteral("@%1 10:00:00").arg(today.toString(Qt::ISODate));
    const auto setRate = [&rate](const QString &spec) {
        QFile file(rate);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(spec.toLatin1() + '\n') > 0;
    };
    if (!setRate(start)) {
        run.notRun = QStringLiteral("cannot write %1").arg(rate);
        return run;
    }
    QProcessEnvironment environment = home.environment;
    // The processor clocks first, so that they stay real under libfaketime (ProcessorClocks.cpp).
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QStringLiteral(LUMENRAKE_BENCH_PROCESSOR_CLOCKS_PATH ":")
                           + QString::fromLatin1(kFaketimeLibrary));
    environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), rate);
    environment.insert(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FAKETIME_XRESET"), QStringLiteral("1")); // no jump at the change
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    watch.drain();
    QElapsedTimer timer;
    timer.start();
    process.start(app, {});
    const auto gone = [&process] { return process.state() == QProcess::NotRunning; };
    if (!watch.waitForWindow(QDeadlineTimer(120000), gone)) {
        run.notRun = QStringLiteral("no window");
    } else {
        // The day mirrored at its own pace.
        const QDeadlineTimer mirrored(120000);
        while (liveCalendarTasks(home.target).value_or(0) == 0 && !mirrored.hasExpired())
            if (process.waitForFinished(200))
                break;
        const double atOwnPace = double(timer.nsecsElapsed()) / 1e9;
        if (liveCalendarTasks(home.target).value_or(0) == 0)
            run.notRun = kCalendarNotRead;
        else if (!setRate(start + QStringLiteral(" x%1").arg(kRunningDaySpeed)))
            run.notRun = QStringLiteral("cannot write %1").arg(rate);
        timer.restart();
        const double realSeconds = double(kRunningDayAppMinutes) * 60 / kRunningDaySpeed;
        const int sampleMs = 25 * 1000 / kRunningDaySpeed;
        for (int k = 1; run.notRun.isEmpty() && double(k) * sampleMs / 1000 <= realSeconds; ++k) {
            // Waits out the time to the sample, unless the process ends first.
            const qint64 wait = qint64(k) * sampleMs - timer.elapsed();
            if (wait > 0 && process.waitForFinished(int(wait)))
                break;
            if (process.state() == QProcess::NotRunning)
                break;
            RunningDaySample sample;
            sample.realSeconds = double(timer.nsecsElapsed()) / 1e9;
            sample.appSeconds = atOwnPace + sample.realSeconds * kRunningDaySpeed;
            sample.liveCalendarTasks = liveCalendarTasks(home.target);
            if (const std::optional<LaunchMemory> memory = memoryOf(process.processId()))
                sample.residentKb = memory->residentKb;
            sample.processorSeconds = processorSeconds(process.processId());
            run.samples.push_back(sample);
        }
        if (process.state() == QProcess::NotRunning)
            run.notRun = QStringLiteral("the application ended");
    }
    endApplication(process);
    return run;
}

} // namespace

RunningCrowdedDay runningCrowdedDay(const QString &app, const QString &store, const QString &workDir,
                                    const QString &display, FixedClock &clock)
{
    // A launch that never mirrored the calendar (a read given up on a loaded machine) measures no
    // calendar and is made again.
    RunningCrowdedDay run;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        run = runningCrowdedDayOnce(app, store, workDir, display, clock);
        if (run.notRun != kCalendarNotRead)
            break;
        std::fprintf(stderr, "lumenrake_bench: launch %d never read the calendar, launching again\n", attempt);
    }
    return run;
}

} // namespace bench
