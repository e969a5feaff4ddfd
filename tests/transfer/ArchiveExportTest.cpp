// The user's export through the root: every record as stored, the clock read for "exportedAt" and
// again for the suggested file name, and the save dialog scripted.

#include "transfer/ArchiveExport.h"
#include "FileSizeLimit.h"
#include "settings/SettingsSheetPresenter.h"
#include "support/EngineFixture.h"
#include "transfer/ArchiveReader.h"
#include "transfer/TransferJob.h"

#include "model/BacklogItem.h"
#include "model/RoutineSchedule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace {

// Answers the save dialog as the test says and remembers what it was asked.
struct ScriptedDialog : ArchiveSaveDialog
{
    std::function<std::optional<QString>(const SaveFileRequest &)> answer;
    std::vector<SaveFileRequest> requests;

    std::optional<QString> chooseSaveFile(const SaveFileRequest &request) override
    {
        requests.push_back(request);
        return answer ? answer(request) : std::nullopt;
    }
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ArchiveExportTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        auto scripted = std::make_unique<ScriptedDialog>();
        dialog = scripted.get();
        root->archiveExport().setSaveDialog(std::move(scripted));
    }

    Archive exported()
    {
        ArchiveError error;
        const std::optional<QByteArray> text = root->archiveExport().archiveJSON(&error);
        EXPECT_TRUE(text) << error.description().toStdString();
        const std::optional<Archive> archive = ArchiveReader::read(text.value_or(QByteArray()), &error);
        EXPECT_TRUE(archive) << error.description().toStdString();
        return archive.value_or(Archive());
    }

    QStringList exportTitles()
    {
        QStringList out;
        for (const TaskRecord &task : exported().tasks)
            out << task.title;
        return out;
    }

    ScriptedDialog *dialog = nullptr;
    QTemporaryDir folder;
};

TEST_F(ArchiveExportTest, AnEmptyStoreWritesEveryRootKey)
{
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1), Qt::UTC));
    EXPECT_EQ(root->archiveExport().archiveJSON().value_or(QByteArray()).toStdString(),
              "{\n"
              "  \"backlog\": [],\n"
              "  \"entries\": [],\n"
              "  \"exportedAt\": \"2026-12-14T00:00:01Z\",\n"
              "  \"plans\": [],\n"
              "  \"projects\": [],\n"
              "  \"reviews\": [],\n"
              "  \"routines\": [],\n"
              "  \"tags\": [],\n"
              "  \"tasks\": [],\n"
              "  \"version\": 1\n"
              "}\n");
}

TEST_F(ArchiveExportTest, WritesEveryRecordExactlyAsStoredInTheContextsOrder)
{
    TaskItem *later = addTask(QStringLiteral("後"), 25, 5);
    later->setActualMinutes(12);
    TaskItem *deleted = addTask(QStringLiteral("削除済み"), 25, 1);
    deleted->softDelete(clock.current());
    deleted->setActualSecondsStorage(-30);
    deleted->setNote(QStringLiteral("メモ"));
    auto *entry = root->modelContext().insert(
        std::make_unique<TimeEntry>(later->id(), clock.current(), TimeEntryType::work));
    root->modelContext().insert(std::make_unique<RoutineItem>(QStringLiteral("日報"), 10, RecurrenceType::daily, 2));
    root->modelContext().insert(std::make_unique<BacklogItem>(QStringLiteral("本"), QString(), QStringLiteral("  "), 30,
                                                              std::nullopt, QList<QUuid>{}));
    root->lifecycle().ensureTodayPlan();

    const Archive archive = exported();
    // Nothing filtered or sorted: the soft-deleted task comes second, as it arrived.
    ASSERT_EQ(archive.tasks.size(), 2u);
    EXPECT_EQ(archive.tasks[0].title, QStringLiteral("後"));
    EXPECT_EQ(archive.tasks[1].deletedAt, deleted->deletedAt());
    // Texts as their accessors read them; seconds exactly as stored, absent and negative alike.
    EXPECT_EQ(archive.tasks[0].note, QString());
    EXPECT_EQ(archive.tasks[0].firstAction, QString());
    EXPECT_FALSE(archive.tasks[0].actualSeconds);
    EXPECT_EQ(archive.tasks[0].actualMinutes, 12);
    EXPECT_EQ(archive.tasks[1].actualSeconds, -30);
    EXPECT_EQ(archive.tasks[1].note, QStringLiteral("メモ"));
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_EQ(archive.entries[0].id, entry->id());
    EXPECT_FALSE(archive.entries[0].endedAt);
    EXPECT_FALSE(archive.entries[0].durationSeconds);
    EXPECT_EQ(archive.routines.at(0).defaultNote, QString());
    EXPECT_EQ(archive.backlog.at(0).firstAction, QString());
    EXPECT_FALSE(archive.plans.at(0).conditionRaw);

    // A kind whose fetch fails comes from the live query instead, in its order (by sortOrder).
    root->modelContext().setFaults({[](RecordType type) {
                                        return type == RecordType::TaskItem
                                            ? std::optional<QString>(QStringLiteral("fetch failed"))
                                            : std::nullopt;
                                    },
                                    {}});
    EXPECT_EQ(exportTitles(), (QStringList{QStringLiteral("削除済み"), QStringLiteral("後")}));
    EXPECT_EQ(exported().entries.size(), 1u);
}

