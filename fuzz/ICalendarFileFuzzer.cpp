// Feeds arbitrary bytes to the iCalendar reader, the way a synchronised folder or an invitation
// hands it a file, and expands the events over a fixed day (Monday 14 December 2026 in Tokyo) and
// the week around it. Besides the sanitizers' faults, it checks what the calendar store relies on:
// occurrences come by start, each overlaps the span asked for, points at an event that exists and
// ends no earlier than it starts, and no series returns more than its cap.
#include "integration/ICalendarFile.h"
#include "model/UserCalendar.h"

#include <QTimeZone>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "iCalendar fuzzer: %s\n", what);
    std::abort();
}

void checkOccurrences(const ICalendarFile &file, const QDateTime &start, const QDateTime &end)
{
    const std::vector<ICalendarFile::Occurrence> occurrences = file.occurrences(start, end);
    std::map<int, int> perEvent;
    const QDateTime *previous = nullptr;
    for (const ICalendarFile::Occurrence &o : occurrences) {
        if (o.event < 0 || size_t(o.event) >= file.events().size())
            fail("an occurrence points at no event");
        if (!o.start.isValid() || !o.end.isValid())
            fail("an occurrence has an invalid start or end");
        if (o.end < o.start)
            fail("an occurrence ends before it starts");
        const bool overlaps = o.start == o.end ? (o.start >= start && o.start < end) : (o.start < end && o.end > start);
        if (!overlaps)
            fail("an occurrence lies outside the span");
        if (previous && o.start < *previous)
            fail("occurrences are not ordered by start");
        if (o.instant.isEmpty())
            fail("an occurrence has no original start");
        if (++perEvent[o.event] > ICalendarFile::kMaxOccurrencesPerSeries)
            fail("a series returns more occurrences than its cap");
        previous = &o.start;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    UserCalendar::setOverride(UserCalendar(QTimeZone("Asia/Tokyo"), 2));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::shared_ptr<const ICalendarFile> file = ICalendarFile::parse(content, QStringLiteral("fuzz/input.ics"));
    if (!file)
        return 0;
    for (const ICalendarFile::Event &event : file->events()) {
        if (event.uid.isEmpty())
            fail("an event has no UID");
    }
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime day = calendar.startOfDay(QDate(2026, 12, 14));
    checkOccurrences(*file, day, calendar.startOfDay(QDate(2026, 12, 15)));
    checkOccurrences(*file, calendar.startOfDay(QDate(2026, 12, 10)), calendar.startOfDay(QDate(2026, 12, 18)));
    return 0;
}
