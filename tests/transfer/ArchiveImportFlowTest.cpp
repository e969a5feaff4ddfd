// The import as the settings sheet runs it, through the root, with the file dialog and the
// questions scripted: what is read, asked, backed up, imported and repaired, and what every way out
// leaves behind.

#include "transfer/ArchiveImportFlow.h"
#include "BackupFolder.h"
#include "ImportScripts.h"
#include "MalformedArchives.h"
#include "support/EngineFixture.h"
#include "support/UnreadableHistory.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveWriter.h"
#include "transfer/AutomaticBackup.h"
#include "transfer/MarkdownTransfer.h"
#include "transfer/TransferJob.h"

#include "model/BacklogItem.h"
#include "model/RoutineSchedule.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <future>
#include <limits>

namespace {

// The fixed start of a failed import's line, with the reason following it. Tests that check only
// this start leave the reason open.
const QString kImportFailed = QStringLiteral("読み込めませんでした: ");
// The whole line, used for a cancel at a question as well as for a cancelled job.
const QString kCancelled = QStringLiteral("読み込みをキャンセルしました。");

// Counts the planning repair and looks at the day as it finds it.
struct RecordingPlanning : PlanningHooks
{
    // Optional. It lets a test look at the day at the moment of the repair, which cannot be seen
    // any more once the import has returned.
    std::function<void()> onReconcile;
    int reconciled = 0;
    void reconcileInterruptedPlanningBacklogMoves() override
    {
        // Counted before the callback runs, so a callback that reads the counter already sees its
        // own call.
        ++reconciled;
        if (onReconcile)
            onReconcile();
    }
    // The remaining hooks do nothing; no test here depends on them.
    void commitPlanningBacklogMoves() override {}
    void closePlanningSession() override {}
    void presentPlanning() override {}
    void launchPresentationCheck() override {}
};

class ArchiveImportFlowTest : public EngineFixture
{
protected:
    ScopedDataHome home;
    // Not owned: the import flow of the current root holds the object. The pointer goes stale
    // together with that root, so after a reopening plug() must run before the next scripted
    // import.
    ScriptedImportDialogs *dialogs = nullptr;
    RecordingPlanning planning;

    void SetUp() override
    {
        EngineFixture::SetUp();
        plug();
    }

    // Dialogs and planning hooks are set on the root, so every new root needs this call again. The
    // raw pointer is taken before the move, because afterwards the unique_ptr is empty.
    void plug()
    {
        auto scripted = std::make_unique<ScriptedImportDialogs>();
        dialogs = scripted.get();
        root->archiveImport().setDialogs(std::move(scripted));
        root->setPlanningHooks(&planning);
    }

    // Opening with WriteOnly truncates, so a second call with the same name replaces the file. The
    // loops below use that. The bytes are flushed when the QFile goes out of scope on return.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    // The name is fixed, so a test has one such archive at a time and a second call overwrites the
    // first.
    QString archiveFile(const Archive &archive)
    {
        const QString path = dir.filePath(QStringLiteral("archive.json"));
        QString error;
        EXPECT_TRUE(writeArchiveFile(archive, path, &error)) << error.toStdString();
        return path;
    }

    // With the default answers the import goes through as far as it can: 0 is "import" at the
    // confirmation, and 1 is "import" at the question after a failed backup, where the buttons
    // stand the other way round. The recorded questions are cleared and so belong to one import,
    // while the recorded dialog requests add up over a test.
    std::optional<QString> importFile(const QString &path, std::vector<std::optional<int>> answers = {0, 1})
    {
        dialogs->file = path;
        dialogs->answers = std::move(answers);
        dialogs->questions.clear();
        return root->archiveImport().importData();
    }

    // An empty store in place of the current one.
    void freshStore()
    {
        queued.clear();
        // The root goes before the files, so that they are not removed from under an open store.
        root.reset();
        // SQLite in WAL mode can hold committed rows in the -wal file, with -shm as its index. A
        // leftover of either must not sit beside the new database.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(storePath() + suffix);
        open();
        plug();
    }

