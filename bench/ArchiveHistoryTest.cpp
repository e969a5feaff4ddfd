// Ten years of generated history through the archive: written, read and written again, the bytes
// are the same, and every record comes back; imported into an empty store and exported again, the
// text is the same, and importing it once more changes nothing.

#include "HistoryGenerator.h"

#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveReader.h"
#include "transfer/ArchiveWriter.h"
#include "transfer/MarkdownTransfer.h"

#include <gtest/gtest.h>

namespace {

// Two tests drive a generated history through in-memory stores and compare archives as whole byte
// strings, so a lost, reordered or reformatted value shows up without a check per field. The first
// goes from store to text to Archive and back to text; the second goes from store to text to a
// second store and back. Both pin calendar and clock before opening a store. A failed export here
// is recorded and yields empty bytes, because gtest's ASSERT macros need a void function.
QByteArray exported(ModelContext &context)
{
    ArchiveError error;
    const std::optional<QByteArray> written = DataTransfer::exportArchive(
        {context.records<TaskItem>(), context.records<TimeEntry>(), context.records<DayPlan>(),
         context.records<DayReview>(), context.records<RoutineItem>(), context.records<ProjectItem>(),
         context.records<TagItem>(), context.records<BacklogItem>()},
        &error);
    EXPECT_TRUE(written) << error.description().toStdString();
    return written.value_or(QByteArray());
}

// The text without its "exportedAt" line.
QByteArray withoutExportMoment(QByteArray text)
{
    // The two-space indent limits the match to a key at that depth. The cut starts at the newline
    // before the key and stops short of the next one, so "{\n  \"exportedAt\": 1,\n  \"a\""
    // becomes "{\n  \"a\"".
    const qsizetype at = text.indexOf("\n  \"exportedAt\"");
    return at < 0 ? text : text.remove(at, text.indexOf('\n', at + 1) - at);
}

TEST(ArchiveHistory, TenYearsWrittenReadAndWrittenAgainGiveTheSameBytes)
{
    ScopedUserCalendar calendar("Asia/Tokyo", 2);
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC));
    auto context = ModelContext::open(QStringLiteral(":memory:"));
    ASSERT_TRUE(context);
    const bench::HistorySummary summary = bench::writeHistory(*context, bench::HistoryShape{}, QDate(2026, 12, 14));
    // Without this, an empty history could pass the byte comparison and prove nothing.
    ASSERT_EQ(summary.workingDays, 2500);

    ArchiveError error;
    const std::optional<QByteArray> written = DataTransfer::exportArchive(
        {context->records<TaskItem>(), context->records<TimeEntry>(), context->records<DayPlan>(),
         context->records<DayReview>(), context->records<RoutineItem>(), context->records<ProjectItem>(),
         context->records<TagItem>(), context->records<BacklogItem>()},
        &error);
    ASSERT_TRUE(written) << error.description().toStdString();

    const std::optional<Archive> archive = ArchiveReader::read(*written, &error);
    ASSERT_TRUE(archive) << error.description().toStdString();
    EXPECT_EQ(qint64(archive->tasks.size()), summary.tasks);
    EXPECT_EQ(qint64(archive->entries.size()), summary.entries);
    EXPECT_EQ(archive->plans.size(), context->records<DayPlan>().size());
    EXPECT_EQ(archive->backlog.size(), 500u);

    // Written from the archive just read, not from the store, so anything the reader dropped would
    // be missing here.
    const std::optional<QByteArray> again = ArchiveWriter::write(*archive, &error);
    ASSERT_TRUE(again) << error.description().toStdString();
    // A plain bool keeps gtest from printing both archives on failure.
    EXPECT_TRUE(*again == *written) << "the second writing differs from the first";
}

TEST(ArchiveHistory, TenYearsImportedIntoAnEmptyStoreExportTheSameAndAgainChangeNothing)
{
    ScopedUserCalendar calendar("Asia/Tokyo", 2);
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC));
    auto source = ModelContext::open(QStringLiteral(":memory:"));
    ASSERT_TRUE(source);
    bench::writeHistory(*source, bench::HistoryShape{}, QDate(2026, 12, 14));
    const QByteArray written = exported(*source);
    source.reset();

    auto target = ModelContext::open(QStringLiteral(":memory:"));
    ASSERT_TRUE(target);
    const auto first = DataTransfer::importArchive(written, *target);
    // The streamed std::get runs only when the assertion fails; on success it would throw, as the
    // variant then holds the other type.
    ASSERT_TRUE(std::holds_alternative<DataTransferResult>(first))
        << std::get<ImportFailure>(first).description.toStdString();
    EXPECT_EQ(std::get<DataTransferResult>(first).entryCount, qint64(target->records<TimeEntry>().size()));

    // Moves the export moment, so the next comparison has to strip it.
    clock.advanceSeconds(90);
    const QByteArray again = exported(*target);
    ASSERT_NE(again, written) << "the export moment should differ";
    EXPECT_TRUE(withoutExportMoment(again) == withoutExportMoment(written)) << "the imported store exports differently";

    const auto second = DataTransfer::importArchive(written, *target);
    ASSERT_TRUE(std::holds_alternative<DataTransferResult>(second));
    EXPECT_EQ(std::get<DataTransferResult>(second), std::get<DataTransferResult>(first));
    // The clock has not moved since `again` was written, so the full bytes are compared, export
    // moment included.
    EXPECT_TRUE(exported(*target) == again) << "importing the same archive again changed a value";
}

} // namespace
