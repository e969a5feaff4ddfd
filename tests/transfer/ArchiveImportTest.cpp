// The preview's counts and the import by id: what each record does to the store, and that a
// refused archive or a failed save leaves the store and memory as they were.

#include "transfer/ArchiveImport.h"
#include "MalformedArchives.h"
#include "support/RecordIndexChecks.h"
#include "support/StoreFixture.h"
#include "transfer/ArchiveWriter.h"
#include "transfer/MarkdownTransfer.h"
#include "transfer/TransferJob.h"

#include "model/BacklogItem.h"
#include "model/Clock.h"
#include "model/RoutineSchedule.h"
#include "model/SqliteStore.h"
#include "model/UserCalendar.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A moment in December 2026, UTC. The dates in these tests hang off it: importUtc(14, 3) is
// 2026-12-14T03:00:00Z. The day must be 1 to 31 and the hour 0 to 23, or the QDateTime is invalid.
QDateTime importUtc(int day, int hour = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0), Qt::UTC);
}

// Writes n in decimal, padded with zeros to the twelve characters of the last group, so
// importUuid(20) ends in 000000000020. n must not be negative: a minus sign is no hex digit, and
// the text would parse to a null id. The preview test spells out ids 1 and 7 in this same form.
QUuid importUuid(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Fills the plain fields and leaves the optional ones, such as note and firstAction, unset, so a
// test can see an import clear them on a stored task. The planned date (day 10) differs from the
// one storedTask uses (day 9), and createdAt differs from updatedAt, so a value that was kept or
// swapped shows up.
TaskRecord taskRecord(const QUuid &id, const QString &title)
{
    TaskRecord r;
    r.id = id;
    r.title = title;
    r.estimatedMinutes = 25;
    r.statusRaw = QStringLiteral("planned");
    r.sourceRaw = QStringLiteral("planned");
    r.plannedDate = importUtc(10);
    r.sortOrder = 1;
    r.createdAt = importUtc(1);
    r.updatedAt = importUtc(2);
    return r;
}

// Gives a weekly rule by weekday alone. weekdayMask and the other parts of a rule stay unset,
// which is what the overwrite test later expects to read back as nullopt.
RoutineRecord routineRecord(const QUuid &id)
{
    RoutineRecord r;
    r.id = id;
    r.title = QStringLiteral("ルーチン");
    r.estimatedMinutes = 10;
    r.recurrenceTypeRaw = QStringLiteral("weekly");
    r.weekday = 3;
    r.isActive = true;
    r.createdAt = importUtc(1);
    r.updatedAt = importUtc(2);
    return r;
}

// Hands out a copy of the list, but the pointers in it still belong to the context and must not be
// used once reopen() has replaced it.
template<class T>
std::vector<T *> all(ModelContext &context)
{
    return context.records<T>();
}

// Each test starts with an open, empty context. It is declared after the calendar and the clock,
// so it is destroyed before them and they stay in place for its whole life.
class ArchiveImportTest : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{"Asia/Tokyo", 2};
    // 03:00 UTC is 12:00 in Tokyo, so the 14th is the current day in both zones.
    FixedClock clock{importUtc(14, 3)};
    std::unique_ptr<ModelContext> context;

    // A failed ASSERT here keeps the test body from running, so the tests use context without
    // checking it.
    void SetUp() override
    {
        context = openStore();
        ASSERT_TRUE(context);
    }

    // Drops everything held in memory and loads the store again, so later checks see only what was
    // saved. The reset comes first so that the old context is gone before the same store is opened
    // a second time. Pointers taken from the old context are dead after this.
    void reopen()
    {
        context.reset();
        context = openStore();
        ASSERT_TRUE(context);
    }

    // Adds a task but does not save it; a test that needs it in the store calls save() itself. The
    // id is set without a check for duplicates, which lets a test give two tasks the same one.
    TaskItem *storedTask(const QUuid &id, const QString &title)
    {
        TaskItem *task = context->insert(std::make_unique<TaskItem>(title, 30, importUtc(9), TaskSource::planned, 5));
        task->setId(id);
        return task;
    }

    // For imports that should succeed. A failure is recorded with its description, and an empty
    // result is returned so that the test goes on and reports its other checks too.
    DataTransferResult imported(const Archive &archive)
    {
        auto outcome = DataTransfer::importArchive(archive, *context);
        if (const auto *failure = std::get_if<ImportFailure>(&outcome))
            ADD_FAILURE() << failure->description.toStdString();
        return std::get_if<DataTransferResult>(&outcome) ? std::get<DataTransferResult>(outcome) : DataTransferResult{};
    }
};

