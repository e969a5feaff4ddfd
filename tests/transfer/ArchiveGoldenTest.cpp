// A small hand-written archive of all eight kinds and the exact text the writer must give for it,
// read from a file and written back, and exported from a store holding the same records.

#include "support/EngineFixture.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveReader.h"
#include "transfer/ArchiveWriter.h"
#include "transfer/StoreArchive.h"
#include "transfer/TransferJob.h"

#include "model/BacklogItem.h"
#include "model/RoutineSchedule.h"
#include "model/TextHelpers.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// LUMENRAKE_TEST_DATA_DIR has to be a string literal, since it is joined with "/" while compiling.
// The check is EXPECT and not ASSERT because gtest's ASSERT macros only work in functions that
// return void. A file that cannot be opened is therefore recorded as a failure and the caller goes
// on with empty bytes.
QByteArray dataFile(const char *name)
{
    QFile file(QStringLiteral(LUMENRAKE_TEST_DATA_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The format accepts texts with and without a fraction, so "2025-03-04T08:40:00.001Z" keeps its
// millisecond here. A text that does not parse is recorded as a failure, but the invalid date is
// still returned.
QDateTime goldenUtc(const char *text)
{
    QDateTime date = QDateTime::fromString(QLatin1String(text), Qt::ISODateWithMs);
    EXPECT_TRUE(date.isValid()) << text;
    return date.toUTC();
}

// The text must be a well-formed id, because the parsed result is dereferenced directly. Upper and
// lower case give the same QUuid, which holds the value and not the spelling.
QUuid goldenUuid(const char *text)
{
    return *parseUuid(QString::fromLatin1(text));
}

TEST(ArchiveGolden, ReadsAndWritesBackToTheGoldenTextByteForByte)
{
    const QByteArray input = dataFile("golden-input.json");
    const QByteArray golden = dataFile("golden-archive.json");

    // One error object serves the calls below. Its description is streamed after an assertion and
    // is built only when that assertion fails.
    ArchiveError error;
    const std::optional<Archive> archive = ArchiveReader::read(input, &error);
    ASSERT_TRUE(archive) << error.description().toStdString();
    const std::optional<QByteArray> written = ArchiveWriter::write(*archive, &error);
    ASSERT_TRUE(written) << error.description().toStdString();
    // Compared as std::string so that gtest prints a readable text difference on failure.
    EXPECT_EQ(written->toStdString(), golden.toStdString());

    // The golden text is a fixed point: it reads as the same archive and writes itself again.
    const std::optional<Archive> reread = ArchiveReader::read(golden, &error);
    ASSERT_TRUE(reread) << error.description().toStdString();
    EXPECT_EQ(*reread, *archive);
    // A failed write turns into an empty array here, so it shows as a mismatch with the golden
    // bytes instead of an access to an empty optional.
    EXPECT_EQ(ArchiveWriter::write(*reread).value_or(QByteArray()), golden);
}

// The round trip above would not notice a reader and a writer that mix up the same two fields in
// the same way. This test looks at single values after reading alone.
TEST(ArchiveGolden, ReadsTheValuesAsStored)
{
    const std::optional<Archive> archive = ArchiveReader::read(dataFile("golden-input.json"));
    ASSERT_TRUE(archive);
    // An ASSERT, because both tasks are indexed right after it.
    ASSERT_EQ(archive->tasks.size(), 2u);
    const TaskRecord &calendarTask = archive->tasks[0];
    const TaskRecord &plainTask = archive->tasks[1];
    // Lower-case ids name the same task; the tag list is text and stays exactly as written.
    EXPECT_EQ(calendarTask.id, goldenUuid("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_EQ(calendarTask.tagIDsRaw, QStringLiteral("8293a4b5-c6d7-4e3f-84f5-708192a3b4c5"));
    EXPECT_EQ(calendarTask.title, QStringLiteral("🌅 朝会「定例」"));
    EXPECT_EQ(calendarTask.calendarURL, QStringLiteral("https://meet.example.com/abc-defg-hij"));
    // Exact comparison is sound here: 2.5 and 3.0 both have an exact binary form, so no rounding
    // can come between the text and the double.
    EXPECT_EQ(calendarTask.sortOrder, 2.5);
    EXPECT_EQ(plainTask.sortOrder, 3.0);
    // Null and missing optionals are both absent; an unknown status text is kept.
    EXPECT_FALSE(plainTask.deletedAt);
    EXPECT_FALSE(plainTask.actualSeconds);
    EXPECT_EQ(plainTask.statusRaw, QStringLiteral("someday"));
    EXPECT_FALSE(archive->entries[1].endedAt);
    EXPECT_FALSE(archive->routines[0].dayOfMonth);
    EXPECT_EQ(archive->exportedAt, goldenUtc("2025-03-04T10:00:00Z"));
}

// The golden records as model objects in a store, with times that carry fractions of a second,
// which the archive drops.
class GoldenStore : public EngineFixture
{
protected:
    // Each record is handed to the context as a unique_ptr and then filled in through the pointer
    // insert returns. Ids and time stamps are set to fixed values, since the golden text can only
    // match if nothing in it depends on the run. A new field in the archive needs a value here and
    // in the data files.
    void insertGoldenRecords()
    {
        ModelContext &context = root->modelContext();
        // An instant, not a calendar date: 15:00 UTC on 3 March is 00:00 on 4 March at UTC+9. The
        // task, plan and review times around it fall on that same local day.
        const QDateTime plannedDay = goldenUtc("2025-03-03T15:00:00Z");

        auto *calendarTask = context.insert(
            std::make_unique<TaskItem>(QStringLiteral("🌅 朝会「定例」"), 30, plannedDay, TaskSource::calendar, 2.5));
        calendarTask->setId(goldenUuid("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
        // One string with a line feed, a tab, a slash, a backslash, a control character and
        // quotes. JSON demands an escape for all of these but the slash, where it leaves the
        // choice open, so the golden text pins down which form the writer uses.
        calendarTask->setNoteStorage(
            QStringLiteral("議事録は共有フォルダへ\n\t- 要点/決定事項 \\ 備考\u0001 \"重要\""));
        calendarTask->setFirstActionStorage(QStringLiteral("資料を開く"));
        calendarTask->setVarianceComment(QStringLiteral("見積より10分長い"));
        calendarTask->setActualMinutes(40);
        // 2410 seconds are 40 minutes and 10 seconds, the time from startedAt to completedAt below
        // without its fraction of 0.750. The minutes field holds the whole 40.
        calendarTask->setActualSecondsStorage(2410);
        calendarTask->setStatusRaw(QStringLiteral("completed"));
        calendarTask->setHasStarted(true);
        // The interrupted and carried-over links name a task that is inserted only further down.
        // That works because records refer to each other by id, not by pointer.
        const QUuid plainId = goldenUuid("1B2C3D4E-5F60-4B7C-9D8E-0F1A2B3C4D5E");
        calendarTask->setInterruptedTaskId(plainId);
        calendarTask->setInterruptionRecoveryResolvedAt(goldenUtc("2025-03-04T08:40:00.001Z"));
        calendarTask->setPlanningBacklogSourceId(goldenUuid("93A4B5C6-D7E8-4F40-95A6-8192A3B4C5D6"));
        calendarTask->setCarriedOverFromTaskId(plainId);
        calendarTask->setCarryOverRootTaskId(plainId);
        calendarTask->setDeletedAt(goldenUtc("2025-03-05T01:00:00Z"));
        calendarTask->setStartedAt(goldenUtc("2025-03-04T00:00:00Z"));
        calendarTask->setCompletedAt(goldenUtc("2025-03-04T00:40:10.750Z"));
        calendarTask->setSectionId(goldenUuid("A4B5C6D7-E8F9-4051-A6B7-92A3B4C5D6E7"));
        calendarTask->setProjectId(goldenUuid("718293A4-B5C6-4D2E-B3E4-6F708192A3B4"));
        // The same id as the tag inserted below, but in lower case. This field is plain text, so
        // the golden archive must show it in this spelling while ids of type QUuid get the
        // writer's own.
        calendarTask->setTagIDsRaw(QStringLiteral("8293a4b5-c6d7-4e3f-84f5-708192a3b4c5"));
        calendarTask->setRoutineId(goldenUuid("60718293-A4B5-4C1D-A2D3-5E6F708192A3"));
        calendarTask->setScheduledStartAt(goldenUtc("2025-03-04T00:00:00Z"));
        calendarTask->setScheduledEndAt(goldenUtc("2025-03-04T00:30:00Z"));
        calendarTask->setCalendarEventIdentifier(QStringLiteral("event-42@example.com"));
        calendarTask->setCalendarIdentifier(QStringLiteral("cal-1"));
        calendarTask->setCalendarName(QStringLiteral("仕事"));
        // The fraction tells dropping from rounding: 09:00:00.999 has to come out as 09:00:00,
        // where rounding would give 09:00:01.
        calendarTask->setCalendarHiddenAt(goldenUtc("2025-03-04T09:00:00.999Z"));
        calendarTask->setCalendarLocation(QStringLiteral("会議室A"));
        calendarTask->setCalendarURL(QStringLiteral("https://meet.example.com/abc-defg-hij"));
        calendarTask->setCalendarNotes(QStringLiteral("オンライン参加"));
        // A line feed separates the two names inside one string, so it must survive as an escape
        // in the archive.
        calendarTask->setCalendarAttendeesRaw(QStringLiteral("山田\n佐藤"));
        calendarTask->setCreatedAt(goldenUtc("2025-03-01T12:00:00Z"));
        calendarTask->setUpdatedAt(goldenUtc("2025-03-04T09:00:00Z"));

        // No note or first action stored: the archive still carries both, empty.
        auto *plainTask = context.insert(
            std::make_unique<TaskItem>(QStringLiteral("メール返信"), 15, plannedDay, TaskSource::planned, 3));
        plainTask->setId(plainId);
        plainTask->setStatusRaw(QStringLiteral("someday"));
        plainTask->setCreatedAt(goldenUtc("2025-03-01T12:00:00Z"));
        plainTask->setUpdatedAt(goldenUtc("2025-03-01T12:00:00Z"));

        auto *closed = context.insert(
            std::make_unique<TimeEntry>(calendarTask->id(), goldenUtc("2025-03-04T00:00:00Z"), TimeEntryType::work));
        closed->setId(goldenUuid("2C3D4E5F-6071-4C8D-AE9F-1A2B3C4D5E6F"));
        closed->setEndedAt(goldenUtc("2025-03-04T00:40:10.750Z"));
        closed->setDurationMinutes(40);
        closed->setDurationSecondsStorage(2410);
        // No end and no duration are set on this entry, so the export also has to deal with an
        // entry that lacks them.
        auto *open = context.insert(std::make_unique<TimeEntry>(calendarTask->id(), goldenUtc("2025-03-04T01:00:00Z"),
                                                                TimeEntryType::interruption));
        open->setId(goldenUuid("3D4E5F60-7182-4D9E-BFA0-2B3C4D5E6F70"));

        auto *plan = context.insert(std::make_unique<DayPlan>(plannedDay, goldenUtc("2025-03-04T00:00:00Z"),
                                                              goldenUtc("2025-03-04T09:00:00Z")));
        plan->setId(goldenUuid("4E5F6071-8293-4EAF-80B1-3C4D5E6F7081"));
        plan->setPlannedAt(goldenUtc("2025-03-03T23:50:00Z"));
        plan->setCreatedAt(goldenUtc("2025-03-03T23:50:00Z"));
        plan->setUpdatedAt(goldenUtc("2025-03-04T00:00:00Z"));

        auto *review = context.insert(std::make_unique<DayReview>(plannedDay, QStringLiteral("よく集中できた。"), 1, 45,
                                                                  40, QStringLiteral("-5分")));
        review->setId(goldenUuid("5F607182-93A4-4FB0-91C2-4D5E6F708192"));
        review->setClosedAt(goldenUtc("2025-03-04T09:30:00Z"));
        review->setCreatedAt(goldenUtc("2025-03-04T09:30:00Z"));
        review->setUpdatedAt(goldenUtc("2025-03-04T09:30:00Z"));

        auto *routine = context.insert(
            std::make_unique<RoutineItem>(QStringLiteral("日報"), 10, RecurrenceType::selectedWeekdays, 2));
        routine->setId(goldenUuid("60718293-A4B5-4C1D-A2D3-5E6F708192A3"));
        // 62 is 2 + 4 + 8 + 16 + 32: bits 1 to 5 are set and bit 0 is clear.
        routine->setWeekdayMask(62);
        routine->setAnchorDate(plannedDay);
        routine->setDayOfMonth(std::nullopt);
        routine->setDefaultSectionId(goldenUuid("A4B5C6D7-E8F9-4051-A6B7-92A3B4C5D6E7"));
        routine->setTagIDsRaw(QString());
        routine->setIsActive(false);
        routine->setCreatedAt(goldenUtc("2025-02-01T00:00:00Z"));
        routine->setUpdatedAt(goldenUtc("2025-02-02T00:00:00Z"));

        auto *project = context.insert(std::make_unique<ProjectItem>(QStringLiteral("Lumenrake/設計")));
        project->setId(goldenUuid("718293A4-B5C6-4D2E-B3E4-6F708192A3B4"));
        project->setIsArchived(true);
        project->setCreatedAt(goldenUtc("2025-01-01T00:00:00Z"));
        project->setUpdatedAt(goldenUtc("2025-01-02T00:00:00Z"));

        auto *tag = context.insert(std::make_unique<TagItem>(QStringLiteral("急ぎ")));
        tag->setId(goldenUuid("8293A4B5-C6D7-4E3F-84F5-708192A3B4C5"));
        tag->setCreatedAt(goldenUtc("2025-01-01T00:00:00Z"));
        tag->setUpdatedAt(goldenUtc("2025-01-01T00:00:00Z"));

        // The constructor is given the ids of the project and the tag, so both must already have
        // their golden ids. Built before their setId calls, the item would point at ids that no
        // record in the text has.
        auto *item = context.insert(std::make_unique<BacklogItem>(QStringLiteral("本を読む"),
                                                                  QStringLiteral("第3章から"), QString(), 60,
                                                                  project->id(), QList<QUuid>{tag->id()}));
        item->setId(goldenUuid("93A4B5C6-D7E8-4F40-95A6-8192A3B4C5D6"));
        item->setCreatedAt(goldenUtc("2025-02-10T00:00:00Z"));
        item->setUpdatedAt(goldenUtc("2025-02-11T00:00:00Z"));
    }
};

TEST_F(GoldenStore, ExportOfTheSameRecordsGivesTheGoldenText)
{
    insertGoldenRecords();
    // Saving and reopening before the export means the text is made from what the store kept, not
    // from the objects just filled in. A field lost on the way to the database would show as a
    // difference.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("テスト")));
    reopen();
    // The export's own moment, a fraction past the golden "exportedAt".
    clock.set(goldenUtc("2025-03-04T10:00:00.600Z"));
    ArchiveError error;
    const std::optional<QByteArray> text = root->archiveExport().archiveJSON(&error);
    ASSERT_TRUE(text) << error.description().toStdString();
    EXPECT_EQ(text->toStdString(), dataFile("golden-archive.json").toStdString());
}

// Every field the archive carries reaches the model object on import (the record's applyTo): the
// golden archive, with records of every kind and their fields set, imported into an empty store
// exports as itself, so a field that is not written back, or written into another, shows.
TEST_F(GoldenStore, TheGoldenArchiveImportedIntoAnEmptyStoreExportsAsItself)
{
    const QByteArray golden = dataFile("golden-archive.json");
    const auto outcome = DataTransfer::importArchive(golden, root->modelContext());
    // get_if gives null when the outcome holds anything but a failure. The streamed message in the
    // next line dereferences the pointer, which is fine because gtest evaluates it only when the
    // assertion fails, and then the pointer is set.
    const auto *failure = std::get_if<ImportFailure>(&outcome);
    ASSERT_FALSE(failure) << failure->description.toStdString();
    // The test makes no save of its own between the import and this reopening, so it relies on
    // importArchive having stored the records before it returned.
    reopen();
    // The moment of export comes from the clock and not from the imported archive, so it has to be
    // set again to reach the golden "exportedAt".
    clock.set(goldenUtc("2025-03-04T10:00:00.600Z"));
    ArchiveError error;
    const std::optional<QByteArray> text = root->archiveExport().archiveJSON(&error);
    ASSERT_TRUE(text) << error.description().toStdString();
    EXPECT_EQ(text->toStdString(), golden.toStdString());
}

TEST_F(GoldenStore, TheArchiveStreamedFromTheStoreIsTheGoldenTextAndCountsEveryRow)
{
    insertGoldenRecords();
    // StoreArchive works from the path of the store and not from the objects in memory, so the
    // records must be saved before it is called.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("テスト")));
    clock.set(goldenUtc("2025-03-04T10:00:00.600Z"));
    // Written piece by piece through a buffer far smaller than the text would need whole.
    QBuffer device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    TransferControl control;
    const StoreArchive::Outcome outcome = StoreArchive::write(storePath(), device, &control);
    ASSERT_TRUE(outcome.written) << outcome.failure.toStdString();
    EXPECT_EQ(device.data().toStdString(), dataFile("golden-archive.json").toStdString());
    // The same bytes as the writer gives for the records in memory.
    EXPECT_EQ(device.data(), root->archiveExport().archiveJSON().value_or(QByteArray()));
    const std::optional<Archive> archive = ArchiveReader::read(device.data());
    ASSERT_TRUE(archive);
    // The sizes are unsigned, and the progress counters are compared as qint64. The golden records
    // make 10: two tasks, two entries and one of each of the other six kinds.
    const qint64 records = qint64(archive->tasks.size() + archive->entries.size() + archive->plans.size()
                                  + archive->reviews.size() + archive->routines.size() + archive->projects.size()
                                  + archive->tags.size() + archive->backlog.size());
    // The total must cover all kinds, not just the tasks, and done must have reached it by the
    // time write returns.
    EXPECT_EQ(control.total(), records);
    EXPECT_EQ(control.done(), records);
}

TEST_F(GoldenStore, AStreamedArchiveThatCannotBeWrittenWholeFailsWithoutAFile)
{
    insertGoldenRecords();
    // A value the archive has no form for, found in the middle of the stream.
    root->modelContext().records<TaskItem>().back()->setSortOrder(std::numeric_limits<double>::infinity());
    // The store takes the infinite sort order without complaint. Only the archive refuses it,
    // because JSON has no number for infinity.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("テスト")));
    QBuffer device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    StoreArchive::Outcome outcome = StoreArchive::write(storePath(), device);
    EXPECT_FALSE(outcome.written);
    // The failure starts with the path of the value. The changed task is the last of two, hence
    // index 1.
    EXPECT_TRUE(outcome.failure.startsWith(QStringLiteral("tasks[1].sortOrder: "))) << outcome.failure.toStdString();

    // A store that is not there gives the history's failure, never a partial archive.
    outcome = StoreArchive::write(storePath() + QStringLiteral(".absent"), device);
    EXPECT_FALSE(outcome.written);
    // The expected words are built from the error kind, so the test holds even if the wording of
    // that error changes.
    const ArchiveError unreadable{ArchiveError::Kind::historyUnreadable, QString()};
    EXPECT_EQ(outcome.failure, unreadable.description());
}

} // namespace
