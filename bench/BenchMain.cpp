// Measures what the day's hot paths cost on an empty store and on years of synthetic history, in
// one run, and prints the ratio table.
//
// Options (besides Google Benchmark's own --benchmark_* flags):
//   --years=N         years of history (default 10)
//   --cache-dir=DIR   where the generated history is kept and reused (default: the current folder)
//   --repetitions=N   repetitions of every measure, run in shuffled order; the table takes the best
//                     repetition of each (default 5)
//   --regenerate      generate the history again even when a cached one exists

#include "HistoryGenerator.h"
#include "Measures.h"
#include "RatioTable.h"

#include "model/Clock.h"
#include "model/ModelContext.h"
#include "model/UserCalendar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bumped whenever the generator changes what it writes (the store's indexes included, since every
// launch measured starts from a fresh copy and would otherwise build a missing one), so that an
// older cached history is not reused.
constexpr int kGeneratorVersion = 4;

struct Options
{
    int years = 10;
    QString cacheDir = QStringLiteral(".");
    int repetitions = 5;
    bool regenerate = false;
    QString peakMemoryStore; // set in the child process that measures peak memory
    bench::PeakTask peakMemoryTask = bench::PeakTask::workingDay;
    QString workDir;
    int launches = 7; // whole-application launches per store
};

// Takes the harness's own options out of argv and leaves the rest for Qt and Google Benchmark.
Options takeOptions(int &argc, char **argv)
{
    Options options;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&arg](const char *prefix) -> std::optional<QString> {
            if (arg.rfind(prefix, 0) != 0)
                return std::nullopt;
            return QString::fromLocal8Bit(arg.substr(std::strlen(prefix)).c_str());
        };
        if (auto v = value("--years="))
            options.years = std::max(1, v->toInt());
        else if (auto v = value("--cache-dir="))
            options.cacheDir = *v;
        else if (auto v = value("--repetitions="))
            options.repetitions = std::max(1, v->toInt());
        else if (arg == "--regenerate")
            options.regenerate = true;
        else if (auto v = value("--peak-memory="))
            options.peakMemoryStore = *v;
        else if (auto v = value("--peak-memory-task="))
            options.peakMemoryTask = bench::peakTaskNamed(*v).value_or(bench::PeakTask::workingDay);
        else if (auto v = value("--launches="))
            options.launches = std::max(1, v->toInt());
        else if (auto v = value("--work-dir="))
            options.workDir = *v;
        else
            rest.push_back(argv[i]);
    }
    argc = int(rest.size());
    for (int i = 0; i < argc; ++i)
        argv[i] = rest[size_t(i)];
    argv[argc] = nullptr;
    return options;
}

