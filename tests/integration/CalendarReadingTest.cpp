/*
 * Writes small iCalendar texts and checks the blocks, events and occurrences that reading them
 * gives. In the fixture-based tests vevent joins property lines into an event, calendarText wraps
 * the events, write stores the file under data/calendars, and blocksOn asks for one day, whose
 * blocks are then compared as strings or field by field. The store is shared by the queries of a
 * test and keeps what it has read, so a test that rewrites a file resets the store before it asks
 * again. Other tests hand text straight to ICalendarFile. Where there is a faster way of reading
 * or choosing, its result is compared with a slower reference: libical's own iterator, a whole
 * read, or the base class of the store. Expected times are Tokyo times unless a test replaces
 * userCalendar.
 */
#include "CalendarFolderFixture.h"

#include <libical/ical.h>

#include <algorithm>

#include <QCoreApplication>

namespace {

// Ends each property with CR LF, as iCalendar requires, and lets the fixture add the lines around
// them. The pointers are only read during the call, so callers may pass constData() of a temporary
// QByteArray: it lives until the end of the full expression that contains the call.
QByteArray vevent(std::initializer_list<const char *> properties)
{
    QByteArray lines;
    for (const char *p : properties)
        lines += QByteArray(p) + "\r\n";
    return CalendarFolderFixture::eventText(lines);
}

// Keeps the order of the blocks, so comparing the result with a list checks the sorting as well as
// the selection.
QStringList titles(const QList<CalendarBlock> &blocks)
{
    QStringList out;
    for (const CalendarBlock &b : blocks)
        out << b.title;
    return out;
}

// This TZID is no name of the system's zone database, so the rules given here are what places its
// times: one hour ahead of UTC, two hours from the last Sunday of March to the last Sunday of
// October. In 2027 the clocks go from 02:00 to 03:00 on 28 March.
const QByteArray kMitteleuropa = "BEGIN:VTIMEZONE\r\n"
                                 "TZID:Mitteleuropa\r\n"
                                 "BEGIN:DAYLIGHT\r\n"
                                 "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                 "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                                 "END:DAYLIGHT\r\n"
                                 "BEGIN:STANDARD\r\n"
                                 "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                 "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                                 "END:STANDARD\r\n"
                                 "END:VTIMEZONE\r\n";

} // namespace

using CalendarReadingTest = CalendarFolderFixture;

// Covers the ways in which a single occurrence can depart from its series. COUNT=10 from 10
// December reaches to the 19th, and the excluded, the moved and the cancelled occurrence still use
// up their places in that count, so the series does not run on to the 20th.
TEST_F(CalendarReadingTest, ADailySeriesWithAnExceptionAMovedAndACancelledOccurrence)
{
    // The three events share one UID. The first is the series; the other two name by RECURRENCE-ID
    // the original start they replace. The one for the 13th moves it to 15:00 on the 14th, and the
    // one for the 15th removes it by its cancelled status, whatever new time it gives.
    write(QStringLiteral("data/calendars/work/daily.ics"),
          calendarText(vevent({"UID:daily-1", "SUMMARY:朝会", "DTSTART;TZID=Asia/Tokyo:20261210T100000",
                               "DTEND;TZID=Asia/Tokyo:20261210T103000", "RRULE:FREQ=DAILY;COUNT=10",
                               "EXDATE;TZID=Asia/Tokyo:20261212T100000"})
                       + vevent({"UID:daily-1", "SUMMARY:朝会（移動）", "RECURRENCE-ID;TZID=Asia/Tokyo:20261213T100000",
                                 "DTSTART;TZID=Asia/Tokyo:20261214T150000", "DTEND;TZID=Asia/Tokyo:20261214T153000"})
                       + vevent({"UID:daily-1", "SUMMARY:朝会", "RECURRENCE-ID;TZID=Asia/Tokyo:20261215T100000",
                                 "DTSTART;TZID=Asia/Tokyo:20261215T110000", "DTEND;TZID=Asia/Tokyo:20261215T113000",
                                 "STATUS:CANCELLED"})));
    // The 9th and the 20th lie just outside the series and catch a count or a start that is off by
    // one. The 14th must show two blocks, its own occurrence and the one moved there.
    const struct
    {
        QDate day;
        QStringList blocks;
    } days[] = {
        {QDate(2026, 12, 9), {}},
        {QDate(2026, 12, 10), {"12-10 10:00–12-10 10:30 朝会"}},
        {QDate(2026, 12, 12), {}}, // excluded
        {QDate(2026, 12, 13), {}}, // moved away
        {QDate(2026, 12, 14), {"12-14 10:00–12-14 10:30 朝会", "12-14 15:00–12-14 15:30 朝会（移動）"}},
        {QDate(2026, 12, 15), {}},                               // cancelled
        {QDate(2026, 12, 19), {"12-19 10:00–12-19 10:30 朝会"}}, // the tenth
        {QDate(2026, 12, 20), {}},
    };
    for (const auto &d : days)
        EXPECT_EQ(describe(blocksOn(d.day)), d.blocks) << d.day.toString(Qt::ISODate).toStdString();

    // Both occurrences of the 14th keep apart: each carries its own original start.
    const QList<CalendarBlock> fourteenth = blocksOn(QDate(2026, 12, 14));
    ASSERT_EQ(fourteenth.size(), 2);
    // The last part of the identifier is the original start in UTC: 10:00 in Tokyo is 01:00Z. The
    // moved block starts at 15:00 on the 14th but still carries 01:00Z of the 13th, which is what
    // keeps its identity stable when it is moved again.
    EXPECT_EQ(fourteenth[0].id, QStringLiteral("calendars:work#daily-1#20261214T010000Z"));
    EXPECT_EQ(fourteenth[1].id, QStringLiteral("calendars:work#daily-1#20261213T010000Z"));
    // Identifier and name come from the folder below data/calendars, here "work"; the file name
    // daily.ics shows up in neither.
    EXPECT_EQ(fourteenth[0].calendarIdentifier, QStringLiteral("calendars:work"));
    EXPECT_EQ(fourteenth[0].calendarName, QStringLiteral("work"));
    EXPECT_EQ(fourteenth[0].sourceTitle, QStringLiteral("calendars"));
}