    // A hash of the main database file. Two equal results mean its bytes did not change, and a
    // mismatch prints 32 bytes instead of a whole database.
    QByteArray storeBytes()
    {
        QFile store(storePath());
        EXPECT_TRUE(store.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(store.readAll(), QCryptographicHash::Sha256);
    }

    // The number decides the id: a record made with n can be found as uuid(n), and two records
    // made with the same n share one id. Tests use that to build duplicates.
    TaskRecord taskRecord(int n, const QString &title, const QDateTime &planned, const QString &status)
    {
        return archiveTaskRecord(n, title, planned, status, at(1, 9));
    }
};

TEST_F(ArchiveImportFlowTest, RefusalsAndCancellationsChangeNothingAndBackNothingUp)
{
    addTask(QStringLiteral("既存"), 20, 1);
    // Saved first, so the hash below is that of a store at rest and hasChanges() can be expected
    // to stay false in every case.
    ASSERT_TRUE(root->modelContext().save());
    const QByteArray before = storeBytes();

    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    // Opening a FIFO for reading normally blocks until a writer appears. A flow that opened the
    // path before looking at its kind would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Sparse: its size is past the limit, and nothing of it is ever read.
    const QString huge = dir.filePath(QStringLiteral("huge.json"));
    {
        QFile out(huge);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // One byte past the limit, the smallest size that has to be refused.
        ASSERT_TRUE(out.resize(ArchiveImportFlow::kMaxArchiveBytes + 1));
    }
    const QString valid = file(QStringLiteral("valid.json"), QByteArray::fromStdString(minimalArchive().dump()));

    struct Case
    {
        std::string name;
        std::optional<QString> path;
        // The refused files come with answer 0, which would confirm. If one of them got as far as
        // a question, the import would go on and the later checks would catch it.
        std::vector<std::optional<int>> answers;
        std::optional<QString> expected; // the start of the returned text
        // How many questions may have been asked. 0 means the import ended before the
        // confirmation, 1 that it ended at it.
        size_t questions;
    };
    // Where the expected text is just the prefix, the reason is left open. /dev/zero never ends,
    // so it too must be refused by its kind and not by its size. In the text that is not UTF-8,
    // the byte E9 opens a three-byte sequence but a quote follows it.
    const Case cases[] = {
        {"the file dialog closed", std::nullopt, {}, std::nullopt, 0},
        {"an empty object", file(QStringLiteral("empty.json"), "{}"), {0}, kImportFailed, 0},
        {"version 2",
         file(QStringLiteral("v2.json"), QByteArray::fromStdString(edited([](json &d) { d["version"] = 2; }))),
         {0},
         kImportFailed + QStringLiteral("このJSON形式（version 2）にはまだ対応していません。"),
         0},
        {"a named pipe", fifo, {0}, kImportFailed + QStringLiteral("pipe.json は通常のファイルではありません。"), 0},
        {"a folder", dir.path(), {0}, kImportFailed, 0},
        {"a device",
         QStringLiteral("/dev/zero"),
         {0},
         kImportFailed + QStringLiteral("zero は通常のファイルではありません。"),
         0},
        {"a file past the size limit",
         huge,
         {0},
         kImportFailed + QStringLiteral("huge.json は大きすぎます（上限 512 MB）。"),
         0},
        {"not UTF-8",
         file(QStringLiteral("latin1.json"), "{\"version\":1,\"title\":\"caf\xE9\"}"),
         {0},
         kImportFailed + QStringLiteral("latin1.json はUTF-8のテキストではありません。"),
         0},
        {"a file that is not there", dir.filePath(QStringLiteral("missing.json")), {0}, kImportFailed, 0},
        {"the confirmation declined", valid, {1}, kCancelled, 1},
        {"the confirmation closed", valid, {std::nullopt}, kCancelled, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a path is played as an empty path. The dialog that gives no value at all
        // is tried separately after the loop.
        const std::optional<QString> result = importFile(c.path.value_or(QString()), c.answers);
        if (c.expected) {
            ASSERT_TRUE(result);
            EXPECT_TRUE(result->startsWith(*c.expected)) << result->toStdString();
        } else {
            EXPECT_EQ(result, std::nullopt);
        }
        EXPECT_EQ(dialogs->questions.size(), c.questions);
        EXPECT_TRUE(home.names().isEmpty()) << "a backup was written";
        EXPECT_EQ(root->day().tasks.records().size(), 1u);
        EXPECT_FALSE(root->modelContext().hasChanges());
        // Compared after every case and not only at the end, so a failure names the case that
        // wrote to the store.
        EXPECT_EQ(storeBytes(), before);
    }
    dialogs->file.reset();
    EXPECT_EQ(root->archiveImport().importData(), std::nullopt);
    // Every import opens the file dialog exactly once, whatever becomes of it: 11 cases and the
    // call above make 12 requests.
    ASSERT_EQ(dialogs->requests.size(), std::size(cases) + 1);
    EXPECT_EQ(dialogs->requests.front().title, QStringLiteral("Lumenrakeデータを読み込む"));
    EXPECT_EQ(dialogs->requests.front().nameFilter, QStringLiteral("JSON (*.json)"));
    EXPECT_EQ(planning.reconciled, 0);
}

// The file dialog opens in the automatic backups' folder: restoring one is the usual import.
TEST_F(ArchiveImportFlowTest, TheFileDialogOpensInTheBackupsFolder)
{
    // An empty path ends the import at once, but the request with its folder has been recorded by
    // then.
    EXPECT_EQ(importFile(QString()), std::nullopt);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].folder, home.backups());
}

TEST_F(ArchiveImportFlowTest, EveryMalformedArchiveOfTheReaderIsRefusedBeforeAnyQuestion)
{
    addTask(QStringLiteral("既存"), 20, 1);
    ASSERT_TRUE(root->modelContext().save());
    const QByteArray before = storeBytes();
    for (const MalformedArchive &c : malformedArchives()) {
        SCOPED_TRACE(c.name);
        // The default answers would confirm the import and even go on without a backup, so a
        // malformed text that slipped through would reach the store and change its hash.
        const std::optional<QString> result = importFile(
            file(QStringLiteral("malformed.json"), QByteArray::fromStdString(c.text)));
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->startsWith(kImportFailed)) << result->toStdString();
        EXPECT_TRUE(dialogs->questions.empty());
        EXPECT_TRUE(home.names().isEmpty());
        EXPECT_EQ(storeBytes(), before);
    }
}

TEST_F(ArchiveImportFlowTest, ReadsOnlyARegularFileWithinTheLimitWhateverItsSize)
{
    const QString path = file(QStringLiteral("small.json"), QByteArray(100, 'x'));
    // The limit is inclusive: 100 bytes pass with a limit of 100 and are refused with 99.
    EXPECT_EQ(std::get<QByteArray>(ArchiveImportFlow::readArchiveFile(path, 100)), QByteArray(100, 'x'));
    const auto refused = ArchiveImportFlow::readArchiveFile(path, 99);
    ASSERT_TRUE(std::holds_alternative<QString>(refused));
    // The limit is shown in whole megabytes, rounded down, so 99 bytes read as 0 MB.
    EXPECT_EQ(std::get<QString>(refused), QStringLiteral("small.json は大きすぎます（上限 0 MB）。"));
    // A link to a regular file is followed.
    const QString link = dir.filePath(QStringLiteral("link.json"));
    // The check of the kind applies to the target of the link and not to the link itself.
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_TRUE(std::holds_alternative<QByteArray>(ArchiveImportFlow::readArchiveFile(link)));
    // Cut inside a character, an overlong form, a surrogate: not UTF-8.
    for (const QByteArray &bytes : {QByteArray("ab\xE3\x81"), QByteArray("\xC0\xAF"), QByteArray("\xED\xA0\x80")}) {
        // E3 announces three bytes and only two come. C0 AF would be the slash spelled in two
        // bytes. ED A0 80 would be U+D800, half of a surrogate pair. A decoder that replaces or
        // tolerates such bytes would let them pass.
        EXPECT_TRUE(std::holds_alternative<QString>(
            ArchiveImportFlow::readArchiveFile(file(QStringLiteral("bad.json"), bytes))));
    }
    // The counterpart: a byte order mark, a three-byte and a four-byte character are all valid and
    // must not be refused.
    EXPECT_TRUE(std::holds_alternative<QByteArray>(ArchiveImportFlow::readArchiveFile(
        file(QStringLiteral("good.json"), "\xEF\xBB\xBF{\"名\":\"\xF0\x9F\x8C\x85\"}"))));
}