void removeStore(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Creates a store with the schema and nothing else.
bool createEmptyStore(const QString &path)
{
    removeStore(path);
    StoreOpenError error;
    auto context = ModelContext::open(path, &error);
    if (!context)
        std::fprintf(stderr, "lumenrake_bench: %s\n", qPrintable(error.message()));
    return bool(context);
}

// An X server of the harness's own for the launches (Xvfb picks a free display and names it).
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (!number.trimmed().isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    const QString &display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

template<class V>
std::optional<V> median(std::vector<V> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bench::LaunchTimes measureLaunches(const bench::StorePaths &stores, const QString &workDir, int launches)
{
    VirtualDisplay display;
    if (display.display().isEmpty()) {
        std::fprintf(stderr, "lumenrake_bench: no Xvfb, the launch is not measured\n");
        return {};
    }
    const QString app = QStringLiteral(LUMENRAKE_APP_PATH);
    const std::vector<bench::LaunchRuns> runs = bench::launchRuns(app, {stores.empty, stores.history}, workDir,
                                                                  display.display(), launches);
    if (runs.size() != 2)
        return {};
    const bench::LaunchRuns &empty = runs[0];
    const bench::LaunchRuns &history = runs[1];
    auto later = [](const bench::LaunchRuns &r, qint64 bench::LaunchMemory::*field) -> std::optional<long long> {
        std::vector<long long> values;
        for (const bench::LaunchMemory &memory : r.later)
            values.push_back(memory.*field);
        return median(values);
    };
    auto first = [](const bench::LaunchRuns &r, qint64 bench::LaunchMemory::*field) -> std::optional<long long> {
        if (!r.firstOfDay)
            return std::nullopt;
        return (*r.firstOfDay).*field;
    };
    bench::LaunchTimes times;
    times.emptySeconds = median(empty.seconds);
    times.historySeconds = median(history.seconds);
    times.firstOfDayPeak = {first(empty, &bench::LaunchMemory::peakKb), first(history, &bench::LaunchMemory::peakKb)};
    times.firstOfDayResident = {first(empty, &bench::LaunchMemory::residentKb),
                                first(history, &bench::LaunchMemory::residentKb)};
    times.laterPeak = {later(empty, &bench::LaunchMemory::peakKb), later(history, &bench::LaunchMemory::peakKb)};
    times.laterResident = {later(empty, &bench::LaunchMemory::residentKb),
                           later(history, &bench::LaunchMemory::residentKb)};
    return times;
}

// Generates the history (or only its present, without the past) into a temporary file and
// renames it into place, so an interrupted run never leaves a half-written store to be reused.
bool generateHistory(const QString &path, int years, bool keepHistory)
{
    const QString partial = path + QStringLiteral(".partial");
    removeStore(partial);
    QElapsedTimer timer;
    timer.start();
    std::fprintf(stderr, "Generating %s%d years of history into %s ...\n", keepHistory ? "" : "the present of ", years,
                 qPrintable(path));
    bench::HistorySummary summary;
    {
        StoreOpenError error;
        auto context = ModelContext::open(partial, &error);
        if (!context) {
            std::fprintf(stderr, "lumenrake_bench: %s\n", qPrintable(error.message()));
            return false;
        }
        bench::HistoryShape shape;
        shape.years = years;
        shape.keepHistory = keepHistory;
        summary = bench::writeHistory(*context, shape, bench::benchToday());
        if (context->hasChanges()) {
            std::fprintf(stderr, "lumenrake_bench: the history could not be saved\n");
            return false;
        }
    }
    removeStore(path);
    if (!QFile::rename(partial, path)) {
        std::fprintf(stderr, "lumenrake_bench: cannot move %s into place\n", qPrintable(partial));
        return false;
    }
    if (!keepHistory)
        return true;
    std::fprintf(stderr,
                 "Generated in %.1f s: %d working days, %lld tasks (%lld routine, %lld calendar, %lld "
                 "interruptions, %lld carry-over copies, longest chain %d, %lld closed today, %lld soft-deleted).\n",
                 double(timer.elapsed()) / 1000.0, summary.workingDays, static_cast<long long>(summary.tasks),
                 static_cast<long long>(summary.routineTasks), static_cast<long long>(summary.calendarTasks),
                 static_cast<long long>(summary.interruptions), static_cast<long long>(summary.carryOverCopies),
                 summary.longestCarryOverChain, static_cast<long long>(summary.closedToday),
                 static_cast<long long>(summary.softDeleted));
    return true;
}

// The rows of each table of a store, read straight from the file.
void describeStore(const QString &path)
{
    // Opened as immutable so that counting leaves no journal files beside the cached store.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    std::fprintf(stderr, "%s (%.1f MB):", qPrintable(QFileInfo(path).fileName()),
                 double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    for (const char *table :
         {"TaskItem", "TimeEntry", "DayPlan", "DayReview", "RoutineItem", "ProjectItem", "TagItem", "BacklogItem"}) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        long long rows = -1;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        std::fprintf(stderr, " %s %lld", table, rows);
    }
    std::fprintf(stderr, "\n");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    Options options = takeOptions(argc, argv);
    // The screens are measured on Qt's offscreen platform unless another is asked for: the harness
    // needs no display of its own (the launches bring theirs).
    std::vector<char *> qtArgs(argv, argv + argc);
    static char platformFlag[] = "-platform";
    static char offscreen[] = "offscreen";
    if (std::none_of(qtArgs.begin(), qtArgs.end(), [](const char *arg) { return std::strcmp(arg, "-platform") == 0; }))
        qtArgs.insert(qtArgs.begin() + 1, {platformFlag, offscreen});
    int qtArgc = int(qtArgs.size());
    qtArgs.push_back(nullptr);
    // The process that measures peak memory draws nothing: it keeps to the core application, so
    // that the display's set-up does not count in its peak.
    std::unique_ptr<QCoreApplication> app;
    if (options.peakMemoryStore.isEmpty())
        app = std::make_unique<QApplication>(qtArgc, qtArgs.data());
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("LumenrakeBench"));
    if (options.peakMemoryStore.isEmpty()) {
        argc = qtArgc;
        argv = qtArgs.data();
    }
    ScopedUserCalendar calendar(bench::kZone, bench::kFirstWeekday);
    FixedClock clock(bench::benchMorning());

    if (!options.peakMemoryStore.isEmpty())
        return bench::runPeakMemoryProcess(options.peakMemoryStore, options.workDir, clock, options.peakMemoryTask);

    // The repetitions of all measures run in a shuffled order, so that a busy moment of the machine
    // falls on the empty and the history store alike rather than on one of them.
    std::vector<char *> benchmarkArgs(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(benchmarkArgs.begin(), benchmarkArgs.end(), [](const char *arg) {
            return std::strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0;
        }))
        benchmarkArgs.insert(benchmarkArgs.begin() + 1, interleave);
    int benchmarkArgc = int(benchmarkArgs.size());
    benchmarkArgs.push_back(nullptr);
    benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
    if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, benchmarkArgs.data()))
        return 1;

    const QDir cache(options.cacheDir);
    if (!QDir().mkpath(cache.absolutePath())) {
        std::fprintf(stderr, "lumenrake_bench: cannot create %s\n", qPrintable(cache.absolutePath()));
        return 2;
    }
    QTemporaryDir work(cache.absoluteFilePath(QStringLiteral("work-XXXXXX")));
    if (!work.isValid()) {
        std::fprintf(stderr, "lumenrake_bench: cannot create a work folder in %s\n", qPrintable(cache.absolutePath()));
        return 2;
    }

    bench::StorePaths stores;
    stores.empty = work.filePath(QStringLiteral("empty.sqlite"));
    auto historyPath = [&cache](int years, const char *suffix) {
        return cache.absoluteFilePath(
            QStringLiteral("history-%1y-v%2%3.sqlite").arg(years).arg(kGeneratorVersion).arg(QLatin1String(suffix)));
    };
    stores.history = historyPath(options.years, "");
    stores.today = historyPath(options.years, "-present");
    stores.oneYear = historyPath(1, "");
    if (!createEmptyStore(stores.empty))
        return 2;
    struct Generated
    {
        QString path;
        int years;
        bool keepHistory;
    };
    QStringList ready;
    for (const Generated &g : {Generated{stores.history, options.years, true},
                               Generated{stores.today, options.years, false}, Generated{stores.oneYear, 1, true}}) {
        if (ready.contains(g.path)) // with --years=1 the history is the one year
            continue;
        ready.append(g.path);
        if ((options.regenerate || !QFileInfo::exists(g.path)) && !generateHistory(g.path, g.years, g.keepHistory))
            return 2;
        describeStore(g.path);
    }

    bench::MeasureOptions measureOptions;
    measureOptions.repetitions = options.repetitions;
    bench::registerMeasures(stores, work.path(), clock, measureOptions);
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::fprintf(stderr, "Measuring peak memory in separate processes ...\n");
    bench::PeakMemories memory;
    auto measurePeak = [&](bench::PeakTask task) {
        return bench::PeakMemory{bench::peakMemoryKb(stores.empty, work.path(), task),
                                 bench::peakMemoryKb(stores.history, work.path(), task)};
    };
    memory.workingDay = measurePeak(bench::PeakTask::workingDay);
    memory.archiveWrite = measurePeak(bench::PeakTask::archiveWrite);
    memory.archiveRead = measurePeak(bench::PeakTask::archiveRead);
    memory.archiveParseReference = measurePeak(bench::PeakTask::archiveParseReference);
    memory.importNew = measurePeak(bench::PeakTask::importNew);
    memory.importMatched = measurePeak(bench::PeakTask::importMatched);
    const bench::CalendarMemory calendarMemory = bench::calendarMemoryKb(stores.empty, work.path());
    memory.calendarKeptKb = calendarMemory.keptKb;
    memory.calendarPeakKb = calendarMemory.peakKb;
    memory.streamBackup = measurePeak(bench::PeakTask::streamBackup);
    memory.streamImportNew = measurePeak(bench::PeakTask::streamImportNew);
    memory.streamImportMatched = measurePeak(bench::PeakTask::streamImportMatched);

    std::fprintf(stderr, "Launching the application under Xvfb ...\n");
    const bench::LaunchTimes launch = measureLaunches(stores, work.path(), options.launches);

    std::fprintf(stderr, "Launching the application on days crowded with calendar events ...\n");
    std::vector<bench::CrowdedDayLaunch> crowded;
    {
        VirtualDisplay display;
        if (!display.display().isEmpty())
            crowded = bench::crowdedDayLaunches(QStringLiteral(LUMENRAKE_APP_PATH), stores.empty, work.path(),
                                                display.display());
    }

    const std::string label = std::to_string(options.years) + (options.years == 1 ? " year" : " years");
    int missed = bench::printRatioTable(reporter, memory, launch, label);
    missed += bench::printWindowTable(reporter, crowded, label);
    std::printf("%d target%s missed.\n", missed, missed == 1 ? "" : "s");
    return reporter.anyError() ? 1 : 0;
}
