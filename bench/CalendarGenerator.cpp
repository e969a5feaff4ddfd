/*
 * Writes made-up iCalendar data for the calendar benchmarks. A writer builds its events as bytes,
 * wraps them in a calendar that carries the Tokyo zone, and hands the result to one file routine
 * that also sets the modification time. The four writers that take a root first set up its
 * locations and consent, then return those locations for a store to read; the crowded-day writer
 * works in a folder it is given. Random choices come from a generator with a fixed seed, passed by
 * reference, so the content depends on the order of the draws.
 */
#include "CalendarGenerator.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

namespace bench {

namespace {

// Both offsets are +0900, so a single STANDARD block describes the whole zone. The TZID has to
// match the one written on each event's times.
const QByteArray kTokyo = "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0900\r\n"
                          "TZOFFSETTO:+0900\r\nTZNAME:JST\r\nDTSTART:19700101T000000\r\nEND:STANDARD\r\n"
                          "END:VTIMEZONE\r\n";

QByteArray calendar(const QByteArray &body)
{
    // The body must hold whole components, each closed by CRLF, because the END line follows it
    // directly.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Lumenrake bench//EN\r\n" + kTokyo + body + "END:VCALENDAR\r\n";
}

QByteArray stamp(const QDateTime &local)
{
    // The clock digits are written as they stand, with no conversion and no trailing Z; the TZID
    // beside them gives the zone. 09:00 on 14 December 2026 becomes 20261214T090000.
    return local.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
}

QByteArray tokyo(const char *property, const QDateTime &local)
{
    return QByteArray(property) + ";TZID=Asia/Tokyo:" + stamp(local) + "\r\n";
}

// A timed local start on a day of the span, between 08:00 and 18:45.
QDateTime startOn(std::mt19937 &random, int years, QDate today)
{
    // A year counts as 365 days, so leap days are ignored. `years` must be at least 1, or the
    // remainder below divides by zero. With 1, the day falls 0 to 364 days before `today`.
    const int days = years * 365;
    const QDate day = today.addDays(-int(random() % unsigned(days)));
    return QDateTime(day, QTime(8 + int(random() % 11u), int(random() % 4u) * 15));
}

QByteArray attendees(std::mt19937 &random)
{
    QByteArray out;
    // One draw gives two to five attendees. It also moves the shared generator on, so calling this
    // for more or fewer events changes every random value drawn afterwards.
    for (unsigned i = 0, n = 2 + random() % 4u; i < n; ++i)
        out += "ATTENDEE;CN=参加者" + QByteArray::number(i) + ":mailto:person" + QByteArray::number(i)
            + "@example.com\r\n";
    return out;
}

void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closing comes before the time is set, because buffered bytes flushed later would give the
    // file a fresh modification time.
    file.close();
    const qint64 seconds = modified.toSecsSinceEpoch();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace

LocalCalendarStore::Locations calendarLocationsUnder(const QString &root)
{
    const QDir dir(root);
    LocalCalendarStore::Locations locations{{dir.filePath(QStringLiteral("data/calendars")),
                                             dir.filePath(QStringLiteral("data/evolution/calendar")),
                                             dir.filePath(QStringLiteral("config/evolution/sources"))},
                                            dir.filePath(QStringLiteral("config/CalendarAccess.conf"))};
    // The consent file is the one named in the returned locations, so a store opened on them finds
    // the granted answer. Failing to save it ends the run.
    CalendarAccessConsent consent(locations.consentFile, {});
    if (!consent.setAnswer(CalendarAccessConsent::Answer::fullAccess))
        qFatal("cannot write %s", qPrintable(locations.consentFile));
    return locations;
}

LocalCalendarStore::Locations writeVdirCalendar(const QString &root, int files, int years, QDate today,
                                                const QDateTime &modified)
{
    const LocalCalendarStore::Locations locations = calendarLocationsUnder(root);
    const QDir collection(locations.calendars.calendarsFolder + QStringLiteral("/account/work"));
    writeFile(collection.filePath(QStringLiteral("displayname")), "仕事", modified);
    std::mt19937 random(20261214);
    for (int i = 0; i < files; ++i) {
        const QByteArray uid = "item-" + QByteArray::number(i) + "@example.com";
        const QDateTime start = startOn(random, years, today);
        // Lengths are 30, 60, 90 or 120 minutes. The doubled backslash leaves a literal \n in the
        // description, which is iCalendar's escape for a line break; a real one would cut the
        // property in two.
        QByteArray event = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + tokyo("DTSTART", start)
            + tokyo("DTEND", start.addSecs(60 * (30 + int(random() % 4u) * 30))) + "SUMMARY:予定 "
            + QByteArray::number(i) + "\r\nLOCATION:会議室" + QByteArray::number(i % 12)
            + "\r\nDESCRIPTION:議題と資料のリンク\\nhttps://example.com/doc/" + QByteArray::number(i) + "\r\n";
        // Items 0, 40 and 80 repeat without end, while 20, 60 and 100 stop after 30 occurrences.
        // Of 400 files, 20 recur, ten of each kind.
        if (i % 20 == 0)
            event += i % 40 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "RRULE:FREQ=WEEKLY;COUNT=30\r\n";
        if (i % 10 == 0)
            event += attendees(random);
        event += "END:VEVENT\r\n";
        writeFile(collection.filePath(QString::fromLatin1(uid) + QStringLiteral(".ics")), calendar(event), modified);
    }
    return locations;
}

LocalCalendarStore::Locations writeDayCalendar(const QString &root, int events, QDate today, const QDateTime &modified)
{
    const LocalCalendarStore::Locations locations = calendarLocationsUnder(root);
    const QDir collection(locations.calendars.calendarsFolder + QStringLiteral("/account/work"));
    writeFile(collection.filePath(QStringLiteral("displayname")), "仕事", modified);
    std::mt19937 random(20261214);
    for (int i = 0; i < events; ++i) {
        const QByteArray uid = "day-" + QByteArray::number(i) + "@example.com";
        // QTime wraps at midnight, so every start stays on `today`: event 19 starts at 17:30, and
        // event 32 would start at 00:00 of the same day.
        const QDateTime start(today, QTime(8, 0).addSecs(i * 30 * 60));
        QByteArray event = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + tokyo("DTSTART", start)
            + tokyo("DTEND", start.addSecs(30 * 60)) + "SUMMARY:予定 " + QByteArray::number(i) + "\r\nLOCATION:会議室"
            + QByteArray::number(i % 12) + "\r\n";
        if (i % 5 == 0)
            event += "DESCRIPTION:参加: https://meet.google.com/abc-defg-hij\r\n" + attendees(random);
        event += "END:VEVENT\r\n";
        writeFile(collection.filePath(QString::fromLatin1(uid) + QStringLiteral(".ics")), calendar(event), modified);
    }
    return locations;
}

void writeCrowdedDayCalendar(const QString &calendarsFolder, const QString &file, int events, QDate day,
                             const QDateTime &modified)
{
    QByteArray body;
    body.reserve(qsizetype(events) * 180);
    for (int i = 0; i < events; ++i) {
        // The 64-bit product keeps large counts from overflowing. As `i` stays below `events`, the
        // result lies between 0 and 1439, a valid time of day. With 3000 events, 1500 and 1501
        // both give minute 720, so both start at 12:00.
        const int minute = int(qint64(i) * 24 * 60 / std::max(events, 1));
        const QDateTime start(day, QTime(minute / 60, minute % 60));
        body += "BEGIN:VEVENT\r\nUID:crowded-" + QByteArray::number(i) + "@example.com\r\nDTSTAMP:20261201T000000Z\r\n"
            + tokyo("DTSTART", start) + tokyo("DTEND", start.addSecs(15 * 60)) + "SUMMARY:予定 " + QByteArray::number(i)
            + "\r\nEND:VEVENT\r\n";
    }
    writeFile(QDir(calendarsFolder).filePath(file), calendar(body), modified);
}

LocalCalendarStore::Locations writeLargeCalendarFile(const QString &root, qsizetype bytes, int years, QDate today,
                                                     const QDateTime &modified)
{
    const LocalCalendarStore::Locations locations = calendarLocationsUnder(root);
    std::mt19937 random(20261214);
    QByteArray body;
    // The loop stops only once the size is reached, so the last event overshoots it; the spare
    // room takes that without another allocation.
    body.reserve(bytes + 4096);
    for (int i = 0; body.size() < bytes; ++i) {
        // These fixed starts put events on `today` whatever the generator gives: event 0 at 08:00,
        // 1000 at 09:00, 9000 at 17:00, then 10000 at 08:00 again.
        const QDateTime start = i % 1000 == 0 ? QDateTime(today, QTime(8 + i / 1000 % 10, 0))
                                              : startOn(random, years, today);
        body += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i) + "\r\n" + tokyo("DTSTART", start)
            + tokyo("DTEND", start.addSecs(1800)) + "SUMMARY:予定 " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    }
    writeFile(locations.calendars.calendarsFolder + QStringLiteral("/large.ics"), calendar(body), modified);
    return locations;
}

LocalCalendarStore::Locations writeSingleFileCalendar(const QString &root, int series, int years, QDate today,
                                                      const QDateTime &modified)
{
    const LocalCalendarStore::Locations locations = calendarLocationsUnder(root);
    // Series take these rules in turn through `s % 8`, so adding or removing one means changing
    // that number too.
    static const char *const rules[] = {
        "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR",
        "FREQ=WEEKLY;BYDAY=MO",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TH",
        "FREQ=MONTHLY;BYDAY=1TU",
        "FREQ=MONTHLY;BYMONTHDAY=15",
        "FREQ=YEARLY",
        "FREQ=DAILY;COUNT=500",
        "FREQ=WEEKLY;UNTIL=20251231T000000Z",
    };
    std::mt19937 random(20261214);
    QByteArray body;
    // Each series starts within 365 days of this date, so the open-ended rules run across nearly
    // the whole span.
    const QDate first = today.addYears(-years);
    for (int s = 0; s < series; ++s) {
        const QByteArray uid = "series-" + QByteArray::number(s) + "@example.com";
        const QDateTime start(first.addDays(int(random() % 365u)), QTime(8 + s % 10, (s % 4) * 15));
        body += "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + tokyo("DTSTART", start) + tokyo("DTEND", start.addSecs(3600))
            + "SUMMARY:定例 " + QByteArray::number(s) + "\r\nRRULE:" + rules[s % 8] + "\r\n";
        // The exceptions are whole weeks apart at the series' own start time, and spread wider as
        // `s` grows: 7 to 35 days after the start for series 0, 21 to 105 for series 2.
        for (int e = 1; e <= 5; ++e)
            body += tokyo("EXDATE", start.addDays(7 * e * (s % 50 + 1)));
        body += attendees(random) + "END:VEVENT\r\n";
        for (int m = 1; m <= 3; ++m) {
            // A moved occurrence repeats the series' UID and names its original start in
            // RECURRENCE-ID, which ties it to the series. It begins two hours later and lasts one
            // hour, so 08:00 becomes 10:00 to 11:00.
            const QDateTime original = start.addDays(28 * m * (s % 30 + 1));
            body += "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + tokyo("RECURRENCE-ID", original)
                + tokyo("DTSTART", original.addSecs(2 * 3600)) + tokyo("DTEND", original.addSecs(3 * 3600))
                + "SUMMARY:定例 " + QByteArray::number(s) + "（移動）\r\nEND:VEVENT\r\n";
        }
    }
    for (int i = 0; i < series * 15; ++i) {
        const QDateTime start = startOn(random, years, today);
        body += "BEGIN:VEVENT\r\nUID:single-" + QByteArray::number(i) + "@example.com\r\n" + tokyo("DTSTART", start)
            + tokyo("DTEND", start.addSecs(1800)) + "SUMMARY:単発 " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    }
    writeFile(locations.calendars.calendarsFolder + QStringLiteral("/ten-years.ics"), calendar(body), modified);
    return locations;
}

} // namespace bench
