#include "CalendarFolderFixture.h"

#include <cstdio>
#include <functional>

#include <time.h>

namespace {

QByteArray event(const char *uid, const QByteArray &title, const char *start, const QByteArray &more = {})
{
    return CalendarFolderFixture::eventText(QByteArray("UID:") + uid + "\r\nSUMMARY:" + title
                                            + "\r\nDTSTART;TZID=Asia/Tokyo:" + start + "\r\nDURATION:PT30M\r\n" + more);
}

// What a manager shows for a day, identifiers included.
QStringList shown(CalendarManager &manager, const QDateTime &day, const std::optional<QSet<QString>> &selection = {})
{
    manager.refresh(day, selection);
    QStringList out = CalendarFolderFixture::describe(manager.blocks());
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] += QLatin1Char(' ') + manager.blocks()[i].id;
    return out;
}

} // namespace

class CalendarFileCacheTest : public CalendarFolderFixture
{
protected:
    // Long before the fixed clock: outside the file system's time resolution of it.
    const qint64 kOldSeconds = zonedTime(kZone, 2026, 12, 1).toSecsSinceEpoch();

    QString writeOld(const QString &relative, const QByteArray &content, int secondsLater = 0)
    {
        const QString path = write(relative, content);
        setModified(path, kOldSeconds + secondsLater, 123456789);
        return path;
    }

    QStringList titlesOn()
    {
        QStringList out;
        for (const CalendarBlock &b : blocksOn(QDate(2026, 12, 14)))
            out << b.title;
        return out;
    }
};

