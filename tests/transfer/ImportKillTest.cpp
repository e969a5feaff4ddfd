// A kill during an import, then the next start: what was edited before "読み込む" is in the store,
// and the archive is there whole or not at all.

#include "ImportScripts.h"
#include "model/ModelContext.h"
#include "support/DriverOutput.h"
#include "support/Waits.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

namespace {

// A separate driver process does the import, so SIGKILL ends it with no chance to clean up. This
// process then opens the store the driver left behind.
TEST(ImportKill, AKillDuringAnImportKeepsTheEditMadeBeforeItAndTheArchiveWholeOrAbsent)
{
    QTemporaryDir dir;
    // Enough records to keep the import busy while the kill arrives.
    constexpr int kTasks = 4000;
    const QDateTime created = QDateTime(QDate(2025, 12, 1), QTime(9, 0), QTimeZone::utc());
    Archive archive;
    archive.version = 1;
    archive.exportedAt = created;
    for (int n = 1; n <= kTasks; ++n)
        archive.tasks.push_back(archiveTaskRecord(n, QStringLiteral("記録%1").arg(n), created.addDays(-(n % 300)),
                                                  QStringLiteral("completed"), created));
    const QString archivePath = dir.filePath(QStringLiteral("archive.json"));
    QString error;
    ASSERT_TRUE(writeArchiveFile(archive, archivePath, &error)) << error.toStdString();

    // A fixed seed, so every execution of the test draws the same delays.
    std::mt19937 random(57);
    int killedWhileImporting = 0;
    for (int run = 0; run < 6 && !HasFailure(); ++run) {
        SCOPED_TRACE(run);
        // Store, settings and data folder are new for each run; otherwise edits of earlier runs
        // would add up and break the count of one.
        const QString store = dir.filePath(QStringLiteral("store%1.sqlite").arg(run));
        QProcess driver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data%1").arg(run)));
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(IMPORT_KILL_DRIVER_PATH),
                     {store, dir.filePath(QStringLiteral("settings%1.conf").arg(run)), archivePath});
        ASSERT_TRUE(driver.waitForStarted(kHangGuardMs));
        QByteArray output;
        readDriverUntil(driver, output, "importing");
        ASSERT_TRUE(output.contains("importing")) << driver.readAllStandardError().toStdString();
        // The import goes on for a random while before the kill.
        readDriverFor(driver, output, int(random() % 250));
        // A finished process has the id 0, and kill() with 0 would signal the test's own process
        // group.
        ASSERT_EQ(driver.state(), QProcess::Running) << driver.readAllStandardError().toStdString();
        ::kill(pid_t(driver.processId()), SIGKILL);
        ASSERT_TRUE(driver.waitForFinished(kHangGuardMs));
        // Collects what the driver printed just before it died, so a finished import is not
        // mistaken for an interrupted one. "importing" does not contain "imported".
        output += driver.readAllStandardOutput();
        if (!output.contains("imported"))
            ++killedWhileImporting;

        StoreOpenError openError;
        auto context = ModelContext::open(store, &openError);
        ASSERT_TRUE(context) << openError.message().toStdString();
        int edited = 0;
        int imported = 0;
        for (const TaskItem *task : context->records<TaskItem>()) {
            if (task->title() == QStringLiteral("読み込み前の追加"))
                ++edited;
            else if (task->title().startsWith(QStringLiteral("記録")))
                ++imported;
        }
        EXPECT_EQ(edited, 1) << "the edit made before the import was lost";
        // Anything between 0 and 4000 would mean that part of the import was saved.
        EXPECT_TRUE(imported == 0 || imported == kTasks) << imported << " of " << kTasks << " records imported";
    }
    // If each import had finished before its kill, the checks above would prove nothing about
    // interruption.
    EXPECT_GT(killedWhileImporting, 0) << "no kill came while the import held the store";
}

} // namespace
