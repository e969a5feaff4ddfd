// When the root writes an automatic backup: once a calendar day at start-up, always when the day is
// closed; what it stores and returns, and what the user sees when a backup cannot be written.

#include "transfer/AutomaticBackup.h"
#include "BackupFolder.h"
#include "FileSizeLimit.h"
#include "support/EngineFixture.h"
#include "support/StoreFixture.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveReader.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>

namespace {

const QString kBackupFailed = QStringLiteral("バックアップを作成できませんでした。\n");

class AutomaticBackupTest : public EngineFixture
{
protected:
    ScopedDataHome home;

    void SetUp() override
    {
        EngineFixture::SetUp();
        plug();
    }
    void plug() { root->setBackupHooks(&root->automaticBackup()); }

    // A new launch of the application at the given moment, up to the end of its start-up.
    void launch(const QDateTime &moment)
    {
        clock.set(moment);
        reopen();
        plug();
        root->lifecycle().runStartupSequence();
    }

    AutomaticBackup &backup() { return root->automaticBackup(); }
    QDateTime stored() const
    {
        const double seconds = root->settings().lastAutomaticBackupTimestamp();
        return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::UTC);
    }
    void store(const QDateTime &moment)
    {
        root->settings().setLastAutomaticBackupTimestamp(double(moment.toMSecsSinceEpoch()) / 1000.0);
    }
    QString written(const QDateTime &moment) const
    {
        return QStringLiteral("バックアップ: ") + BackupManager::baseName(moment) + QStringLiteral(".json");
    }
};

} // namespace