TEST_F(ArchiveExportTest, ReadsTheClockOnceForTheArchiveAndAgainForTheFileName)
{
    addTask(QStringLiteral("a"), 25, 1);
    // Each read of the clock moves it on by a second; the first falls half a second before local
    // midnight (Asia/Tokyo), the second after it.
    int reads = 0;
    QDateTime next = zonedTime(kZone, 2026, 12, 14, 23, 59, 59).addMSecs(500);
    Clock::setSource([&] {
        ++reads;
        const QDateTime now = next;
        next = next.addSecs(1);
        return now;
    });
    dialog->answer = [](const SaveFileRequest &) { return std::nullopt; };

    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(dialog->requests.size(), 1u);
    EXPECT_EQ(dialog->requests[0].suggestedName, QStringLiteral("Lumenrake-2026-12-15.json"));
    EXPECT_EQ(dialog->requests[0].title, QStringLiteral("Lumenrakeデータを書き出す"));
    EXPECT_EQ(dialog->requests[0].nameFilter, QStringLiteral("JSON (*.json)"));
    EXPECT_EQ(dialog->requests[0].defaultSuffix, QStringLiteral("json"));

    reads = 0;
    next = zonedTime(kZone, 2026, 12, 14, 23, 59, 59).addMSecs(500);
    EXPECT_EQ(exported().exportedAt, zonedTime(kZone, 2026, 12, 14, 23, 59, 59));
    EXPECT_EQ(reads, 1);
    Clock::setSource([this] { return clock.current(); });
}

TEST_F(ArchiveExportTest, WritesTheChosenFileWithTheTextMadeBeforeTheDialog)
{
    TaskItem *task = addTask(QStringLiteral("書き出す前"), 25, 1);
    const QByteArray expected = root->archiveExport().archiveJSON().value_or(QByteArray());
    const QString chosen = folder.filePath(QStringLiteral("自分の名前.json"));
    dialog->answer = [&](const SaveFileRequest &) {
        task->setTitle(QStringLiteral("ダイアログの間に変更"));
        return std::optional<QString>(chosen);
    };

    EXPECT_EQ(root->archiveExport().exportData(), QStringLiteral("自分の名前.json に書き出しました。"));
    EXPECT_EQ(contents(chosen), expected);
    // Export changes nothing in the store.
    EXPECT_EQ(task->title(), QStringLiteral("ダイアログの間に変更"));
}