// A weekly series has to be repeated by the local clock of its own zone, not by a fixed UTC time.
// The start is 08:00Z in winter; repeated at that instant, the meeting of 29 March would move to
// 10:00 in Berlin. The four cases name the same zone in different ways and must all resolve to its
// clock changes.
TEST_F(CalendarReadingTest, AWeeklyMeetingStaysAtNineAcrossTheClockChange)
{
    const struct
    {
        const char *name;
        QByteArray zones;
        const char *start;
    } cases[] = {
        {"system zone", "", "DTSTART;TZID=Europe/Berlin:20270315T090000"},
        {"vendor prefix", "", "DTSTART;TZID=/mozilla.org/20050126_1/Europe/Berlin:20270315T090000"},
        {"Windows name", "", "DTSTART;TZID=W. Europe Standard Time:20270315T090000"},
        {"the file's VTIMEZONE", kMitteleuropa, "DTSTART;TZID=Mitteleuropa:20270315T090000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds write to the same path, so the store has to let go of the previous text or it
        // could answer from it.
        store->reset();
        write(QStringLiteral("data/calendars/weekly.ics"),
              calendarText(c.zones
                           + vevent({"UID:weekly", "SUMMARY:定例", c.start, "DURATION:PT1H", "RRULE:FREQ=WEEKLY"})));
        // The clocks of Berlin move forward on Sunday 28 March 2027.
        for (const QDate day : {QDate(2027, 3, 22), QDate(2027, 3, 29), QDate(2027, 11, 1)}) {
            const QList<CalendarBlock> blocks = blocksOn(day);
            ASSERT_EQ(blocks.size(), 1) << day.toString(Qt::ISODate).toStdString();
            const QDateTime berlin = blocks[0].startDate.toTimeZone(QTimeZone("Europe/Berlin"));
            // The day was asked for in the user's zone but is compared in Berlin. That works
            // because 09:00 there is 17:00 in Tokyo in winter and 16:00 in summer, on the same
            // date either way.
            EXPECT_EQ(berlin.date(), day);
            EXPECT_EQ(berlin.time(), QTime(9, 0));
            EXPECT_EQ(blocks[0].startDate.secsTo(blocks[0].endDate), 3600);
        }
    }
}

// Blocks are not clipped to the day asked for: an event that began earlier or ends later keeps its
// full span. The order is by start, so the trip and the night work of the 13th come before the
// events of the 14th.
TEST_F(CalendarReadingTest, AllDayAndMultiDayEventsKeepTheirOwnTimes)
{
    // A date start without an end lasts one day, and a date given as DTEND is not part of the
    // event. So the trip covers the 13th to the 15th and ends at 00:00 on the 16th, while the
    // one-day event of the 13th ends exactly where the 14th begins and is left out.
    write(
        QStringLiteral("data/calendars/days.ics"),
        calendarText(vevent({"UID:holiday", "SUMMARY:休日", "DTSTART;VALUE=DATE:20261214"})
                     + vevent({"UID:trip", "SUMMARY:出張", "DTSTART;VALUE=DATE:20261213", "DTEND;VALUE=DATE:20261216"})
                     + vevent({"UID:two", "SUMMARY:二日", "DTSTART;VALUE=DATE:20261214", "DURATION:P2D"})
                     + vevent({"UID:yesterday", "SUMMARY:昨日", "DTSTART;VALUE=DATE:20261213"})
                     + vevent({"UID:night", "SUMMARY:夜間作業", "DTSTART;TZID=Asia/Tokyo:20261213T200000",
                               "DTEND;TZID=Asia/Tokyo:20261214T020000"})));
    const QList<CalendarBlock> blocks = blocksOn(QDate(2026, 12, 14));
    EXPECT_EQ(describe(blocks),
              (QStringList{"12-13 00:00–12-16 00:00 出張 (all-day)", "12-13 20:00–12-14 02:00 夜間作業",
                           "12-14 00:00–12-15 00:00 休日 (all-day)", "12-14 00:00–12-16 00:00 二日 (all-day)"}));
}

// A time without a zone, a plain date and a time in a zone that cannot be resolved all mean the
// clock of whoever looks at them. Their instants therefore cannot be fixed once when the file is
// read.
TEST_F(CalendarReadingTest, FloatingTimesAndDatesFollowTheUsersZone)
{
    write(QStringLiteral("data/calendars/floating.ics"),
          calendarText(vevent({"UID:f", "SUMMARY:浮動", "DTSTART:20261214T100000", "DTEND:20261214T110000"})
                       + vevent({"UID:d", "SUMMARY:日付", "DTSTART;VALUE=DATE:20261214"})
                       + vevent({"UID:u", "SUMMARY:不明な地域", "DTSTART;TZID=Atlantis/Lost_City:20261214T120000"})));
    EXPECT_EQ(describe(blocksOn(QDate(2026, 12, 14))),
              (QStringList{"12-14 00:00–12-15 00:00 日付 (all-day)", "12-14 10:00–12-14 11:00 浮動",
                           "12-14 12:00–12-14 12:00 不明な地域"}));
    // Index 1 is the floating event, since the blocks are sorted by start and the all-day event
    // begins at midnight. The instant is kept to compare with the one after the change of zone.
    const QDateTime tokyoTen = blocksOn(QDate(2026, 12, 14))[1].startDate;

    // The same store, now in Berlin: what it kept must follow the zone.
    userCalendar.emplace("Europe/Berlin");
    const QList<CalendarBlock> berlin = blocksOn(QDate(2026, 12, 14));
    EXPECT_EQ(describe(berlin),
              (QStringList{"12-14 00:00–12-15 00:00 日付 (all-day)", "12-14 10:00–12-14 11:00 浮動",
                           "12-14 12:00–12-14 12:00 不明な地域"}));
    // The printed times are equal in both zones, so only the instants tell them apart: 10:00 in
    // Tokyo is 01:00Z and 10:00 in Berlin in December is 09:00Z, eight hours later.
    EXPECT_EQ(tokyoTen.secsTo(berlin[1].startDate), 8 * 3600);
}

// Without a UID the reader has to make up an identifier. It must differ between events yet come
// out the same on a later read and in another manager, or what is tied to a block by its
// identifier would lose it.
TEST_F(CalendarReadingTest, AnEventWithoutUidKeepsItsIdentity)
{
    // The two events start at the same moment and the same text goes into two files of one
    // calendar, so neither the start nor the content of the file is enough to tell the four apart.
    const QByteArray twins = calendarText(vevent({"SUMMARY:一", "DTSTART;TZID=Asia/Tokyo:20261214T100000"})
                                          + vevent({"SUMMARY:二", "DTSTART;TZID=Asia/Tokyo:20261214T100000"}));
    write(QStringLiteral("data/calendars/a/no-uid.ics"), twins);
    write(QStringLiteral("data/calendars/a/other.ics"), twins);
    const QStringList first = [this] {
        QStringList out;
        for (const CalendarBlock &b : blocksOn(QDate(2026, 12, 14)))
            out << b.id;
        return out;
    }();
    // The size is checked before the set: four blocks and four distinct identifiers together mean
    // that no event was merged with its twin.
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 4); // per file and per event
    for (const QString &id : first)
        EXPECT_TRUE(id.startsWith(QStringLiteral("calendars:a#~"))) << id.toStdString();

    // The reset forces a new read of the files, and the second manager starts without blocks of
    // its own. Comparing the lists, not sets, requires the same identifiers in the same order from
    // both.
    store->reset();
    auto again = makeManager();
    for (CalendarManager *m : {manager.get(), again.get()}) {
        // Each manager is refreshed directly for noon of the 14th, because each has to build its
        // own blocks before they can be read.
        m->refresh(zonedTime(kZone, 2026, 12, 14, 12), std::nullopt);
        QStringList ids;
        for (const CalendarBlock &b : m->blocks())
            ids << b.id;
        EXPECT_EQ(ids, first);
    }
}

