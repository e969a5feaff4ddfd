#include "Measures.h"

#include "CalendarGenerator.h"

#include "analytics/ClassificationPeriodStats.h"
#include "engine/AppRoot.h"
#include "integration/CalendarIntegration.h"
#include "learning/LearningInsights.h"
#include "learning/WeeklySnapshot.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "planning/PlanningEdits.h"
#include "planning/PlanningSession.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveReader.h"
#include "transfer/AutomaticBackup.h"
#include "transfer/MarkdownTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

QDate benchToday()
{
    return QDate(2026, 12, 14);
}

QDateTime benchMorning()
{
    return QDateTime(benchToday(), QTime(9, 0), QTimeZone(kZone)).toUTC();
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// How many tasks today holds in every measure that works on today, on both stores alike, so that
// only the history differs between the two.
constexpr int kTodayTaskCount = 16;
// The history store runs its slowest measures a fixed number of times per repetition; each of
// their iterations needs a fresh load of the whole store outside the measured time.
constexpr int kHeavyIterations = 10;
// Days the new-day measure moves through before it starts again from a fresh copy of the store.
constexpr int kDaysPerSession = 20;
// Iterations of a measure that starts each one with cold caches, on the smaller stores.
constexpr int kColdIterations = 40;
// Writings or readings of the whole archive per repetition on the history store.
constexpr int kArchiveIterations = 5;

// "raw_select" is measured by the load benchmark, iteration by iteration beside the load.
const MeasureName kMeasures[] = {
    {"raw_select", "raw `SELECT` of every row (reference)", false, false},
    {"load", "open + load of the whole store", false, false},
    {"startup", "start-up: root construction + start-up sequence (cold caches)", true, false},
    {"startup_backup", "start-up with the daily backup due (the archive built and written)", false, false},
    {"tick", "one tick (a second later, same minute)", false, false},
    {"start_stop", "start then stop of a today task, both saves", false, false},
    {"new_day", "new day: tick over midnight (carry-over, routines)", true, false},
    {"today_lists_changed", "today lists after a change", false, false},
    {"today_lists_read", "today lists, pure read", false, false},
    {"planning_cancel", "planning session opened, one estimate changed, cancelled (save included)", false, false},
    {"planning_hints", "planning hints inputs (estimates for the 30 routines and today's 16 tasks)", false, true},
    {"weekly_comparison", "weekly comparison (the 7 days ending today beside the 7 before, from the day index)", false,
     true},
    {"review_history_list", "review history list (every closed review up to today, newest first)", false, false},
    {"calendar_minute", "the minute's calendar work: 20 events read (unchanged), mirrored, saved, completed", false,
     false},
};

const CalendarMeasureName kCalendarMeasures[] = {
    {"calendar_vdir", "a day from a vdir of 10,000 `.ics` files"},
    {"calendar_single", "a day from one ten-year file with 200 series"},
};

const ArchiveMeasureName kArchiveMeasures[] = {
    {"archive_write", "writing: export of every record", "nlohmann_dump",
     "nlohmann `dump(2)` of the same data (reference)", "writing ÷ nlohmann `dump`"},
    {"archive_read", "reading: strict read into the records", "nlohmann_parse",
     "nlohmann `parse` of the same text into a tree (reference)", "reading ÷ nlohmann `parse`"},
};

const ClassificationMeasureName kClassificationMeasures[] = {
    {"classification_plain_pass", "one plain pass summing the five fields over all tasks (reference)"},
    {"classification_projects_all", "project manager, すべて"},
    {"classification_tags_all", "tag manager, すべて"},
    {"classification_projects_30d", "project manager, 30日"},
    {"classification_tags_30d", "tag manager, 30日"},
    {"classification_tags_all_first", "tag manager, すべて, first pass (the screen opens)"},
};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "lumenrake_bench: %s\n", qPrintable(message));
    std::exit(2);
}

