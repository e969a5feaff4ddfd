// Ten years of generated history through the archive: written, read and written again, the bytes
// are the same, and every record comes back.

#include "HistoryGenerator.h"

#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "transfer/ArchiveReader.h"
#include "transfer/ArchiveWriter.h"
#include "transfer/MarkdownTransfer.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchiveHistory, TenYearsWrittenReadAndWrittenAgainGiveTheSameBytes)
{
    ScopedUserCalendar calendar("Asia/Tokyo", 2);
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC));
    auto context = ModelContext::open(QStringLiteral(":memory:"));
    ASSERT_TRUE(context);
    const bench::HistorySummary summary = bench::writeHistory(*context, bench::HistoryShape{}, QDate(2026, 12, 14));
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

    const std::optional<QByteArray> again = ArchiveWriter::write(*archive, &error);
    ASSERT_TRUE(again) << error.description().toStdString();
    EXPECT_TRUE(*again == *written) << "the second writing differs from the first";
}

} // namespace