TEST_F(ArchiveImportFlowTest, ConfirmedImportBacksUpImportsRepairsTheDayAndSelects)
{
    TaskItem *kept = addTask(QStringLiteral("既存"), 20, 1);
    // Completed, so it is not an active task and cannot be what the import selects at the end. Any
    // change of selection is therefore the import's doing.
    kept->setStatus(TaskStatus::completed);
    root->day().setSelectedTaskID(kept->id());
    ASSERT_TRUE(root->modelContext().save());
    // Taken before the import, to be compared with the backup file further down.
    const QByteArray storedBefore = root->archiveExport().archiveJSON().value_or(QByteArray());

    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 20);
    // A planned task of an earlier day, without a copy: carried over to today.
    TaskRecord friday = taskRecord(1, QStringLiteral("金曜の続き"), at(11, 0), QStringLiteral("planned"));
    // A task of an earlier day with an entry left open there.
    TaskRecord left = taskRecord(2, QStringLiteral("走ったまま"), at(11, 0), QStringLiteral("running"));
    // Together with the open entry below this is a task left running on the 11th, three days
    // before the imported tasks of the 14th.
    left.hasStarted = true;
    left.startedAt = at(11, 10);
    // This record and the next share the id uuid(3). The later one wins, which is why only its
    // title is found afterwards.
    TaskRecord twice = taskRecord(3, QStringLiteral("一度目"), at(14, 0), QStringLiteral("completed"));
    TaskRecord again = taskRecord(3, QStringLiteral("二度目"), at(14, 0), QStringLiteral("completed"));
    archive.tasks = {friday, left, twice, again};
    archive.entries = {archiveEntryRecord(10, uuid(2), at(11, 10))};
    // The repair hook runs inside importData, so this is the one place where the state between the
    // import and the repairs can be checked. Four tasks are expected: the existing one and three
    // ids from four records.
    planning.onReconcile = [&] {
        // The first repair finds the import in place and nothing repaired yet.
        EXPECT_TRUE(taskNamed(QStringLiteral("二度目")));
        EXPECT_EQ(root->day().tasks.records().size(), 4u);
        EXPECT_FALSE(root->day().entries.records().front()->endedAt());
    };

    const std::optional<QString> result = importFile(archiveFile(archive));
    // The line counts the rows of the archive, so the id given twice counts twice and makes four
    // tasks. The question below counts distinct records instead: three tasks and one entry are the
    // four new ones.
    EXPECT_EQ(result,
              QStringLiteral("読み込みました: タスク 4件、バックログ 0件、ログ 1件、プラン 0件、レビュー 0件、"
                             "ルーチン 0件、プロジェクト 0件、タグ 0件"));
    ASSERT_EQ(dialogs->questions.size(), 1u);
    const ImportQuestion &question = dialogs->questions.front();
    EXPECT_EQ(question.text, QStringLiteral("このバックアップを読み込みますか？"));
    EXPECT_EQ(question.informativeText,
              QStringLiteral("新しく追加される記録 4件、同じIDで更新される記録 0件です。"
                             "現在のデータは事前に自動バックアップされます。"));
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("読み込む"), QStringLiteral("キャンセル")}));
    EXPECT_EQ(question.defaultButton, 0);
    EXPECT_EQ(question.cancelButton, 1);

    // The backup holds the data from before the import, apart from the moment of writing.
    ASSERT_EQ(home.names().size(), 1);
    EXPECT_EQ(contentsOf(home.backup(home.names().front())), storedBefore);

    EXPECT_EQ(planning.reconciled, 1);
    TaskItem *source = taskNamed(QStringLiteral("金曜の続き"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->status(), TaskStatus::carriedOver);
    const auto &today = root->day().todayTasks();
    // Exactly one copy may point back at the task of the 11th. None would mean it was not carried
    // over, two that the repair ran twice.
    EXPECT_EQ(std::count_if(today.begin(), today.end(),
                            [](const TaskItem *t) { return t->carriedOverFromTaskId() == uuid(1); }),
              1);
    const TimeEntry *entry = root->day().entries.records().front();
    // The start of the 12th is the end of the 11th. The entry is not closed at the present moment,
    // which would credit the task with the days in between.
    EXPECT_EQ(entry->endedAt(), UserCalendar::current().startOfDay(at(12, 0))) << "closed at the end of its day";
    EXPECT_NE(root->day().todayPlan(), nullptr);
    // Nothing runs, so the first active task of today is selected, not the earlier selection.
    ASSERT_FALSE(root->day().activeTasks().empty());
    EXPECT_EQ(root->day().selectedTaskID(), root->day().activeTasks().front()->id());
    EXPECT_NE(root->day().selectedTaskID(), kept->id());

    // The import itself is stored; the repairs wait for the next save.
    EXPECT_TRUE(root->modelContext().hasChanges());
    reopen();
    EXPECT_TRUE(taskNamed(QStringLiteral("二度目")));
    EXPECT_FALSE(taskNamed(QStringLiteral("一度目")));
    EXPECT_EQ(root->day().entries.records().size(), 1u);
}

