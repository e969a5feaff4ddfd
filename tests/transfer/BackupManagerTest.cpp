// The backup files on a data folder of their own: names from the time in UTC, counters for taken
// names, the order of the listing, rotation to the newest seven (and nothing else touched), and
// every failing step reported with the older backups left as they were.

#include "BackupFolder.h"
#include "FileSizeLimit.h"
#include "support/ScopedProcessState.h"

#include <QLocale>
#include <QTimeZone>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// A moment in March 2025, UTC. Tests mostly vary the day alone, so a higher day means a newer
// backup; the hour defaults to 9, which leaves room for older moments on the same day.
QDateTime backupUtc(int day, int hour = 9, int minute = 0, int second = 0, int msec = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// The part of a name before any counter and the extension. It comes from the code under test, so a
// test built on it alone would not notice a changed format; the zone test below spells names out
// in full for that.
QString stamp(const QDateTime &time)
{
    return BackupManager::baseName(time);
}

// Keeps the order of the snapshots, so comparing the result with a list checks the sorting as well
// as the contents.
QStringList namesOf(const std::vector<BackupSnapshot> &snapshots)
{
    QStringList out;
    for (const BackupSnapshot &s : snapshots)
        out << s.fileName();
    return out;
}

// The process's zone and the default locale for the lifetime of the object.
class ScopedZoneAndLocale
{
public:
    // The variable is set by the member initialisers, so tzset() in the body already reads the new
    // zone.
    ScopedZoneAndLocale(const char *zone, const QLocale &locale)
        : m_zone(std::in_place, "TZ", zone)
        , m_locale(locale)
    {
        tzset();
    }
    // The locale member is restored after this body, which does no harm because tzset() does not
    // depend on it.
    ~ScopedZoneAndLocale()
    {
        // The zone goes back after this body; the C library reads it again then.
        m_zone.reset();
        tzset();
    }

private:
    // Optional so that the destructor can put TZ back before it calls tzset(). A plain member
    // would be restored only after the destructor's body, leaving the C library on the test's
    // zone.
    std::optional<ScopedEnvironmentVariable> m_zone;
    ScopedDefaultLocale m_locale;
};

class BackupManagerTest : public ::testing::Test
{
protected:
    // Each test gets a fresh fixture and with it an empty place of its own. It sets XDG_DATA_HOME
    // before the test body runs, so managers made there find this folder.
    ScopedDataHome home;

    // Makes a new manager on each call, so the backup goes wherever XDG_DATA_HOME points at that
    // moment, which need not be `home`. Without `fs` it uses the real disk. A failure is recorded
    // but does not stop the test; the caller then gets a default snapshot.
    BackupSnapshot write(const QDateTime &time, const QByteArray &json = "{}\n", BackupFileSystem *fs = nullptr)
    {
        BackupError error;
        const std::optional<BackupSnapshot> snapshot = BackupManager(fs ? *fs : BackupFileSystem::shared())
                                                           .createBackup(json, time, &error);
        EXPECT_TRUE(snapshot) << error.description().toStdString();
        return snapshot.value_or(BackupSnapshot());
    }

    // File names in the order the manager lists them. A failed listing is recorded as a test
    // failure and gives an empty list.
    QStringList listed()
    {
        BackupError error;
        const auto snapshots = BackupManager().backupSnapshots(&error);
        EXPECT_TRUE(snapshots) << error.description().toStdString();
        return namesOf(snapshots.value_or(std::vector<BackupSnapshot>()));
    }

    // Entries that look a little like backups and are not, or must not be touched as one; all
    // older than any backup of the tests, so rotation would take them first if it counted them.
    void placeDecoys()
    {
        // Midnight on the 1st, nine hours before the default time of backupUtc(1).
        const QDateTime old = backupUtc(1, 0);
        // putFile makes the parent folders, so this yields a folder that bears a backup's name. It
        // also creates the backup folder itself, which the symlink below needs.
        putFile(home.backup(QStringLiteral("Lumenrake-Auto-dir.json/inside.txt")), "kept", old);
        putFile(home.outside(QStringLiteral("target.json")), "the link's target", old);
        ASSERT_EQ(::symlink(QFile::encodeName(home.outside(QStringLiteral("target.json"))).constData(),
                            QFile::encodeName(home.backup(QStringLiteral("Lumenrake-Auto-link.json"))).constData()),
                  0);
        // Near misses of a backup's name: a lower-case "auto", something after ".json", a leading
        // dot, or no prefix at all.
        for (const char *name : {"notes.txt", "Lumenrake-auto-x.json", "x.json.bak", ".Lumenrake-Auto-hidden.json",
                                 "Lumenrake-Auto-x.json.bak", "Marrowind-auto-x.json"})
            putFile(home.backup(QLatin1String(name)), "decoy", old);
        // Set last, because adding inside.txt had given the folder the current time. The link also
        // got the current time when it was made, and setModified changes the link, not its target.
        setModified(home.backup(QStringLiteral("Lumenrake-Auto-dir.json")), old);
        setModified(home.backup(QStringLiteral("Lumenrake-Auto-link.json")), old);
    }

    // contentsOf gives an empty array for a missing file, so comparing contents also proves that a
    // file still exists. The link needs its own check, since its target would survive the link's
    // deletion.
    void expectDecoysUntouched()
    {
        EXPECT_EQ(contentsOf(home.backup(QStringLiteral("Lumenrake-Auto-dir.json/inside.txt"))), "kept");
        EXPECT_EQ(contentsOf(home.outside(QStringLiteral("target.json"))), "the link's target");
        EXPECT_TRUE(QFileInfo(home.backup(QStringLiteral("Lumenrake-Auto-link.json"))).isSymLink());
        // Must name the same files as placeDecoys().
        for (const char *name : {"notes.txt", "Lumenrake-auto-x.json", "x.json.bak", ".Lumenrake-Auto-hidden.json",
                                 "Lumenrake-Auto-x.json.bak", "Marrowind-auto-x.json"})
            EXPECT_EQ(contentsOf(home.backup(QLatin1String(name))), "decoy") << name;
    }
};

} // namespace