TEST_F(AutomaticBackupTest, StartUpWritesOnceACalendarDayAndClosingTheDayCountsAsThatDaysBackup)
{
    struct Step
    {
        const char *what;
        std::function<void()> act;
        int files;
        QDateTime stored;
    };
    const Step steps[] = {
        {"the first launch writes one", [&] { launch(at(14, 9)); }, 1, at(14, 9)},
        {"a second launch the same day writes none, even with the folder emptied",
         [&] {
             for (const QString &name : home.names())
                 QFile::remove(home.backup(name));
             launch(at(14, 13));
         },
         0, at(14, 9)},
        {"closing the day at 23:50 always writes one",
         [&] {
             startDay();
             clock.set(at(14, 23, 50));
             root->lifecycle().handleTick(clock.current());
             root->lifecycle().closeDay(QString(), QString(), {});
         },
         1, at(14, 23, 50)},
        {"a start at 23:55 writes none", [&] { launch(at(14, 23, 55)); }, 1, at(14, 23, 50)},
        {"a start at 00:05 the next day writes one", [&] { launch(at(15, 0, 5)); }, 2, at(15, 0, 5)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(home.names().size(), step.files);
        EXPECT_EQ(stored(), step.stored);
        EXPECT_FALSE(windowState->persistenceErrorMessage());
    }
    EXPECT_EQ(home.names(),
              (QStringList{BackupManager::baseName(at(14, 23, 50)) + QStringLiteral(".json"),
                           BackupManager::baseName(at(15, 0, 5)) + QStringLiteral(".json")}));
}

TEST_F(AutomaticBackupTest, TheRuleComparesWithTheDisplayedMomentAndTheBackupTakesTheClocksTime)
{
    store(at(14, 9));
    clock.set(at(14, 23, 59, 30));
    root->lifecycle().handleTick(clock.current());
    // Midnight has passed on the clock, not yet on the screen: still the day of the last backup.
    clock.set(at(15, 0, 0, 10));
    const QDateTime displayed = root->day().now();
    ASSERT_EQ(displayed, at(14, 23, 59, 30));
    EXPECT_EQ(backup().createAutomaticBackupIfNeeded(false), std::nullopt); // no file to describe
    EXPECT_TRUE(home.names().isEmpty());

    // A forced one is named and stored with the clock's moment.
    clock.advanceMilliseconds(250);
    EXPECT_EQ(backup().createAutomaticBackupIfNeeded(true), written(clock.current()));
    EXPECT_EQ(stored(), clock.current());
    EXPECT_EQ(modifiedAt(home.backup(home.names().value(0))), clock.current());
    // Once the screen is in the new day too, the check skips and describes what is there.
    root->lifecycle().handleTick(clock.current());
    EXPECT_EQ(backup().createAutomaticBackupIfNeeded(false), QStringLiteral("最新: 12/15 0:00"));
    EXPECT_EQ(home.names().size(), 1);
}

TEST_F(AutomaticBackupTest, StoredValuesThatNameNoBackupTodayLetTheStartWrite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *what;
        double seconds;
        bool writes;
    };
    const auto secondsAt = [](const QDateTime &t) { return double(t.toMSecsSinceEpoch()) / 1000.0; };
    const Case cases[] = {
        {"never", 0, true},
        {"negative", -1, true},
        {"not a number", nan, true},
        {"infinite", inf, true},
        {"minus infinite", -inf, true},
        {"beyond any date", 1e300, true},
        {"yesterday just before midnight", secondsAt(at(13, 23, 59, 59)), true},
        {"tomorrow (a clock set back)", secondsAt(at(15, 0)), true},
        {"today, early", secondsAt(at(14, 0)), false},
        {"today, later than now", secondsAt(at(14, 23, 59)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        root->settings().setLastAutomaticBackupTimestamp(c.seconds);
        clock.advanceMilliseconds(1);
        const std::optional<QString> result = backup().createAutomaticBackupIfNeeded(false);
        EXPECT_EQ(QFile::exists(home.backup(BackupManager::baseName(clock.current()) + QStringLiteral(".json"))),
                  c.writes);
        if (c.writes) {
            EXPECT_EQ(result, written(clock.current()));
            EXPECT_EQ(stored(), clock.current());
        } else {
            EXPECT_EQ(result, backup().latestBackupDescription());
            EXPECT_EQ(root->settings().lastAutomaticBackupTimestamp(), c.seconds);
        }
    }
}

TEST_F(AutomaticBackupTest, AFailureShowsTheAlertKeepsTheStoredTimeAndTheNextStartTriesAgain)
{
    struct Case
    {
        const char *what;
        int existing;  // backups in the folder before
        bool diskFull; // writes beyond a few bytes fail
        std::function<void(const ScopedDataHome &, FailingFileSystem &)> arrange;
        std::function<void(const ScopedDataHome &)> mend;
        std::function<QString(const ScopedDataHome &)> alert; // absent: only its start is checked
        int filesAfterFailure;
    };
    const Case cases[] = {
        {"a file where the folder should be", 0, false,
         [this](const ScopedDataHome &h, FailingFileSystem &) { putFile(h.backups(), "", at(1, 0)); },
         [](const ScopedDataHome &h) { QFile::remove(h.backups()); },
         [](const ScopedDataHome &h) {
             return kBackupFailed
                 + QStringLiteral("バックアップフォルダ「%1」を作成できません（%2）")
                       .arg(h.backups(), qt_error_string(ENOTDIR));
         },
         0},
        {"a full disk", 3, true, {}, {}, {}, 3},
        // The new file is on disk, yet the stored time stays: the next start writes one more.
        {"a failed rotation",
         7,
         false,
         [](const ScopedDataHome &, FailingFileSystem &fs) { fs.failRemoval = true; },
         {},
         {},
         8},
        {"an archive that cannot be written", 0, false,
         [&](const ScopedDataHome &, FailingFileSystem &) {
             addTask(QStringLiteral("壊れた並び順"), 10, std::nan(""));
         },
         [&](const ScopedDataHome &) { taskNamed(QStringLiteral("壊れた並び順"))->setSortOrder(1); },
         [](const ScopedDataHome &) {
             return kBackupFailed + QStringLiteral("tasks[0].sortOrder: 有限の数値ではないため、JSONで表せません。");
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataHome caseHome;
        FailingFileSystem fs;
        backup().setFileSystem(&fs);
        QMap<QString, QByteArray> before;
        for (int day = 1; day <= c.existing; ++day) {
            const QString name = BackupManager::baseName(at(day, 0)) + QStringLiteral(".json");
            putFile(caseHome.backup(name), QByteArray::number(day), at(day, 0));
            before[name] = QByteArray::number(day);
        }
        windowState->setPersistenceErrorMessage(std::nullopt);
        store(at(13, 9));
        if (c.arrange)
            c.arrange(caseHome, fs);

        std::optional<QString> result;
        {
            std::optional<FileSizeLimit> limit;
            if (c.diskFull)
                limit.emplace(16);
            result = backup().createAutomaticBackupIfNeeded(false);
        }
        EXPECT_EQ(result, std::nullopt);
        ASSERT_TRUE(windowState->persistenceErrorMessage());
        const QString alert = *windowState->persistenceErrorMessage();
        EXPECT_TRUE(alert.startsWith(kBackupFailed)) << alert.toStdString();
        EXPECT_GT(alert.size(), kBackupFailed.size());
        if (c.alert) {
            EXPECT_EQ(alert, c.alert(caseHome));
        }
        EXPECT_EQ(stored(), at(13, 9));
        if (c.existing > 0) {
            EXPECT_EQ(caseHome.names().size(), c.filesAfterFailure);
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(contentsOf(caseHome.backup(it.key())), it.value()) << it.key().toStdString();

        // Mended, the next start of the same day writes.
        backup().setFileSystem(nullptr);
        if (c.mend)
            c.mend(caseHome);
        clock.advanceMilliseconds(1);
        EXPECT_EQ(backup().createAutomaticBackupIfNeeded(false), written(clock.current()));
        EXPECT_EQ(stored(), clock.current());
    }
}

TEST_F(AutomaticBackupTest, TheLatestLineNamesTheNewestBackupInTheUsersZone)
{
    EXPECT_EQ(backup().latestBackupDescription(), std::nullopt); // no folder yet
    putFile(home.backup(QStringLiteral("Lumenrake-Auto-a.json")), "{}", zonedTime(kZone, 2025, 3, 4, 9, 5, 59));
    putFile(home.backup(QStringLiteral("Marrowind-Auto-b.json")), "{}", zonedTime(kZone, 2025, 3, 3, 23, 0));
    putFile(home.backup(QStringLiteral("notes.json")), "{}", zonedTime(kZone, 2025, 3, 5, 12, 0));
    EXPECT_EQ(backup().latestBackupDescription(), QStringLiteral("最新: 3/4 9:05"));
    UserCalendar::setOverride(UserCalendar(QTimeZone("America/New_York"), 1));
    EXPECT_EQ(backup().latestBackupDescription(), QStringLiteral("最新: 3/3 19:05"));
    UserCalendar::setOverride(UserCalendar(QTimeZone(kZone), 2));

    // A folder that cannot be read has no line, and says nothing.
    ScopedDataHome unreadable;
    putFile(unreadable.backups(), "not a folder", at(1, 0));
    EXPECT_EQ(backup().latestBackupDescription(), std::nullopt);
    EXPECT_FALSE(windowState->persistenceErrorMessage());
}

TEST_F(AutomaticBackupTest, ClosingTheDayBacksUpTheClosedDayEvenWhenItsSaveFails)
{
    startDay();
    addTask(QStringLiteral("終わらなかった"), 30, 1);
    failSaves(QStringLiteral("ディスクがいっぱいです"));
    clock.set(at(14, 18));
    root->lifecycle().closeDay(QStringLiteral("振り返り"), QString(), {});

    // The save's alert stands and no confirmation follows, yet the day is in the backup.
    EXPECT_EQ(windowState->persistenceErrorMessage(),
              QStringLiteral("明日の見積を保存できませんでした。\nディスクがいっぱいです"));
    EXPECT_FALSE(windowState->feedbackMessage());
    ASSERT_EQ(home.names().size(), 1);
    const std::optional<Archive> archive = ArchiveReader::read(contentsOf(home.backup(home.names()[0])));
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->reviews.size(), 1u);
    EXPECT_EQ(archive->reviews[0].reviewText, QStringLiteral("振り返り"));
    EXPECT_EQ(stored(), at(14, 18));
}

namespace {

// The application's way: the store opened over its recent part and the start-up's backup written
// in the background from the saved store.
class BackgroundBackupTest : public AutomaticBackupTest
{
protected:
    void SetUp() override
    {
        AutomaticBackupTest::SetUp();
        // Work of long ago that the recent part leaves in the store, and work of today.
        for (int day = 1; day <= 3; ++day) {
            TaskItem *old = addTask(QStringLiteral("昔の仕事%1").arg(day), 30, day,
                                    clock.current().addDays(-300 + day));
            old->setStatus(TaskStatus::completed);
        }
        addTask(QStringLiteral("今日の仕事"), 30, 1);
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    }

    void launchInBackground(const QDateTime &moment)
    {
        queued.clear();
        root.reset(); // waits for a backup still written in the background, which reads the clock
        clock.set(moment);
        StoreOpenError error;
        auto context = ModelContext::open(storePath(), &error, StoreLoading::recent);
        ASSERT_TRUE(context) << error.message().toStdString();
        context->setAutosaveDelay(60 * 60 * 1000);
        makeRoot(std::move(context), std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.conf"))));
        root->setScheduler([this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
        plug();
        backup().setBackgroundStartUp(&root->modelContext());
        root->lifecycle().runStartupSequence();
    }

    bool backgroundEnds()
    {
        return processEventsUntil([this] { return !backup().isBackgroundBackupRunning(); });
    }
};

} // namespace

TEST_F(BackgroundBackupTest, TheStartUpsBackupIsTheWholeSavedStoreWrittenOnceADayWithoutLoadingTheHistory)
{
    store(at(13, 9));
    launchInBackground(at(14, 9));
    // The start-up has saved what it did, and the history stays in the store.
    EXPECT_FALSE(root->modelContext().hasChanges());
    EXPECT_FALSE(root->modelContext().isHistoryComplete());
    ASSERT_TRUE(backgroundEnds());
    EXPECT_FALSE(root->modelContext().isHistoryComplete());
    EXPECT_EQ(stored(), at(14, 9));
    EXPECT_FALSE(windowState->persistenceErrorMessage());
    ASSERT_EQ(home.names(), QStringList{BackupManager::baseName(at(14, 9)) + QStringLiteral(".json")});

    // The same bytes as the archive of every record, built from memory once the history is read.
    const std::optional<QByteArray> whole = root->archiveExport().archiveJSON();
    ASSERT_TRUE(whole);
    EXPECT_EQ(contentsOf(home.backup(home.names()[0])), *whole);
    const std::optional<Archive> archive = ArchiveReader::read(*whole);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->tasks.size(), 4u);

    // Later the same day nothing is written; the next day one is.
    launchInBackground(at(14, 13));
    EXPECT_FALSE(backup().isBackgroundBackupRunning());
    EXPECT_EQ(home.names().size(), 1);
    launchInBackground(at(15, 8));
    ASSERT_TRUE(backgroundEnds());
    EXPECT_EQ(home.names().size(), 2);
    EXPECT_EQ(stored(), at(15, 8));
}

TEST_F(BackgroundBackupTest, AForcedBackupWaitsForTheOneInTheBackground)
{
    store(at(13, 9));
    launchInBackground(at(14, 9));
    // The clock stands still (the background reads it too), so the forced file takes the next name.
    EXPECT_EQ(backup().createAutomaticBackupIfNeeded(true),
              QStringLiteral("バックアップ: ") + BackupManager::baseName(at(14, 9)) + QStringLiteral("-2.json"));
    EXPECT_FALSE(backup().isBackgroundBackupRunning());
    EXPECT_EQ(home.names().size(), 2);
    EXPECT_FALSE(windowState->persistenceErrorMessage());
    // Settled before, the background's result is not applied a second time.
    root->settings().setLastAutomaticBackupTimestamp(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->settings().lastAutomaticBackupTimestamp(), 0);
}

TEST_F(BackgroundBackupTest, FailuresInTheBackgroundAlertAndLeaveTheStoredTimeForTheNextStart)
{
    struct Case
    {
        const char *what;
        std::function<void(const ScopedDataHome &)> arrange;
        QString reason;
    };
    const Case cases[] = {
        {"the store cannot be read",
         [this](const ScopedDataHome &) {
             // The application's connection still writes to the file it holds open.
             ASSERT_TRUE(QFile::rename(storePath(), storePath() + QStringLiteral(".moved")));
         },
         ArchiveError{ArchiveError::Kind::historyUnreadable, QString()}.description()},
        {"a file where the folder should be",
         [this](const ScopedDataHome &h) { putFile(h.backups(), "", at(1, 0)); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataHome caseHome;
        // A launch after today's backup, then the step fails under the next one.
        store(at(14, 8));
        launchInBackground(at(14, 9));
        EXPECT_FALSE(backup().isBackgroundBackupRunning());
        store(at(13, 9));
        c.arrange(caseHome);
        backup().createAutomaticBackupIfNeeded(false);
        EXPECT_FALSE(windowState->persistenceErrorMessage()) << "not before it ended";
        ASSERT_TRUE(backgroundEnds());
        ASSERT_TRUE(windowState->persistenceErrorMessage());
        const QString alert = *windowState->persistenceErrorMessage();
        EXPECT_TRUE(alert.startsWith(kBackupFailed)) << alert.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(alert, kBackupFailed + c.reason);
        }
        EXPECT_EQ(stored(), at(13, 9));
        QFile::rename(storePath() + QStringLiteral(".moved"), storePath());
    }
}

TEST_F(BackgroundBackupTest, WhenTheStartUpCannotSaveTheBackupIsWrittenFromMemoryAtOnce)
{
    store(at(13, 9));
    launchInBackground(at(14, 9));
    ASSERT_TRUE(backgroundEnds());
    store(at(13, 9));
    addTask(QStringLiteral("保存されていない"), 15, 2);
    failSaves(QStringLiteral("ディスクがいっぱいです"));
    clock.set(at(14, 10));
    EXPECT_EQ(backup().createAutomaticBackupIfNeeded(false), written(at(14, 10)));
    EXPECT_FALSE(backup().isBackgroundBackupRunning());
    EXPECT_EQ(stored(), at(14, 10));
    const std::optional<Archive> archive = ArchiveReader::read(contentsOf(home.backup(home.names().last())));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->tasks.size(), 5u); // the unsaved task too
}

TEST_F(BackgroundBackupTest, QuittingWhileItIsWrittenStillCountsItAsTheDaysBackup)
{
    store(at(13, 9));
    launchInBackground(at(14, 9));
    // The next launch closes this root at once, before its event loop could deliver the end.
    launchInBackground(at(14, 13));
    EXPECT_FALSE(backup().isBackgroundBackupRunning());
    EXPECT_EQ(home.names(), QStringList{BackupManager::baseName(at(14, 9)) + QStringLiteral(".json")});
    EXPECT_EQ(stored(), at(14, 9));
}

TEST_F(BackgroundBackupTest, ClosingTheDayWritesItsBackupFromTheStoreInTheBackgroundAndAlertsOnFailure)
{
    for (const bool folderBlocked : {false, true}) {
        SCOPED_TRACE(folderBlocked ? "a file where the folder should be" : "written");
        ScopedDataHome caseHome;
        const int day = folderBlocked ? 15 : 14; // a day of its own to close
        // A launch after today's backup: nothing runs in the background until the close.
        store(at(day, 8));
        launchInBackground(at(day, 9));
        ASSERT_FALSE(backup().isBackgroundBackupRunning());
        if (folderBlocked)
            putFile(caseHome.backups(), "", at(1, 0));
        startDay();
        clock.set(at(day, 18));
        root->lifecycle().handleTick(clock.current());

        // The close completes at once; the backup is still the worker's.
        EXPECT_TRUE(root->lifecycle().closeDay(QStringLiteral("振り返り"), QString(), {}));
        EXPECT_TRUE(backup().isBackgroundBackupRunning());
        EXPECT_EQ(windowState->feedbackMessage(), QStringLiteral("今日の記録を保存しました"));
        EXPECT_FALSE(windowState->persistenceErrorMessage());
        ASSERT_TRUE(backgroundEnds());
        EXPECT_FALSE(root->modelContext().isHistoryComplete());
        if (folderBlocked) {
            ASSERT_TRUE(windowState->persistenceErrorMessage());
            EXPECT_TRUE(windowState->persistenceErrorMessage()->startsWith(kBackupFailed));
            EXPECT_EQ(stored(), at(day, 8));
            continue;
        }
        EXPECT_FALSE(windowState->persistenceErrorMessage());
        EXPECT_EQ(stored(), at(day, 18));
        ASSERT_EQ(caseHome.names(), QStringList{BackupManager::baseName(at(day, 18)) + QStringLiteral(".json")});
        const std::optional<Archive> archive = ArchiveReader::read(contentsOf(caseHome.backup(caseHome.names()[0])));
        ASSERT_TRUE(archive);
        ASSERT_EQ(archive->reviews.size(), 1u);
        EXPECT_EQ(archive->reviews[0].reviewText, QStringLiteral("振り返り"));
        // Everything the close left, the carried-over copy included, as the archive built from memory.
        EXPECT_EQ(contentsOf(caseHome.backup(caseHome.names()[0])), root->archiveExport().archiveJSON());
    }
}