TEST_F(ArchiveImportFlowTest, SelectsTheRunningTaskElseTheFirstActiveElseNone)
{
    struct Case
    {
        std::string name;
        std::vector<TaskRecord> tasks;
        std::optional<QUuid> selected;
    };
    TaskRecord running = taskRecord(1, QStringLiteral("実行中"), at(14, 0), QStringLiteral("running"));
    running.hasStarted = true;
    running.startedAt = at(14, 8);
    // A high sort order puts the running task behind the others, so it can only be chosen because
    // it runs.
    running.sortOrder = 9;
    const TaskRecord first = taskRecord(2, QStringLiteral("最初"), at(14, 0), QStringLiteral("planned"));
    const TaskRecord second = taskRecord(3, QStringLiteral("次"), at(14, 0), QStringLiteral("planned"));
    const TaskRecord done = taskRecord(4, QStringLiteral("完了"), at(14, 0), QStringLiteral("completed"));
    // In the second case the archive lists the third record before the second, yet uuid(2) is
    // expected. The choice follows the order of the day and not that of the archive.
    const Case cases[] = {
        {"a running task", {first, running, second}, uuid(1)},
        {"only planned tasks", {second, first}, uuid(2)},
        {"nothing active", {done}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, as imports merge and the tasks of one case would otherwise
        // still be there in the next.
        freshStore();
        // An id that no task has. A selection the import leaves alone would show, above all in the
        // case that expects none.
        root->day().setSelectedTaskID(QUuid::createUuid());
        Archive archive;
        archive.version = 1;
        archive.exportedAt = at(13, 0);
        archive.tasks = c.tasks;
        // The running task gets an open entry that starts with it, so task and log agree and the
        // repairs have no reason to stop it.
        if (c.selected == uuid(1))
            archive.entries = {archiveEntryRecord(10, uuid(1), at(14, 8))};
        const std::optional<QString> result = importFile(archiveFile(archive));
        ASSERT_TRUE(result && result->startsWith(QStringLiteral("読み込みました: ")))
            << result.value_or("").toStdString();
        EXPECT_EQ(root->day().selectedTaskID(), c.selected);
    }
}

TEST_F(ArchiveImportFlowTest, AFailedBackupAsksAgainAndCancelIsTheDefault)
{
    // A file where the backup folder should be.
    putFile(home.backups(), "", at(1, 0));
    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 0);
    archive.tasks = {taskRecord(1, QStringLiteral("読み込む予定"), at(14, 0), QStringLiteral("planned"))};
    const QString path = archiveFile(archive);

    // The second answer is first the cancel button and then a closed question, and both must end
    // the import. The first answer is 0 each time, since the backup is tried only after the
    // confirmation.
    for (const std::optional<int> answer : {std::optional<int>(0), std::optional<int>()}) {
        EXPECT_EQ(importFile(path, {0, answer}), kCancelled);
        ASSERT_EQ(dialogs->questions.size(), 2u);
        const ImportQuestion &question = dialogs->questions[1];
        EXPECT_EQ(question.text,
                  QStringLiteral("自動バックアップを作成できませんでした。バックアップなしで読み込みますか？"));
        EXPECT_TRUE(question.informativeText.contains(home.backups())) << question.informativeText.toStdString();
        // The buttons are the other way round than in the confirmation: here 0 cancels and is also
        // the default, so pressing Enter does not import without a backup.
        EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("キャンセル"), QStringLiteral("読み込む")}));
        EXPECT_EQ(question.defaultButton, 0);
        EXPECT_EQ(question.cancelButton, 0);
        EXPECT_FALSE(taskNamed(QStringLiteral("読み込む予定")));
        EXPECT_EQ(windowState->persistenceErrorMessage(), std::nullopt) << "the question replaces the alert";
    }

    // The same archive and the same blocked folder. Only the answer 1 makes the difference, which
    // shows that the two cancelled attempts left nothing behind that hinders a third.
    const std::optional<QString> result = importFile(path, {0, 1});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->startsWith(QStringLiteral("読み込みました: タスク 1件"))) << result->toStdString();
    EXPECT_TRUE(taskNamed(QStringLiteral("読み込む予定")));
    EXPECT_EQ(windowState->persistenceErrorMessage(), std::nullopt);
}

TEST_F(ArchiveImportFlowTest, AFailedImportLeavesTheStoreAndMemoryAsTheyWereAndKeepsTheBackup)
{
    TaskItem *kept = addTask(QStringLiteral("既存"), 20, 1);
    ASSERT_TRUE(root->modelContext().save());
    // Left unsaved on purpose. The import has to store this edit before its own work, or undoing a
    // failed import would lose it.
    kept->setTitle(QStringLiteral("保存前の編集"));
    int saves = 0;
    // The hook is asked at each save and lets the first one pass, the one that stores the pending
    // edit. The second, which would store the import, fails with this text, and the text becomes
    // the reason in the returned line.
    root->modelContext().setFaults({{}, [&]() -> std::optional<QString> {
                                        return ++saves == 2
                                            ? std::optional<QString>(QStringLiteral("ディスクがいっぱいです"))
                                            : std::nullopt;
                                    }});
    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 0);
    archive.tasks = {taskRecord(1, QStringLiteral("新規"), at(11, 0), QStringLiteral("planned"))};

    EXPECT_EQ(importFile(archiveFile(archive)), kImportFailed + QStringLiteral("ディスクがいっぱいです"));
    EXPECT_EQ(home.names().size(), 1) << "the backup stays";
    EXPECT_EQ(planning.reconciled, 0) << "no repairs after a failed import";
    EXPECT_EQ(root->day().tasks.records().size(), 1u);
    // Nothing is pending: the edit was saved and the imported task was taken out of memory again.
    EXPECT_FALSE(root->modelContext().hasChanges());
    // The hook holds a reference to the local counter, so it is taken out before the store is used
    // further.
    root->modelContext().setFaults({});
    reopen();
    ASSERT_EQ(root->day().tasks.records().size(), 1u);
    // The title shows that the first save really reached the store, although the import after it
    // failed.
    EXPECT_EQ(root->day().tasks.records().front()->title(), QStringLiteral("保存前の編集"));
}