// An event that does not repeat gets an identifier without a start in it, unlike the occurrences
// of a series. Otherwise moving it from 10:00 to 16:00 would make it look like a different event.
TEST_F(CalendarReadingTest, AMovedSingleEventKeepsItsIdentity)
{
    const QString path = QStringLiteral("data/calendars/work/review.ics");
    write(path,
          calendarText(vevent({"UID:review-1", "SUMMARY:レビュー", "DTSTART;TZID=Asia/Tokyo:20261214T100000",
                               "DTEND;TZID=Asia/Tokyo:20261214T110000"})));
    const QList<CalendarBlock> before = blocksOn(QDate(2026, 12, 14));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].id, QStringLiteral("calendars:work#review-1"));

    write(path,
          calendarText(vevent({"UID:review-1", "SUMMARY:レビュー", "DTSTART;TZID=Asia/Tokyo:20261214T160000",
                               "DTEND;TZID=Asia/Tokyo:20261214T170000"})));
    // The reset makes the next query read the rewritten file. The described time below then proves
    // that the new text was read, so the equal identifier is not just the old block again.
    store->reset();
    const QList<CalendarBlock> after = blocksOn(QDate(2026, 12, 14));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(describe(after), QStringList{"12-14 16:00–12-14 17:00 レビュー"});
    EXPECT_EQ(after[0].id, before[0].id);
}

// Follows the text properties from the file to the block. The starts lie ten minutes or so apart,
// which fixes the order and lets the checks address the blocks by index.
TEST_F(CalendarReadingTest, TitlesTextsAndAttendees)
{
    write(
        QStringLiteral("data/calendars/texts.ics"),
        calendarText(vevent({"UID:untitled", "DTSTART;TZID=Asia/Tokyo:20261214T090000"})
                     + vevent({"UID:empty", "SUMMARY:", "DTSTART;TZID=Asia/Tokyo:20261214T091000"})
                     + vevent({"UID:full", "SUMMARY:設計レビュー\\, 第2回", "DTSTART;TZID=Asia/Tokyo:20261214T092000",
                               "LOCATION:会議室B  （3階）", "DESCRIPTION:一行目\\n\\n  二行目",
                               "URL:https://example.com/r?id=1", "ATTENDEE;CN=佐藤 花子:mailto:sato@example.com",
                               "ATTENDEE:mailto:kim@example.com", "ATTENDEE;CN=\" \":mailto:lee@example.com"})
                     + vevent({"UID:bad-url", "SUMMARY:x", "DTSTART;TZID=Asia/Tokyo:20261214T093000", "URL:not a link"})
                     + vevent({"UID:empty-texts", "SUMMARY:空", "DTSTART;TZID=Asia/Tokyo:20261214T094000",
                               "LOCATION:", "DESCRIPTION:", "URL:"})));
    const QList<CalendarBlock> blocks = blocksOn(QDate(2026, 12, 14));
    ASSERT_EQ(blocks.size(), 5);
    // A missing SUMMARY gives the default title, while a SUMMARY that is present but empty stays
    // empty. The backslash before the comma in the third title is iCalendar escaping and is gone
    // after reading.
    EXPECT_EQ(titles(blocks), (QStringList{"予定", "", "設計レビュー, 第2回", "x", "空"}));
    const CalendarBlock &full = blocks[2];
    // Texts come as libical gives them (it drops white space around a value), never trimmed further.
    EXPECT_EQ(full.location, QStringLiteral("会議室B  （3階）"));
    EXPECT_EQ(full.notes, QStringLiteral("一行目\n\n  二行目"));
    EXPECT_EQ(full.url, QStringLiteral("https://example.com/r?id=1"));
    // An attendee shows as the common name if there is one with visible characters, and otherwise
    // as the calendar address with its scheme. The name of the third attendee is a single space,
    // so the address is taken.
    EXPECT_EQ(full.attendees,
              (QList<QString>{QStringLiteral("佐藤 花子"), QStringLiteral("mailto:kim@example.com"),
                              QStringLiteral("mailto:lee@example.com")}));
    // These properties are absent from the event, so the optionals hold nothing. The address "not
    // a link" is dropped in the same way. That differs from the empty values checked last: an
    // optional without a value is unequal to QString(), so those comparisons pass only if a value
    // is there.
    EXPECT_FALSE(blocks[0].location);
    EXPECT_FALSE(blocks[0].notes);
    EXPECT_FALSE(blocks[0].url);
    EXPECT_FALSE(blocks[3].url);
    // An empty value is a value: the event gives an empty place, note and address.
    EXPECT_EQ(blocks[4].location, QString());
    EXPECT_EQ(blocks[4].notes, QString());
    EXPECT_EQ(blocks[4].url, QString());
}

// The cap counts UTF-8 bytes, not characters, and a text of exactly that length is kept whole. The
// cut must not leave part of a character behind.
TEST_F(CalendarReadingTest, ATextAboveOneMegabyteIsCutThere)
{
    const qsizetype cap = ICalendarFile::kMaxTextBytes;
    // Folded lines as calendar files carry long texts: 70 bytes, then a line break and a space.
    auto folded = [](const QByteArray &text) {
        QByteArray out;
        // The cuts are made by bytes and may fall inside a multi-byte character; joining the lines
        // brings its bytes together again. The first piece gets no break, as it starts the
        // property line.
        for (qsizetype i = 0; i < text.size(); i += 70)
            out += (i ? "\r\n " : "") + text.mid(i, 70);
        return out;
    };
    const QByteArray exact(cap, 'a');
    // The character takes three bytes, so the text has cap + 4 bytes and a plain cut at the cap
    // would keep one byte of the three. The whole character is dropped instead, and cap - 1
    // letters remain.
    const QByteArray longer = QByteArray(cap - 1, 'b') + "予" + "cc"; // "予" straddles the cut
    write(QStringLiteral("data/calendars/long.ics"),
          calendarText(eventText("UID:exact\r\nDTSTART;TZID=Asia/Tokyo:20261214T090000\r\n"
                                 + folded("DESCRIPTION:" + exact) + "\r\n")
                       + eventText("UID:longer\r\nDTSTART;TZID=Asia/Tokyo:20261214T100000\r\n"
                                   + folded("DESCRIPTION:" + longer) + "\r\n")));
    const QList<CalendarBlock> blocks = blocksOn(QDate(2026, 12, 14));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].notes, QString::fromLatin1(exact));
    EXPECT_EQ(blocks[1].notes, QString(cap - 1, QLatin1Char('b')));
}

