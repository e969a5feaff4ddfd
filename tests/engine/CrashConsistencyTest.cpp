/*
 * Runs a separate driver process against one SQLite store thirty times, kills it with SIGKILL each
 * time and checks what is left on disk. The driver's standard output is parsed into one
 * Acknowledged record that grows over all the runs, because the store is carried from run to run
 * as well. The store is then compared with that record, first through plain read-only SQL and then
 * by opening it through ModelContext. A round must wait for the killed process and take the rest
 * of its output before it looks at the store.
 */
#include "model/ModelContext.h"
#include "support/DriverOutput.h"
#include "support/Waits.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <csignal>
#include <random>

#include <gtest/gtest.h>

namespace {

// Plain reads of the store, as any other program would make them.
class StoreReader
{
public:
    explicit StoreReader(const QString &path)
    {
        // Read-only mode neither creates a missing file nor changes the rows under test. SQLite
        // normally hands out a handle even when opening fails, so the destructor closes m_db
        // whatever m_open says.
        m_open = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    }
    ~StoreReader() { sqlite3_close(m_db); }
    bool isOpen() const { return m_open; }

    // Returns the first column of each row as text. A statement that does not compile records a
    // test failure and gives an empty list, so callers need no error path of their own.
    QStringList column(const char *sql) const
    {
        QStringList values;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return values;
        }
        while (sqlite3_step(s) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        // The statement has to go before the connection: sqlite3_close refuses to close while a
        // prepared statement is alive.
        sqlite3_finalize(s);
        return values;
    }
    // Gives -1 when no row came back, which keeps a failed query apart from a true count of zero.
    qint64 count(const char *sql) const
    {
        const QStringList values = column(sql);
        return values.isEmpty() ? -1 : values.front().toLongLong();
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_open = false;
};

// What the driver acknowledged so far.
struct Acknowledged
{
    // The highest number acknowledged so far. It is kept across kills, so the numbers of a later
    // run must go on from those of the earlier ones.
    qint64 saves = 0;
    QSet<QString> tasks;
    QSet<QString> completed;