double seconds(SteadyClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void removeStore(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void copyStore(const QString &from, const QString &to)
{
    removeStore(to);
    if (!QFile::copy(from, to))
        fail(QStringLiteral("cannot copy %1 to %2").arg(from, to));
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Opens a store as the application does, over its recent part: what a measure reads beyond it
// loads the history then, as it would for the user. Only the load measure asks for everything.
std::unique_ptr<ModelContext> openContext(const QString &path, StoreLoading loading = StoreLoading::recent)
{
    StoreOpenError error;
    auto context = ModelContext::open(path, &error, loading);
    if (!context)
        fail(error.message());
    // The harness saves where the day's operations save; autosave would only add noise.
    context->setAutosaveDelay(24 * 3600 * 1000);
    return context;
}

// Delivers what the last operation posted (the coalesced change signals), as one turn of the
// application's event loop does between two user actions or ticks.
void turnEventLoop()
{
    QCoreApplication::sendPostedEvents();
}

// One place for the copies of a store and the settings file of its root.
class Workspace
{
public:
    Workspace(QString workDir, const QString &name)
        : m_store(QDir(workDir).filePath(name + QStringLiteral(".sqlite")))
        , m_settings(QDir(workDir).filePath(name + QStringLiteral(".conf")))
    {
    }
    ~Workspace()
    {
        removeStore(m_store);
        QFile::remove(m_settings);
    }

    const QString &store() const { return m_store; }
    const QString &settings() const { return m_settings; }

    // Settings as on a first launch: no file yet.
    std::unique_ptr<AppSettings> freshSettings() const
    {
        QFile::remove(m_settings);
        return std::make_unique<AppSettings>(m_settings);
    }

private:
    QString m_store;
    QString m_settings;
};

// A root whose calendar manager reads the user's folders, or the given manager.
std::unique_ptr<AppRoot> makeRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
                                  std::unique_ptr<CalendarManager> calendar = nullptr)
{
    auto root = calendar ? std::make_unique<AppRoot>(std::move(context), std::move(settings), std::move(calendar))
                         : std::make_unique<AppRoot>(std::move(context), std::move(settings));
    // Work queued for later (reminders, the planning sheet) has no one to run it here.
    root->setScheduler([](int, std::function<void()>) {});
    return root;
}

// A working morning: the day started, kTodayTaskCount tasks on today's list (what start-up carried
// over and generated, topped up with planned tasks), the first five done and the sixth running for
// three minutes. Every step goes through the root's own operations and saves as they save.
void prepareWorkingDay(AppRoot &root, FixedClock &clock)
{
    root.runStartupSequence();
    root.startToday();
    static const qint64 estimates[] = {25, 30, 45, 60, 15, 90};
    for (int i = int(root.todayTasks().size()); i < kTodayTaskCount; ++i) {
        root.modelContext().insert(std::make_unique<TaskItem>(QStringLiteral("今日のタスク %1").arg(i + 1),
                                                              estimates[i % 6], root.now(), TaskSource::planned,
                                                              root.nextSortOrder()));
    }
    root.saveChanges(QStringLiteral("今日のタスク"));
    const std::vector<TaskItem *> open = root.activeTasks();
    if (open.size() < 6)
        fail(QStringLiteral("today has only %1 open tasks").arg(open.size()));
    for (int i = 0; i < 5; ++i) {
        root.start(open[size_t(i)]);
        clock.advanceSeconds(20 * 60);
        root.handleTick(clock.current());
        root.complete(open[size_t(i)]);
    }
    root.start(open[5]);
    clock.advanceSeconds(180);
    root.handleTick(clock.current());
    if (!root.runningTask() || !root.runningTask()->hasStarted())
        fail(QStringLiteral("the working day has no started running task"));
    turnEventLoop();
}

// A root over a fresh copy of a store, on a prepared working morning.
struct Session
{
    Session(const QString &source, const QString &workDir, FixedClock &clock)
        : workspace(workDir, QStringLiteral("session"))
    {
        clock.set(benchMorning());
        copyStore(source, workspace.store());
        root = makeRoot(openContext(workspace.store()), workspace.freshSettings());
        prepareWorkingDay(*root, clock);
    }

    Workspace workspace;
    std::unique_ptr<AppRoot> root;
};

// ---- The measures

const char *const kTables[] = {"TaskItem",    "TimeEntry",   "DayPlan", "DayReview",
                               "RoutineItem", "ProjectItem", "TagItem", "BacklogItem"};

// Reads every column of every row of the eight tables through the bare SQLite interface: what
// loading cannot do with less. Returns the rows read.
qint64 rawSelect(const QByteArray &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open %1").arg(QString::fromUtf8(path)));
    quint64 digest = 0;
    qint64 rows = 0;
    for (const char *table : kTables) {
        const QByteArray sql = QByteArray("SELECT * FROM ") + table;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER: digest += quint64(sqlite3_column_int64(statement, c)); break;
                case SQLITE_FLOAT: digest += quint64(sqlite3_column_double(statement, c)); break;
                case SQLITE_TEXT: {
                    const unsigned char *text = sqlite3_column_text(statement, c);
                    digest += quint64(sqlite3_column_bytes(statement, c)) + (text ? text[0] : 0);
                    break;
                }
                default: break;
                }
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(digest);
    return rows;
}

// Open + load of the whole store, paired in every iteration with the raw SELECT of the same file
// (in alternating order), so that the two are compared under the same conditions even on a busy
// machine. The raw SELECT is reported as the counter "raw_select", in seconds per iteration.
void load(benchmark::State &state, const QString &source, const QString &workDir)
{
    Workspace workspace(workDir, QStringLiteral("load"));
    copyStore(source, workspace.store());
    const QByteArray path = workspace.store().toUtf8();
    double rawSeconds = 0;
    qint64 rows = 0;
    bool rawFirst = true;
    for (auto _ : state) {
        auto raw = [&] {
            const auto begin = SteadyClock::now();
            rows = rawSelect(path);
            rawSeconds += seconds(SteadyClock::now() - begin);
        };
        if (rawFirst)
            raw();
        const auto begin = SteadyClock::now();
        std::unique_ptr<ModelContext> context = openContext(workspace.store(), StoreLoading::everything);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        context.reset();
        if (!rawFirst)
            raw();
        rawFirst = !rawFirst;
    }
    state.counters["raw_select"] = benchmark::Counter(rawSeconds, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = double(rows);
}

// Start-up runs once, right after the load. Loading a long history leaves the processor's caches
// cold and loading an empty store leaves them warm, which would make the comparison one of caches
// rather than of work; so every iteration starts cold, on both stores.
void evictCaches()
{
    static std::vector<char> sweep(size_t(256) << 20, 1);
    static unsigned char round = 0;
    ++round;
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = char(sweep[i] + round);
    benchmark::DoNotOptimize(sweep.data());
}

// Start-up writes nothing without a backup hook, so one copy serves every iteration.
void startup(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Workspace workspace(workDir, QStringLiteral("startup"));
    copyStore(source, workspace.store());
    for (auto _ : state) {
        clock.set(benchMorning());
        std::unique_ptr<ModelContext> context = openContext(workspace.store());
        QFile::remove(workspace.settings());
        evictCaches();
        const auto begin = SteadyClock::now();
        auto root = makeRoot(std::move(context), std::make_unique<AppSettings>(workspace.settings()));
        root->runStartupSequence();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        root.reset(); // the start-up repairs stay unsaved, so the copy stays as it was
        turnEventLoop();
    }
}

// The first start-up of a day: the same as "startup", with the automatic backup plugged in and due
// (fresh settings), so every iteration builds the archive of the whole store and writes it into a
// backup folder of the harness's own, where at most seven stay, as in use.
void startupBackup(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Workspace workspace(workDir, QStringLiteral("startup-backup"));
    copyStore(source, workspace.store());
    const QString dataHome = QDir(workDir).filePath(QStringLiteral("startup-backup-data"));
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qint64 second = 0;
    for (auto _ : state) {
        clock.set(benchMorning().addSecs(second++)); // a backup name of its own each time
        std::unique_ptr<ModelContext> context = openContext(workspace.store());
        QFile::remove(workspace.settings());
        evictCaches();
        const auto begin = SteadyClock::now();
        auto root = makeRoot(std::move(context), std::make_unique<AppSettings>(workspace.settings()));
        root->setBackupHooks(&root->automaticBackup());
        root->runStartupSequence();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        if (root->window().persistenceErrorMessage() || root->settings().lastAutomaticBackupTimestamp() == 0)
            fail(QStringLiteral("start-up wrote no backup: %1")
                     .arg(root->window().persistenceErrorMessage().value_or(QString())));
        root.reset();
        turnEventLoop();
    }
    const std::optional<std::vector<BackupSnapshot>> backups = BackupManager().backupSnapshots();
    if (backups && !backups->empty())
        state.counters["bytes"] = double(QFileInfo(backups->front().path).size());
    QDir(dataHome).removeRecursively();
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", previousDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}

void tick(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    // Ticks alternate between two seconds of one minute, so no tick crosses a minute or a day.
    const QDateTime minute = clock.current().addSecs(-clock.current().time().second());
    const QDateTime a = minute.addSecs(10);
    const QDateTime b = minute.addSecs(11);
    root.handleTick(a);
    bool second = true;
    for (auto _ : state) {
        root.handleTick(second ? b : a);
        second = !second;
    }
    state.counters["today_tasks"] = double(root.todayTasks().size());
}

void startStop(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    root.stop(root.runningTask());
    TaskItem *task = root.activeTasks().back();
    turnEventLoop();
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        root.start(task);
        const auto started = SteadyClock::now();
        clock.advanceMilliseconds(250);
        const auto resumed = SteadyClock::now();
        root.stop(task);
        const auto end = SteadyClock::now();
        state.SetIterationTime(seconds(started - begin) + seconds(end - resumed));
        clock.advanceMilliseconds(250);
        turnEventLoop();
    }
    if (root.window().persistenceErrorMessage())
        state.SkipWithError(qPrintable(*root.window().persistenceErrorMessage()));
}

// Each iteration works today down to four open tasks, one of them running since the morning, and
// then ticks over midnight: the new day closes the stale entry, plans the day, carries the four
// over and generates the day's routine tasks.
void newDay(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    std::unique_ptr<Session> session;
    int days = 0;
    qint64 tasksAfter = 0;
    for (auto _ : state) {
        if (!session || days == kDaysPerSession) {
            session.reset();
            session = std::make_unique<Session>(source, workDir, clock);
            days = 0;
        }
        AppRoot &root = *session->root;
        root.startToday();
        const std::vector<TaskItem *> open = root.activeTasks();
        for (size_t i = 4; i < open.size(); ++i) {
            if (open[i]->isRunning())
                root.stop(open[i]);
            open[i]->setStatus(TaskStatus::completed);
        }
        if (!root.runningTask() && !open.empty())
            root.start(open.front());
        root.saveChanges(QStringLiteral("今日の作業"));
        turnEventLoop();
        const QDateTime midnight = UserCalendar::current().startOfNextDay(root.now());
        clock.set(midnight.addSecs(9 * 3600));
        const QDateTime morning = clock.current();
        const auto begin = SteadyClock::now();
        root.handleTick(morning);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        tasksAfter = qint64(root.todayTasks().size());
        // The new day's repairs are saved by autosave in the application; here, outside the time.
        root.saveChanges(QStringLiteral("新しい日"));
        ++days;
    }
    state.counters["new_day_tasks"] = double(tasksAfter);
}

void todayListsChanged(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    TaskItem *task = root.activeTasks().back();
    qint64 sum = 0;
    for (auto _ : state) {
        task->setEstimatedMinutes(task->estimatedMinutes() == 30 ? 31 : 30);
        turnEventLoop();
        const auto begin = SteadyClock::now();
        sum += qint64(root.todayTasks().size()) + qint64(root.activeTasks().size()) + root.remainingEstimate();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
    }
    benchmark::DoNotOptimize(sum);
    state.counters["today_tasks"] = double(root.todayTasks().size());
}

void todayListsRead(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    for (auto _ : state) {
        benchmark::DoNotOptimize(root.todayTasks().size());
        benchmark::DoNotOptimize(root.activeTasks().size());
        benchmark::DoNotOptimize(root.remainingEstimate());
    }
    state.counters["today_tasks"] = double(root.todayTasks().size());
}

// Opening the planning sheet copies what a session can change of every task, routine and backlog
// item, of every day; cancelling writes all of it back (only what differs) and saves. Both are
// bound to the whole history by what a cancel must undo, so the row is reported, not held to a ratio.
void planningCancel(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    TaskItem *task = root.activeTasks().back();
    qint64 snapshotTasks = 0;
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        root.planningSession().presentPlanning();
        root.planningEdits().updateEstimate(task, task->estimatedMinutes() + 5);
        root.planningSession().cancelPlanning();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        snapshotTasks = qint64(root.modelContext().loadedRecords<TaskItem>().size());
        clock.advanceMilliseconds(250);
        turnEventLoop();
    }
    if (root.window().persistenceErrorMessage())
        state.SkipWithError(qPrintable(*root.window().persistenceErrorMessage()));
    state.counters["tasks"] = double(snapshotTasks);
}

// The calendar folders, written once per run into the work folder.
const LocalCalendarStore::Locations &calendarFolder(const char *stem, const QString &workDir)
{
    static std::map<std::string, LocalCalendarStore::Locations> written;
    auto it = written.find(stem);
    if (it == written.end()) {
        const QString root = QDir(workDir).filePath(QString::fromLatin1(stem));
        const QDateTime synchronised = benchMorning().addDays(-1);
        it = written
                 .emplace(stem,
                          std::strcmp(stem, "calendar_vdir") == 0
                              ? writeVdirCalendar(root, 10000, 10, benchToday(), synchronised)
                              : writeSingleFileCalendar(root, 200, 10, benchToday(), synchronised))
                 .first;
    }
    return it->second;
}

// One refresh of the calendar for the bench morning, as the minute tick runs it. Cold iterations
// read through a new manager and store each time; the files stay in the operating system's cache
// in both, so what differs is only what the store keeps.
void calendarRead(benchmark::State &state, const LocalCalendarStore::Locations &locations, bool cold)
{
    const QDateTime day = benchMorning();
    auto makeManager = [&locations] {
        return std::make_unique<CalendarManager>(std::make_unique<LocalCalendarStore>(locations));
    };
    std::unique_ptr<CalendarManager> manager = makeManager();
    manager->refresh(day, std::nullopt);
    const qsizetype blocks = manager->blocks().size();
    if (blocks == 0)
        fail(QStringLiteral("the calendar has no events on the bench day"));
    for (auto _ : state) {
        if (cold)
            manager = makeManager();
        const auto begin = SteadyClock::now();
        manager->refresh(day, std::nullopt);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        benchmark::DoNotOptimize(manager->blocks().size());
    }
    state.counters["blocks"] = double(blocks);
}

// The calendar's share of each minute tick, as the application runs it all day long: the day's
// calendar read again (a working day of twenty events, nothing changed on disk), mirrored into its
// calendar tasks and saved, then the ended events completed. The passes alternate between two
// minutes, so each one stamps its twenty tasks and writes them, as in use.
void calendarMinute(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    static const LocalCalendarStore::Locations folder = bench::writeDayCalendar(
        QDir(workDir).filePath(QStringLiteral("calendar_minute")), 20, benchToday(), benchMorning().addDays(-1));
    Workspace workspace(workDir, QStringLiteral("calendar-minute"));
    clock.set(benchMorning());
    copyStore(source, workspace.store());
    std::unique_ptr<AppRoot> root = makeRoot(
        openContext(workspace.store()), workspace.freshSettings(),
        std::make_unique<CalendarManager>(std::make_unique<LocalCalendarStore>(folder)));
    // The working morning first (calendar tasks are not started by hand), then the calendar.
    prepareWorkingDay(*root, clock);
    CalendarControls &controls = root->calendarIntegration().controls();
    root->setCalendarHooks(&controls);
    controls.refreshCalendarIfEnabled(clock.current());
    qint64 calendarTasks = 0;
    for (const TaskItem *task : root->todayTasks())
        calendarTasks += task->source() == TaskSource::calendar;
    if (calendarTasks != 20)
        fail(QStringLiteral("the working day has %1 calendar tasks instead of 20").arg(calendarTasks));

    const QDateTime minutes[2] = {clock.current().addSecs(60), clock.current().addSecs(120)};
    int next = 0;
    for (auto _ : state) {
        const QDateTime now = minutes[next];
        next = 1 - next;
        clock.set(now);
        const auto begin = SteadyClock::now();
        controls.refreshCalendarIfEnabled(now);
        if (controls.completeElapsedCalendarTasks(root->todayTasks(), now))
            root->saveChanges(QStringLiteral("Calendar予定の自動完了"));
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
    }
    state.counters["calendar_tasks"] = double(calendarTasks);
}

// What the planning sheet learns from the history on every redraw: a suggested estimate for each
// routine and for each of today's tasks, from one grouping of the last 90 days.
void planningHints(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    const std::vector<TaskItem *> today = root.todayTasks();
    qint64 taskSuggestions = 0;
    qint64 routineSuggestions = 0;
    for (auto _ : state) {
        const auto history = LearningInsights::EstimateHistory::fromContext(root.modelContext(), root.now());
        routineSuggestions = qint64(history.routineEstimates(root.routines()).size());
        taskSuggestions = 0;
        for (const TaskItem *task : today)
            taskSuggestions += history.taskEstimate(*task).has_value();
    }
    state.counters["routines"] = double(root.routines().size());
    state.counters["today_tasks"] = double(today.size());
    state.counters["routine_suggestions"] = double(routineSuggestions);
    state.counters["task_suggestions"] = double(taskSuggestions);
}

// The review history's weekly strip: both snapshots, read from the fourteen days of the day index.
void weeklyComparison(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    LearningInsights::WeeklyComparison comparison;
    for (auto _ : state) {
        comparison = root.reviewHistory().weeklyComparison();
        benchmark::DoNotOptimize(comparison);
    }
    state.counters["recent_planned"] = double(comparison.recent.plannedTaskCount);
    state.counters["previous_planned"] = double(comparison.previous.plannedTaskCount);
}

// The review history's list, read again after a review changed: every closed review up to today,
// newest first.
void reviewHistoryList(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    size_t listed = 0;
    for (auto _ : state) {
        const std::vector<DayReview *> list = root.reviewHistory().closedReviews();
        listed = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["reviews"] = double(listed);
}

// ---- The project and tag managers

// The reference of the managers' statistics: one pass over every task of the store adding up the
// five figures, with nothing to tell the tasks apart.
void classificationPlainPass(benchmark::State &state, const QString &source, const QString &workDir)
{
    Workspace workspace(workDir, QStringLiteral("classification"));
    copyStore(source, workspace.store());
    std::unique_ptr<ModelContext> context = openContext(workspace.store());
    for (auto _ : state) {
        qint64 sums[5] = {};
        for (const TaskItem *task : context->records<TaskItem>()) {
            sums[0] += 1;
            sums[1] += task->hasStarted() ? 1 : 0;
            sums[2] += task->statusRaw() == u"completed" ? 1 : 0;
            sums[3] += task->estimatedMinutes();
            sums[4] += task->actualMinutes();
        }
        benchmark::DoNotOptimize(sums);
    }
    state.counters["tasks"] = double(context->records<TaskItem>().size());
}

// What a manager computes after a task changed while it shows: the statistics of every project
// (tag) and the overview for the period, from a pass over the period's tasks, and the entries of
// its list. With `firstPass` the statistics start afresh every time, as when the screen opens.
void classificationStats(benchmark::State &state, const QString &source, const QString &workDir,
                         ClassificationKind kind, ClassificationPeriod period, bool firstPass)
{
    Workspace workspace(workDir, QStringLiteral("classification"));
    copyStore(source, workspace.store());
    std::unique_ptr<ModelContext> context = openContext(workspace.store());
    std::vector<QUuid> ids;
    std::vector<QString> names;
    auto list = [&](const auto &records) {
        for (const auto *record : records) {
            ids.push_back(record->id());
            names.push_back(record->name());
        }
    };
    if (kind == ClassificationKind::project)
        list(context->records<ProjectItem>());
    else
        list(context->records<TagItem>());
    // The newest task changes before every pass (the newest row is in the recent part: reaching it
    // must not read the history, which only the period may ask for).
    TaskItem *changing = context->loadedRecords<TaskItem>().back();
    auto stats = std::make_unique<ClassificationPeriodStats>(*context, kind);
    stats->update(ids, period, benchMorning());
    qint64 related = 0;
    for (auto _ : state) {
        changing->setActualMinutes(changing->actualMinutes() == 30 ? 31 : 30);
        if (firstPass)
            stats = std::make_unique<ClassificationPeriodStats>(*context, kind);
        const auto begin = SteadyClock::now();
        stats->update(ids, period, benchMorning());
        std::vector<ClassificationAnalysisEntry> entries;
        entries.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            entries.push_back({ids[i], names[i], stats->statsOf(ids[i])});
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        related = stats->overview().taskCount;
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["items"] = double(ids.size());
    state.counters["related_tasks"] = double(related);
}

// ---- The JSON archive

ArchiveModels modelsOf(const ModelContext &context)
{
    return {context.records<TaskItem>(),  context.records<TimeEntry>(),   context.records<DayPlan>(),
            context.records<DayReview>(), context.records<RoutineItem>(), context.records<ProjectItem>(),
            context.records<TagItem>(),   context.records<BacklogItem>()};
}

QByteArray exportText(const ArchiveModels &models)
{
    ArchiveError error;
    std::optional<QByteArray> text = DataTransfer::exportArchive(models, &error);
    if (!text)
        fail(error.description());
    return std::move(*text);
}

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

QString archiveFilePath(const QString &store, const QString &workDir)
{
    return QDir(workDir).filePath(QFileInfo(store).completeBaseName() + QStringLiteral("-archive.json"));
}

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

const MeasureName *measureNames(int *count)
{
    *count = int(std::size(kMeasures));
    return kMeasures;
}

const CalendarMeasureName *calendarMeasureNames(int *count)
{
    *count = int(std::size(kCalendarMeasures));
    return kCalendarMeasures;
}

const ClassificationMeasureName *classificationMeasureNames(int *count)
{
    *count = int(std::size(kClassificationMeasures));
    return kClassificationMeasures;
}

const ArchiveMeasureName *archiveMeasureNames(int *count)
{
    *count = int(std::size(kArchiveMeasures));
    return kArchiveMeasures;
}

void registerMeasures(const StorePaths &stores, const QString &workDir, FixedClock &clock,
                      const MeasureOptions &options)
{
    using Body = std::function<void(benchmark::State &, const QString &)>;
    struct Entry
    {
        const char *stem;
        Body body;
        bool manual;
        int historyIterations; // fixed on the history store when set (each needs a fresh load)
        int iterations;        // fixed on every store when set
    };
    const std::vector<Entry> entries = {
        {"load", [workDir](auto &s, auto &p) { load(s, p, workDir); }, true, kHeavyIterations, 0},
        {"startup", [workDir, &clock](auto &s, auto &p) { startup(s, p, workDir, clock); }, true, kHeavyIterations,
         kColdIterations},
        {"startup_backup", [workDir, &clock](auto &s, auto &p) { startupBackup(s, p, workDir, clock); }, true,
         kHeavyIterations, kColdIterations},
        {"tick", [workDir, &clock](auto &s, auto &p) { tick(s, p, workDir, clock); }, false, 0, 0},
        {"start_stop", [workDir, &clock](auto &s, auto &p) { startStop(s, p, workDir, clock); }, true, 0, 0},
        {"new_day", [workDir, &clock](auto &s, auto &p) { newDay(s, p, workDir, clock); }, true, 0,
         2 * kDaysPerSession},
        {"today_lists_changed", [workDir, &clock](auto &s, auto &p) { todayListsChanged(s, p, workDir, clock); }, true,
         0, 0},
        {"today_lists_read", [workDir, &clock](auto &s, auto &p) { todayListsRead(s, p, workDir, clock); }, false, 0,
         0},
        {"planning_hints", [workDir, &clock](auto &s, auto &p) { planningHints(s, p, workDir, clock); }, false, 0, 0},
        {"weekly_comparison", [workDir, &clock](auto &s, auto &p) { weeklyComparison(s, p, workDir, clock); }, false, 0,
         0},
        {"review_history_list", [workDir, &clock](auto &s, auto &p) { reviewHistoryList(s, p, workDir, clock); }, false,
         0, 0},
        {"calendar_minute", [workDir, &clock](auto &s, auto &p) { calendarMinute(s, p, workDir, clock); }, true, 0, 0},
        {"planning_cancel", [workDir, &clock](auto &s, auto &p) { planningCancel(s, p, workDir, clock); }, true, 0, 0},
        {"archive_write", [workDir](auto &s, auto &p) { archiveWrite(s, p, workDir); }, true, kArchiveIterations, 0},
        {"archive_read", [workDir](auto &s, auto &p) { archiveRead(s, p, workDir); }, true, kArchiveIterations, 0},
        {"archive_import_new", [workDir](auto &s, auto &p) { archiveImport(s, p, workDir, false); }, true,
         kArchiveIterations, 0},
        {"archive_import_matched", [workDir](auto &s, auto &p) { archiveImport(s, p, workDir, true); }, true,
         kArchiveIterations, 0},
    };
    for (const Entry &entry : entries) {
        const MeasureName *name = std::find_if(
            std::begin(kMeasures), std::end(kMeasures),
            [&entry](const MeasureName &m) { return std::strcmp(m.stem, entry.stem) == 0; });
        struct Variant
        {
            const char *suffix;
            QString path;
            bool history;
        };
        std::vector<Variant> variants;
        if (name != std::end(kMeasures) && name->againstOneYear)
            variants.push_back({"/year", stores.oneYear, false});
        else
            variants.push_back({"/empty", stores.empty, false});
        if (name != std::end(kMeasures) && name->withToday)
            variants.push_back({"/today", stores.today, false});
        variants.push_back({"/history", stores.history, true});
        for (const Variant &variant : variants) {
            const std::string benchmarkName = std::string(entry.stem) + variant.suffix;
            Body body = entry.body;
            const QString path = variant.path;
            // Every measure starts on the bench morning: the recent part a store opens over is
            // counted from the clock's today.
            auto *b = benchmark::RegisterBenchmark(benchmarkName.c_str(),
                                                   [body, path, &clock](benchmark::State &state) {
                                                       clock.set(benchMorning());
                                                       body(state, path);
                                                   });
            b->Unit(benchmark::kMicrosecond)->Repetitions(options.repetitions);
            if (entry.manual)
                b->UseManualTime();
            if (variant.history && entry.historyIterations > 0)
                b->Iterations(entry.historyIterations);
            else if (entry.iterations > 0)
                b->Iterations(entry.iterations);
            else
                b->MinTime(options.minSeconds);
        }
    }

    // The managers' statistics, on the history alone: their reference is a pass over the same tasks.
    using ClassificationBody = std::function<void(benchmark::State &)>;
    const QString history = stores.history;
    const std::pair<const char *, ClassificationBody> classification[] = {
        {"classification_plain_pass", [=](auto &s) { classificationPlainPass(s, history, workDir); }},
        {"classification_projects_all",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::project, ClassificationPeriod::all, false);
         }},
        {"classification_tags_all",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::tag, ClassificationPeriod::all, false);
         }},
        {"classification_projects_30d",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::project, ClassificationPeriod::last30Days,
                                 false);
         }},
        {"classification_tags_30d",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::tag, ClassificationPeriod::last30Days, false);
         }},
        {"classification_tags_all_first",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::tag, ClassificationPeriod::all, true);
         }},
    };
    for (const auto &[stem, body] : classification) {
        auto *b = benchmark::RegisterBenchmark((std::string(stem) + "/history").c_str(),
                                               [body = body, &clock](benchmark::State &state) {
                                                   clock.set(benchMorning());
                                                   body(state);
                                               });
        b->Unit(benchmark::kMicrosecond)->Repetitions(options.repetitions)->MinTime(options.minSeconds);
        if (std::strcmp(stem, "classification_plain_pass") != 0)
            b->UseManualTime();
    }

    for (const CalendarMeasureName &measure : kCalendarMeasures) {
        const bool vdir = std::strcmp(measure.stem, "calendar_vdir") == 0;
        for (const bool cold : {true, false}) {
            const std::string name = std::string(measure.stem) + (cold ? "/cold" : "/unchanged");
            const char *stem = measure.stem;
            auto *b = benchmark::RegisterBenchmark(name.c_str(),
                                                   [stem, workDir, cold, &clock](benchmark::State &state) {
                                                       clock.set(benchMorning());
                                                       calendarRead(state, calendarFolder(stem, workDir), cold);
                                                   });
            b->Unit(benchmark::kMillisecond)->Repetitions(options.repetitions)->UseManualTime();
            if (vdir && cold)
                b->Iterations(3); // each reads ten thousand files
            else
                b->MinTime(options.minSeconds);
        }
    }
}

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

std::vector<double> launchSeconds(const QString &app, const QString &store, const QString &workDir,
                                  const QString &display, int launches)
{
    const QDir home(QDir(workDir).filePath(QStringLiteral("launch-") + QFileInfo(store).completeBaseName()));
    const QString data = home.filePath(QStringLiteral("data"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(data + QStringLiteral("/Lumenrake"));
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("TZ"), QLatin1String(kZone));
    const QString target = data + QStringLiteral("/Lumenrake/Lumenrake.sqlite");

    std::vector<double> seconds;
    for (int i = 0; i <= launches; ++i) {
        copyStore(store, target);
        const std::optional<double> launch = launchOnce(app, environment, display);
        if (!launch)
            return {};
        if (i > 0) // the first took the day's backup
            seconds.push_back(*launch);
    }
    removeStore(target);
    QDir(home.path()).removeRecursively();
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