// libical reads one long physical line in time that grows with the square of its length (a
// 15 MiB line froze the window for 25 s); folded, the same text reads in linear time.
TEST(CalendarLineFolding, LongLinesAreFoldedAndUnfoldBackUnchanged)
{
    const qsizetype limit = ICalendarFile::kMaxLineBytes;
    // The CR LF form has to go first: removing the line feed and space first would leave a stray
    // carriage return at the folds. Only one space is removed per fold, since further ones belong
    // to the text. The text is taken by value because replace changes it in place.
    const auto unfolded = [](QByteArray text) { return text.replace("\r\n ", "").replace("\n ", ""); };
    const QByteArray utf8 = QStringLiteral("予定 ").toUtf8();
    // The cases aim at the places where folding can damage a text: lines of nothing but spaces,
    // which look like the mark of a fold, characters of several bytes across a cut, and a
    // continuation line that is itself too long. A line of exactly the limit is the boundary that
    // needs no cut.
    const struct
    {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"line breaks with carriage returns", "A:b\r\nDESCRIPTION:" + QByteArray(3 * limit + 5, 'x') + "\r\nC:d\r\n"},
        {"bare line feeds", "DESCRIPTION:" + QByteArray(limit * 2, ' ') + "\nC:d"},
        {"characters across the cuts", "X:" + utf8.repeated(limit) + "\r\n"},
        {"already folded", "X:" + QByteArray(limit - 2, 'y') + "\r\n " + QByteArray(limit * 2, 'z') + "\r\n"},
        {"exactly the limit", QByteArray(limit, 'q') + "\r\n" + QByteArray(limit, 'r')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray folded = ICalendarFile::foldLongLines(c.text);
        // Both sides are unfolded because a case may already contain folds of its own; what counts
        // is the joined text, not where the breaks stand.
        EXPECT_EQ(unfolded(folded), unfolded(c.text));
        // Splitting at the line feed leaves the carriage return on the line, so it is taken off
        // before measuring. The space at the start of a continuation line does count towards the
        // limit.
        for (const QByteArray &line : folded.split('\n'))
            EXPECT_LE(line.size() - (line.endsWith('\r') ? 1 : 0), limit);
    }
    // The middle line has exactly the limit with its two leading characters. Text without a longer
    // line must come back byte for byte, with no fold added.
    const QByteArray shortLines = "BEGIN:VCALENDAR\r\nX:" + QByteArray(limit - 2, 'a') + "\r\nEND:VCALENDAR\r\n";
    EXPECT_EQ(ICalendarFile::foldLongLines(shortLines), shortLines);
}

TEST_F(CalendarReadingTest, TextsOnLongPhysicalLinesReadWhole)
{
    // Spaces and multi-byte characters fall on the places where the reader folds the lines.
    const QByteArray notes = QStringLiteral("予定 の 説明 ").toUtf8().repeated(20000) + "終";
    // The caller puts an "x" before these spaces because libical drops white space at the edges of
    // a value. The last character of the notes protects the space before it in the same way. The
    // notes have 18 bytes times 20000 plus 3, about 360 kB, so the cap on texts does not shorten
    // them.
    const QByteArray place = QByteArray(ICalendarFile::kMaxLineBytes * 3, ' ') + "会議室";
    // All line endings are turned into bare line feeds, so the long lines are read in that form
    // too.
    write(QStringLiteral("data/calendars/long-lines.ics"),
          calendarText(eventText("UID:long\r\nSUMMARY:長い行\r\nDTSTART;TZID=Asia/Tokyo:20261214T090000\r\n"
                                 "DESCRIPTION:"
                                 + notes + "\r\nLOCATION:x" + place + "\r\n"))
              .replace("\r\n", "\n"));
    const QList<CalendarBlock> blocks = blocksOn(QDate(2026, 12, 14));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].notes, QString::fromUtf8(notes));
    EXPECT_EQ(blocks[0].location, QStringLiteral("x") + QString::fromUtf8(place));
}