TEST_F(ArchiveExportTest, InTheBackgroundTheArchiveIsMadeBeforeTheDialogThenCopiedIntoTheFile)
{
    root->archiveExport().setInBackground(true);
    addTask(QStringLiteral("保存前の仕事"), 25, 1);
    addTask(QStringLiteral("もう一つ"), 10, 2);
    const QString chosen = folder.filePath(QStringLiteral("裏で.json"));
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(chosen); };

    // Nothing to say yet: the line comes with the jobs, and what was pending is saved first.
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    EXPECT_FALSE(root->modelContext().hasChanges());
    TransferJob *archive = root->archiveExport().job();
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->kind(), TransferJob::Kind::exportArchive);
    EXPECT_TRUE(archive->canCancel());
    // The dialog waits for the whole archive; then the copy into the chosen file follows.
    archive->waitForFinished();
    ASSERT_EQ(dialog->requests.size(), 1u);
    EXPECT_EQ(archive->message(), std::nullopt);
    EXPECT_EQ(archive->done(), archive->total());
    EXPECT_EQ(archive->total(),
              qint64(exported().tasks.size() + exported().plans.size() + exported().reviews.size()
                     + exported().entries.size() + exported().routines.size()));
    TransferJob *copy = root->archiveExport().job();
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, archive);
    EXPECT_EQ(copy->kind(), TransferJob::Kind::exportArchive);
    bool finished = false;
    QObject::connect(copy, &TransferJob::finished, [&finished] { finished = true; });
    copy->waitForFinished();
    EXPECT_TRUE(finished);
    EXPECT_EQ(copy->message(), QStringLiteral("裏で.json に書き出しました。"));
    EXPECT_EQ(copy->done(), archive->total());
    // The file is the archive the records in memory give, and nothing else is left anywhere.
    EXPECT_EQ(contents(chosen), root->archiveExport().archiveJSON().value_or(QByteArray()));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("裏で.json")});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Lumenrake-Export.pending"))));
    // The jobs go once their ends were delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(root->archiveExport().job(), nullptr);

    // A folder that is not there: the reason, as from memory.
    const QString missing = folder.filePath(QStringLiteral("ない/archive.json"));
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(missing); };
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    const std::optional<QString> failure = root->archiveExport().job()->message();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("書き出せませんでした: archive.json に書き込めません（")))
        << failure->toStdString();
    QCoreApplication::processEvents();

    // The dialog cancelled: nothing said, nothing written.
    dialog->answer = [](const SaveFileRequest &) { return std::nullopt; };
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    TransferJob *unanswered = root->archiveExport().job();
    ASSERT_TRUE(unanswered);
    unanswered->waitForFinished();
    EXPECT_EQ(unanswered->message(), std::nullopt);
    EXPECT_EQ(root->archiveExport().job(), unanswered);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->archiveExport().job(), nullptr);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("裏で.json")});

    // Cancelled while the archive is made (or just after): no dialog, nothing said or written.
    dialog->requests.clear();
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    TransferJob *cancelled = root->archiveExport().job();
    ASSERT_TRUE(cancelled);
    cancelled->cancel();
    cancelled->waitForFinished();
    EXPECT_EQ(cancelled->message(), std::nullopt);
    EXPECT_TRUE(dialog->requests.empty());
    EXPECT_EQ(root->archiveExport().job(), cancelled);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->archiveExport().job(), nullptr);
}

// The archive comes first, so a store that cannot be written as one ends the export with its
// reason, in the sheet's line, and no dialog ever opens.
TEST_F(ArchiveExportTest, AnArchiveThatFailsInTheBackgroundEndsTheExportBeforeAnyDialog)
{
    root->archiveExport().setInBackground(true);
    addTask(QStringLiteral("a"), 25, 1);
    addTask(QStringLiteral("b"), 25, std::numeric_limits<double>::infinity());
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(folder.filePath("x.json")); };
    SettingsSheetPresenter sheet(
        root->settingsOperations(), nullptr,
        SettingsDataActions::of(root->archiveExport(), root->archiveImport(), root->automaticBackup()));

    sheet.exportData();
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    ASSERT_TRUE(sheet.transferMessage());
    EXPECT_TRUE(sheet.transferMessage()->startsWith(QStringLiteral("書き出せませんでした: tasks[")))
        << sheet.transferMessage()->toStdString();
    EXPECT_TRUE(
        sheet.transferMessage()->endsWith(QStringLiteral("].sortOrder: 有限の数値ではないため、JSONで表せません。")));
    EXPECT_TRUE(dialog->requests.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_FALSE(sheet.transferProgress());

    // Once the store can be written again, the sheet follows the archive and then the copy to
    // the end.
    root->modelContext().records<TaskItem>().back()->setSortOrder(2);
    QCoreApplication::processEvents();
    sheet.exportData();
    root->archiveExport().job()->waitForFinished();
    EXPECT_EQ(dialog->requests.size(), 1u);
    ASSERT_TRUE(sheet.transferProgress());
    EXPECT_EQ(sheet.transferProgress()->cancelAccessible, QStringLiteral("書き出しをキャンセル"));
    root->archiveExport().job()->waitForFinished();
    EXPECT_EQ(sheet.transferMessage(), QStringLiteral("x.json に書き出しました。"));
    EXPECT_FALSE(sheet.transferProgress());
}

