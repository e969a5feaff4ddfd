#include "app/ui/LumenrakeApp.h"
#include "app/ui/MainWindow.h"
#include "engine/AppRoot.h"
#include "model/ModelContext.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QStringList tablesIn(const QString &path)
{
    QStringList tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid",
                               -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return tables;
}

// One number read from a store with a plain connection; -1 when it cannot be read.
qint64 countIn(const QString &path, const QByteArray &sql)
{
    qint64 count = -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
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
    for (int i = 0; i < 200 && tables != expected; ++i) {
        QThread::msleep(50);
        tables = tablesIn(store);
    }
    EXPECT_EQ(tables, expected);
    EXPECT_EQ(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished();
}

TEST(Launch, ATaskAddedJustBeforeSigtermIsOnDisk)
{
    QTemporaryDir runtime;
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QUuid added;
    {
        LumenrakeApp app;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!added.isNull() || !app.window() || !app.window()->isVisible())
                return;
            AppRoot *root = app.root();
            added = root->modelContext()
                        .insert(std::make_unique<TaskItem>(QStringLiteral("終了の直前"), 10, root->now(),
                                                           TaskSource::planned, root->nextSortOrder()))
                        ->id();
            // Well within the autosave's delay: only the orderly quit can have written it.
            QTimer::singleShot(200, [] { ::kill(::getpid(), SIGTERM); });
        });
        poll.start(10);
        EXPECT_EQ(app.run(), 0);
    }
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    ASSERT_FALSE(added.isNull());
    const QByteArray sql =
        "SELECT count(*) FROM TaskItem WHERE id = '" + added.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "'";
    EXPECT_EQ(countIn(ModelContext::defaultStorePath(), sql), 1);
}