    // Takes the complete lines of a run's output; a line cut by the kill is no acknowledgement.
    void read(const QByteArray &output)
    {
        const QList<QByteArray> lines = output.split('\n');
        // split leaves whatever follows the last newline as the final element, so the loop stops
        // one short of it. "ack 1 T:a\nack 2" yields only the first line, and output ending in a
        // newline leaves an empty element that is skipped too.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QList<QByteArray> words = lines[i].split(' ');
            ASSERT_EQ(words.value(0), "ack") << lines[i].constData();
            const qint64 n = words.value(1).toLongLong();
            EXPECT_GT(n, saves) << "acknowledgements come in order";
            saves = n;
            for (qsizetype w = 2; w < words.size(); ++w) {
                const QString fact = QString::fromLatin1(words[w]);
                // "T:x" puts x among the tasks and "C:x" among the completed ones; the first two
                // characters are the marker.
                if (fact.startsWith(u"T:"))
                    tasks.insert(fact.mid(2));
                else if (fact.startsWith(u"C:"))
                    completed.insert(fact.mid(2));
                else
                    ADD_FAILURE() << "unknown fact " << words[w].constData();
            }
        }
    }
};

void expectWholeAndTrue(const QString &path, const Acknowledged &acknowledged)
{
    {
        // The inner block closes this connection before the application opens the same file below.
        StoreReader store(path);
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.column("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        EXPECT_LE(store.count("SELECT count(*) FROM TaskItem WHERE statusRaw = 'running'"), 1);
        EXPECT_EQ(store.count("SELECT count(*) FROM TimeEntry e WHERE endedAt IS NULL AND NOT EXISTS "
                              "(SELECT 1 FROM TaskItem t WHERE t.id = e.taskId AND t.statusRaw = 'running')"),
                  0)
            << "an open entry without a running task";
        EXPECT_EQ(store.count("SELECT count(*) FROM (SELECT carriedOverFromTaskId FROM TaskItem "
                              "WHERE carriedOverFromTaskId IS NOT NULL GROUP BY 1 HAVING count(*) > 1)"),
                  0)
            << "a task carried over twice";
        // The driver's days are Tokyo's (nine hours ahead of UTC all year).
        EXPECT_EQ(store.count("SELECT count(*) FROM TimeEntry e WHERE NOT EXISTS (SELECT 1 FROM TaskItem t "
                              "WHERE t.id = e.taskId AND date(t.plannedDate + 32400, 'unixepoch') "
                              "= date(e.startedAt + 32400, 'unixepoch'))"),
                  0)
            << "an entry on a day without its task";

        // Every acknowledged save is there (the one after it may be too, if the kill came between
        // its commit and its acknowledgement).
        const QStringList counter = store.column("SELECT name FROM TagItem WHERE name LIKE 'saves:%'");
        ASSERT_EQ(counter.size(), 1);
        // "saves:" is six characters long, so a tag named "saves:17" gives 17.
        const qint64 stored = counter.front().mid(6).toLongLong();
        EXPECT_GE(stored, acknowledged.saves);
        EXPECT_LE(stored, acknowledged.saves + 1);
        const QStringList ids = store.column("SELECT id FROM TaskItem");
        const QSet<QString> tasks(ids.begin(), ids.end());
        for (const QString &id : acknowledged.tasks)
            EXPECT_TRUE(tasks.contains(id)) << "lost task " << id.toStdString();
        const QStringList done = store.column("SELECT id FROM TaskItem WHERE statusRaw = 'completed'");
        for (const QString &id : acknowledged.completed)
            EXPECT_TRUE(done.contains(id)) << "lost completion of " << id.toStdString();
    }
    // And the application still opens it.
    StoreOpenError error;
    EXPECT_TRUE(ModelContext::open(path, &error)) << error.message().toStdString();
}

} // namespace

// The loop stops at the first failing round, since later rounds would only repeat the damage in
// the same store. More than 60 saves over 30 rounds means the driver got past its first
// acknowledgement often enough for the kills to hit real work.
TEST(CrashConsistency, AStoreKilledAtRandomMomentsStaysWholeAndKeepsEveryAcknowledgedSave)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store.sqlite"));
    const QString settings = dir.filePath(QStringLiteral("settings.conf"));
    // The fixed seed repeats the same series of delays, though process timing still varies from
    // one test run to the next.
    std::mt19937 random(20261214);
    Acknowledged acknowledged;
    for (int kill = 0; kill < 30 && !HasFailure(); ++kill) {
        SCOPED_TRACE(kill);
        QProcess driver;
        // The round number is passed along too, so each run of the driver gets a different third
        // argument.
        driver.start(QStringLiteral(CRASH_DAY_DRIVER_PATH), {store, settings, QString::number(kill)});
        ASSERT_TRUE(driver.waitForStarted(kHangGuardMs));
        // It works until its first acknowledgement, then on for a random while before the kill.
        QByteArray output;
        readDriverUntil(driver, output, "\n");
        readDriverFor(driver, output, int(random() % 150));
        // A driver that had already ended would make the kill meaningless. Its process id would
        // also read as 0, and kill with 0 signals the test's own process group.
        ASSERT_EQ(driver.state(), QProcess::Running) << driver.readAllStandardError().toStdString();
        ::kill(pid_t(driver.processId()), SIGKILL);
        ASSERT_TRUE(driver.waitForFinished(kHangGuardMs));
        // Picks up acknowledgements written just before the kill and still waiting in the pipe.
        // Without them the stored count could run ahead of the record by more than the one save
        // allowed.
        output += driver.readAllStandardOutput();
        ASSERT_TRUE(output.contains('\n')) << "the driver acknowledged nothing";

        acknowledged.read(output);
        expectWholeAndTrue(store, acknowledged);
    }
    // The runs got somewhere: tasks were added and completed along the way.
    EXPECT_GT(acknowledged.saves, 60);
    EXPECT_FALSE(acknowledged.tasks.isEmpty());
    EXPECT_FALSE(acknowledged.completed.isEmpty());
}