// The snapshot is taken once, with no save() in this test, and each case is previewed against it.
// Ids are compared within one kind, and an id that occurs several times in the archive counts
// once.
TEST_F(ArchiveImportTest, PreviewCountsDistinctIdsPerKindAgainstTheStoredOnes)
{
    TaskItem *deleted = storedTask(importUuid(1), QStringLiteral("削除済み"));
    deleted->softDelete(importUtc(12));
    auto *project = context->insert(std::make_unique<ProjectItem>(QStringLiteral("P")));
    project->setId(importUuid(7));
    context->insert(std::make_unique<TagItem>(QStringLiteral("T")))->setId(importUuid(8));
    const DataTransferIdentitySnapshot snapshot = DataTransferIdentitySnapshot::of(*context);

    // Appends a copy of the first task with only the id changed, so the extra records are well
    // formed and nothing but the id can affect the count.
    auto withTask = [](json &d, const char *id) {
        json task = d["tasks"][0];
        task["id"] = id;
        d["tasks"].push_back(task);
    };
    struct Case
    {
        std::string name;
        std::string text;
        DataTransferPreview expected;
    };
    DataTransferPreview oneOfEach; // the minimal archive's own id is stored nowhere
    oneOfEach.newTaskCount = oneOfEach.newEntryCount = oneOfEach.newPlanCount = oneOfEach.newReviewCount = 1;
    oneOfEach.newRoutineCount = oneOfEach.newProjectCount = oneOfEach.newTagCount = oneOfEach.newBacklogCount = 1;
    // Expected for four task records. Id 1 is an update although its task is soft-deleted. Id 7 is
    // new although a project holds it, because a project's id does not count for tasks. One id
    // among the new records repeats, which leaves 2 new and 1 updated.
    DataTransferPreview stored = oneOfEach;
    stored.newTaskCount = 2;
    stored.updatedTaskCount = 1;
    // Missing and null optional arrays both count as empty, while the five required kinds keep
    // their one record each.
    DataTransferPreview withoutOptional = oneOfEach;
    withoutOptional.newProjectCount = withoutOptional.newTagCount = withoutOptional.newBacklogCount = 0;
    const Case cases[] = {
        {"one record of each kind", minimalArchive().dump(), oneOfEach},
        {"a stored (soft-deleted) task, a new one twice, and a task id that is a stored project's",
         edited([&](json &d) {
             withTask(d, "00000000-0000-4000-8000-000000000001");
             withTask(d, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
             withTask(d, "00000000-0000-4000-8000-000000000007");
         }),
         stored},
        {"optional arrays missing", edited([](json &d) {
             d.erase("projects");
             d.erase("tags");
             d.erase("backlog");
         }),
         withoutOptional},
        {"optional arrays null", edited([](json &d) {
             d["projects"] = nullptr;
             d["tags"] = nullptr;
             d["backlog"] = nullptr;
         }),
         withoutOptional},
        {"every array empty", edited([](json &d) {
             for (const char *key : {"tasks", "entries", "plans", "reviews", "routines", "projects", "tags", "backlog"})
                 d[key] = json::array();
         }),
         DataTransferPreview{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The view does not copy the text, so it must not outlive the case that holds it.
        const auto preview = DataTransfer::previewImport(QByteArrayView(c.text.data(), qsizetype(c.text.size())),
                                                         snapshot);
        // The message is evaluated only when the assertion fails, so std::get<ImportFailure> is
        // not reached on a preview that succeeded.
        ASSERT_TRUE(std::holds_alternative<DataTransferPreview>(preview))
            << std::get<ImportFailure>(preview).description.toStdString();
        EXPECT_EQ(std::get<DataTransferPreview>(preview), c.expected);
    }
    // 2 tasks and 1 record of each of the seven other kinds make 9; the one updated task is
    // counted apart.
    EXPECT_EQ(stored.newRecordCount(), 9);
    EXPECT_EQ(stored.updatedRecordCount(), 1);
}

// Each text goes through both the preview and the import, which must refuse it with the same
// words. The stored task is saved first, so any pending change or extra record at the end would
// come from a refused import.
TEST_F(ArchiveImportTest, ARefusedArchiveStopsBeforeTheStoreIsRead)
{
    storedTask(importUuid(1), QStringLiteral("保存済み"));
    ASSERT_TRUE(context->save());
    int fetches = 0;
    // The first hook runs on a fetch and the second on a save. Returning nullopt lets the fetch go
    // on, so this one only counts; the empty second hook leaves saving alone.
    context->setFaults({[&](RecordType) -> std::optional<QString> {
                            ++fetches;
                            return std::nullopt;
                        },
                        {}});
    // Taken after the counter is installed, so the final count of 0 covers the snapshot as well as
    // the previews and imports.
    const DataTransferIdentitySnapshot snapshot = DataTransferIdentitySnapshot::of(*context);
    const std::pair<std::string, QString> cases[] = {
        {"Lumenrake", QString()}, // the reader's own description
        {edited([](json &d) { d["version"] = 2; }),
         QStringLiteral("このJSON形式（version 2）にはまだ対応していません。")},
        {edited([](json &d) { d["version"] = 0; }),
         QStringLiteral("このJSON形式（version 0）にはまだ対応していません。")},
        {edited([](json &d) { d["version"] = -3; }),
         QStringLiteral("このJSON形式（version -3）にはまだ対応していません。")},
    };
    for (const auto &[text, description] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        const QByteArrayView bytes(text.data(), qsizetype(text.size()));
        const auto preview = DataTransfer::previewImport(bytes, snapshot);
        const auto outcome = DataTransfer::importArchive(bytes, *context);
        ASSERT_TRUE(std::holds_alternative<ImportFailure>(preview));
        ASSERT_TRUE(std::holds_alternative<ImportFailure>(outcome));
        const QString refused = std::get<ImportFailure>(outcome).description;
        EXPECT_EQ(std::get<ImportFailure>(preview).description, refused);
        // An empty expected description means that the wording is not fixed here: the text only
        // has to be present and, by the check above, equal for both calls.
        if (!description.isEmpty())
            EXPECT_EQ(refused, description);
        else
            EXPECT_FALSE(refused.isEmpty());
    }
    // Checked after all the cases, so a single fetch by any of them fails the test.
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(context->records<TaskItem>().size(), 1u);
    EXPECT_FALSE(context->hasChanges());
}

// Sets up conflicts in the store, imports one archive that hits them all, then reopens the store
// and checks record by record. Raw values the model does not know must survive, and optional
// values the archive leaves out must be cleared rather than kept.
TEST_F(ArchiveImportTest, EveryRecordOverwritesItsIdOrBecomesANewObjectWithExactlyItsValues)
{
    // Stored: a soft-deleted task with a note and a first action, a task the archive leaves alone,
    // an id held by two tasks, a routine with its whole rule, a project, and a day plan.
    TaskItem *revived = storedTask(importUuid(1), QStringLiteral("削除済み"));
    // The matching record has no note and another first action, so the old note has to disappear
    // and the old first step has to be replaced.
    revived->setNote(QStringLiteral("古いメモ"));
    revived->setFirstAction(QStringLiteral("古い一歩"));
    revived->softDelete(importUtc(12));
    storedTask(importUuid(2), QStringLiteral("触れない"));
    // The order of these two matters: the import writes to the first task with the id and leaves
    // the second as it is.
    storedTask(importUuid(3), QStringLiteral("同じIDの一つ目"));
    storedTask(importUuid(3), QStringLiteral("同じIDの二つ目"));
    auto *routine = context->insert(
        std::make_unique<RoutineItem>(QStringLiteral("週次"), 15, RecurrenceType::weekly, 2));
    routine->setId(importUuid(20));
    auto *project = context->insert(std::make_unique<ProjectItem>(QStringLiteral("既存")));
    auto *plan = context->insert(std::make_unique<DayPlan>(importUtc(10), importUtc(10, 1), importUtc(10, 9)));
    ASSERT_TRUE(context->save());

    Archive archive;
    archive.version = 1;
    TaskRecord revive = taskRecord(importUuid(1), QStringLiteral("戻った"));
    // Blanks, tab and line break around the text are cut on import, which leaves 資料を開く.
    revive.firstAction = QStringLiteral(" \t資料を開く\n ");
    revive.updatedAt = importUtc(3);
    // Two records with one id that is not stored yet. The first creates the task and the second
    // writes over it, so one task remains, with the later title.
    TaskRecord earlier = taskRecord(importUuid(4), QStringLiteral("前の記録"));
    TaskRecord later = taskRecord(importUuid(4), QStringLiteral("後の記録"));
    // Status and source names the model does not know. They are kept as written, and status()
    // reads the unknown one as planned.
    later.statusRaw = QStringLiteral("someday");
    later.sourceRaw = QStringLiteral("telepathy");
    // The note keeps its outer blanks, unlike firstAction just below, where a text of blanks alone
    // becomes no value.
    later.note = QStringLiteral("  そのまま  ");
    later.firstAction = QStringLiteral("   ");
    // Negative numbers are stored as they are. The getter for actual seconds shows 0 for -90,
    // while the estimate comes back as -5.
    later.actualSeconds = -90;
    later.estimatedMinutes = -5;
    TaskRecord shared = taskRecord(importUuid(3), QStringLiteral("上書き"));
    archive.tasks = {revive, earlier, later, shared};
    TimeEntryRecord orphan;
    orphan.id = importUuid(10);
    // No task has this id. The entry is imported all the same and keeps its reference.
    orphan.taskId = importUuid(999);
    orphan.startedAt = importUtc(9, 1);
    orphan.endedAt = importUtc(9, 0); // ends before it starts
    orphan.typeRaw = QStringLiteral("nap");
    archive.entries = {orphan};
    DayPlanRecord secondPlan;
    secondPlan.id = importUuid(11);
    // Taken from the stored plan, so both plans are certain to share the date. Plans are matched
    // by id alone, and the second is added beside the first.
    secondPlan.date = plan->date();
    secondPlan.startTime = importUtc(10, 2);
    secondPlan.targetEndTime = importUtc(10, 8);
    secondPlan.reviewNote = QStringLiteral("二つ目");
    secondPlan.createdAt = importUtc(1);
    secondPlan.updatedAt = importUtc(4);
    archive.plans = {secondPlan};
    // Id 20 is stored and 21 is new, so the same record is checked once as an overwrite and once
    // as a new object.
    archive.routines = {routineRecord(importUuid(20)), routineRecord(importUuid(21))};
    BacklogRecord item;
    item.id = importUuid(30);
    item.title = QStringLiteral("いつか");
    item.firstAction = QStringLiteral(" 調べる ");
    item.estimatedMinutes = 0;
    item.createdAt = importUtc(1);
    item.updatedAt = importUtc(5);
    archive.backlog = {item};

    // The summary counts records, not objects: it says 4 tasks although two of the records end up
    // in one task.
    const DataTransferResult result = imported(archive);
    EXPECT_EQ(result.summary(),
              QStringLiteral("タスク 4件、バックログ 1件、ログ 1件、プラン 1件、レビュー 0件、"
                             "ルーチン 2件、プロジェクト 0件、タグ 0件"));
    // The import saves by itself and leaves nothing pending.
    EXPECT_FALSE(context->hasChanges());

    // Read back from the store, so that what was saved is what is checked.
    const QUuid projectId = project->id();
    // The routine, project and plan pointers end here, which is why the project's id was copied
    // just before.
    reopen();
    // Keyed by title, since two tasks share an id. The size check below relies on the titles being
    // distinct.
    std::map<QString, TaskItem *> tasks;
    for (TaskItem *t : all<TaskItem>(*context))
        tasks[t->title()] = t;
    ASSERT_EQ(tasks.size(), 5u); // four stored (one of them revived), one new from two records
    EXPECT_TRUE(tasks.count(QStringLiteral("触れない")));
    EXPECT_TRUE(tasks.count(QStringLiteral("同じIDの二つ目")))
        << "only the first of two tasks with one id is overwritten";
    EXPECT_FALSE(tasks.count(QStringLiteral("同じIDの一つ目")));
    EXPECT_TRUE(tasks.count(QStringLiteral("上書き")));

    // operator[] adds a null entry for a title that is missing, so the assertion after it catches
    // the absence before the pointer is used.
    TaskItem *back = tasks[QStringLiteral("戻った")];
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isDeleted());
    EXPECT_EQ(back->noteStorage(), std::nullopt);
    EXPECT_EQ(back->firstActionStorage(), QStringLiteral("資料を開く"));
    EXPECT_EQ(back->updatedAt(), importUtc(3));

    TaskItem *made = tasks[QStringLiteral("後の記録")];
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id(), importUuid(4));
    EXPECT_EQ(made->statusRaw(), QStringLiteral("someday"));
    EXPECT_EQ(made->status(), TaskStatus::planned);
    EXPECT_EQ(made->sourceRaw(), QStringLiteral("telepathy"));
    EXPECT_EQ(made->noteStorage(), QStringLiteral("  そのまま  "));
    EXPECT_EQ(made->firstActionStorage(), std::nullopt);
    EXPECT_EQ(made->actualSecondsStorage(), -90);
    EXPECT_EQ(made->actualSeconds(), 0);
    EXPECT_EQ(made->estimatedMinutes(), -5);
    EXPECT_EQ(made->createdAt(), importUtc(1));
    EXPECT_EQ(made->updatedAt(), importUtc(2));

    ASSERT_EQ(all<TimeEntry>(*context).size(), 1u);
    const TimeEntry *entry = all<TimeEntry>(*context).front();
    EXPECT_EQ(entry->taskId(), importUuid(999));
    EXPECT_EQ(entry->typeRaw(), QStringLiteral("nap"));
    EXPECT_EQ(entry->endedAt(), importUtc(9, 0));

    ASSERT_EQ(all<DayPlan>(*context).size(), 2u) << "a second plan for the same date";
    // Index 1 relies on the stored plan coming back before the imported one.
    EXPECT_EQ(all<DayPlan>(*context)[1]->id(), importUuid(11));
    EXPECT_EQ(all<DayPlan>(*context)[1]->updatedAt(), importUtc(4));

    ASSERT_EQ(all<RoutineItem>(*context).size(), 2u);
    // Both routines must pass the same checks: whatever rule the stored one had beyond the
    // record's fields is gone, just as in the new one.
    for (const RoutineItem *r : all<RoutineItem>(*context)) {
        SCOPED_TRACE(r->id().toString().toStdString());
        EXPECT_EQ(r->weekdayMask(), std::nullopt);
        EXPECT_EQ(r->anchorDate(), std::nullopt);
        EXPECT_EQ(r->dayOfMonth(), std::nullopt);
        EXPECT_EQ(r->defaultNoteStorage(), std::nullopt);
        EXPECT_EQ(r->updatedAt(), importUtc(2));
    }

    // The archive has no projects, and the stored one stays: records that an archive does not
    // mention are not deleted.
    ASSERT_EQ(all<ProjectItem>(*context).size(), 1u);
    EXPECT_EQ(all<ProjectItem>(*context).front()->id(), projectId);
    ASSERT_EQ(all<BacklogItem>(*context).size(), 1u);
    const BacklogItem *backlog = all<BacklogItem>(*context).front();
    EXPECT_EQ(backlog->firstActionStorage(), QStringLiteral("調べる"));
    EXPECT_EQ(backlog->estimatedMinutes(), 0);
    EXPECT_EQ(backlog->updatedAt(), importUtc(5));
}

// Starts from a saved task with an unsaved title edit on top. The import saves twice: first the
// edit that was pending, then its own changes. Each test makes one step fail and checks that
// nothing but the edit remains.
class ImportSaveFailureTest : public ArchiveImportTest
{
protected:
    // The object itself is kept, so that a test can tell whether memory still holds the same task
    // after a failure and not a replacement with equal values.
    TaskItem *task = nullptr;
    Archive archive;
    int saves = 0;
    // Number of the save that fails, counted from 1. With 0 none does, because the counter is
    // raised before it is compared.
    int failingSave = 0;

    void SetUp() override
    {
        ArchiveImportTest::SetUp();
        task = storedTask(importUuid(1), QStringLiteral("保存済み"));
        ASSERT_TRUE(context->save());
        // An edit the user made before importing.
        task->setTitle(QStringLiteral("編集済み"));

        archive.version = 1;
        TaskRecord changed = taskRecord(importUuid(1), QStringLiteral("読み込んだ"));
        // Running and planned for the 14th, both unlike the stored task, so a change that is only
        // partly undone shows in the fields or in the index of running tasks.
        changed.statusRaw = QStringLiteral("running");
        changed.plannedDate = importUtc(14);
        archive.tasks = {changed, taskRecord(importUuid(2), QStringLiteral("新しい"))};
        archive.routines = {routineRecord(importUuid(20))};
        // Installed after the setup's own save, so the count starts at the import: its first save
        // is number 1.
        context->setFaults({{}, [this]() -> std::optional<QString> {
                                return ++saves == failingSave
                                    ? std::optional<QString>(QStringLiteral("ディスクがいっぱいです"))
                                    : std::nullopt;
                            }});
    }

    // Takes the task as an argument because the member points into the old context once a test has
    // reopened the store. A count of one excludes the archive's new task, and the index is
    // compared with the records because undoing a change has to restore it too.
    void expectOnlyTheEdit(TaskItem *t)
    {
        ASSERT_EQ(context->records<TaskItem>().size(), 1u);
        EXPECT_EQ(context->records<TaskItem>().front(), t);
        EXPECT_EQ(t->title(), QStringLiteral("編集済み"));
        EXPECT_EQ(t->statusRaw(), QStringLiteral("planned"));
        EXPECT_EQ(t->plannedDate(), importUtc(9));
        EXPECT_TRUE(context->records<RoutineItem>().empty());
        EXPECT_TRUE(context->index().runningTasks().empty());
        expectIndexMatchesRecords(*context);
    }
};

// Save 1 writes the edited title and save 2, with the import's changes, fails. Memory goes back to
// the state after save 1, which is also what the reopened store shows.
TEST_F(ImportSaveFailureTest, AFailedFinalSaveLeavesWhatTheFirstSaveWroteInTheStoreAndInMemory)
{
    failingSave = 2;
    const auto outcome = DataTransfer::importArchive(archive, *context);
    ASSERT_TRUE(std::holds_alternative<ImportFailure>(outcome));
    EXPECT_EQ(std::get<ImportFailure>(outcome).description, QStringLiteral("ディスクがいっぱいです"));
    EXPECT_FALSE(context->hasChanges()) << "nothing of the import waits for the autosave";
    expectOnlyTheEdit(task);

    context->setFaults({});
    reopen();
    expectOnlyTheEdit(context->records<TaskItem>().front());
}

TEST_F(ImportSaveFailureTest, AFailedFirstSaveAppliesNothingAndKeepsTheEditPending)
{
    failingSave = 1;
    const auto outcome = DataTransfer::importArchive(archive, *context);
    ASSERT_TRUE(std::holds_alternative<ImportFailure>(outcome));
    // The import gives up after the first failure and does not try its own save.
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(context->hasChanges());
    expectOnlyTheEdit(task);

    context->setFaults({});
    // With the hook gone the edit can be saved normally, and the reopened store then holds the
    // edited title and nothing from the archive.
    ASSERT_TRUE(context->save());
    reopen();
    expectOnlyTheEdit(context->records<TaskItem>().front());
}

// The archive has no projects, yet a failed fetch of projects ends the import: the stored records
// are read whether or not the archive has any of that kind. Tasks and routines, which it does
// have, must not have been applied by then.
TEST_F(ImportSaveFailureTest, AFailedFetchAppliesNothing)
{
    context->setFaults({[](RecordType type) -> std::optional<QString> {
                            if (type == RecordType::ProjectItem)
                                return QStringLiteral("読み取りエラー");
                            return std::nullopt;
                        },
                        {}});
    const auto outcome = DataTransfer::importArchive(archive, *context);
    ASSERT_TRUE(std::holds_alternative<ImportFailure>(outcome));
    EXPECT_EQ(std::get<ImportFailure>(outcome).description, QStringLiteral("読み取りエラー"));
    expectOnlyTheEdit(task);
}

} // namespace

