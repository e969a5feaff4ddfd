// The JSON archive of the whole store: writing, reading and importing it, beside the JSON library.

#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include "app/shell/AppRoot.h"
#include "app/shell/ui/MainWindow.h"
#include "engine/AppSettings.h"
#include "engine/DailyLifecycle.h"
#include "kit/WindowState.h"
#include "model/ModelContext.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveImportFlow.h"
#include "transfer/ArchiveReader.h"
#include "transfer/MarkdownTransfer.h"
#include "transfer/TransferJob.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace bench {

// The export of every record of a loaded store, beside nlohmann's dump(2) (the same layout) of a
// document tree holding the same archive, built before the loop.
void archiveWrite(benchmark::State &state, const QString &source, const QString &workDir)
{
    Workspace workspace(workDir, QStringLiteral("archive"));
    copyStore(source, workspace.store());
    std::unique_ptr<ModelContext> context = openContext(workspace.store());
    const ArchiveModels models = modelsOf(*context);
    const nlohmann::json tree = [&models] {
        const QByteArray text = exportText(models);
        return nlohmann::json::parse(text.constBegin(), text.constEnd());
    }();
    double referenceSeconds = 0;
    qint64 bytes = 0;
    bool referenceFirst = true;
    for (auto _ : state) {
        auto reference = [&] {
            const auto begin = SteadyClock::now();
            std::string dumped = tree.dump(2);
            referenceSeconds += seconds(SteadyClock::now() - begin);
            benchmark::DoNotOptimize(dumped.data());
        };
        if (referenceFirst)
            reference();
        const auto begin = SteadyClock::now();
        QByteArray text = exportText(models);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        bytes = text.size();
        text = QByteArray();
        if (!referenceFirst)
            reference();
        referenceFirst = !referenceFirst;
    }
    state.counters["nlohmann_dump"] = benchmark::Counter(referenceSeconds, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(bytes);
}

// The strict read of the store's archive into records, beside nlohmann's parse of the same text into
// its document tree. What either builds is freed outside the measured time.
void archiveRead(benchmark::State &state, const QString &source, const QString &workDir)
{
    Workspace workspace(workDir, QStringLiteral("archive"));
    copyStore(source, workspace.store());
    const QByteArray text = exportText(modelsOf(*openContext(workspace.store())));
    double referenceSeconds = 0;
    bool referenceFirst = true;
    for (auto _ : state) {
        auto reference = [&] {
            const auto begin = SteadyClock::now();
            nlohmann::json tree = nlohmann::json::parse(text.constBegin(), text.constEnd());
            referenceSeconds += seconds(SteadyClock::now() - begin);
            benchmark::DoNotOptimize(tree.size());
        };
        if (referenceFirst)
            reference();
        const auto begin = SteadyClock::now();
        std::optional<Archive> archive = ArchiveReader::read(text);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        if (!archive)
            fail(QStringLiteral("the archive of %1 does not read back").arg(source));
        archive.reset();
        if (!referenceFirst)
            reference();
        referenceFirst = !referenceFirst;
    }
    state.counters["nlohmann_parse"] = benchmark::Counter(referenceSeconds, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(text.size());
}

// The import of the store's archive: into an empty store (every record new), or onto a copy of the
// store it came from (every record matched), each from the text to the end of its one save. The
// stores are opened and closed outside the measured time.
void archiveImport(benchmark::State &state, const QString &source, const QString &workDir, bool ontoItself)
{
    Workspace workspace(workDir, QStringLiteral("import"));
    copyStore(source, workspace.store());
    const QByteArray text = exportText(modelsOf(*openContext(workspace.store())));
    for (auto _ : state) {
        if (ontoItself)
            copyStore(source, workspace.store());
        else
            removeStore(workspace.store());
        std::unique_ptr<ModelContext> context = openContext(workspace.store());
        const auto begin = SteadyClock::now();
        const auto outcome = DataTransfer::importArchive(text, *context);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        if (const auto *failure = std::get_if<ImportFailure>(&outcome))
            fail(QStringLiteral("the import of %1 failed: %2").arg(source, failure->description));
    }
    state.counters["records"] = double(text.count("\"id\""));
}

namespace {

// Picks the given file and confirms every question, as a user importing it would.
class ConfirmingDialogs final : public ArchiveImportDialogs
{
public:
    explicit ConfirmingDialogs(QString path)
        : m_path(std::move(path))
    {
    }
    std::optional<QString> chooseOpenFile(const OpenFileRequest &) override { return m_path; }
    std::optional<int> ask(const ImportQuestion &question) override
    {
        // "読み込む" is the first button of the confirmation, the second when a backup failed.
        return question.buttons.indexOf(QStringLiteral("読み込む"));
    }

private:
    QString m_path;
};

} // namespace

void writeImportedArchive(const QString &source, const QString &workDir, ImportedArchive imported,
                          const QString &archivePath)
{
    Workspace workspace(workDir, QStringLiteral("import-archive"));
    copyStore(source, workspace.store());
    std::unique_ptr<ModelContext> context = openContext(workspace.store());
    if (imported == ImportedArchive::everyRecordChanged) {
        // Changed in memory only, for the archive: every task's title and every record's last
        // change, as in an older backup of the same history.
        for (TaskItem *task : context->records<TaskItem>())
            task->setTitle(task->title() + QStringLiteral("・"));
        const auto earlier = [](auto *record) { record->setUpdatedAt(record->updatedAt().addSecs(-60)); };
        std::ranges::for_each(context->records<TaskItem>(), earlier);
        std::ranges::for_each(context->records<DayPlan>(), earlier);
        std::ranges::for_each(context->records<DayReview>(), earlier);
        std::ranges::for_each(context->records<RoutineItem>(), earlier);
        std::ranges::for_each(context->records<ProjectItem>(), earlier);
        std::ranges::for_each(context->records<TagItem>(), earlier);
        std::ranges::for_each(context->records<BacklogItem>(), earlier);
        for (TimeEntry *entry : context->records<TimeEntry>())
            entry->setDurationSecondsStorage(entry->durationSecondsStorage().value_or(0) + 1);
    }
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(exportText(modelsOf(*context))) < 0)
        fail(QStringLiteral("cannot write %1").arg(archivePath));
}

namespace {

// The data folder of the import's backups, the measure's own while `this` lives.
class ImportDataHome
{
public:
    explicit ImportDataHome(const QString &workDir)
        : m_path(QDir(workDir).filePath(QStringLiteral("import-stall-data")))
        , m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        , m_previous(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_path));
    }
    ~ImportDataHome()
    {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_previous);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    ImportDataHome(const ImportDataHome &) = delete;
    ImportDataHome &operator=(const ImportDataHome &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_had;
    QByteArray m_previous;
};

// This thread's processor time.
double threadSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// The longest time the event loop did not turn, and the most processor time the window's thread
// spent between two turns (which other load on the machine does not lengthen).
struct ImportStall
{
    SteadyClock::duration longest{};
    double busiestTurnSeconds = 0;
};

// One import of `archivePath` onto a fresh copy of `target`: how long the event loop did not turn
// between the press of "読み込む" and the end of the import (and, in the window, kAfterImportMs
// after it).
ImportStall importStallOnce(const QString &target, const Workspace &workspace, const QString &archivePath,
                            const ImportDataHome &dataHome, bool inWindow)
{
    copyStore(target, workspace.store());
    auto root = makeRoot(openContext(workspace.store()), std::make_unique<AppSettings>(workspace.settings()));
    std::unique_ptr<MainWindow> window;
    if (inWindow) {
        WindowState *windowState = root->findChild<WindowState *>();
        if (!windowState)
            fail(QStringLiteral("the root has no window state"));
        root->lifecycle().runStartupSequence();
        window = std::make_unique<MainWindow>(*root, *windowState);
        window->show();
        windowState->setShowingSettings(true);
        turnEventLoopFor(std::chrono::milliseconds(500));
    }
    ArchiveImportFlow &flow = root->archiveImport();
    flow.setDialogs(std::make_unique<ConfirmingDialogs>(archivePath));
    flow.setInBackground(true);
    std::optional<QString> line;
    QObject jobs;
    ImportStall stall;
    SteadyClock::time_point last = SteadyClock::now();
    double lastBusy = threadSeconds();
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(0);
    std::optional<SteadyClock::time_point> ended;
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        const SteadyClock::time_point now = SteadyClock::now();
        const double busy = threadSeconds();
        stall.longest = std::max(stall.longest, now - last);
        stall.busiestTurnSeconds = std::max(stall.busiestTurnSeconds, busy - lastBusy);
        lastBusy = busy;
        last = now;
        if (flow.job() || root->modelContext().savesHeld())
            return;
        if (!ended)
            ended = now;
        if (!inWindow || now - *ended >= std::chrono::milliseconds(kAfterImportMs))
            loop.quit();
    });
    // Once the store is held, the import's own job runs (queued: it is made right after); its
    // end posts after this, so its line is not missed.
    QObject::connect(
        &root->modelContext(), &ModelContext::savesHeldChanged, &jobs,
        [&] {
            if (!root) // the release's call, delivered after the root went
                return;
            if (TransferJob *job = flow.job(); job && root->modelContext().savesHeld())
                QObject::connect(job, &TransferJob::finished, &jobs, [&line, job] { line = job->message(); });
        },
        Qt::QueuedConnection);
    turn.start();
    last = SteadyClock::now();
    lastBusy = threadSeconds();
    flow.importData();
    loop.exec();
    turn.stop();
    if (!line || !line->startsWith(QStringLiteral("読み込みました")))
        fail(QStringLiteral("the import of %1 ended with: %2").arg(target, line.value_or(QStringLiteral("nothing"))));
    window.reset();
    root.reset();
    turnEventLoop();
    QDir(dataHome.path()).removeRecursively();
    return stall;
}

} // namespace

