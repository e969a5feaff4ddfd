/*
 * Starts the real program on an empty temporary home and polls its SQLite store from outside until
 * the expected tables are there.
 */
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Gives an empty list when the file cannot be opened or the query fails, so it can be polled
// before the store exists. Opening read-only also keeps the poll from creating the file itself.
QStringList tablesIn(const QString &path)
{
    QStringList tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1, &s,
                               nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths;
    // closing null does nothing.
    sqlite3_close(db);
    return tables;
}

} // namespace

TEST(Launch, CreatesTheStoreWithItsEightTablesInAnEmptyDataFolder)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(LUMENRAKE_APP_PATH), {});
    ASSERT_TRUE(app.waitForStarted());

    const QString store = home.filePath(QStringLiteral("data/Lumenrake/Lumenrake.sqlite"));
    const QStringList expected{"TaskItem",    "TimeEntry",   "DayPlan", "DayReview",
                               "RoutineItem", "ProjectItem", "TagItem", "BacklogItem"};
    QStringList tables;
    // Up to 200 rounds of 50 ms, about ten seconds; a partial list just means another round.
    for (int i = 0; i < 200 && tables != expected; ++i) {
        QThread::msleep(50);
        tables = tablesIn(store);
    }
    EXPECT_EQ(tables, expected);
    // The program must still be up, not have made the tables and then quit.
    EXPECT_EQ(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished();
}