TEST_F(ArchiveImportFlowTest, HostileContentIsStoredAndTheDayStillWorks)
{
    // The archive builder is given the fixture's at(), so its dates lie around the day of the test
    // clock.
    const Archive archive = hostileArchive([this](int day, int hour) { return at(day, hour); });
    const std::optional<QString> result = importFile(archiveFile(archive));
    ASSERT_TRUE(result && result->startsWith(QStringLiteral("読み込みました: "))) << result.value_or("").toStdString();
    // A status text the model does not know is kept as it stands and not replaced by a known one.
    EXPECT_EQ(taskNamed(QStringLiteral("謎"))->statusRaw(), QStringLiteral("🤔"));
    EXPECT_EQ(root->day().dayPlans.records().size(), 2u);

    // The day's reads and operations take it without overflowing (the sanitizer would stop here).
    (void)root->day().todayTasks();
    (void)root->day().remainingEstimate();
    (void)root->day().totalActual();
    (void)root->day().completedTasks();
    (void)root->day().todayEntries();
    (void)root->interruptions().interruptionRecovery();
    (void)root->lifecycle().dayStartTime();
    (void)root->lifecycle().dayEndTime();
    tick(60);
    // The content decides whether a task runs after the repairs, so both outcomes are allowed
    // here.
    if (TaskItem *running = root->day().runningTask())
        root->execution().stop(running);
    // A full day passes, 86400 seconds, so the change of day also has to cope with this content.
    tick(24 * 60 * 60);
    EXPECT_TRUE(root->modelContext().save());
}

} // namespace

// The import merges by id over every stored record, and its confirmation counts which records are
// new. While the history cannot be read both would see only the recent part: an old task in the
// archive would count as new and be added beside itself. The import fails before the confirmation,
// backs nothing up and changes nothing.
TEST_F(ArchiveImportFlowTest, AHistoryThatCannotBeReadFailsTheImportBeforeAnyQuestion)
{
    TaskItem *old = addTask(QStringLiteral("半年前"), 20, 1, clock.current().addDays(-200));
    old->setStatus(TaskStatus::completed); // it stays in the history
    addTask(QStringLiteral("今日"), 20, 2);
    ASSERT_TRUE(root->modelContext().save());
    TaskRecord again = taskRecord(1, QStringLiteral("半年前・改"), old->plannedDate(), QStringLiteral("completed"));
    // The record was made with the id uuid(1). Given the id of the stored task, it is an update of
    // that task and not a new one.
    again.id = old->id();
    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 20);
    archive.tasks = {again};
    const QString path = archiveFile(archive);
    const QString unreadable = kImportFailed + QStringLiteral("保存されている過去の記録を読み込めません");

    queued.clear();
    root.reset();
    // The store is opened again with only its recent part loaded. The task from 200 days ago is
    // now in the database but not in memory, which is the state this test is about.
    open(StoreLoading::recent);
    plug();
    {
        // A named object, so the table stays away until the end of the block and is back for the
        // second import. A temporary would bring it back at the end of this line.
        TableAway entries(storePath(), QStringLiteral("TimeEntry"));
        EXPECT_EQ(importFile(path), unreadable);
        EXPECT_TRUE(dialogs->questions.empty());
        EXPECT_TRUE(home.names().isEmpty()) << "a backup was written";
        // The merge itself refuses as well, with the same words.
        const auto merged = DataTransfer::importArchive(archive, root->modelContext());
        ASSERT_TRUE(std::holds_alternative<ImportFailure>(merged));
        EXPECT_EQ(kImportFailed + std::get<ImportFailure>(merged).description, unreadable);
        // loadedRecords looks only at what is in memory: the task of today, with neither the old
        // one nor the archive's version added.
        EXPECT_EQ(root->modelContext().loadedRecords<TaskItem>().size(), 1u);
        EXPECT_FALSE(root->modelContext().hasChanges());
        EXPECT_EQ(planning.reconciled, 0);
    }

    // With the history readable, the archive's task updates the stored one.
    clock.advanceSeconds(ModelContext::kHistoryRetrySeconds);
    const std::optional<QString> result = importFile(path);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->startsWith(QStringLiteral("読み込みました: "))) << result->toStdString();
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_TRUE(dialogs->questions.front().informativeText.startsWith(
        QStringLiteral("新しく追加される記録 0件、同じIDで更新される記録 1件です。")))
        << dialogs->questions.front().informativeText.toStdString();
    reopen();
    QStringList titles;
    for (const TaskItem *task : root->modelContext().records<TaskItem>())
        titles << task->title();
    // Two titles and not three: the archive's record replaced the old task instead of standing
    // beside it.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("半年前・改"), QStringLiteral("今日")}));
}

namespace {

// The import as the application runs it: on worker threads, in a stream, straight into the store.
class BackgroundImportTest : public ArchiveImportFlowTest
{
protected:
    void SetUp() override
    {
        ArchiveImportFlowTest::SetUp();
        // The setting belongs to the root, like the dialogs. A test that reopens the store has to
        // set it again after plug().
        root->archiveImport().setInBackground(true);
    }

    // Runs the first job (the file and the preview) to its end, which asks the question.
    TransferJob *previewed()
    {
        // The pointer is fetched before the wait. When the question is confirmed during the wait,
        // job() already gives the import, and the finished preview can then be reached only
        // through this return value.
        TransferJob *preview = root->archiveImport().job();
        EXPECT_TRUE(preview);
        if (preview)
            preview->waitForFinished();
        return preview;
    }

    // The archive of what the store holds now, read over a context of its own.
    QByteArray storedArchive()
    {
        // A second context on the same path sees what has been committed and nothing that only the
        // root's memory holds.
        auto context = ModelContext::open(storePath());
        EXPECT_TRUE(context);
        ArchiveError error;
        const std::optional<QByteArray> text = DataTransfer::exportArchive(
            {context->records<TaskItem>(), context->records<TimeEntry>(), context->records<DayPlan>(),
             context->records<DayReview>(), context->records<RoutineItem>(), context->records<ProjectItem>(),
             context->records<TagItem>(), context->records<BacklogItem>()},
            &error);
        EXPECT_TRUE(text) << error.description().toStdString();
        return text.value_or(QByteArray());
    }
};

TEST_F(BackgroundImportTest, StreamsIntoTheStoreInBatchesAsTheImportInMemoryWouldAndMemoryTakesItIn)
{
    TaskItem *kept = addTask(QStringLiteral("既存"), 20, 1);
    ASSERT_TRUE(root->modelContext().save());
    const QByteArray storedBefore = root->archiveExport().archiveJSON().value_or(QByteArray());
    // The same store, for the import in memory to compare with.
    const QString twin = dir.filePath(QStringLiteral("twin.sqlite"));
    ASSERT_TRUE(QFile::copy(storePath(), twin));

    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 20);
    // More records than a batch; a title whose characters straddle the reader's blocks; the stored
    // task overwritten; an id twice.
    for (int n = 1; n <= 300; ++n)
        archive.tasks.push_back(
            taskRecord(n, QStringLiteral("過去の仕事%1").arg(n), at(1, 0).addDays(-n), QStringLiteral("completed")));
    // 70000 characters of three bytes each make 210000 bytes of UTF-8 in one string. 3 does not
    // divide a power of two, so a block of such a size ends inside a character somewhere.
    archive.tasks[7].title = QString(70000, QChar(0x65E5));
    // Made from the stored task, so it carries that task's id and counts as an update.
    TaskRecord overwrite = TaskRecord::fromModel(*kept);
    overwrite.title = QStringLiteral("上書き");
    archive.tasks.push_back(overwrite);
    archive.tasks.push_back(taskRecord(2, QStringLiteral("二度目"), at(14, 0), QStringLiteral("completed")));
    archive.entries = {archiveEntryRecord(900, uuid(2), at(11, 10))};
    const QString path = archiveFile(archive);
    // 302 tasks and one entry: 303 rows, with the id given twice counted twice.
    const qint64 records = qint64(archive.tasks.size() + archive.entries.size());

