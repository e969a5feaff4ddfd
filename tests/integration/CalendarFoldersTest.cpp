/*
 * Lays out calendar folders, symbolic links and Evolution data in the fixture's directory, then
 * checks what findCalendars makes of them. Each found calendar is flattened to one line of text,
 * so a single list comparison covers identifiers, titles, source names, files and order. The later
 * tests also go through the manager, to see that identifiers keep calendars apart and that absent
 * folders give empty results. Files have to be written before the walk or the load that is meant
 * to see them.
 */
#include "CalendarFolderFixture.h"

#include "integration/CalendarFolders.h"

#include <unistd.h>

namespace {

const QByteArray kEvent = CalendarFolderFixture::calendarText(
    CalendarFolderFixture::eventText("UID:e\r\nSUMMARY:e\r\nDTSTART;TZID=Asia/Tokyo:20261214T100000\r\n"));

// Keeps the order of calendars and files, so a comparison also checks sorting. A calendar without
// files ends in " | " with nothing after it.
QStringList describeFound(const std::vector<FoundCalendar> &found)
{
    QStringList out;
    for (const FoundCalendar &f : found) {
        QStringList files;
        for (const CalendarFileEntry &file : f.files)
            files << fileIdentity(f.calendar, file);
        out << f.calendar.identifier + QStringLiteral(" | ") + f.calendar.title + QStringLiteral(" | ")
                + f.calendar.sourceTitle + QStringLiteral(" | ") + files.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

class CalendarFoldersTest : public CalendarFolderFixture
{
protected:
    // The target is used as given, so callers pass an absolute path, while the link's own path is
    // resolved under dir. The parent folder is made first because symlink does not create it. A
    // failed assertion leaves this helper only, and the calling test runs on.
    void link(const QString &target, const QString &relativeLink)
    {
        const QString path = dir.filePath(relativeLink);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    }
};

TEST_F(CalendarFoldersTest, FindsCollectionsSingleFilesAndGnomeCalendars)
{
    write(QStringLiteral("data/calendars/holidays.ics"), kEvent);
    write(QStringLiteral("data/calendars/google/work/a.ics"), kEvent);
    // The extension matches in either case: b.ICS is listed beside a.ics.
    write(QStringLiteral("data/calendars/google/work/b.ICS"), kEvent);
    // Surrounding white space is trimmed from the name, so the title becomes 仕事.
    write(QStringLiteral("data/calendars/google/work/displayname"), "  仕事\n");
    write(QStringLiteral("data/calendars/google/work/color"), "#ff0000");
    write(QStringLiteral("data/calendars/google/work/notes.txt"), "not a calendar");
    write(QStringLiteral("data/calendars/google/個人/c.ics"), kEvent);
    // A name of white space alone falls back to the folder name, "blank". The displayname file is
    // enough to make the folder a calendar, even with no events in it.
    write(QStringLiteral("data/calendars/google/blank/displayname"), " \n");
    write(QStringLiteral("data/calendars/new/displayname"), "新しいカレンダー");
    // Hidden entries are skipped at both levels, this folder as well as .tmp.ics inside work.
    write(QStringLiteral("data/calendars/.hidden/x.ics"), kEvent);
    write(QStringLiteral("data/calendars/google/work/.tmp.ics"), kEvent);
    // The line break is kept in the title but becomes %0A in the identifier.
    write(QStringLiteral("data/calendars/line\nbreak/d.ics"), kEvent);
    write(QStringLiteral("outside/linked.ics"), kEvent);
    write(QStringLiteral("outside/folder/e.ics"), kEvent);
    link(dir.filePath(QStringLiteral("outside/linked.ics")), QStringLiteral("data/calendars/linked.ics"));
    link(dir.filePath(QStringLiteral("outside/folder")), QStringLiteral("data/calendars/shared"));
    // Points back at the root of the walk. The walk has to end all the same and list nothing under
    // google/loop.
    link(dir.filePath(QStringLiteral("data/calendars")), QStringLiteral("data/calendars/google/loop"));

    write(QStringLiteral("data/evolution/calendar/system/calendar.ics"), kEvent);
    write(QStringLiteral("config/evolution/sources/system-calendar.source"),
          "[Data Source]\nDisplayName=Personal\nEnabled=true\n\n[Calendar]\nBackendName=local\n");
    write(QStringLiteral("data/evolution/calendar/1a2b/calendar.ics"), kEvent);
    // Only the plain DisplayName in [Data Source] counts, not the one in [Calendar] nor the [ja]
    // variant. The file holds a backslash and an s, which is read as a space: 家族 の予定.
    write(QStringLiteral("config/evolution/sources/1a2b.source"),
          "[Calendar]\nDisplayName=wrong group\n[Data Source]\nDisplayName[ja]=翻訳\nDisplayName=家族\\sの予定\n");
    // Without a .source file the folder name serves as title. The next two folders give no
    // calendar: trash despite its calendar.ics, empty because it has no file of that name.
    write(QStringLiteral("data/evolution/calendar/nosource/calendar.ics"), kEvent);
    write(QStringLiteral("data/evolution/calendar/trash/calendar.ics"), kEvent);
    write(QStringLiteral("data/evolution/calendar/empty/other.ics"), kEvent);

    const std::vector<FoundCalendar> found = findCalendars(locations().calendars);
    EXPECT_EQ(describeFound(found),
              (QStringList{
                  // Files directly in the calendars folder come first, then its folders in name order.
                  "calendars:holidays.ics | holidays | calendars | calendars:holidays.ics",
                  "calendars:linked.ics | linked | calendars | calendars:linked.ics",
                  "calendars:google/blank | blank | google | ",
                  "calendars:google/work | 仕事 | google | calendars:google/work/a.ics,calendars:google/work/b.ICS",
                  "calendars:google/%E5%80%8B%E4%BA%BA | 個人 | google | calendars:google/%E5%80%8B%E4%BA%BA/c.ics",
                  "calendars:line%0Abreak | line\nbreak | calendars | calendars:line%0Abreak/d.ics",
                  "calendars:new | 新しいカレンダー | calendars | ",
                  "calendars:shared | shared | calendars | calendars:shared/e.ics",
                  "evolution:1a2b | 家族 の予定 | このコンピュータ | evolution:1a2b",
                  "evolution:nosource | nosource | このコンピュータ | evolution:nosource",
                  "evolution:system | Personal | このコンピュータ | evolution:system",
              }));
    // The same places give the same calendars on every walk.
    EXPECT_EQ(describeFound(findCalendars(locations().calendars)), describeFound(found));
}

TEST_F(CalendarFoldersTest, IdentifiersStayDistinctAcrossThePlaces)
{
    // Both folders are called work and hold the same event with the same UID, so neither the
    // folder name nor the UID can tell the blocks apart.
    write(QStringLiteral("data/calendars/work/a.ics"), kEvent);
    write(QStringLiteral("data/evolution/calendar/work/calendar.ics"), kEvent);
    const QList<CalendarBlock> blocks = blocksOn(QDate(2026, 12, 14));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_NE(blocks[0].calendarIdentifier, blocks[1].calendarIdentifier);
    EXPECT_NE(blocks[0].id, blocks[1].id);
    EXPECT_EQ(manager->availableCalendars().size(), 2);
    // A calendar is chosen by its identifier alone.
    EXPECT_EQ(blocksOn(QDate(2026, 12, 14), QSet<QString>{QStringLiteral("evolution:work")}).size(), 1);
}

TEST_F(CalendarFoldersTest, MissingPlacesGiveNoCalendars)
{
    EXPECT_TRUE(findCalendars(locations().calendars).empty());
    EXPECT_TRUE(blocksOn(QDate(2026, 12, 14)).isEmpty());
    EXPECT_TRUE(manager->availableCalendars().isEmpty());
}