// Each case states one instant in UTC and hands it over in the case's own zone, with that zone and
// locale active for the whole process.
TEST_F(BackupManagerTest, NamesTheFileFromTheTimeInUtcWhateverTheZoneAndLocale)
{
    struct Case
    {
        const char *zone;
        const char *locale;
        QDateTime time;
        const char *name;
    };
    // Milliseconds are padded to three digits, so 7 becomes 007.
    const Case cases[] = {
        // Ten in the morning in Tokyo is one o'clock in UTC.
        {"Asia/Tokyo", "ja_JP", backupUtc(4, 1, 0, 0, 123), "Lumenrake-Auto-20250304-010000-123.json"},
        // The evening in New York is the next day in UTC; the locale's own digits change nothing.
        {"America/New_York", "ar_SA", backupUtc(5, 1, 30, 5, 7), "Lumenrake-Auto-20250305-013005-007.json"},
        {"UTC", "th_TH", QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
         "Lumenrake-Auto-20251231-235959-999.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedZoneAndLocale settings(c.zone, QLocale(QLatin1String(c.locale)));
        const QByteArray json = "{\"version\": 1}\n";
        // The same instant with another clock reading: 01:00 UTC goes in as 10:00 in Tokyo, and
        // 01:30:05 UTC on the 5th as 20:30:05 on the 4th in New York. The name must return to the
        // UTC reading.
        const BackupSnapshot snapshot = write(c.time.toTimeZone(QTimeZone(c.zone)), json);
        EXPECT_EQ(snapshot.fileName(), QLatin1String(c.name));
        EXPECT_EQ(snapshot.path, home.backup(QLatin1String(c.name)));
        // QDateTime compares instants, so this holds whichever zone the snapshot's time is
        // expressed in.
        EXPECT_EQ(snapshot.createdAt, c.time);
        EXPECT_EQ(contentsOf(snapshot.path), json);
        // The file carries the backup's time, not the time of writing, down to the millisecond.
        // The listing sorts by this time.
        EXPECT_EQ(modifiedAt(snapshot.path), c.time);
        EXPECT_EQ(permissionsOf(snapshot.path), mode_t(0600));
    }
    // The folder and the parent it had to make are the user's alone.
    EXPECT_EQ(permissionsOf(home.backups()), mode_t(0700));
    EXPECT_EQ(permissionsOf(home.dataHome() + QStringLiteral("/Lumenrake")), mode_t(0700));
    // One file per case and nothing more; names() includes hidden entries, so a leftover temporary
    // file would be counted.
    EXPECT_EQ(home.names().size(), 3);
}

TEST_F(BackupManagerTest, TakenNamesGetCountersAndEqualTimesListHighestCounterFirst)
{
    // One time for three backups gives them the same base name and the same modification time, so
    // only the counter can tell them apart. The first has no counter and the second starts at 2.
    const QDateTime time = backupUtc(4, 10, 0, 0, 500);
    const QString base = stamp(time);
    EXPECT_EQ(write(time).fileName(), base + QStringLiteral(".json"));
    EXPECT_EQ(write(time).fileName(), base + QStringLiteral("-2.json"));
    EXPECT_EQ(write(time).fileName(), base + QStringLiteral("-3.json"));
    EXPECT_EQ(listed(), (QStringList{base + "-3.json", base + "-2.json", base + ".json"}));

    // Anything at a name takes it: a dangling link and a folder as much as a file.
    const QDateTime later = backupUtc(5);
    const QString laterBase = stamp(later);
    // The link's target does not exist, so a check that follows links would call this name free.
    // Writing through it would then create "nowhere" instead of a backup.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(home.backup(laterBase + ".json")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(home.backup(laterBase + "-2.json")));
    // The plain name and -2 are both occupied, so the first free one is -3.
    EXPECT_EQ(write(later).fileName(), laterBase + QStringLiteral("-3.json"));
    EXPECT_TRUE(QFileInfo(home.backup(laterBase + ".json")).isSymLink());
    EXPECT_TRUE(QFileInfo(home.backup(laterBase + "-2.json")).isDir());
}

// The order is by modification time, newest first. Equal times fall back to the name in descending
// order, then to the counter, highest first.
TEST_F(BackupManagerTest, ListsNewestFirstThenByNameAndCounter)
{
    struct Entry
    {
        const char *name;
        QDateTime modified;
    };
    const QString t = stamp(backupUtc(4));
    // Four entries share the 4th: Marrowind comes before Lumenrake because names descend, then the
    // counters run 10, 9, none. The extension counts in any letter case, as .JSON and .Json show.
    const Entry entries[] = {
        {"Lumenrake-Auto-20250301-090000-000.json", backupUtc(1)},
        // Counters compare as numbers: 10 above 9.
        {"Lumenrake-Auto-20250304-090000-000-9.json", backupUtc(4)},
        {"Lumenrake-Auto-20250304-090000-000.json", backupUtc(4)},
        {"Lumenrake-Auto-20250304-090000-000-10.json", backupUtc(4)},
        // The time on disk orders, not the name: a backup touched later is newer.
        {"Lumenrake-Auto-20250302-090000-000.json", backupUtc(6)},
        {"Marrowind-Auto-20250304-090000-000.JSON", backupUtc(4)},
        {"Marrowind-Auto-1.Json", backupUtc(3)},
    };
    for (const Entry &e : entries)
        putFile(home.backup(QLatin1String(e.name)), "{}", e.modified);
    // None of the decoys may appear in the list below, although one folder and one link have names
    // that would fit.
    placeDecoys();

    EXPECT_EQ(listed(),
              (QStringList{"Lumenrake-Auto-20250302-090000-000.json", "Marrowind-Auto-20250304-090000-000.JSON",
                           t + "-10.json", t + "-9.json", t + ".json", "Marrowind-Auto-1.Json",
                           "Lumenrake-Auto-20250301-090000-000.json"}));
}

TEST_F(BackupManagerTest, RotationKeepsTheSevenNewestAndTouchesNothingElse)
{
    // Placed before the first backup, so every rotation in this test runs with them present.
    placeDecoys();
    // The oldest backup here, so it is the first that rotation has to remove, upper-case extension
    // included.
    putFile(home.backup(QStringLiteral("Marrowind-Auto-1.JSON")), "{}", backupUtc(2));
    QStringList written;
    // Days 3 to 8 make six backups; with the one from day 2 that is exactly seven, so nothing is
    // removed yet.
    for (int day = 3; day <= 8; ++day)
        written << write(backupUtc(day)).fileName();
    // Seven backups, the old name's one among them.
    EXPECT_EQ(listed().size(), 7);
    EXPECT_TRUE(home.names().contains(QStringLiteral("Marrowind-Auto-1.JSON")));

    // The eighth backup pushes out the one from day 2.
    written << write(backupUtc(9)).fileName();
    EXPECT_FALSE(home.names().contains(QStringLiteral("Marrowind-Auto-1.JSON")));
    // Day 10 pushes out day 3, the first name in `written`. Days 4 to 10 remain, and reversing
    // them gives the newest-first order of the listing.
    written << write(backupUtc(10)).fileName();
    written.removeFirst();
    std::reverse(written.begin(), written.end());
    EXPECT_EQ(listed(), written);
    expectDecoysUntouched();
}

// Where unnamed temporary files are unavailable (NFS, some FUSE file systems) a backup is written
// under a named temporary file first; a kill during the write leaves it behind. The next backup
// removes such leftovers, and only regular files of exactly that name.
TEST_F(BackupManagerTest, TheNextBackupRemovesTemporaryFilesOfAnInterruptedWrite)
{
    const QDateTime old = backupUtc(1, 0);
    // A full backup name, with or without a counter, followed by a dot and exactly six letters or
    // digits.
    const QStringList leftovers{QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.a1B2c3"),
                                QStringLiteral("Lumenrake-Auto-20261210-090000-000-2.json.XyZ789")};
    for (const QString &name : leftovers)
        putFile(home.backup(name), "{\"tasks\": [", old);
    // Each breaks the pattern in one way: five characters, seven characters, an underscore, no
    // time in the name, the other prefix, or no backup name at all.
    const QStringList kept{QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.abc12"),
                           QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.abc1234"),
                           QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.ab_123"),
                           QStringLiteral("Lumenrake-Auto-x.json.abc123"),
                           QStringLiteral("Marrowind-Auto-20261210-090000-000.json.abc123"),
                           QStringLiteral("notes.json.abc123")};
    for (const QString &name : kept)
        putFile(home.backup(name), "the user's", old);
    // The name fits the pattern, but it belongs to a folder, so it has to stay. The link below
    // tests the same for links.
    putFile(home.backup(QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.Dir123/inside.txt")), "kept", old);
    putFile(home.outside(QStringLiteral("target")), "the link's target", old);
    ASSERT_EQ(::symlink(QFile::encodeName(home.outside(QStringLiteral("target"))).constData(),
                        QFile::encodeName(home.backup(QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.Lnk123")))
                            .constData()),
              0);

    // Any successful backup triggers the cleanup; this one has nothing to rotate.
    const BackupSnapshot written = write(backupUtc(2));
    const QStringList names = home.names();
    for (const QString &name : leftovers)
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_EQ(contentsOf(home.backup(name)), "the user's") << name.toStdString();
    EXPECT_EQ(contentsOf(home.backup(QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.Dir123/inside.txt"))),
              "kept");
    EXPECT_TRUE(QFileInfo(home.backup(QStringLiteral("Lumenrake-Auto-20261210-090000-000.json.Lnk123"))).isSymLink());
    EXPECT_EQ(contentsOf(home.outside(QStringLiteral("target"))), "the link's target");
    // The files that stay on disk do not count as backups either.
    EXPECT_EQ(listed(), QStringList{written.fileName()});
}

TEST_F(BackupManagerTest, ABackupOlderThanTheOthersKeepsItself)
{
    // Kept newest first by prepending, to match the listing; the last element is therefore day 10.
    QStringList newer;
    for (int day = 10; day <= 16; ++day)
        newer.prepend(write(backupUtc(day)).fileName());

    // The clock was set back: the new backup is the oldest of all, and still stays.
    const BackupSnapshot back = write(backupUtc(1));
    EXPECT_TRUE(QFile::exists(back.path));
    EXPECT_EQ(back.createdAt, backupUtc(1));
    // Day 10 goes instead, as the oldest of the others, so seven remain with the new one at the
    // end.
    newer.removeLast();
    EXPECT_EQ(listed(), newer + QStringList{back.fileName()});
}

TEST_F(BackupManagerTest, EachFailingStepIsReportedAndOlderBackupsStay)
{
    using Step = BackupError::Step;
    // The error's path is a function because each case gets its own data folder, whose location is
    // known only inside the loop.
    struct Case
    {
        const char *what;
        std::function<void(const ScopedDataHome &, FailingFileSystem &)> arrange;
        Step step;
        std::function<QString(const ScopedDataHome &)> path; // the path the error names
        bool newFileKept;                                    // written before the failure
    };
    // Day 20 is newer than the seven backups of days 1 to 7, and day 1 is the one rotation picks
    // for deletion.
    const QString fresh = stamp(backupUtc(20)) + QStringLiteral(".json");
    const QString oldest = stamp(backupUtc(1)) + QStringLiteral(".json");
    const auto folder = [](const ScopedDataHome &h) { return h.backups(); };
    // The disk case has no arrange step; its size limit is set around the call itself. In the
    // listing case the first listing fails, yet the new file must exist, so that listing has to
    // come after the write.
    const Case cases[] = {
        {"a file where the folder should be",
         [](const ScopedDataHome &h, FailingFileSystem &) { putFile(h.backups(), "not a folder", backupUtc(1)); },
         Step::createFolder, folder, false},
        {"a file where its parent should be",
         [](const ScopedDataHome &h, FailingFileSystem &) {
             putFile(h.dataHome() + QStringLiteral("/Lumenrake"), "not a folder", backupUtc(1));
         },
         Step::createFolder, folder, false},
        {"a full disk", {}, Step::writeFile, [&](const ScopedDataHome &h) { return h.backup(fresh); }, false},
        {"listing during rotation", [](const ScopedDataHome &, FailingFileSystem &fs) { fs.listingsBeforeFailure = 0; },
         Step::listFolder, folder, true},
        {"deleting the oldest", [](const ScopedDataHome &, FailingFileSystem &fs) { fs.failRemoval = true; },
         Step::removeBackup, [&](const ScopedDataHome &h) { return h.backup(oldest); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes over XDG_DATA_HOME for this round, so write() below fills this folder and not the
        // fixture's. The previous value returns at the end of the round.
        ScopedDataHome caseHome;
        FailingFileSystem fs;
        QMap<QString, QByteArray> before;
        // The createFolder cases put a plain file in the folder's path, so there can be no earlier
        // backups and `before` stays empty.
        if (c.step != Step::createFolder) {
            // Seven backups fill the quota, so the next one forces a deletion. Each holds its own
            // day number, which would reveal swapped contents.
            for (int day = 1; day <= 7; ++day)
                write(backupUtc(day), QByteArray::number(day));
            for (const QString &name : caseHome.names())
                before[name] = contentsOf(caseHome.backup(name));
        }
        if (c.arrange)
            c.arrange(caseHome, fs);

        const bool diskFull = c.step == Step::writeFile;
        // 4096 bytes cannot fit under the limit of 1024 set below, so the write breaks off
        // partway. The other cases write 16 bytes without a limit.
        const QByteArray json(diskFull ? 4096 : 16, 'x');
        BackupError error;
        std::optional<BackupSnapshot> snapshot;
        {
            // The limit applies to the whole process, so it ends with this block, before the
            // checks run.
            std::optional<FileSizeLimit> limit;
            if (diskFull)
                limit.emplace(1024);
            snapshot = BackupManager(fs).createBackup(json, backupUtc(20), &error);
        }
        // Also expected when rotation fails after the new file was written: the call reports
        // failure although the backup is on disk.
        EXPECT_FALSE(snapshot);
        EXPECT_EQ(error.step, c.step);
        EXPECT_EQ(error.path, c.path(caseHome));
        EXPECT_FALSE(error.reason.isEmpty());
        EXPECT_TRUE(error.description().contains(error.path));
        EXPECT_TRUE(error.description().contains(error.reason));

        // Every older backup as it was; the new one only when it was written before the failure,
        // and never a temporary file beside them.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(contentsOf(caseHome.backup(it.key())), it.value()) << it.key().toStdString();
        if (c.step == Step::createFolder)
            continue;
        QStringList expected = before.keys();
        if (c.newFileKept)
            expected << fresh;
        // names() is sorted by name, so the expected list has to be too.
        expected.sort();
        EXPECT_EQ(caseHome.names(), expected);
        if (c.newFileKept) {
            EXPECT_EQ(contentsOf(caseHome.backup(fresh)), json);
        }
    }
}

// The reason is built from ENOTDIR through Qt, so the comparison holds in whatever language the
// system words it.
TEST_F(BackupManagerTest, TheErrorSaysWhatFailedInJapaneseWithTheSystemsReason)
{
    putFile(home.backups(), "not a folder", backupUtc(1));
    BackupError error;
    EXPECT_FALSE(BackupManager().createBackup("{}", backupUtc(2), &error));
    EXPECT_EQ(error.description(),
              QStringLiteral("バックアップフォルダ「%1」を作成できません（%2）")
                  .arg(home.backups(), qt_error_string(ENOTDIR)));
}

TEST_F(BackupManagerTest, AFileTimeThatCannotBeSetLeavesTheTimeOfWriting)
{
    FailingFileSystem fs;
    fs.failTimestamp = true;
    // One second of slack, since the file system may stamp files from a coarser clock that lags
    // slightly behind.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const BackupSnapshot snapshot = write(backupUtc(1), "{}", &fs);
    EXPECT_EQ(snapshot.fileName(), stamp(backupUtc(1)) + QStringLiteral(".json"));
    // The requested time lies in March 2025, so this fails if the snapshot repeats it instead of
    // reading the file's real time. The name still follows the request.
    EXPECT_GE(snapshot.createdAt, before);
    EXPECT_EQ(snapshot.createdAt, modifiedAt(snapshot.path));
}

// The two outcomes differ in the optional: an absent folder gives an empty list, an unreadable one
// gives no list and an error.
TEST_F(BackupManagerTest, AnAbsentFolderListsEmptyAndOneThatCannotBeReadFails)
{
    BackupError error;
    const auto absent = BackupManager().backupSnapshots(&error);
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->empty());
    EXPECT_FALSE(QFileInfo::exists(home.backups())); // listing creates nothing

    putFile(home.backups(), "not a folder", backupUtc(1));
    EXPECT_FALSE(BackupManager().backupSnapshots(&error));
    EXPECT_EQ(error.step, BackupError::Step::listFolder);
    EXPECT_EQ(error.path, home.backups());
}

TEST_F(BackupManagerTest, LinksInTheFoldersPathAreResolvedOnce)
{
    const QString real = home.outside(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(real));
    // The data folder does not exist yet, so its path is free for a link.
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(home.dataHome()).constData()), 0);
    // canonicalFilePath() gives an empty string for a path that does not exist, so only the
    // existing part is resolved and the rest is appended.
    const QString resolved = QFileInfo(real).canonicalFilePath() + QStringLiteral("/Lumenrake/Backups");

    // Must be constructed while the link is still in place, because this is when the folder is
    // resolved.
    const BackupManager manager;
    EXPECT_EQ(manager.folder(), resolved);
    EXPECT_FALSE(QFileInfo::exists(resolved)); // construction changes nothing on disk
    // Moving the link afterwards does not move the manager.
    ASSERT_TRUE(QFile::remove(home.dataHome()));
    // A real folder now stands where the link was. A manager that resolved its path on each call
    // would write here, which the last check rules out.
    ASSERT_TRUE(QDir().mkpath(home.dataHome()));
    const std::optional<BackupSnapshot> snapshot = manager.createBackup("{}", backupUtc(1));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->path, resolved + u'/' + stamp(backupUtc(1)) + QStringLiteral(".json"));
    EXPECT_TRUE(QFile::exists(snapshot->path));
    EXPECT_FALSE(QFileInfo::exists(home.backups()));
}