    EXPECT_EQ(importFile(path), std::nullopt) << "the line comes with the jobs";
    TransferJob *preview = previewed();
    ASSERT_EQ(dialogs->questions.size(), 1u);
    // Distinct ids count here: 300 numbered tasks and one entry are new, and the existing task is
    // updated. The second record for uuid(2) adds to neither number.
    EXPECT_EQ(dialogs->questions.front().informativeText,
              QStringLiteral("新しく追加される記録 301件、同じIDで更新される記録 1件です。"
                             "現在のデータは事前に自動バックアップされます。"));
    TransferJob *import = root->archiveImport().job();
    ASSERT_TRUE(import);
    ASSERT_NE(import, preview);
    // A preview that led to a confirmed question has nothing to report. The line for the user
    // comes from the import alone.
    EXPECT_EQ(preview->message(), std::nullopt);
    EXPECT_TRUE(root->modelContext().savesHeld()) << "the store is the import's until it is done";
    import->waitForFinished();
    EXPECT_EQ(import->message(),
              QStringLiteral("読み込みました: タスク 302件、バックログ 0件、ログ 1件、プラン 0件、レビュー 0件、"
                             "ルーチン 0件、プロジェクト 0件、タグ 0件"));
    // Progress runs over rows and not over distinct records, so it ends at 303.
    EXPECT_EQ(import->total(), records);
    EXPECT_EQ(import->done(), records);
    EXPECT_FALSE(root->modelContext().savesHeld());

    // The backup holds the store from before; the day was repaired once.
    ASSERT_EQ(home.names().size(), 1);
    EXPECT_EQ(contentsOf(home.backup(home.names().front())), storedBefore);
    EXPECT_EQ(planning.reconciled, 1);
    // Memory holds what the store holds: the object overwritten in place, the new ones taken in.
    // The rows read back went off the window's thread to be freed, and what memory took of them
    // stays once they are gone.
    EXPECT_EQ(root->archiveImport().leftovers().handedOver(), 1);
    root->archiveImport().leftovers().waitForDone();
    // The pointer from before the import is still good: the object is updated in place and not
    // replaced, so others who hold it stay valid.
    EXPECT_EQ(kept->title(), QStringLiteral("上書き"));
    EXPECT_TRUE(taskNamed(QStringLiteral("二度目")));
    EXPECT_FALSE(taskNamed(QStringLiteral("過去の仕事2")));
    EXPECT_EQ(root->day().entries.records().size(), 1u);

    // The store holds exactly what the import in memory gives on the same store.
    const QByteArray streamed = storedArchive();
    {
        auto context = ModelContext::open(twin);
        ASSERT_TRUE(context);
        const auto inMemory = DataTransfer::importArchive(contentsOf(path), *context);
        ASSERT_TRUE(std::holds_alternative<DataTransferResult>(inMemory));
    }
    // QFile::copy does not overwrite, so the old file has to go first. The twin then takes its
    // place and is read by the same storedArchive() as before.
    ASSERT_TRUE(QFile::remove(storePath()));
    ASSERT_TRUE(QFile::copy(twin, storePath()));
    // EXPECT_TRUE on the comparison, so a failure does not print two texts of more than 200000
    // bytes each.
    EXPECT_TRUE(storedArchive() == streamed) << "the streamed import differs from the one in memory";
}

TEST_F(BackgroundImportTest, ACancelBeforeTheCommitChangesNothingInTheStoreOrInMemory)
{
    TaskItem *kept = addTask(QStringLiteral("既存"), 20, 1);
    ASSERT_TRUE(root->modelContext().save());
    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 20);
    for (int n = 1; n <= 600; ++n)
        archive.tasks.push_back(
            taskRecord(n, QStringLiteral("仕事%1").arg(n), at(1, 0).addDays(-n), QStringLiteral("completed")));
    TaskRecord overwrite = TaskRecord::fromModel(*kept);
    overwrite.title = QStringLiteral("上書き");
    // Put in front so that the overwriting of the existing task falls into the first batch. The
    // rollback then has to undo a change to an old row as well as new ones.
    archive.tasks.insert(archive.tasks.begin(), overwrite);
    const QString path = archiveFile(archive);

    // The worker waits after the backup until the test has asked it to stop.
    std::promise<void> release;
    // A shared_future because the lambda keeps a copy of it, which a plain std::future does not
    // allow. If an assertion ends the test early, the promise's destructor makes the future ready
    // and the worker does not wait forever.
    std::shared_future<void> released = release.get_future().share();
    root->archiveImport().setBeforeWriting([released] { released.wait(); });
    EXPECT_EQ(importFile(path), std::nullopt);
    previewed();
    TransferJob *import = root->archiveImport().job();
    ASSERT_TRUE(import);
    EXPECT_TRUE(import->canCancel());
    // A change made meanwhile waits for the store, then is written.
    addTask(QStringLiteral("読み込み中の追加"), 5, 2);
    // While the import holds the store, save() reports success but writes nothing, and
    // hasChanges() stays true until the held changes are stored.
    EXPECT_TRUE(root->modelContext().save());
    EXPECT_TRUE(root->modelContext().hasChanges());
    const QByteArray before = storeBytes();
    import->cancel();
    // Cancelling can be asked for once. From then on the job offers it no longer, even though the
    // worker is still running.
    EXPECT_FALSE(import->canCancel());
    // Released only after the cancel, so the request is certain to be there before the first row
    // is written.
    release.set_value();
    import->waitForFinished();

    EXPECT_EQ(import->message(), kCancelled);
    // One batch was written and rolled back again.
    EXPECT_EQ(import->done(), 256);
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(kept->title(), QStringLiteral("既存"));
    // The existing task and the one added meanwhile. Nothing from the archive came into memory.
    EXPECT_EQ(root->day().tasks.records().size(), 2u);
    EXPECT_EQ(planning.reconciled, 0);
    EXPECT_FALSE(root->modelContext().savesHeld());
    EXPECT_FALSE(root->modelContext().hasChanges()) << "what waited was saved";
    reopen();
    EXPECT_EQ(root->day().tasks.records().size(), 2u);
    EXPECT_TRUE(taskNamed(QStringLiteral("読み込み中の追加")));
    EXPECT_FALSE(taskNamed(QStringLiteral("仕事1")));
}