namespace {

// A store of its own for each case: two saved tasks, the second one the archive may change.
struct StreamedImportCase
{
    const char *name;
    // Applied to an archive read from the case's own store, so anything it leaves alone equals the
    // stored row.
    std::function<void(Archive &)> change;
    bool secondListed; // whether the second task's row is among those memory must read again
    QString secondTitle;
};

} // namespace

// A streamed import writes over a row only when the archive changes it, and lists only those rows
// for the window to read again: an archive of the store itself leaves every row as it was.
TEST_F(ArchiveImportTest, AStreamedImportListsOnlyTheRowsItChanged)
{
    // The third case changes only updatedAt, so a comparison that stops before the last attribute
    // would miss it. In the fourth the added task is not listed, because the list holds rows that
    // were written over, not rows that were inserted.
    const std::vector<StreamedImportCase> cases = {
        {"the store's own archive", [](Archive &) {}, false, QStringLiteral("二つ目")},
        {"a title changed", [](Archive &a) { a.tasks[1].title = QStringLiteral("改"); }, true, QStringLiteral("改")},
        {"only the last attribute changed", [](Archive &a) { a.tasks[1].updatedAt = importUtc(12); }, true,
         QStringLiteral("二つ目")},
        {"a new record beside them",
         [](Archive &a) { a.tasks.push_back(taskRecord(importUuid(3), QStringLiteral("新規"))); }, false,
         QStringLiteral("二つ目")},
    };
    int n = 0;
    for (const StreamedImportCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The number gives every case its own file, case1.sqlite to case4.sqlite, so no case sees
        // rows left by another.
        const QString store = dir.filePath(QStringLiteral("case%1.sqlite").arg(++n));
        Archive archive;
        archive.version = DataTransfer::kArchiveVersion;
        archive.exportedAt = importUtc(14);
        qint64 firstKey = 0;
        qint64 secondKey = 0;
        {
            // Lives only in this block, so that it is closed before the writer connects to the
            // same file. The row keys and records are copied out because the tasks go with it.
            auto own = ModelContext::open(store);
            ASSERT_TRUE(own);
            auto *first = own->insert(
                std::make_unique<TaskItem>(QStringLiteral("一つ目"), 30, importUtc(9), TaskSource::planned, 1));
            auto *second = own->insert(
                std::make_unique<TaskItem>(QStringLiteral("二つ目"), 30, importUtc(9), TaskSource::planned, 2));
            second->setNote(QStringLiteral("メモ"));
            ASSERT_TRUE(own->save());
            // Read after save(), when the rows exist.
            firstKey = SqliteStore::rowKeyOf(*first);
            secondKey = SqliteStore::rowKeyOf(*second);
            archive.tasks = {TaskRecord::fromModel(*first), TaskRecord::fromModel(*second)};
        }
        c.change(archive);
        std::optional<QByteArray> text = ArchiveWriter::write(archive);
        ASSERT_TRUE(text);
        // The buffer reads straight from text without copying it, so text has to outlive it.
        QBuffer file(&*text);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        std::unique_ptr<SqliteStore> writer = SqliteStore::connectForWriting(store, &error);
        ASSERT_TRUE(writer) << error.toStdString();
        TransferControl control;
        const DataTransfer::StoreImport outcome = DataTransfer::importIntoStore(file, *writer, control);
        // Closes the writer before the store is opened again below.
        writer.reset();
        ASSERT_TRUE(std::holds_alternative<DataTransferResult>(outcome.result));
        // Skipped rows count too: the store's own archive reports 2 tasks though none was written,
        // and the case with a new record reports 3.
        EXPECT_EQ(std::get<DataTransferResult>(outcome.result).taskCount, qint64(archive.tasks.size()));
        const std::vector<qint64> listed = c.secondListed ? std::vector<qint64>{secondKey} : std::vector<qint64>{};
        EXPECT_EQ(outcome.updated[size_t(RecordType::TaskItem)], listed);
        EXPECT_FALSE(std::count(outcome.updated[size_t(RecordType::TaskItem)].begin(),
                                outcome.updated[size_t(RecordType::TaskItem)].end(), firstKey));

        // Whatever was skipped, the store holds the archive's values (as a task carries them: a
        // text the record leaves out reads back empty).
        auto reopened = ModelContext::open(store);
        ASSERT_TRUE(reopened);
        const std::vector<TaskItem *> &tasks = reopened->records<TaskItem>();
        ASSERT_EQ(tasks.size(), archive.tasks.size());
        for (size_t i = 0; i < tasks.size(); ++i) {
            TaskItem expected{LoadingRecord{}};
            // Applying the record to a blank task gives the values as a task would hold them,
            // which makes both sides of the comparison comparable. Tasks and records are paired by
            // position, with an added one last.
            archive.tasks[i].applyTo(expected);
            EXPECT_EQ(TaskRecord::fromModel(*tasks[i]), TaskRecord::fromModel(expected)) << i;
        }
        EXPECT_EQ(tasks[1]->title(), c.secondTitle);
    }
}