namespace {

// A file in a folder whose disk is full: it opens, but every write fails as the system's would.
class FullDiskFile : public QFile
{
protected:
    qint64 writeData(const char *, qint64) override
    {
        setErrorString(qt_error_string(ENOSPC));
        return -1;
    }
};

// Where the archive may wait while the dialog asks: nowhere in the store's folder, whose disk is
// full (the file cannot be made, or it takes no byte), and where the test says elsewhere.
struct FullStoreFolder
{
    enum class Refuses { theFile, everyWrite };
    Refuses refuses;
    QString storeFolder;
    QStringList asked;

    std::shared_ptr<QFile> make(const QString &folder, QString *systemError)
    {
        asked << folder;
        if (folder != storeFolder) {
            *systemError = QStringLiteral("only the store's folder was expected");
            return nullptr;
        }
        if (refuses == Refuses::theFile) {
            *systemError = qt_error_string(ENOSPC);
            return nullptr;
        }
        auto file = std::make_shared<FullDiskFile>();
        file->setFileName(QDir(folder).filePath(QStringLiteral("full-disk")));
        if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            return nullptr;
        QFile::remove(file->fileName()); // open, it goes on without a name
        return file;
    }
};

} // namespace

// A full disk under the store does not keep the user from exporting to another: the dialog asks at
// once and the archive goes straight into the chosen file, leaving nothing anywhere else.
TEST_F(ArchiveExportTest, AFullStoreFolderExportsStraightIntoTheChosenFile)
{
    root->archiveExport().setInBackground(true);
    addTask(QStringLiteral("満杯の日の仕事"), 25, 1);
    addTask(QStringLiteral("もう一つ"), 10, 2);
    ASSERT_TRUE(root->modelContext().save());
    const QStringList storeFolderBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QString chosen = folder.filePath(QStringLiteral("別の場所.json"));
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(chosen); };

    for (const FullStoreFolder::Refuses refuses :
         {FullStoreFolder::Refuses::theFile, FullStoreFolder::Refuses::everyWrite}) {
        SCOPED_TRACE(int(refuses));
        QFile::remove(chosen);
        dialog->requests.clear();
        auto full = std::make_shared<FullStoreFolder>(FullStoreFolder{refuses, dir.path(), {}});
        root->archiveExport().setWaitingFileMaker(
            [full](const QString &folder, QString *error) { return full->make(folder, error); });

        EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
        ASSERT_TRUE(root->archiveExport().job());
        root->archiveExport().job()->waitForFinished();
        EXPECT_EQ(full->asked, QStringList{dir.path()});
        EXPECT_EQ(root->archiveExport().job()->message(), std::nullopt);
        ASSERT_EQ(dialog->requests.size(), 1u);
        TransferJob *direct = root->archiveExport().job();
        ASSERT_TRUE(direct);
        direct->waitForFinished();
        EXPECT_EQ(direct->message(), QStringLiteral("別の場所.json に書き出しました。"));
        EXPECT_GT(direct->total(), 0);
        EXPECT_EQ(direct->done(), direct->total());
        EXPECT_EQ(contents(chosen), root->archiveExport().archiveJSON().value_or(QByteArray()));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("別の場所.json")});
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), storeFolderBefore);
        QCoreApplication::processEvents();
    }

    // The chosen file's disk full too: its reason, and the file there before is kept.
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("the previous export");
    }
    std::optional<FileSizeLimit> limit;
    dialog->answer = [&](const SaveFileRequest &) {
        limit.emplace(64); // from the dialog on, before the file is written
        return std::optional<QString>(chosen);
    };
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    ASSERT_TRUE(limit);
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    const std::optional<QString> failure = root->archiveExport().job()->message();
    limit.reset();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("書き出せませんでした: 別の場所.json に書き込めません（")))
        << failure->toStdString();
    EXPECT_EQ(contents(chosen), QByteArray("the previous export"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("別の場所.json")});
    QCoreApplication::processEvents();

    // The dialog cancelled: nothing said, nothing written.
    dialog->answer = [](const SaveFileRequest &) { return std::nullopt; };
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    EXPECT_EQ(root->archiveExport().job()->message(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->archiveExport().job(), nullptr);
    EXPECT_EQ(contents(chosen), QByteArray("the previous export"));
}