TEST_F(BackgroundImportTest, ACancelDuringThePreviewAsksNothingAndChangesNothing)
{
    TaskItem *kept = addTask(QStringLiteral("既存"), 20, 1);
    ASSERT_TRUE(root->modelContext().save());
    const QByteArray before = storeBytes();
    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 20);
    TaskRecord overwrite = TaskRecord::fromModel(*kept);
    overwrite.title = QStringLiteral("上書き");
    // One record that would change a stored task and one that would add a new one, so either kind
    // of leak would show.
    archive.tasks = {overwrite, taskRecord(1, QStringLiteral("新規"), at(12, 9), QStringLiteral("completed"))};
    const QString path = archiveFile(archive);

    // The worker waits once the preview is counted, before the question, until the test cancelled.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    root->archiveImport().setBeforeAsking([released] { released.wait(); });
    EXPECT_EQ(importFile(path), std::nullopt);
    // previewed() cannot be used here: it waits for the job, and the job waits for the release
    // below, so the test would hang.
    TransferJob *preview = root->archiveImport().job();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->canCancel());
    // The cancel comes before the release, so the worker finds it when it goes on and the question
    // is never reached.
    preview->cancel();
    release.set_value();
    preview->waitForFinished();

    EXPECT_EQ(preview->message(), kCancelled);
    EXPECT_TRUE(dialogs->questions.empty());
    // In the confirmed case the import job would stand here by now.
    EXPECT_FALSE(root->archiveImport().job()) << "no import followed";
    EXPECT_TRUE(home.names().isEmpty()) << "a backup was written";
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(kept->title(), QStringLiteral("既存"));
    EXPECT_EQ(root->day().tasks.records().size(), 1u);
    EXPECT_FALSE(taskNamed(QStringLiteral("新規")));
    EXPECT_FALSE(root->modelContext().hasChanges());
    EXPECT_FALSE(root->modelContext().savesHeld());
    EXPECT_EQ(planning.reconciled, 0);
}

TEST_F(BackgroundImportTest, OverTheRecentPartOnlyRecentRowsComeIntoMemoryAndTheHistoryStaysInTheStore)
{
    addTask(QStringLiteral("今日の既存"), 20, 1);
    ASSERT_TRUE(root->modelContext().save());
    reopen(StoreLoading::recent);
    plug();
    // Set again together with plug(), since the reopening made a new root.
    root->archiveImport().setInBackground(true);
    // Guards the point of the test: with the whole history in memory the checks below would prove
    // nothing.
    ASSERT_FALSE(root->modelContext().isHistoryComplete());

    Archive archive;
    archive.version = 1;
    archive.exportedAt = clock.current();
    // One row 300 days back and one of today. Both go into the store, but only the second belongs
    // to the part that memory holds.
    archive.tasks = {
        taskRecord(1, QStringLiteral("遠い昔"), clock.current().addDays(-300), QStringLiteral("completed")),
        taskRecord(2, QStringLiteral("今日の新規"), clock.current(), QStringLiteral("planned"))};
    EXPECT_EQ(importFile(archiveFile(archive)), std::nullopt);
    previewed();
    ASSERT_TRUE(root->archiveImport().job());
    root->archiveImport().job()->waitForFinished();

    const auto loadedTitles = [this] {
        QStringList titles;
        for (const TaskItem *task : root->modelContext().loadedRecords<TaskItem>())
            titles << task->title();
        // Sorted, because the order in memory is not what is tested. QString compares by code
        // unit, which gives the order in the lists below.
        titles.sort();
        return titles;
    };
    // The import did not read the history to do its work, so it remains for a later load.
    EXPECT_FALSE(root->modelContext().isHistoryComplete());
    EXPECT_EQ(loadedTitles(), (QStringList{QStringLiteral("今日の新規"), QStringLiteral("今日の既存")}));
    // Read later, the history brings the old row once.
    ASSERT_TRUE(root->modelContext().ensureHistoryLoaded());
    // Three titles, each once: rows that the import already brought into memory are not added
    // again by the history load.
    EXPECT_EQ(loadedTitles(),
              (QStringList{QStringLiteral("今日の新規"), QStringLiteral("今日の既存"), QStringLiteral("遠い昔")}));
}

