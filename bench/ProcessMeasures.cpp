// What separate processes measure: the peak memory of a task, and the launch of the application.

#include "MeasureSupport.h"

#include "model/Clock.h"
#include "planning/PlanningSession.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveReader.h"
#include "transfer/MarkdownTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace bench {

namespace {

const std::pair<PeakTask, const char *> kPeakTaskNames[] = {
    {PeakTask::workingDay, "working-day"},   {PeakTask::archiveWrite, "archive-write"},
    {PeakTask::archiveRead, "archive-read"}, {PeakTask::archiveParseReference, "archive-parse-reference"},
    {PeakTask::importNew, "import-new"},     {PeakTask::importMatched, "import-matched"},
};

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
        || task == PeakTask::importMatched) {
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

namespace {

// Whether the display shows a window titled "Lumenrake" of the application's class (Qt's unmapped
// group leader carries the title too, without a class).
bool windowViewable(const QString &display)
{
    auto run = [&display](const QStringList &arguments) {
        QProcess probe;
        probe.start(QStringLiteral("xwininfo"), QStringList{QStringLiteral("-display"), display} + arguments);
        if (!probe.waitForFinished(5000) || probe.exitCode() != 0)
            return QByteArray();
        return probe.readAllStandardOutput();
    };
    for (const QByteArray &line : run({QStringLiteral("-root"), QStringLiteral("-tree")}).split('\n')) {
        if (!line.contains("\"Lumenrake\": (\"lumenrake\""))
            continue;
        const QByteArray id = line.trimmed().split(' ').value(0);
        if (run({QStringLiteral("-id"), QString::fromLatin1(id)}).contains("IsViewable"))
            return true;
    }
    return false;
}

// One launch: seconds to the window, or nothing when it did not appear within a minute.
std::optional<double> launchOnce(const QString &app, const QProcessEnvironment &environment, const QString &display)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(app, {});
    std::optional<double> seconds;
    while (timer.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        if (windowViewable(display)) {
            seconds = double(timer.nsecsElapsed()) / 1e9;
            break;
        }
        QThread::msleep(2);
    }
    // SIGTERM quits in order (the store saved and closed), so the next launch finds it free.
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return seconds;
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

std::vector<std::vector<double>> launchSeconds(const QString &app, const QStringList &stores, const QString &workDir,
                                               const QString &display, int launches)
{
    std::vector<std::unique_ptr<LaunchHome>> homes;
    for (const QString &store : stores)
        homes.push_back(std::make_unique<LaunchHome>(store, workDir, display));
    std::vector<std::vector<double>> seconds(homes.size());
    for (int i = 0; i <= launches; ++i) {
        for (size_t s = 0; s < homes.size(); ++s) {
            copyStore(homes[s]->source, homes[s]->target);
            const std::optional<double> launch = launchOnce(app, homes[s]->environment, display);
            if (!launch)
                return {};
            if (i > 0) // the first took the day's backup
                seconds[s].push_back(*launch);
        }
    }
    return seconds;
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
    }
    std::printf("peak_kb=%lld\n", static_cast<long long>(peakResidentKb()));
    return 0;
}

} // namespace bench