// The import as the application runs it (the file and the store streamed on workers, the rows taken
// in and the day repaired on the window's thread), of the store's own archive onto a copy of the
// store opened over its recent part: the longest time the event loop did not turn between the
// press of "読み込む" and the end of the import, which is how long the window could not answer.
// In the window: the main window is up (offscreen) with the settings sheet open, as when the user
// imports, and the time runs on for kAfterImportMs after the end, while the window redraws and
// reads again what changed.
void archiveImportStall(benchmark::State &state, const QString &source, const QString &workDir, bool inWindow,
                        ImportedArchive imported, const QString &empty)
{
    const QString target = imported == ImportedArchive::intoEmpty ? empty : source;
    Workspace workspace(workDir, QStringLiteral("import-stall"));
    const QString archivePath = QDir(workDir).filePath(QStringLiteral("import-stall.json"));
    writeImportedArchive(source, workDir, imported, archivePath);
    {
        const ImportDataHome dataHome(workDir);
        for (auto _ : state)
            state.SetIterationTime(
                seconds(importStallOnce(target, workspace, archivePath, dataHome, inWindow).longest));
    }
    QFile::remove(archivePath);
}

int runWindowImportProcess(const QString &source, const QString &empty, const QString &workDir,
                           ImportedArchive imported)
{
    const QString target = imported == ImportedArchive::intoEmpty ? empty : source;
    Workspace workspace(workDir, QStringLiteral("import-stall"));
    const QString archivePath = QDir(workDir).filePath(QStringLiteral("import-stall.json"));
    writeImportedArchive(source, workDir, imported, archivePath);
    ImportStall stall;
    {
        const ImportDataHome dataHome(workDir);
        stall = importStallOnce(target, workspace, archivePath, dataHome, true);
    }
    QFile::remove(archivePath);
    const auto micro = [](double s) { return static_cast<long long>(s * 1e6); };
    std::printf("stall_us=%lld\nbusiest_turn_us=%lld\n", micro(seconds(stall.longest)),
                micro(stall.busiestTurnSeconds));
    return 0;
}

} // namespace bench