TEST_F(CalendarFileCacheTest, AnUnchangedRefreshParsesNothingAndAnEditedFileIsReadAgain)
{
    const QString a = writeOld(QStringLiteral("data/calendars/work/a.ics"),
                               calendarText(event("a", "A", "20261214T100000")));
    writeOld(QStringLiteral("data/calendars/work/b.ics"), calendarText(event("b", "B", "20261214T110000")));
    const QString c = writeOld(QStringLiteral("data/calendars/c.ics"),
                               calendarText(event("c", "C", "20261214T120000")));

    EXPECT_EQ(titlesOn(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(store->parseCount(), 3);
    EXPECT_EQ(titlesOn(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(store->parseCount(), 3);

    const struct
    {
        const char *change;
        std::function<void()> apply;
        QStringList titles;
        int parsed; // files read again
    } steps[] = {
        {"touched: a new modification time, nothing else",
         [&] { setModified(c, kOldSeconds + 60); },
         {"A", "B", "C"},
         1},
        {"the time differs by one nanosecond", [&] { setModified(c, kOldSeconds + 60, 1); }, {"A", "B", "C"}, 1},
        {"edited to another size, the old time put back",
         [&] {
             write(QStringLiteral("data/calendars/work/a.ics"), calendarText(event("a", "A2", "20261214T100000")));
             setModified(a, kOldSeconds, 123456789);
         },
         {"A2", "B", "C"},
         1},
        {"replaced by another file of the same size and time (a new inode)",
         [&] {
             const QString other = writeOld(QStringLiteral("outside/a.ics"),
                                            calendarText(event("a", "A3", "20261214T100000")));
             ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(a).constData()), 0);
         },
         {"A3", "B", "C"},
         1},
        {"a new file",
         [&] {
             writeOld(QStringLiteral("data/calendars/work/d.ics"), calendarText(event("d", "D", "20261214T130000")));
         },
         {"A3", "B", "C", "D"},
         1},
        {"a file removed", [&] { QFile::remove(c); }, {"A3", "B", "D"}, 0},
        {"nothing", [] {}, {"A3", "B", "D"}, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.change);
        const qint64 before = store->parseCount();
        step.apply();
        EXPECT_EQ(titlesOn(), step.titles);
        EXPECT_EQ(store->parseCount() - before, step.parsed);
    }

    // A reset forgets everything kept.
    store->reset();
    const qint64 before = store->parseCount();
    EXPECT_EQ(titlesOn(), (QStringList{"A3", "B", "D"}));
    EXPECT_EQ(store->parseCount() - before, 3);
}

TEST_F(CalendarFileCacheTest, AnEditInTheSameTickIsSeenByItsContent)
{
    // Read a second after its modification: an edit within the same tick of a coarse file system
    // would keep size, time and inode.
    const QDateTime modified = clock.current().addSecs(-1);
    const QString path = write(QStringLiteral("data/calendars/tick.ics"),
                               calendarText(event("t", "AAAA", "20261214T100000")));
    setModified(path, modified.toSecsSinceEpoch());
    EXPECT_EQ(titlesOn(), QStringList{QStringLiteral("AAAA")});
    EXPECT_EQ(store->parseCount(), 1);

    write(QStringLiteral("data/calendars/tick.ics"), calendarText(event("t", "BBBB", "20261214T100000")));
    setModified(path, modified.toSecsSinceEpoch());
    EXPECT_EQ(titlesOn(), QStringList{QStringLiteral("BBBB")});
    EXPECT_EQ(store->parseCount(), 2);

    // Once the moment has passed, the unchanged content is not parsed again.
    clock.advanceSeconds(60);
    EXPECT_EQ(titlesOn(), QStringList{QStringLiteral("BBBB")});
    EXPECT_EQ(titlesOn(), QStringList{QStringLiteral("BBBB")});
    EXPECT_EQ(store->parseCount(), 2);
}

TEST_F(CalendarFileCacheTest, WhatIsKeptReadsLikeEverythingReadAgain)
{
    const QString series = writeOld(
        QStringLiteral("data/calendars/work/series.ics"),
        calendarText(
            event("s", "定例", "20261201T100000", "RRULE:FREQ=DAILY\r\nEXDATE;TZID=Asia/Tokyo:20261215T100000\r\n")
            + event("s", "定例（移動）", "20261214T160000", "RECURRENCE-ID;TZID=Asia/Tokyo:20261216T100000\r\n")));
    writeOld(QStringLiteral("data/calendars/home/floating.ics"),
             calendarText(eventText("UID:f\r\nSUMMARY:浮動\r\nDTSTART:20261214T080000\r\nDTEND:20261214T090000\r\n")
                          + eventText("UID:d\r\nSUMMARY:終日\r\nDTSTART;VALUE=DATE:20261215\r\n")
                          + eventText("UID:t\r\nSUMMARY:旅行\r\nDTSTART;VALUE=DATE:20270327\r\nDURATION:P3D\r\n")));

    const struct
    {
        const char *what;
        std::function<void()> apply;
        QDateTime day;
        std::optional<QSet<QString>> selection;
        int blocks;
    } steps[] = {
        {"first read", [] {}, zonedTime(kZone, 2026, 12, 14, 12), std::nullopt, 3},
        {"again", [] {}, zonedTime(kZone, 2026, 12, 14, 12), std::nullopt, 3},
        {"the next day", [] {}, zonedTime(kZone, 2026, 12, 15, 12), std::nullopt, 1},
        {"the moved occurrence's day", [] {}, zonedTime(kZone, 2026, 12, 16, 12), std::nullopt, 0},
        {"another zone", [this] { userCalendar.emplace("America/New_York"); },
         zonedTime("America/New_York", 2026, 12, 14, 12), std::nullopt, 2},
        {"back", [this] { userCalendar.emplace(kZone); }, zonedTime(kZone, 2026, 12, 14, 12), std::nullopt, 3},
        // Berlin and Lagos share this day, but only Berlin's clocks move before the trip ends.
        {"Berlin", [this] { userCalendar.emplace("Europe/Berlin"); }, zonedTime("Europe/Berlin", 2027, 3, 27, 12),
         std::nullopt, 2},
        {"Lagos", [this] { userCalendar.emplace("Africa/Lagos"); }, zonedTime("Africa/Lagos", 2027, 3, 27, 12),
         std::nullopt, 2},
        {"one calendar", [this] { userCalendar.emplace(kZone); }, zonedTime(kZone, 2026, 12, 14, 12),
         QSet<QString>{QStringLiteral("calendars:home")}, 1},
        {"the series edited",
         [&] {
             write(QStringLiteral("data/calendars/work/series.ics"),
                   calendarText(event("s", "定例", "20261201T103000", "RRULE:FREQ=DAILY;COUNT=14\r\n")));
             setModified(series, kOldSeconds, 123456789);
         },
         zonedTime(kZone, 2026, 12, 14, 12), std::nullopt, 2},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        const QStringList kept = shown(*manager, step.day, step.selection);
        auto fresh = makeManager();
        EXPECT_EQ(kept, shown(*fresh, step.day, step.selection));
        EXPECT_EQ(kept.size(), step.blocks);
    }
}

TEST_F(CalendarFileCacheTest, AFileOverItsBudgetIsSkippedNamedOnceAndNotReadAgainUntilItChanges)
{
    writeOld(QStringLiteral("data/calendars/a.ics"), calendarText(event("a", "A", "20261214T100000")));
    const QString heavy = writeOld(
        QStringLiteral("data/calendars/b.ics"),
        calendarText(event("b", "B", "20261214T110000", "DESCRIPTION:" + QByteArray(300 * 1024, 'x') + "\r\n")));
    store->setFileBudget({LocalCalendarStore::FileBudget().nanoseconds, 256 * 1024});
    const QString expectedIssue = CalendarManager::kSkippedFilesMessage + QStringLiteral("\n\n") + heavy;

    EXPECT_EQ(titlesOn(), QStringList{"A"});
    EXPECT_EQ(store->skippedFiles(), QStringList{heavy});
    ASSERT_TRUE(manager->accessIssue());
    EXPECT_EQ(manager->accessIssue()->message, expectedIssue);
    EXPECT_EQ(store->parseCount(), 2);

    // Dismissed, it stays away while the same file stays skipped, and the file is not read again.
    manager->setAccessIssue(std::nullopt);
    EXPECT_EQ(titlesOn(), QStringList{"A"});
    EXPECT_FALSE(manager->accessIssue());
    EXPECT_EQ(store->parseCount(), 2);

    // Once it changes it is read again.
    writeOld(QStringLiteral("data/calendars/b.ics"), calendarText(event("b", "B2", "20261214T110000")), 60);
    EXPECT_EQ(titlesOn(), (QStringList{"A", "B2"}));
    EXPECT_TRUE(store->skippedFiles().isEmpty());
    EXPECT_FALSE(manager->accessIssue());
    EXPECT_EQ(store->parseCount(), 3);

    // Over the time budget (none at all here) every file is skipped, named in order.
    store->reset();
    store->setFileBudget({0, LocalCalendarStore::FileBudget().bytes});
    EXPECT_TRUE(titlesOn().isEmpty());
    EXPECT_EQ(store->skippedFiles(), (QStringList{dir.filePath(QStringLiteral("data/calendars/a.ics")), heavy}));
    ASSERT_TRUE(manager->accessIssue());
    EXPECT_TRUE(manager->accessIssue()->message.endsWith(store->skippedFiles().join(u'\n')));
}

// A file is left once its budget is spent while it is still being parsed, not after reading it to
// its end: its cost stays close to the budget however long the whole read would take.
TEST_F(CalendarFileCacheTest, AFileIsLeftWhenItsBudgetIsSpentPartWayThroughItsParse)
{
    writeOld(QStringLiteral("data/calendars/a.ics"), calendarText(event("a", "A", "20261214T100000")));
    const QString large = writeOld(QStringLiteral("data/calendars/large.ics"), largeCalendar());
    constexpr qint64 kBudgetNs = 100'000'000;
    store->setFileBudget({kBudgetNs, LocalCalendarStore::FileBudget().bytes});

    const auto threadTimeNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    const qint64 began = threadTimeNs();
    EXPECT_EQ(titlesOn(), QStringList{"A"});
    // Generous: the whole parse takes seconds.
    EXPECT_LT(threadTimeNs() - began, kBudgetNs + 1'000'000'000);
    EXPECT_EQ(store->skippedFiles(), QStringList{large});
    // Kept as skipped, as any file over its budget: not parsed again until it changes.
    const qint64 parses = store->parseCount();
    EXPECT_EQ(titlesOn(), QStringList{"A"});
    EXPECT_EQ(store->parseCount(), parses);
}

TEST_F(CalendarFileCacheTest, ALargeFileKeepsOnlyTheEventsOfTheDayRead)
{
    // 1,200 events with long notes, one a day at ten in the morning.
    QByteArray events;
    const QByteArray notes = "DESCRIPTION:" + QByteArray(1000, 'n') + "\r\n";
    for (int i = 0; i < 1200; ++i) {
        const QByteArray start = QDate(2024, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1()
            + "T100000";
        events += event(("e" + QByteArray::number(i)).constData(), "E" + QByteArray::number(i), start.constData(),
                        notes);
    }
    writeOld(QStringLiteral("data/calendars/large.ics"), calendarText(events));
    const QByteArray fourteenth = "E" + QByteArray::number(QDate(2024, 1, 1).daysTo(QDate(2026, 12, 14)));
    const QByteArray fifteenth = "E" + QByteArray::number(QDate(2024, 1, 1).daysTo(QDate(2026, 12, 15)));

    EXPECT_EQ(titlesOn(), QStringList{QString::fromLatin1(fourteenth)});
    // Its parsed events would keep megabytes; the day keeps one event.
    EXPECT_LT(store->retainedBytes(), 16 * 1024);
    EXPECT_EQ(store->parseCount(), 1);
    EXPECT_EQ(titlesOn(), QStringList{QString::fromLatin1(fourteenth)});
    EXPECT_EQ(store->parseCount(), 1);

    // Another day parses the file again, and reads like a fresh store.
    const QDateTime nextDay = zonedTime(kZone, 2026, 12, 15, 12);
    const QStringList next = shown(*manager, nextDay);
    EXPECT_EQ(store->parseCount(), 2);
    ASSERT_EQ(next.size(), 1);
    EXPECT_TRUE(next[0].contains(QString::fromLatin1(fifteenth)));
    auto fresh = makeManager();
    EXPECT_EQ(next, shown(*fresh, nextDay));
    EXPECT_LT(store->retainedBytes(), 16 * 1024);

    // Edited meanwhile, it is read anew.
    writeOld(QStringLiteral("data/calendars/large.ics"), calendarText(event("x", "X", "20261214T100000")), 60);
    EXPECT_EQ(titlesOn(), QStringList{"X"});
}

// Everything an event carries, as one line, to compare two reads field by field.
QString fields(const CalendarStoreEvent &e)
{
    const auto text = [](const std::optional<QString> &t) {
        return t ? QLatin1Char('"') + *t + QLatin1Char('"') : QStringLiteral("-");
    };
    QString out = text(e.eventIdentifier) + QLatin1Char(' ') + text(e.title) + QLatin1Char(' ')
        + e.startDate.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + e.endDate.toString(Qt::ISODateWithMs)
        + (e.isAllDay ? QStringLiteral(" all-day ") : QStringLiteral(" timed ")) + e.calendar.identifier
        + QLatin1Char(' ') + text(e.location) + QLatin1Char(' ') + text(e.url) + QLatin1Char(' ') + text(e.notes);
    for (const CalendarStoreParticipant &a : e.attendees)
        out += QStringLiteral(" [") + text(a.name) + QLatin1Char(' ') + text(a.url) + QLatin1Char(']');
    return out;
}

QStringList fields(const QList<CalendarStoreEvent> &events)
{
    QStringList out;
    for (const CalendarStoreEvent &e : events)
        out << fields(e);
    return out;
}

TEST_F(CalendarFileCacheTest, ALargeFilesDayReadsEveryFieldAsAFileKeptParsed)
{
    // Every kind of event and field a day can hold, with a file's worth of other days around them.
    QByteArray events = event("full", "Full", "20261214T090000",
                              "LOCATION:会議室 A\r\nURL:https://example.com/m\r\nDESCRIPTION:議題\\nそのほか\r\n"
                              "ATTENDEE;CN=山田:mailto:yamada@example.com\r\nATTENDEE:mailto:anon@example.com\r\n")
        + eventText("UID:untitled\r\nDTSTART;TZID=Asia/Tokyo:20261214T100000\r\nDURATION:PT15M\r\n")
        + eventText("UID:allday\r\nSUMMARY:終日\r\nDTSTART;VALUE=DATE:20261214\r\nDTEND;VALUE=DATE:20261215\r\n")
        + event("weekly", "Weekly", "20261130T110000",
                "RRULE:FREQ=WEEKLY\r\nEXDATE;TZID=Asia/Tokyo:20261207T110000\r\n")
        + event("weekly", "Weekly moved", "20261214T130000", "RECURRENCE-ID;TZID=Asia/Tokyo:20261214T110000\r\n")
        + event("daily", "Daily", "20261201T083000", "RRULE:FREQ=DAILY;COUNT=30\r\nLOCATION:自席\r\n");
    for (int i = 0; i < 400; ++i) {
        const QByteArray start = QDate(2025, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1()
            + "T100000";
        events += event(("o" + QByteArray::number(i)).constData(), "O" + QByteArray::number(i), start.constData(),
                        "DESCRIPTION:" + QByteArray(1000, 'n') + "\r\n");
    }
    writeOld(QStringLiteral("data/calendars/large.ics"), calendarText(events));

    const QDateTime from = zonedTime(kZone, 2026, 12, 14);
    const QDateTime to = zonedTime(kZone, 2026, 12, 15);
    auto parsedStore = std::make_unique<LocalCalendarStore>(locations());
    const QStringList expected = fields(parsedStore->events(from, to, std::nullopt));
    ASSERT_EQ(expected.size(), 5) << expected.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(parsedStore->retainedBytes(), LocalCalendarStore::FileBudget().keptParsedBytes / 4);

    // Kept as the day's events alone: read as the parse gives them, then again from what was kept.
    store->setFileBudget([] {
        LocalCalendarStore::FileBudget budget;
        budget.keptParsedBytes = 1;
        return budget;
    }());
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        EXPECT_EQ(fields(store->events(from, to, std::nullopt)), expected);
        EXPECT_EQ(store->parseCount(), 1);
    }
    EXPECT_LT(store->retainedBytes(), 4 * 1024);

    // A day's choice builds its kept events from the same: of the timed ones, the moved weekly one
    // (not ended at noon) and the one that ended last, beside the all-day event; two are left out.
    const QDateTime noon = zonedTime(kZone, 2026, 12, 14, 12);
    const auto kept = [&](LocalCalendarStore &s) {
        const CalendarStore::KeptEvents k = s.keptEvents(from, to, std::nullopt, 2, noon);
        return std::make_pair(fields(k.events), k.leftOut.keys);
    };
    EXPECT_EQ(kept(*store), kept(*parsedStore));
    EXPECT_EQ(kept(*store).first.size(), 3);
    EXPECT_EQ(kept(*store).second.size(), 2);
}

TEST_F(CalendarFileCacheTest, ASpentReadBudgetLeavesTheRemainingFilesForTheNextRead)
{
    writeOld(QStringLiteral("data/calendars/a.ics"), calendarText(event("a", "A", "20261214T100000")));
    const QString b = writeOld(QStringLiteral("data/calendars/b.ics"),
                               calendarText(event("b", "B", "20261214T110000")));
    const QString c = writeOld(QStringLiteral("data/calendars/c.ics"),
                               calendarText(event("c", "C", "20261214T120000")));

    // No processor time at all: each read parses one file, the others wait for the next read,
    // which finds the files read before kept and goes on. The alert names the files left the first
    // time and does not come back as they are read.
    store->setReadBudget({0, LocalCalendarStore::ReadBudget().bytes});
    EXPECT_EQ(titlesOn(), QStringList{"A"});
    EXPECT_EQ(store->skippedFiles(), (QStringList{b, c}));
    ASSERT_TRUE(manager->accessIssue());
    EXPECT_EQ(manager->accessIssue()->message,
              CalendarManager::kSkippedFilesMessage + QStringLiteral("\n\n") + b + QLatin1Char('\n') + c);
    manager->setAccessIssue(std::nullopt);
    EXPECT_EQ(titlesOn(), (QStringList{"A", "B"}));
    EXPECT_EQ(store->skippedFiles(), QStringList{c});
    EXPECT_EQ(titlesOn(), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(store->skippedFiles().isEmpty());
    EXPECT_FALSE(manager->accessIssue());
    EXPECT_EQ(store->parseCount(), 3);

    // No memory: the first file's kept events spend it, at every read.
    store->reset();
    store->setReadBudget({LocalCalendarStore::ReadBudget().nanoseconds, 1});
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(titlesOn(), QStringList{"A"});
        EXPECT_EQ(store->skippedFiles(), (QStringList{b, c}));
    }
    EXPECT_EQ(store->parseCount(), 4);
}

TEST_F(CalendarFileCacheTest, TheMinutesOfACrowdedDayWorkOutNothingAgainAndChooseAsAFreshRead)
{
    // 300 events of 15 minutes, one every 4 minutes 48 seconds of 14 December: far more than a day
    // keeps, so most are left out by their identifiers at every read.
    constexpr int kEvents = 300;
    QByteArray events;
    for (int i = 0; i < kEvents; ++i) {
        const QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(0, 0)).addSecs(i * 288);
        events += eventText("UID:c" + QByteArray::number(i) + "\r\nSUMMARY:C" + QByteArray::number(i)
                            + "\r\nDTSTART;TZID=Asia/Tokyo:" + start.toString(u"yyyyMMdd'T'HHmmss").toLatin1()
                            + "\r\nDURATION:PT15M\r\n");
    }
    writeOld(QStringLiteral("data/calendars/crowded.ics"), calendarText(events));

    // The file kept parsed, and kept as the day's events alone.
    const struct
    {
        const char *name;
        qsizetype keptParsedBytes;
    } cases[] = {{"kept parsed", LocalCalendarStore::FileBudget().keptParsedBytes}, {"the day's events alone", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store->reset();
        LocalCalendarStore::FileBudget budget;
        budget.keptParsedBytes = c.keptParsedBytes;
        store->setFileBudget(budget);
        const qint64 parses = store->parseCount();
        const qint64 prepared = store->preparedOccurrenceCount();
        const QDateTime day = zonedTime(kZone, 2026, 12, 14, 12);

        // The minute passes of a morning and one of the afternoon: what a fresh store chooses at
        // each, kept and left out, from what the first read worked out.
        for (const QTime time : {QTime(9, 0), QTime(9, 1), QTime(9, 2), QTime(15, 30)}) {
            SCOPED_TRACE(time.toString().toStdString());
            clock.set(QDateTime(QDate(2026, 12, 14), time, QTimeZone(kZone)));
            auto fresh = makeManager();
            const QStringList expected = shown(*fresh, day);
            EXPECT_EQ(shown(*manager, day), expected);
            ASSERT_EQ(manager->blocks().size(), CalendarManager::kMaxEventsPerDay);
            EXPECT_EQ(manager->leftOutEvents().keys, fresh->leftOutEvents().keys);
            EXPECT_EQ(manager->leftOutEventCount(), kEvents - CalendarManager::kMaxEventsPerDay);
            EXPECT_EQ(manager->leftOutEvents().ended, fresh->leftOutEvents().ended);
            EXPECT_EQ(store->parseCount() - parses, 1);
            EXPECT_EQ(store->preparedOccurrenceCount() - prepared, kEvents);
        }

        // Another day works out its own occurrences once: the three events over its midnight.
        const QDateTime nextDay = zonedTime(kZone, 2026, 12, 15, 12);
        EXPECT_EQ(shown(*manager, nextDay).size(), 3);
        EXPECT_EQ(shown(*manager, nextDay).size(), 3);
        EXPECT_EQ(store->preparedOccurrenceCount() - prepared, kEvents + 3);
    }
}
