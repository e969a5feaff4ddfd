// A small hand-written archive of all eight kinds and the exact text the writer must give for it,
// read from a file and written back.

#include "transfer/ArchiveReader.h"
#include "transfer/ArchiveWriter.h"

#include "model/TextHelpers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray dataFile(const char *name)
{
    QFile file(QStringLiteral(LUMENRAKE_TEST_DATA_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QDateTime utc(const char *text)
{
    QDateTime date = QDateTime::fromString(QLatin1String(text), Qt::ISODateWithMs);
    EXPECT_TRUE(date.isValid()) << text;
    return date.toUTC();
}

QUuid uuid(const char *text)
{
    return *parseUuid(QString::fromLatin1(text));
}

TEST(ArchiveGolden, ReadsAndWritesBackToTheGoldenTextByteForByte)
{
    const QByteArray input = dataFile("golden-input.json");
    const QByteArray golden = dataFile("golden-archive.json");

    ArchiveError error;
    const std::optional<Archive> archive = ArchiveReader::read(input, &error);
    ASSERT_TRUE(archive) << error.description().toStdString();
    const std::optional<QByteArray> written = ArchiveWriter::write(*archive, &error);
    ASSERT_TRUE(written) << error.description().toStdString();
    EXPECT_EQ(written->toStdString(), golden.toStdString());

    // The golden text is a fixed point: it reads as the same archive and writes itself again.
    const std::optional<Archive> reread = ArchiveReader::read(golden, &error);
    ASSERT_TRUE(reread) << error.description().toStdString();
    EXPECT_EQ(*reread, *archive);
    EXPECT_EQ(ArchiveWriter::write(*reread).value_or(QByteArray()), golden);
}

TEST(ArchiveGolden, ReadsTheValuesAsStored)
{
    const std::optional<Archive> archive = ArchiveReader::read(dataFile("golden-input.json"));
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->tasks.size(), 2u);
    const TaskRecord &calendarTask = archive->tasks[0];
    const TaskRecord &plainTask = archive->tasks[1];
    // Lower-case ids name the same task; the tag list is text and stays exactly as written.
    EXPECT_EQ(calendarTask.id, uuid("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_EQ(calendarTask.tagIDsRaw, QStringLiteral("8293a4b5-c6d7-4e3f-84f5-708192a3b4c5"));
    EXPECT_EQ(calendarTask.title, QStringLiteral("🌅 朝会「定例」"));
    EXPECT_EQ(calendarTask.calendarURL, QStringLiteral("https://meet.example.com/abc-defg-hij"));
    EXPECT_EQ(calendarTask.sortOrder, 2.5);
    EXPECT_EQ(plainTask.sortOrder, 3.0);
    // Null and missing optionals are both absent; an unknown status text is kept.
    EXPECT_FALSE(plainTask.deletedAt);
    EXPECT_FALSE(plainTask.actualSeconds);
    EXPECT_EQ(plainTask.statusRaw, QStringLiteral("someday"));
    EXPECT_FALSE(archive->entries[1].endedAt);
    EXPECT_FALSE(archive->routines[0].dayOfMonth);
    EXPECT_EQ(archive->exportedAt, utc("2025-03-04T10:00:00Z"));
}

} // namespace