// Where the file system has no unnamed temporary files, the chosen file is written under a
// temporary name beside it first, and a kill meanwhile leaves that behind with the export's note.
// The next export, or the next start, removes it: regular files of exactly that name only.
TEST_F(ArchiveExportTest, WhatAnInterruptedExportLeftBesideItsFileIsRemovedNextTime)
{
    const QString target = folder.filePath(QStringLiteral("my export.json"));
    const QStringList leftovers{QStringLiteral("my export.json.a1B2c3"), QStringLiteral("my export.json.ZZZZZZ")};
    const QStringList others{QStringLiteral("my export.json"), QStringLiteral("my export.json.backup.old"),
                             QStringLiteral("my export.json.a1B2c"), QStringLiteral("other.json.a1B2c3"),
                             QStringLiteral("my export.jsonXa1B2c3")};
    const auto lay = [&] {
        for (const QString &name : leftovers + others) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("partial");
        }
        QDir(folder.path()).mkdir(QStringLiteral("my export.json.f0lder"));
        QFile::link(folder.filePath(QStringLiteral("other.json.a1B2c3")),
                    folder.filePath(QStringLiteral("my export.json.l1nk00")));
        QFile note(dir.filePath(QStringLiteral("Lumenrake-Export.pending")));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(target.toUtf8());
    };
    const auto left = [&] {
        QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        names.sort();
        return names;
    };
    QStringList kept = others
        + QStringList{QStringLiteral("my export.json.f0lder"), QStringLiteral("my export.json.l1nk00")};
    kept.sort();

    lay();
    root->archiveExport().removeInterruptedWrite();
    EXPECT_EQ(left(), kept);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Lumenrake-Export.pending"))));

    // The next export, to another file, whichever way it ends.
    for (const QString &name : kept) {
        if (!QDir(folder.path()).remove(name))
            QDir(folder.path()).rmdir(name);
    }
    lay();
    dialog->answer = [](const SaveFileRequest &) { return std::nullopt; };
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    EXPECT_EQ(left(), kept);
    // Nothing is noted once an export is over.
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(folder.filePath("new.json")); };
    EXPECT_EQ(root->archiveExport().exportData(), QStringLiteral("new.json に書き出しました。"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Lumenrake-Export.pending"))));
}

namespace {

// The archive waiting for its copy, which runs a check each time the copy reads from it: the moment
// a kill would find the export's write under way.
class ArchiveExportWatchedArchive : public QFile
{
public:
    std::function<void()> whileCopied;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (whileCopied)
            whileCopied();
        return QFile::readData(data, maxSize);
    }
};

} // namespace

// The store's disk full: the note of the file being written cannot be written beside the store, so
// it goes to the spare folder; a kill while the export writes leaves it there, and the next start
// removes what the write left beside the chosen file, and the note.
TEST_F(ArchiveExportTest, AnExportWhoseNoteFindsNoRoomBesideTheStoreNotesItElsewhere)
{
    root->archiveExport().setInBackground(true);
    addTask(QStringLiteral("満杯の日の仕事"), 25, 1);
    ASSERT_TRUE(root->modelContext().save());
    // The note's place beside the store takes nothing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Lumenrake-Export.pending")));
    QTemporaryDir spare;
    root->archiveExport().setSpareNoteFolder(spare.path());
    const QString chosen = folder.filePath(QStringLiteral("別の場所.json"));
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(chosen); };

    std::mutex seenMutex;
    QMap<QString, QByteArray> notedWhileCopied;
    root->archiveExport().setWaitingFileMaker([&](const QString &storeFolder, QString *) {
        auto file = std::make_shared<ArchiveExportWatchedArchive>();
        file->setFileName(QDir(storeFolder).filePath(QStringLiteral("waiting")));
        if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            return std::shared_ptr<QFile>();
        QFile::remove(file->fileName());
        file->whileCopied = [&] {
            const std::lock_guard lock(seenMutex);
            for (const QString &name : QDir(spare.path()).entryList(QDir::Files))
                notedWhileCopied[name] = contents(QDir(spare.path()).filePath(name));
        };
        return std::shared_ptr<QFile>(file);
    });

    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    ASSERT_TRUE(root->archiveExport().job());
    root->archiveExport().job()->waitForFinished();
    EXPECT_EQ(root->archiveExport().job()->message(), QStringLiteral("別の場所.json に書き出しました。"));
    QCoreApplication::processEvents();
    {
        const std::lock_guard lock(seenMutex);
        ASSERT_EQ(notedWhileCopied.size(), 1) << QStringList(notedWhileCopied.keys()).join(u' ').toStdString();
        EXPECT_EQ(notedWhileCopied.first(), QFileInfo(chosen).absoluteFilePath().toUtf8());
    }
    // Nothing is noted once the export is over.
    EXPECT_TRUE(QDir(spare.path()).isEmpty());

    // What a kill during that write leaves: the note in the spare folder and the temporary file.
    {
        const std::lock_guard lock(seenMutex);
        QFile note(QDir(spare.path()).filePath(notedWhileCopied.firstKey()));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(notedWhileCopied.first());
    }
    {
        QFile half(chosen + QStringLiteral(".x7Yq2Z"));
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write("{\"version\": 1, \"ta");
    }
    root->archiveExport().removeInterruptedWrite();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("別の場所.json")});
    EXPECT_TRUE(QDir(spare.path()).isEmpty());
}