TEST_F(BackgroundImportTest, AHistoryReadWhileTheImportRunsIsTakenInWhole)
{
    // The rows to take in are read on the worker for what memory held when the import began; the
    // history read meanwhile makes memory hold more, which the import must still bring up to date.
    TaskItem *old = addTask(QStringLiteral("遠い昔の既存"), 20, 1, clock.current().addDays(-300));
    old->setStatus(TaskStatus::completed); // not carried over to today by the repairs
    addTask(QStringLiteral("今日の既存"), 20, 2);
    ASSERT_TRUE(root->modelContext().save());
    // Copied into a record now, because the reopening below replaces the root and the task pointer
    // is of no use after it.
    TaskRecord overwrite = TaskRecord::fromModel(*old);
    overwrite.title = QStringLiteral("遠い昔・改");
    reopen(StoreLoading::recent);
    plug();
    root->archiveImport().setInBackground(true);

    Archive archive;
    archive.version = 1;
    archive.exportedAt = clock.current();
    archive.tasks = {
        overwrite,
        taskRecord(7, QStringLiteral("遠い昔の新規"), clock.current().addDays(-200), QStringLiteral("completed"))};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the worker before its first write, so that the history is certain to be read in
    // between.
    root->archiveImport().setBeforeWriting([released] { released.wait(); });
    EXPECT_EQ(importFile(archiveFile(archive)), std::nullopt);
    previewed();
    ASSERT_TRUE(root->archiveImport().job());
    // Loads the old task with its title from before the import. Memory now holds a row that was
    // not in it when the import began.
    ASSERT_TRUE(root->modelContext().ensureHistoryLoaded());
    release.set_value();
    root->archiveImport().job()->waitForFinished();
    ASSERT_FALSE(root->modelContext().savesHeld());

    QStringList titles;
    for (const TaskItem *task : root->modelContext().loadedRecords<TaskItem>())
        titles << task->title();
    titles.sort();
    // The old task must show its new title, and the new row from 200 days back must be there too,
    // since the history counts as loaded and would not be read again for it.
    EXPECT_EQ(
        titles,
        (QStringList{QStringLiteral("今日の既存"), QStringLiteral("遠い昔の新規"), QStringLiteral("遠い昔・改")}));
}

TEST_F(BackgroundImportTest, OverARunningTaskTheStoreEndsConsistent)
{
    // The archive was made before the task was started: it holds the task planned and no entry.
    startDay();
    TaskItem *running = addTask(QStringLiteral("実行中"), 30, 1);
    ASSERT_TRUE(root->modelContext().save());
    Archive archive;
    archive.version = 1;
    archive.exportedAt = clock.current();
    // Taken before start(), so the record says planned. The import later puts it over a task that
    // is running by then.
    archive.tasks = {TaskRecord::fromModel(*running)};
    const QString path = archiveFile(archive);
    root->execution().start(running);
    ASSERT_TRUE(running->isRunning());
    clock.advanceSeconds(600);

    EXPECT_EQ(importFile(path), std::nullopt);
    previewed();
    ASSERT_TRUE(root->archiveImport().job());
    root->archiveImport().job()->waitForFinished();
    ASSERT_TRUE(root->modelContext().isHistoryComplete());
    ASSERT_TRUE(!root->modelContext().savesHeld());

    // The archive's task rests; the work it did until now is counted and its entry closed, so no
    // entry stays open behind a task that does not run, in memory or in the store.
    const auto consistent = [this] {
        for (const TimeEntry *entry : root->day().index.openEntries()) {
            // An open entry is allowed only if its task is known and running. The check passes
            // when there are no open entries, so the tests of the entry itself stand apart from
            // it.
            const auto &tasks = root->day().index.tasksWithId(entry->taskId());
            EXPECT_TRUE(!tasks.empty() && tasks.front()->isRunning());
        }
    };
    EXPECT_FALSE(running->isRunning());
    // Neither the archive's planned nor the running state from before the import: the task has
    // work behind it, so it rests as paused.
    EXPECT_EQ(running->status(), TaskStatus::paused);
    // The 600 seconds the clock advanced between start and import. The archive knew nothing of
    // them, and they must not be lost.
    EXPECT_EQ(running->actualSeconds(), 600);
    ASSERT_EQ(entriesOf(running).size(), 1u);
    EXPECT_EQ(entriesOf(running)[0]->endedAt(), clock.current());
    consistent();
    // Saved here so that the repaired state, and not just the imported rows, is what the reopened
    // store shows.
    ASSERT_TRUE(root->modelContext().save());
    reopen();
    EXPECT_TRUE(root->day().index.openEntries().empty());
    // Looked up by name, as the earlier pointer belonged to the root that was replaced.
    EXPECT_EQ(taskNamed(QStringLiteral("実行中"))->status(), TaskStatus::paused);
    consistent();
}

TEST_F(BackgroundImportTest, RefusalsOfTheFileAreThoseOfTheImportInMemory)
{
    Archive newer;
    newer.version = 2;
    newer.exportedAt = at(13, 0);
    // An empty reason means that only the agreement of both ways of importing is checked and not
    // the words. FF occurs nowhere in UTF-8. E6 97 lacks its third byte, and it follows a complete
    // JSON object, so the check has to reach the very end of the file.
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"not UTF-8", QByteArray("{\"version\": 1, \"x\": \"\xff\"}"),
         QStringLiteral("archive.json はUTF-8のテキストではありません。")},
        {"a sequence cut at the end", QByteArray("{\"version\": 1} \xe6\x97"),
         QStringLiteral("archive.json はUTF-8のテキストではありません。")},
        {"another version", ArchiveWriter::write(newer).value_or(QByteArray()),
         DataTransferError::unsupportedVersion(2).errorDescription()},
        {"cut short", QByteArray("{\"version\": 1, \"tasks\": ["), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = storeBytes();
        // The background import returns no line. The refusal arrives as the message of the preview
        // job.
        EXPECT_EQ(importFile(file(QStringLiteral("archive.json"), c.bytes)), std::nullopt);
        TransferJob *preview = previewed();
        ASSERT_TRUE(preview);
        const std::optional<QString> line = preview->message();
        ASSERT_TRUE(line);
        // The same line as the import in memory gives for the same file.
        root->archiveImport().setInBackground(false);
        // The file is written again with the same name, because the name is part of the message
        // and both lines have to be equal.
        EXPECT_EQ(importFile(file(QStringLiteral("archive.json"), c.bytes)), line);
        // Back to the worker for the next case, whose first import is again the one in the
        // background.
        root->archiveImport().setInBackground(true);
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(*line, kImportFailed + c.reason);
        }
        EXPECT_TRUE(dialogs->questions.empty());
        EXPECT_EQ(storeBytes(), before);
        EXPECT_TRUE(home.names().isEmpty());
    }
}

} // namespace