// All files lie in the same folder and are asked for in one query. A file that cannot be read must
// cost nothing but its own events, and within a readable file a broken event must not take its
// neighbours along.
TEST_F(CalendarReadingTest, BadInputIsSkippedWithoutHarmingOtherFiles)
{
    write(QStringLiteral("data/calendars/good.ics"),
          calendarText(vevent({"UID:good", "SUMMARY:良い", "DTSTART;TZID=Asia/Tokyo:20261214T100000"})));
    write(QStringLiteral("data/calendars/garbage.ics"), QByteArray("\xff\xfe not a calendar\r\nBEGIN:VEVENT\r\n"));
    // The text stops in the middle of a start value and closes neither the event nor the calendar;
    // no block may come from it.
    write(QStringLiteral("data/calendars/truncated.ics"), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2026121");
    // Two kinds of fault are treated differently. Without a readable start there is no place for
    // the event, so it is skipped. With an end before the start, or a negative duration, the start
    // is still good and the event is kept with no length, as 11:00 to 11:00.
    write(QStringLiteral("data/calendars/mixed.ics"),
          calendarText(vevent({"UID:no-start", "SUMMARY:開始なし"})
                       + vevent({"UID:bad-start", "SUMMARY:壊れた開始", "DTSTART:not-a-date"})
                       + vevent({"UID:backwards", "SUMMARY:逆順", "DTSTART;TZID=Asia/Tokyo:20261214T110000",
                                 "DTEND;TZID=Asia/Tokyo:20261214T100000"})
                       + vevent({"UID:negative", "SUMMARY:負の長さ", "DTSTART;TZID=Asia/Tokyo:20261214T120000",
                                 "DURATION:-PT1H"})));
    // Above the size cap: not read at all, though it holds a valid event.
    QByteArray huge = calendarText(
        vevent({"UID:huge", "SUMMARY:大きすぎる", "DTSTART;TZID=Asia/Tokyo:20261214T130000"}));
    // The padding goes in before the closing line, so the calendar stays well formed and only its
    // size stands against it. The padding value alone has kMaxFileBytes bytes, which puts the file
    // above the cap whatever the rest measures.
    huge.insert(huge.indexOf("END:VCALENDAR"), "X-PADDING:" + QByteArray(ICalendarFile::kMaxFileBytes, 'x') + "\r\n");
    write(QStringLiteral("data/calendars/huge.ics"), huge);

    EXPECT_EQ(describe(blocksOn(QDate(2026, 12, 14))),
              (QStringList{"12-14 10:00–12-14 10:00 良い", "12-14 11:00–12-14 11:00 逆順",
                           "12-14 12:00–12-14 12:00 負の長さ"}));
}

// The day includes its first instant and excludes the first instant of the next. An event with no
// length at 00:00 ends where the day begins, so a plain overlap test would drop it; it needs its
// start to be compared instead. An event that does have a length and ends at 00:00 only touches
// the day and stays out.
TEST_F(CalendarReadingTest, ZeroLengthEventsCountWhenTheyStartInsideTheDay)
{
    write(QStringLiteral("data/calendars/points.ics"),
          calendarText(vevent({"UID:midnight", "SUMMARY:始まり", "DTSTART;TZID=Asia/Tokyo:20261214T000000"})
                       + vevent({"UID:next", "SUMMARY:翌日", "DTSTART;TZID=Asia/Tokyo:20261215T000000"})
                       + vevent({"UID:before", "SUMMARY:前日", "DTSTART;TZID=Asia/Tokyo:20261213T235959"})
                       + vevent({"UID:ends-at-start", "SUMMARY:前日まで", "DTSTART;TZID=Asia/Tokyo:20261213T230000",
                                 "DTEND;TZID=Asia/Tokyo:20261214T000000"})));
    EXPECT_EQ(titles(blocksOn(QDate(2026, 12, 14))), QStringList{QStringLiteral("始まり")});
}

// A duration in days moves the date and keeps the clock time, one in hours adds elapsed time. They
// differ here because the night to 28 March 2027 is an hour short in Berlin.
TEST_F(CalendarReadingTest, DurationsCountDaysByTheCalendarAndHoursExactly)
{
    userCalendar.emplace("Europe/Berlin");
    // The three start at 12:00 in Berlin, which is 11:00Z. One day later is 12:00 summer time,
    // only 23 hours on. Adding 24 hours gives 11:00Z, now 13:00. The end given as 19:00 in Tokyo
    // is 10:00Z and so 12:00 in Berlin.
    write(QStringLiteral("data/calendars/durations.ics"),
          calendarText(
              vevent({"UID:day", "SUMMARY:一日", "DTSTART;TZID=Europe/Berlin:20270327T120000", "DURATION:P1D"})
              + vevent({"UID:hours", "SUMMARY:24時間", "DTSTART;TZID=Europe/Berlin:20270327T120000", "DURATION:PT24H"})
              + vevent({"UID:end", "SUMMARY:終了指定", "DTSTART;TZID=Europe/Berlin:20270327T120000",
                        "DTEND;TZID=Asia/Tokyo:20270328T190000"})));
    EXPECT_EQ(describe(blocksOn(QDate(2027, 3, 27))),
              (QStringList{"03-27 12:00–03-28 12:00 一日", "03-27 12:00–03-28 13:00 24時間",
                           "03-27 12:00–03-28 12:00 終了指定"}));
}

// Extra dates add to the event's own start, which stays an occurrence on 1 December. A plain extra
// date takes the duration of the event, 30 minutes here, while a period brings its own: midnight
// UTC for two hours is 09:00 to 11:00 in Tokyo.
TEST_F(CalendarReadingTest, ExtraDatesAndTheirPeriods)
{
    write(QStringLiteral("data/calendars/rdates.ics"),
          calendarText(vevent({"UID:r", "SUMMARY:追加日", "DTSTART;TZID=Asia/Tokyo:20261201T090000", "DURATION:PT30M",
                               "RDATE;TZID=Asia/Tokyo:20261214T170000,20261216T170000",
                               "RDATE;VALUE=PERIOD:20261214T000000Z/PT2H"})));
    EXPECT_EQ(describe(blocksOn(QDate(2026, 12, 14))),
              (QStringList{"12-14 09:00–12-14 11:00 追加日", "12-14 17:00–12-14 17:30 追加日"}));
    EXPECT_EQ(describe(blocksOn(QDate(2026, 12, 1))), QStringList{"12-01 09:00–12-01 09:30 追加日"});
}

TEST_F(CalendarReadingTest, EndlessAndImpossibleRulesReturnPromptlyAndCapped)
{
    // Each of these would keep libical stepping for minutes or forever if it were left to run
    // from the first occurrence or searched without a bound; a test that hangs fails by timeout.
    const struct
    {
        const char *start;
        const char *rule;
        int expected; // -1: the cap
    } cases[] = {
        {"20000101T000000", "FREQ=SECONDLY", -1},
        {"20000101T000000", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", 0},
        {"20000101T000000", "FREQ=SECONDLY;COUNT=100000000;BYMONTH=2;BYMONTHDAY=30", 0},
        {"20000101T000000", "FREQ=MINUTELY;BYDAY=FR;BYMONTHDAY=13", 0},
        {"20000101T000000", "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30", 0},
        {"19000101T090000", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;COUNT=5", 0},
        {"19000101T090000", "FREQ=DAILY", 1},
        {"19000101T090000", "FREQ=DAILY;COUNT=100000000", 0}, // counted only within a bounded horizon
        {"00010101T090000", "FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=14", 1},
        {"20261214T000000", "FREQ=MINUTELY;INTERVAL=1", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        store->reset();
        write(QStringLiteral("data/calendars/hostile.ics"),
              calendarText(vevent({"UID:h", "SUMMARY:h", (QByteArray("DTSTART;TZID=Asia/Tokyo:") + c.start).constData(),
                                   (QByteArray("RRULE:") + c.rule).constData()})));
        const QList<CalendarBlock> blocks = blocksOn(QDate(2026, 12, 14));
        // A capped series gives the day as many occurrences as the lower of its own cap and the day's.
        const int cap = std::min(ICalendarFile::kMaxOccurrencesPerSeries, int(CalendarManager::kMaxEventsPerDay));
        // The same -1 stands for two limits: the manager's blocks obey the lower of both caps,
        // whereas the direct query of the store below is bound by that of the series alone.
        const int expected = c.expected < 0 ? cap : c.expected;
        EXPECT_EQ(blocks.size(), expected);
        const QDateTime dayStart = zonedTime(kZone, 2026, 12, 14);
        // The series' own cap, read without the day's limit.
        EXPECT_EQ(store->events(dayStart, dayStart.addDays(1), std::nullopt).size(),
                  c.expected < 0 ? ICalendarFile::kMaxOccurrencesPerSeries : c.expected);
        // The capped blocks must come from the day asked for. If the cap were spent from the first
        // occurrence on, a series from the year 2000 would use it up long before 2026.
        for (const CalendarBlock &b : blocks) {
            EXPECT_GE(b.startDate, dayStart);
            EXPECT_LT(b.startDate, dayStart.addDays(1));
        }
    }
}

// libical expands a VTIMEZONE into all its clock changes up to the year asked for; an observance
// that repeats more often than yearly would keep it expanding for seconds or without end.
TEST_F(CalendarReadingTest, ZoneDefinitionsThatCannotBeExpandedReadAsFloating)
{
    // libical keeps at most a few hundred values of one RDATE line, so each date has a line.
    QByteArray manyDates;
    // Writes kMaxZoneChanges dates on consecutive days, and a definition with that many is already
    // refused. The break stands before each line but the first, because the line break after the
    // last one is added where the file is put together.
    for (int i = 0; i < int(ICalendarFile::kMaxZoneChanges); ++i)
        manyDates += (i ? "\r\nRDATE:" : "RDATE:")
            + QDate(1970, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T000000";
    // The frequency is yearly, yet 24 hours times 60 minutes make 1440 changes on the chosen day
    // of a year. Looking at the frequency alone would let this rule through.
    QByteArray denseYearly = "RRULE:FREQ=YEARLY;BYHOUR=";
    for (int h = 0; h < 24; ++h)
        denseYearly += (h ? "," : "") + QByteArray::number(h);
    denseYearly += ";BYMINUTE=";
    for (int m = 0; m < 60; ++m)
        denseYearly += (m ? "," : "") + QByteArray::number(m);
    const struct
    {
        const char *name;
        QByteArray start; // the observance's DTSTART
        QByteArray rules; // its RRULE and RDATE lines
        bool usable;
    } cases[] = {
        {"every second", "19700101T000000", "RRULE:FREQ=SECONDLY", false},
        {"every minute", "19700101T000000", "RRULE:FREQ=MINUTELY", false},
        {"every hour", "19700101T000000", "RRULE:FREQ=HOURLY", false},
        {"every day", "19700101T000000", "RRULE:FREQ=DAILY", false},
        {"every minute of every year", "19700101T000000", denseYearly, false},
        {"too many extra dates", "19700101T000000", manyDates, false},
        {"yearly", "19700101T000000", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", true},
        {"yearly since 1601", "16010101T000000", "RRULE:FREQ=YEARLY;BYMONTH=10;BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=SU",
         true},
        {"a few extra dates", "19700101T000000", "RDATE:19800101T000000,19900101T000000", true},
        {"no rule", "19700101T000000", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store->reset();
        // The zone keeps UTC+5 throughout, so a usable one puts noon there at 16:00 in Tokyo.
        write(QStringLiteral("data/calendars/zone.ics"),
              calendarText("BEGIN:VTIMEZONE\r\nTZID:Hostile\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0500\r\n"
                           "TZOFFSETTO:+0500\r\nDTSTART:"
                           + c.start + "\r\n" + (c.rules.isEmpty() ? QByteArray() : c.rules + "\r\n")
                           + "END:STANDARD\r\nEND:VTIMEZONE\r\n"
                           + vevent({"UID:z", "SUMMARY:会議", "DTSTART;TZID=Hostile:20261214T120000", "DURATION:PT1H",
                                     "RRULE:FREQ=DAILY"})));
        // A refused definition does not cost the event: noon is then read as a floating time and
        // stays 12:00 for the user. The accepted cases, among them one that starts in 1601, show
        // that the limits leave ordinary definitions alone.
        EXPECT_EQ(describe(blocksOn(QDate(2026, 12, 14))),
                  QStringList{c.usable ? QStringLiteral("12-14 16:00–12-14 17:00 会議")
                                       : QStringLiteral("12-14 12:00–12-14 13:00 会議")});
    }
}

// Jumping ahead must find exactly what iterating from the first occurrence finds.
TEST_F(CalendarReadingTest, JumpingAheadFindsWhatIteratingFromTheStartFinds)
{
    // With the user in UTC the floating starts, libical's plain date fields and the bounds of the
    // day all use the same clock, so no conversion can blur the comparison.
    userCalendar.emplace("UTC");
    // The rules mix intervals, counts, end dates and filters, since each of these makes it harder
    // to start in the middle. Jumping must keep the phase of an interval and the number already
    // counted. With COUNT=830 on two weekdays the series lasts 415 weeks from 7 January 2019, so
    // its last week is that of 14 December 2026. Others, such as the last Friday of the month,
    // have nothing in the days asked for and catch a false hit.
    const struct
    {
        const char *start;
        const char *rule;
    } cases[] = {
        {"20190104T083000", "FREQ=DAILY;INTERVAL=3"},
        {"20190101T090000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH"},
        {"20190329T120000", "FREQ=MONTHLY;BYDAY=-1FR"},
        {"20190131T070000", "FREQ=MONTHLY;BYMONTHDAY=31,-1"},
        {"20160229T060000", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"},
        {"20191214T100000", "FREQ=YEARLY"},
        {"20190107T090000", "FREQ=WEEKLY;BYDAY=MO,TH;COUNT=830"}, // the last one on Thursday 17 December
        {"20190107T090000", "FREQ=WEEKLY;UNTIL=20261217T000000Z"},
        {"20261101T010000", "FREQ=HOURLY;INTERVAL=5"},
        {"20261120T093000", "FREQ=MINUTELY;INTERVAL=45;BYHOUR=9,10,11"},
        {"20261130T000000", "FREQ=MINUTELY;INTERVAL=97;BYDAY=MO,WE"},
        {"20261207T231500", "FREQ=SECONDLY;INTERVAL=3599;BYMINUTE=15,16"},
        {"20261102T000000", "FREQ=HOURLY;INTERVAL=7;BYMINUTE=5,50;BYSECOND=30;BYDAY=MO,TU,TH"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        store->reset();
        write(QStringLiteral("data/calendars/rule.ics"),
              calendarText(vevent({"UID:r", "SUMMARY:r", (QByteArray("DTSTART:") + c.start).constData(),
                                   (QByteArray("RRULE:") + c.rule).constData()})));
        // The eleven days are asked for one by one, with no reset between them, so a jump is
        // tested to days with and without occurrences and to the days around the end of a series.
        for (QDate day(2026, 12, 10); day <= QDate(2026, 12, 20); day = day.addDays(1)) {
            QStringList expected;
            // The reference is stepped from the very first occurrence again for each day, which is
            // slow but involves no jump.
            icalrecur_iterator *it = icalrecur_iterator_new(icalrecurrencetype_from_string(c.rule),
                                                            icaltime_from_string(c.start));
            ASSERT_TRUE(it);
            // A null time marks the end of a rule with a count or an end date. An endless rule
            // does not give one, so the loop also depends on the break below; leaving at the first
            // later date is right because the times come in ascending order.
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it)) {
                const QDate date(t.year, t.month, t.day);
                if (date > day)
                    break;
                if (date == day)
                    expected << QTime(t.hour, t.minute, t.second).toString(QStringLiteral("HH:mm:ss"));
            }
            // The iterator belongs to this loop and is freed once per day; the assertion above
            // leaves the test only when there is none to free.
            icalrecur_iterator_free(it);
            QStringList found;
            for (const CalendarBlock &b : blocksOn(day))
                found << b.startDate.toUTC().time().toString(QStringLiteral("HH:mm:ss"));
            EXPECT_EQ(found, expected) << day.toString(Qt::ISODate).toStdString();
        }
    }
}

// BYSETPOS chooses by position within one period of the rule, which for these frequencies is a
// single hour or minute and not the day. The last of 0, 20 and 40 minutes is thus taken in both
// hours, giving 08:40 and 09:40 and not 09:40 alone. In the third case the period is one minute,
// and its second choice is second 30.
TEST_F(CalendarReadingTest, FrequentRulesPickFromEachPeriod)
{
    const struct
    {
        const char *rule;
        QStringList times;
    } cases[] = {
        {"FREQ=HOURLY;BYHOUR=8,9;BYMINUTE=0,20,40;BYSETPOS=-1", {"08:40:00", "09:40:00"}},
        {"FREQ=HOURLY;BYHOUR=8;BYMINUTE=0,20,40;BYSETPOS=1,2", {"08:00:00", "08:20:00"}},
        {"FREQ=MINUTELY;INTERVAL=30;BYHOUR=13;BYSECOND=0,30;BYSETPOS=2", {"13:00:30", "13:30:30"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        store->reset();
        write(QStringLiteral("data/calendars/rule.ics"),
              calendarText(vevent({"UID:r", "SUMMARY:r", "DTSTART;TZID=Asia/Tokyo:20261201T000000",
                                   (QByteArray("RRULE:") + c.rule).constData()})));
        QStringList times;
        // The block holds an instant, so it is turned into the user's local time before it is
        // compared with the hours of the rule.
        for (const CalendarBlock &b : blocksOn(QDate(2026, 12, 14)))
            times << UserCalendar::current().toLocal(b.startDate).toString(QStringLiteral("HH:mm:ss"));
        EXPECT_EQ(times, c.times);
    }
}

namespace {

// Everything a parsed file gives: its events' texts and the occurrences of a year and a half.
QStringList contentOf(const ICalendarFile &file)
{
    QStringList out;
    for (const ICalendarFile::Event &e : file.events()) {
        // A dash stands for a missing value, so a field that is absent in one read and empty in
        // the other makes the lines differ. The uid is included, which also compares the
        // identifiers made up for events without one.
        QString line = e.uid + u'|' + e.title.value_or(QStringLiteral("-")) + u'|'
            + e.location.value_or(QStringLiteral("-")) + u'|' + e.url.value_or(QStringLiteral("-")) + u'|'
            + e.notes.value_or(QStringLiteral("-"));
        for (const CalendarStoreParticipant &a : e.attendees)
            line += u'|' + a.name.value_or(QStringLiteral("-")) + u'<' + a.url.value_or(QStringLiteral("-")) + u'>';
        out << line;
    }
    // The zone is fixed here so that both reads are asked about the same range and give floating
    // times the same meaning.
    const QTimeZone zone(CalendarFolderFixture::kZone);
    for (const ICalendarFile::Occurrence &o : file.occurrences(QDateTime(QDate(2026, 1, 1), QTime(0, 0), zone),
                                                               QDateTime(QDate(2027, 7, 1), QTime(0, 0), zone)))
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(o.event)
                   .arg(o.start.toString(Qt::ISODate), o.end.toString(Qt::ISODate))
                   .arg(int(o.isAllDay))
                   .arg(o.instant)
                   .arg(int(o.recurring));
    return out;
}

QByteArray manyEvents(int count)
{
    // The events spread over 10 to 19 December by the last digit of their number, so number 23
    // falls on the 13th. They refer to the zone Mitteleuropa, whose definition the caller supplies
    // where it matters.
    QByteArray events;
    for (int i = 0; i < count; ++i)
        events += vevent(
            {("UID:many-" + QByteArray::number(i)).constData(), ("SUMMARY:予定 " + QByteArray::number(i)).constData(),
             ("DTSTART;TZID=Mitteleuropa:202612" + QByteArray::number(10 + i % 10) + "T0930" + "00").constData(),
             "DURATION:PT15M"});
    return events;
}

} // namespace

// A file is read in slices (its calendars' own lines, then their events a batch at a time) only
// when its outline is plain; read in slices or whole, it gives the same events and occurrences.
TEST(CalendarSlicedReading, GivesWhatTheWholeReadGives)
{
    // Two full batches and a remainder, so that both the passage between batches and a last batch
    // that is not full are covered.
    const int beyondOneSlice = ICalendarFile::kEventsPerSlice * 2 + 5;
    const QByteArray series = vevent({"UID:series", "SUMMARY:定例", "DTSTART;TZID=Mitteleuropa:20261201T100000",
                                      "DURATION:PT1H", "RRULE:FREQ=DAILY;COUNT=30",
                                      "EXDATE;TZID=Mitteleuropa:20261203T100000"});
    // The override comes a slice or more after its master.
    const QByteArray moved = vevent({"UID:series", "SUMMARY:移動", "RECURRENCE-ID;TZID=Mitteleuropa:20261205T100000",
                                     "DTSTART;TZID=Mitteleuropa:20261205T150000", "DURATION:PT1H"});
    // The two events have the same start and no UID, so the identity made up for them has to come
    // out the same although the slices handle them apart from the rest of the file.
    const QByteArray withoutUid = vevent({"SUMMARY:UIDなし", "DTSTART:20261214T080000"})
        + vevent({"SUMMARY:UIDなし 2", "DTSTART:20261214T080000"});
    // The alarm ends inside the event, so the end of a nested component must not be taken for the
    // end of the event. The empty LOCATION must stay distinct from a missing one.
    const QByteArray withAlarm = "BEGIN:VEVENT\r\nUID:alarm\r\nSUMMARY:通知\r\nDTSTART:20261214T090000Z\r\n"
                                 "ATTENDEE;CN=山田:mailto:yamada@example.com\r\nLOCATION:\r\n"
                                 "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
    // This event is not a direct child of the calendar. Slicing has to treat it as the whole read
    // does and must not pick it up by its BEGIN line alone.
    const QByteArray nestedInTodo =
        "BEGIN:VTODO\r\nUID:todo\r\nBEGIN:VEVENT\r\nUID:inner\r\nDTSTART:20261214T100000Z\r\n"
        "END:VEVENT\r\nEND:VTODO\r\n";
    // The description is longer than a physical line may be and then goes on in a folded line. Of
    // the two spaces there the first marks the fold and the second belongs to the text.
    const QByteArray longText = "BEGIN:VEVENT\r\nUID:long\r\nDTSTART:20261214T110000Z\r\nDESCRIPTION:"
        + QByteArray(ICalendarFile::kMaxLineBytes * 2, 'x') + "\r\n  続き\r\nEND:VEVENT\r\n";
    auto wrap = [](const QByteArray &components) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + components + "END:VCALENDAR\r\n";
    };
    struct Case
    {
        const char *name;
        QByteArray text;
        // The answer expected from readsInSlices. A false here does not mean that the text is
        // unreadable, only that it must be read as a whole.
        bool sliced;
    };
    // Harmless variations such as lower-case names, blank lines between events or a missing last
    // line break still allow slices. A boundary that is folded, mismatched or missing does not,
    // since the pieces could not be told apart by their lines. Cutting off 15 characters removes
    // exactly the closing line of the calendar with its break.
    const Case cases[] = {
        // The zone is defined after the events that use it.
        {"events over several slices", wrap(series + manyEvents(beyondOneSlice) + moved + withoutUid + kMitteleuropa),
         true},
        {"nested components and long lines", wrap(withAlarm + nestedInTodo + longText + withoutUid), true},
        {"two calendars, each with its own zone", wrap(kMitteleuropa + series + moved) + wrap(manyEvents(3)), true},
        {"no line break after the last line", wrap(manyEvents(3) + withAlarm).chopped(2), true},
        {"lower-case names", wrap(manyEvents(2)).replace("BEGIN:VEVENT", "begin:vevent"), true},
        {"a folded boundary",
         wrap(manyEvents(3)).replace("END:VEVENT\r\nBEGIN:VEVENT", "END:VEV\r\n ENT\r\nBEGIN:VEVENT"), false},
        {"a blank line between events", wrap(manyEvents(3)).replace("END:VEVENT\r\n", "END:VEVENT\r\n\r\n"), true},
        {"a blank line before the calendar", "\r\n" + wrap(manyEvents(3)), false},
        {"an unknown component", wrap("BEGIN:X-THING\r\nX-A:1\r\nEND:X-THING\r\n" + manyEvents(3)), false},
        {"a mismatched end", wrap(withAlarm).replace("END:VALARM", "END:VTODO"), false},
        {"a text after the calendar", wrap(manyEvents(2)) + "X-AFTER:1\r\n", false},
        {"an unended calendar", wrap(manyEvents(2)).chopped(15), false},
        {"a bare event", manyEvents(1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ICalendarFile::readsInSlices(c.text), c.sliced);
        // The default reading may use slices and falls back to the whole text where the outline is
        // not plain, so this comparison also holds for the cases that are not sliced.
        const auto sliced = ICalendarFile::parse(c.text, QStringLiteral("file"));
        const auto whole = ICalendarFile::parse(c.text, QStringLiteral("file"), {}, ICalendarFile::Reading::whole);
        // Both ways must agree on whether the text can be read at all; only if they read it is
        // there content to compare.
        ASSERT_EQ(bool(sliced), bool(whole));
        if (!whole)
            continue;
        const QStringList expected = contentOf(*whole);
        // Guards against two empty lists, which would be equal without showing anything.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(contentOf(*sliced), expected);
    }
}

// A stop asked for between two slices ends the read with nothing, as within a whole read.
TEST(CalendarSlicedReading, AStopEndsTheReadWithNothing)
{
    QByteArray events;
    for (int i = 0; i < ICalendarFile::kEventsPerSlice * 4; ++i)
        events += vevent({("UID:s-" + QByteArray::number(i)).constData(), "DTSTART:20261214T100000Z"});
    const QByteArray text = CalendarFolderFixture::calendarText(events);
    // Makes sure that the text takes the path in slices; otherwise the test would only repeat the
    // behaviour of a whole read.
    ASSERT_TRUE(ICalendarFile::readsInSlices(text));
    // The callback says no twice and yes from the third question on, so the read is already under
    // way when it is stopped. The count afterwards shows that the parser did ask that often.
    int questions = 0;
    const auto stopLate = [&questions] { return ++questions >= 3; };
    EXPECT_EQ(ICalendarFile::parse(text, QStringLiteral("file"), stopLate), nullptr);
    EXPECT_GE(questions, 3);
    // The same text reads well when the callback does not stop it, so the null result above came
    // from the stop and not from the text.
    ASSERT_NE(ICalendarFile::parse(text, QStringLiteral("file"), [] { return false; }), nullptr);
}

// The store chooses a day's kept events without listing every event first; it keeps the same
// events, in the same order, as listing them all and choosing after, and leaves out the same ones.
TEST_F(CalendarReadingTest, TheKeptEventsOfADayAreThoseOfTheWholeList)
{
    // Three files whose events interleave, with equal starts across files, all-day events and a
    // series; more timed and more all-day events than the limit.
    QByteArray a;
    QByteArray b;
    // Gives 40 timed events in each file and 10 all-day events in the second, one for each fourth
    // number. The hours run from 10 to 21 and start over after twelve, so equal starts occur
    // within a file as well as between the two.
    for (int i = 0; i < 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray at = "DTSTART;TZID=Asia/Tokyo:20261214T"
            + QByteArray::number(100000 + (i % 12) * 10000).right(6);
        a += vevent({("UID:a-" + n).constData(), ("SUMMARY:A" + n).constData(), at.constData(), "DURATION:PT15M"});
        b += vevent({("UID:b-" + n).constData(), ("SUMMARY:B" + n).constData(), at.constData(), "DURATION:PT15M"});
        if (i % 4 == 0)
            b += vevent({("UID:d-" + n).constData(), ("SUMMARY:D" + n).constData(), "DTSTART;VALUE=DATE:20261214"});
    }
    write(QStringLiteral("data/calendars/a.ics"), calendarText(a));
    write(QStringLiteral("data/calendars/b.ics"), calendarText(b));
    // The series adds one occurrence at 10:30, between the full hours of the other files. That
    // brings the day to 81 timed and 10 all-day events, the numbers the checks below rely on.
    write(QStringLiteral("data/calendars/c.ics"),
          calendarText(vevent({"UID:series", "SUMMARY:S", "DTSTART;TZID=Asia/Tokyo:20261201T103000", "DURATION:PT1H",
                               "RRULE:FREQ=DAILY"})));
    const QDateTime start(QDate(2026, 12, 14), QTime(0, 0), QTimeZone(kZone));
    const QDateTime end = start.addDays(1);
    // Puts the kept events in their order, the counts of what was left out and the keys into one
    // list, so that a difference in any of them makes the comparison fail.
    auto described = [](const CalendarStore::KeptEvents &kept) {
        QStringList out;
        for (const CalendarStoreEvent &e : kept.events)
            out << e.eventIdentifier.value_or(QString()) + u' ' + e.startDate.toString(Qt::ISODate) + u' '
                    + e.title.value_or(QString()) + (e.isAllDay ? QStringLiteral(" all-day") : QString());
        out << QStringLiteral("left out %1 ended, %2 later, %3 all-day")
                   .arg(kept.leftOut.ended)
                   .arg(kept.leftOut.later)
                   .arg(kept.leftOut.allDay);
        for (const size_t key : kept.leftOut.keys)
            out << QString::number(key);
        return out;
    };
    // Before the day, in its middle and after it.
    for (const QDateTime &now : {start, start.addSecs(14 * 3600 + 5 * 60), end}) {
        // Nothing is kept with 0; 7 is below both the timed and the all-day number; 50 lies
        // between them, so only timed events are left out; 1000 is above both.
        for (const qsizetype limit : {qsizetype(0), qsizetype(7), qsizetype(50), qsizetype(1000)}) {
            SCOPED_TRACE(now.toString(Qt::ISODate).toStdString() + " " + std::to_string(limit));
            // This call goes to the store's own way of choosing. The qualified call below bypasses
            // virtual dispatch and runs the version of the base class on the same store, which
            // serves as the reference.
            const CalendarStore::KeptEvents picked = store->keptEvents(start, end, std::nullopt, limit, now);
            EXPECT_EQ(described(picked),
                      described(store->CalendarStore::keptEvents(start, end, std::nullopt, limit, now)));
            // The limit applies to timed and all-day events separately. With 7 that keeps 14
            // events, and with 50 it keeps 50 timed and all 10 all-day ones.
            EXPECT_EQ(picked.events.size(), std::min<qsizetype>(limit, 81) + std::min<qsizetype>(limit, 10));
            // Keys exist for the timed events left out but not for the all-day ones, whereas the
            // count covers both. With a limit of 7 there are 74 keys and a count of 77.
            EXPECT_EQ(qsizetype(picked.leftOut.keys.size()), 81 - std::min<qsizetype>(limit, 81));
            EXPECT_EQ(picked.leftOut.count(), 91 - picked.events.size());
        }
    }
}