TEST_F(ArchiveExportTest, CancellingWritesNothingAndSaysNothing)
{
    addTask(QStringLiteral("a"), 25, 1);
    dialog->answer = [](const SaveFileRequest &) { return std::nullopt; };
    EXPECT_EQ(root->archiveExport().exportData(), std::nullopt);
    EXPECT_EQ(dialog->requests.size(), 1u);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ArchiveExportTest, AFailedWriteReportsItAndLeavesAnExistingFileUnchanged)
{
    addTask(QStringLiteral("a"), 25, 1);
    const QString failed = QStringLiteral("書き出せませんでした: ");

    const QString missing = folder.filePath(QStringLiteral("ない/archive.json"));
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(missing); };
    const std::optional<QString> missingFolder = root->archiveExport().exportData();
    ASSERT_TRUE(missingFolder);
    EXPECT_TRUE(missingFolder->startsWith(failed + QStringLiteral("archive.json に書き込めません（")))
        << missingFolder->toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    const QString existing = folder.filePath(QStringLiteral("old.json"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the previous export");
    }
    dialog->answer = [&](const SaveFileRequest &) { return std::optional<QString>(existing); };
    std::optional<QString> fullDisk;
    {
        FileSizeLimit limit(64);
        fullDisk = root->archiveExport().exportData();
    }
    ASSERT_TRUE(fullDisk);
    EXPECT_TRUE(fullDisk->startsWith(failed + QStringLiteral("old.json に書き込めません（")))
        << fullDisk->toStdString();
    EXPECT_EQ(contents(existing), QByteArray("the previous export"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.json")});
}

TEST_F(ArchiveExportTest, ANonFiniteSortOrderFailsBeforeAnyDialog)
{
    addTask(QStringLiteral("a"), 25, 1);
    addTask(QStringLiteral("b"), 25, std::nan(""));
    EXPECT_EQ(root->archiveExport().exportData(),
              QStringLiteral("書き出せませんでした: tasks[1].sortOrder: 有限の数値ではないため、JSONで表せません。"));
    EXPECT_TRUE(dialog->requests.empty());
}

} // namespace

// With only the recent days in memory, an export must read the rest of the store first; when that
// read fails it fails too, instead of writing the recent records as if they were everything.
TEST_F(ArchiveExportTest, AHistoryThatCannotBeReadFailsTheExportInsteadOfWritingPartOfIt)
{
    addTask(QStringLiteral("半年前"), 25, 1, clock.current().addDays(-200));
    addTask(QStringLiteral("今日"), 25, 2);
    ASSERT_TRUE(root->modelContext().save());
    root.reset();

    for (const bool breakTheStore : {false, true}) {
        auto context = ModelContext::open(storePath(), nullptr, StoreLoading::recent);
        ASSERT_TRUE(context);
        ASSERT_FALSE(context->isHistoryComplete());
        if (breakTheStore) {
            // Another program takes the tasks away under the open store.
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(storePath().toUtf8().constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "DROP TABLE TaskItem", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        WindowState lazyWindow([](std::function<void()>, int) {}); // this root's own, shown nowhere
        AppRoot lazy(std::move(context), std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.conf"))),
                     lazyWindow);
        ArchiveError error;
        const std::optional<QByteArray> text = lazy.archiveExport().archiveJSON(&error);
        if (breakTheStore) {
            EXPECT_FALSE(text);
            EXPECT_EQ(error.kind, ArchiveError::Kind::historyUnreadable);
            EXPECT_FALSE(lazy.modelContext().isHistoryComplete());
            continue;
        }
        ASSERT_TRUE(text) << error.description().toStdString();
        const std::optional<Archive> archive = ArchiveReader::read(*text, &error);
        ASSERT_TRUE(archive);
        QStringList titles;
        for (const TaskRecord &task : archive->tasks)
            titles << task.title;
        titles.sort();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("今日"), QStringLiteral("半年前")}));
    }
}
