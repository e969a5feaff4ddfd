// Start-up: the load of the whole store beside a raw read of it, and the start-up sequence with and
// without the daily backup.

#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include "model/Clock.h"
#include "transfer/AutomaticBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace bench {

namespace {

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

} // namespace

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
        root->lifecycle().runStartupSequence();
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
        root->lifecycle().runStartupSequence();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        if (root->presentation().persistenceErrorMessage() || root->settings().lastAutomaticBackupTimestamp() == 0)
            fail(QStringLiteral("start-up wrote no backup: %1")
                     .arg(root->presentation().persistenceErrorMessage().value_or(QString())));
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

} // namespace bench
