#include "LocalCalendarStore.h"

#include "model/Clock.h"
#include "model/UserCalendar.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// A span read, with the user's zone: floating times and dates follow it, so it is part of what
// was read.
struct LocalCalendarStore::Span
{
    QDateTime start;
    QDateTime end;
    QByteArray zone;
};

namespace {

// The identifier of an occurrence: the occurrences of a series share a UID and are told apart by
// their original start; a single event keeps its identity (and its mirrored task) when moved.
QString eventIdentifier(const FoundCalendar &found, const QString &uid, bool recurring, const QString &instant)
{
    if (recurring)
        return found.calendar.identifier + QLatin1Char('#') + uid + QLatin1Char('#') + instant;
    return found.calendar.identifier + QLatin1Char('#') + uid;
}

// The events of a large file's span and their occurrences, packed: the texts one after another in
// one buffer, each event and occurrence a record of fixed size. Kept as parsed, a day of 20,000
// events held a string allocation per text and per occurrence, about half a kilobyte an event
// scattered over the allocator's pages; packed it is about a hundred and fifty bytes, in a few
// blocks. An occurrence keeps its original start only when it belongs to a series: nothing else
// reads it.
class PackedSpan
{
public:
    PackedSpan() = default;
    // The occurrences' event indexes point into `events`.
    PackedSpan(const std::vector<ICalendarFile::Occurrence> &occurrences,
               const std::vector<ICalendarFile::Event> &events)
    {
        // Only the events that occur are kept, in the order of their first occurrence.
        std::vector<qint32> packedIndex(events.size(), -1);
        std::vector<size_t> kept;
        qsizetype textSize = 0;
        const auto sizeOf = [](const std::optional<QString> &text) { return text ? text->size() : 0; };
        size_t attendees = 0;
        for (const ICalendarFile::Occurrence &occurrence : occurrences) {
            qint32 &index = packedIndex[size_t(occurrence.event)];
            if (index < 0) {
                index = qint32(kept.size());
                kept.push_back(size_t(occurrence.event));
                const ICalendarFile::Event &e = events[size_t(occurrence.event)];
                textSize += e.uid.size() + sizeOf(e.title) + sizeOf(e.location) + sizeOf(e.url) + sizeOf(e.notes);
                for (const CalendarStoreParticipant &a : e.attendees)
                    textSize += sizeOf(a.name) + sizeOf(a.url);
                attendees += size_t(e.attendees.size());
            }
            if (occurrence.recurring)
                textSize += occurrence.instant.size();
        }
        m_texts.reserve(textSize);
        m_events.reserve(kept.size());
        m_attendees.reserve(attendees);
        m_occurrences.reserve(occurrences.size());
        for (const size_t i : kept) {
            const ICalendarFile::Event &e = events[i];
            PackedEvent packed{text(e.uid),
                               text(e.title),
                               text(e.location),
                               text(e.url),
                               text(e.notes),
                               quint32(m_attendees.size()),
                               quint32(e.attendees.size())};
            for (const CalendarStoreParticipant &a : e.attendees)
                m_attendees.push_back({text(a.name), text(a.url)});
            m_events.push_back(packed);
        }
        for (const ICalendarFile::Occurrence &occurrence : occurrences) {
            m_occurrences.push_back({occurrence.start.toMSecsSinceEpoch(), occurrence.end.toMSecsSinceEpoch(),
                                     packedIndex[size_t(occurrence.event)],
                                     occurrence.recurring ? text(occurrence.instant) : Text{}, occurrence.isAllDay,
                                     occurrence.recurring});
        }
    }

    size_t size() const { return m_occurrences.size(); }

    // The occurrence, with its event's index into events(); its times are in UTC, as parsed.
    ICalendarFile::Occurrence occurrence(size_t i) const
    {
        const PackedOccurrence &o = m_occurrences[i];
        return {o.event,
                QDateTime::fromMSecsSinceEpoch(o.startMs, Qt::UTC),
                QDateTime::fromMSecsSinceEpoch(o.endMs, Qt::UTC),
                o.isAllDay,
                o.recurring ? textOf(o.instant).value_or(QString()) : QString(),
                o.recurring};
    }
    ICalendarFile::Event event(int index) const
    {
        const PackedEvent &e = m_events[size_t(index)];
        ICalendarFile::Event out{
            textOf(e.uid).value_or(QString()), textOf(e.title), textOf(e.location), textOf(e.url), textOf(e.notes), {}};
        out.attendees.reserve(qsizetype(e.attendeeCount));
        for (quint32 a = e.firstAttendee; a < e.firstAttendee + e.attendeeCount; ++a)
            out.attendees.append({textOf(m_attendees[a].name), textOf(m_attendees[a].url)});
        return out;
    }
    DayEventTimes times(size_t i) const
    {
        const PackedOccurrence &o = m_occurrences[i];
        return {o.startMs, o.endMs, o.isAllDay};
    }
    QString identifier(const FoundCalendar &found, size_t i) const
    {
        const PackedOccurrence &o = m_occurrences[i];
        return eventIdentifier(found, textOf(m_events[size_t(o.event)].uid).value_or(QString()), o.recurring,
                               o.recurring ? textOf(o.instant).value_or(QString()) : QString());
    }

    qsizetype bytes() const
    {
        return m_texts.capacity() * qsizetype(sizeof(QChar)) + qsizetype(m_events.capacity() * sizeof(PackedEvent))
            + qsizetype(m_attendees.capacity() * sizeof(PackedAttendee))
            + qsizetype(m_occurrences.capacity() * sizeof(PackedOccurrence));
    }

private:
    // A text of m_texts; absent when size is negative.
    struct Text
    {
        qint32 at = 0;
        qint32 size = -1;
    };
    struct PackedEvent
    {
        Text uid, title, location, url, notes;
        quint32 firstAttendee = 0;
        quint32 attendeeCount = 0;
    };
    struct PackedAttendee
    {
        Text name, url;
    };
    struct PackedOccurrence
    {
        qint64 startMs = 0;
        qint64 endMs = 0;
        qint32 event = 0;
        Text instant;
        bool isAllDay = false;
        bool recurring = false;
    };

    Text text(const std::optional<QString> &value)
    {
        if (!value)
            return {};
        const Text at{qint32(m_texts.size()), qint32(value->size())};
        m_texts.append(*value);
        return at;
    }
    std::optional<QString> textOf(Text t) const
    {
        if (t.size < 0)
            return std::nullopt;
        return m_texts.mid(t.at, t.size);
    }

    QString m_texts;
    std::vector<PackedEvent> m_events;
    std::vector<PackedAttendee> m_attendees;
    std::vector<PackedOccurrence> m_occurrences;
};

} // namespace

struct LocalCalendarStore::CachedFile
{
    CalendarFileKey key;
    QByteArray hash;
    // The modification time was within the time resolution of the moment the file was read, so a
    // later edit could keep it: the content is compared until that moment has passed.
    bool racy = false;
    std::shared_ptr<const ICalendarFile> parsed; // absent when the file could not be used
    bool skipped = false;                        // reading it cost more than the budget
    // A large file is not kept parsed: only the last span's events and occurrences are, packed,
    // and the file is parsed again for another span.
    bool compacted = false;
    PackedSpan packed;
    qsizetype parsedBytes = 0; // what the parsed file keeps

    // About how many bytes the parsed file or the packed span of a compacted one take.
    qsizetype keptBytes() const { return compacted ? packed.bytes() : parsed ? parsedBytes : 0; }

    // The span's occurrences, by start.
    size_t occurrenceCount() const { return compacted ? packed.size() : spanOccurrences->size(); }
    CalendarStoreEvent storeEvent(const FoundCalendar &found, size_t i) const;
    DayEventTimes times(size_t i) const
    {
        if (compacted)
            return packed.times(i);
        const ICalendarFile::Occurrence &o = (*spanOccurrences)[i];
        return {o.start.toMSecsSinceEpoch(), o.end.toMSecsSinceEpoch(), o.isAllDay};
    }
    QString identifier(const FoundCalendar &found, size_t i) const
    {
        if (compacted)
            return packed.identifier(found, i);
        const ICalendarFile::Occurrence &o = (*spanOccurrences)[i];
        return eventIdentifier(found, parsed->events()[size_t(o.event)].uid, o.recurring, o.instant);
    }
    quint64 walk = 0; // the last walk that found the file

    // The last span read.
    qint64 spanStart = 0;
    qint64 spanEnd = 0;
    QByteArray spanZone;
    std::optional<std::vector<ICalendarFile::Occurrence>> spanOccurrences;
    // keptBytes() once the span was read: a read of events counts it for every file, and walking a
    // large day's events for it every minute would cost what the day's read no longer does.
    qsizetype spanBytes = 0;

    // What a day's choice reads of each occurrence of the span, in their order: its times and the
    // key of its identifier (CalendarLeftOutEvents::keyOf), worked out once for the span and the
    // calendar named here, so that a read of an unchanged day builds no text for the thousands of
    // events it leaves out.
    std::vector<DayEventTimes> spanTimes;
    std::vector<size_t> spanKeys;
    std::optional<QString> choiceCalendar;
};

namespace {

QString displayPath(const QString &path)
{
    const QString home = QDir::homePath();
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return QDir::toNativeSeparators(path);
}

// The processor time this thread has used, in nanoseconds: what reading a file costs, whatever
// else the machine is busy with.
qint64 threadTimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool isRacy(const CalendarFileKey &key)
{
    const qint64 nowNs = Clock::now().toMSecsSinceEpoch() * 1000000;
    return key.modifiedNs >= nowNs - LocalCalendarStore::kTimeResolutionNs;
}

// The content and the key of the file as opened; absent when it cannot be read. A file above the
// size cap is not read at all.
struct Content
{
    CalendarFileKey key;
    std::optional<QByteArray> bytes;
};

std::optional<Content> readFile(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Content content;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    content.key = {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                   quint64(info.st_ino), quint64(info.st_dev)};
    if (info.st_size <= ICalendarFile::kMaxFileBytes) {
        QByteArray bytes;
        bytes.resize(qsizetype(info.st_size) + 1); // a file can grow while it is read
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n <= 0)
                break;
            filled += n;
        }
        if (filled <= ICalendarFile::kMaxFileBytes) {
            bytes.truncate(filled);
            content.bytes = std::move(bytes);
        }
    }
    close(fd);
    return content;
}

} // namespace

LocalCalendarStore::Locations LocalCalendarStore::userLocations()
{
    return {CalendarLocations::user(), CalendarAccessConsent::userFilePath()};
}

LocalCalendarStore::LocalCalendarStore(Locations locations, QObject *parent)
    : CalendarStore(parent)
    , m_locations(std::move(locations))
    , m_consent(m_locations.consentFile,
                {displayPath(m_locations.calendars.calendarsFolder),
                 displayPath(m_locations.calendars.evolutionCalendarFolder)})
{
    connect(&m_consent, &CalendarAccessConsent::changedOnSettingsPage, this, &CalendarStore::authorizationChanged);
}

LocalCalendarStore::~LocalCalendarStore() = default;

CalendarAuthorizationStatus LocalCalendarStore::authorizationStatus()
{
    switch (m_consent.answer()) {
    case CalendarAccessConsent::Answer::fullAccess: return CalendarAuthorizationStatus::fullAccess;
    case CalendarAccessConsent::Answer::denied: return CalendarAuthorizationStatus::denied;
    case CalendarAccessConsent::Answer::notDetermined: break;
    }
    return CalendarAuthorizationStatus::notDetermined;
}

void LocalCalendarStore::requestFullAccess(AccessCompletion completion)
{
    m_consent.request(std::move(completion));
}

bool LocalCalendarStore::openPrivacySettings()
{
    return m_consent.showSettings();
}

QList<CalendarStoreCalendar> LocalCalendarStore::calendars()
{
    m_found = findCalendars(m_locations.calendars);
    // Files that are gone take what was kept of them along.
    const quint64 walk = ++m_walk;
    QList<CalendarStoreCalendar> out;
    for (const FoundCalendar &found : *m_found) {
        out.append(found.calendar);
        const auto folder = m_files.constFind(found.folder);
        if (folder == m_files.constEnd())
            continue;
        for (const CalendarFileEntry &file : found.files) {
            if (const auto it = folder->constFind(file.name); it != folder->constEnd())
                (*it)->walk = walk;
        }
    }
    for (auto folder = m_files.begin(); folder != m_files.end();) {
        folder->removeIf([walk](const auto &it) { return it.value()->walk != walk; });
        folder = folder->isEmpty() ? m_files.erase(folder) : std::next(folder);
    }
    return out;
}

LocalCalendarStore::CachedFile &LocalCalendarStore::current(const FoundCalendar &calendar,
                                                            const CalendarFileEntry &file)
{
    std::shared_ptr<CachedFile> &slot = m_files[calendar.folder][file.name];
    if (slot && slot->key == file.key && !slot->racy)
        return *slot;
    std::optional<Content> content = readFile(calendar.path(file));
    if (slot && content && content->key == slot->key && content->bytes) {
        // Same key, read too close to its modification: the content decides.
        if (QCryptographicHash::hash(*content->bytes, QCryptographicHash::Sha1) == slot->hash) {
            slot->racy = isRacy(slot->key);
            return *slot;
        }
    }
    auto fresh = std::make_shared<CachedFile>();
    fresh->walk = m_walk;
    if (content) {
        fresh->key = content->key;
        fresh->racy = isRacy(content->key);
        if (content->bytes) {
            fresh->hash = QCryptographicHash::hash(*content->bytes, QCryptographicHash::Sha1);
            parse(*fresh, *content->bytes, calendar, file);
        }
    } else {
        fresh->key = file.key;
        fresh->racy = true; // unreadable now: try again next time
    }
    slot = std::move(fresh);
    return *slot;
}

bool LocalCalendarStore::parse(CachedFile &cached, const QByteArray &bytes, const FoundCalendar &calendar,
                               const CalendarFileEntry &file)
{
    ++m_parseCount;
    cached.compacted = false;
    cached.packed = {};
    const qint64 began = threadTimeNs();
    // A large file is not read to its end once the read is to stop or the file's budget is spent.
    const auto stop = [this, began] {
        return readStop().stop_requested() || threadTimeNs() - began > m_budget.nanoseconds;
    };
    cached.parsed = ICalendarFile::parse(bytes, fileIdentity(calendar.calendar, file), stop);
    cached.parsedBytes = cached.parsed ? cached.parsed->retainedBytes() : 0;
    const qint64 spent = threadTimeNs() - began;
    m_readSpentNs += spent;
    if (readStop().stop_requested()) {
        // Cut short, it tells nothing about the file: the next read parses it again, as no
        // content matches an empty hash.
        cached.parsed.reset();
        cached.hash.clear();
        cached.racy = true;
        return false;
    }
    if (spent > m_budget.nanoseconds || cached.parsedBytes > m_budget.bytes) {
        cached.parsed.reset();
        cached.skipped = true;
    }
    return true;
}

void LocalCalendarStore::readSpan(const FoundCalendar &calendar, const CalendarFileEntry &file, CachedFile &cached,
                                  const Span &span)
{
    const qint64 from = span.start.toMSecsSinceEpoch();
    const qint64 to = span.end.toMSecsSinceEpoch();
    if (!cached.spanOccurrences || cached.spanStart != from || cached.spanEnd != to || cached.spanZone != span.zone) {
        if (cached.compacted) {
            // Another span of a file not kept parsed: parse it again. Should it have changed
            // meanwhile, the next read compares its content.
            std::optional<Content> content = readFile(calendar.path(file));
            if (content && content->bytes) {
                if (content->key != cached.key)
                    cached.racy = true;
                parse(cached, *content->bytes, calendar, file);
            } else {
                cached.compacted = false;
                cached.packed = {};
                cached.racy = true;
            }
        }
        const qint64 began = threadTimeNs();
        cached.spanOccurrences = cached.parsed ? cached.parsed->occurrences(span.start, span.end)
                                               : std::vector<ICalendarFile::Occurrence>{};
        const qint64 spent = threadTimeNs() - began;
        m_readSpentNs += spent;
        if (spent > m_budget.nanoseconds) {
            cached.parsed.reset();
            cached.skipped = true;
            cached.spanOccurrences->clear();
        }
        cached.spanStart = from;
        cached.spanEnd = to;
        cached.spanZone = span.zone;
        cached.spanTimes.clear();
        cached.spanKeys.clear();
        cached.choiceCalendar.reset();
        if (cached.parsed && cached.parsedBytes > m_budget.keptParsedBytes) {
            // Keep the span's events only, packed. The events are moved out of the parse, which
            // goes first with its series, so that the file's events are not held twice at the
            // read's peak; what the packing leaves behind goes with the read (see walkFiles()).
            const std::vector<ICalendarFile::Event> events = ICalendarFile::takeEvents(std::move(cached.parsed));
            cached.packed = PackedSpan(*cached.spanOccurrences, events);
            cached.spanOccurrences.emplace();
            cached.compacted = true;
        }
        cached.spanBytes = cached.keptBytes();
    }
}

void LocalCalendarStore::walkFiles(const QDateTime &start, const QDateTime &end,
                                   const std::optional<QStringList> &calendarIdentifiers, const FileVisit &visit)
{
    if (!m_found)
        calendars();
    std::vector<const FoundCalendar *> queried;
    if (calendarIdentifiers) {
        for (const QString &id : *calendarIdentifiers) {
            for (const FoundCalendar &found : *m_found) {
                if (found.calendar.identifier == id) {
                    queried.push_back(&found);
                    break;
                }
            }
        }
    } else {
        for (const FoundCalendar &found : *m_found)
            queried.push_back(&found);
    }
    const Span span{start, end, UserCalendar::current().timeZone().id()};
    // What a parse built and let go of (libical's tree, a large file's events) stays in the
    // allocator's arenas, the reading thread's among them, unless they are told to give it back:
    // a 10 MB file would keep over a hundred megabytes resident for the session.
    struct ReleaseAfterParsing
    {
        const qint64 &parses;
        const qint64 before;
        ~ReleaseAfterParsing()
        {
            if (parses != before)
                malloc_trim(0);
        }
    } release{m_parseCount, m_parseCount};
    m_skipped.clear();
    m_readSpentNs = 0;
    qsizetype keptBytes = 0;
    for (const FoundCalendar *found : queried) {
        for (const CalendarFileEntry &file : found->files) {
            if (readStop().stop_requested())
                return;
            // The read's budget is spent: the file is left for the next read.
            if (m_readSpentNs > m_readBudget.nanoseconds || keptBytes > m_readBudget.bytes) {
                m_skipped.append(displayPath(QFile::decodeName(found->path(file))));
                continue;
            }
            CachedFile &cached = current(*found, file);
            readSpan(*found, file, cached, span);
            keptBytes += cached.spanBytes;
            if (cached.skipped) {
                m_skipped.append(displayPath(QFile::decodeName(found->path(file))));
                continue;
            }
            visit(*found, cached);
        }
    }
}

CalendarStoreEvent LocalCalendarStore::CachedFile::storeEvent(const FoundCalendar &found, size_t i) const
{
    const ICalendarFile::Occurrence occurrence = compacted ? packed.occurrence(i) : (*spanOccurrences)[i];
    const ICalendarFile::Event event = compacted ? packed.event(occurrence.event)
                                                 : parsed->events()[size_t(occurrence.event)];
    CalendarStoreEvent e;
    e.eventIdentifier = eventIdentifier(found, event.uid, occurrence.recurring, occurrence.instant);
    e.title = event.title;
    e.startDate = occurrence.start;
    e.endDate = occurrence.end;
    e.calendar = found.calendar;
    e.location = event.location;
    e.url = event.url;
    e.notes = event.notes;
    e.attendees = event.attendees;
    e.isAllDay = occurrence.isAllDay;
    return e;
}

void LocalCalendarStore::prepareChoice(const FoundCalendar &calendar, CachedFile &cached)
{
    if (cached.choiceCalendar == calendar.calendar.identifier)
        return;
    const size_t count = cached.occurrenceCount();
    cached.spanTimes.clear();
    cached.spanKeys.clear();
    cached.spanTimes.reserve(count);
    cached.spanKeys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        cached.spanTimes.push_back(cached.times(i));
        cached.spanKeys.push_back(CalendarLeftOutEvents::keyOf(cached.identifier(calendar, i)));
    }
    m_preparedOccurrences += qint64(count);
    cached.choiceCalendar = calendar.calendar.identifier;
}

QList<CalendarStoreEvent> LocalCalendarStore::events(const QDateTime &start, const QDateTime &end,
                                                     const std::optional<QStringList> &calendarIdentifiers)
{
    QList<CalendarStoreEvent> out;
    walkFiles(start, end, calendarIdentifiers, [&out](const FoundCalendar &found, CachedFile &cached) {
        for (size_t i = 0; i < cached.occurrenceCount(); ++i)
            out.append(cached.storeEvent(found, i));
    });
    return out;
}

CalendarStore::KeptEvents LocalCalendarStore::keptEvents(const QDateTime &start, const QDateTime &end,
                                                         const std::optional<QStringList> &calendarIdentifiers,
                                                         qsizetype limit, const QDateTime &now)
{
    // The occurrences are only pointed at (they stay with their files for the read) until the kept
    // ones are known; only those become events. Their times and keys were worked out with the span.
    struct Found
    {
        const FoundCalendar *calendar;
        const CachedFile *file;
        size_t occurrence;
        size_t key;
    };
    std::vector<Found> all;
    std::vector<DayEventTimes> times;
    walkFiles(start, end, calendarIdentifiers, [this, &all, &times](const FoundCalendar &found, CachedFile &cached) {
        prepareChoice(found, cached);
        for (size_t i = 0; i < cached.occurrenceCount(); ++i)
            all.push_back({&found, &cached, i, cached.spanKeys[i]});
        times.insert(times.end(), cached.spanTimes.begin(), cached.spanTimes.end());
    });
    return keep(
        times, limit, now,
        [&all](qsizetype i) {
            const Found &found = all[size_t(i)];
            return found.file->storeEvent(*found.calendar, found.occurrence);
        },
        [&all](qsizetype i) -> std::optional<size_t> { return all[size_t(i)].key; });
}

void LocalCalendarStore::reset()
{
    m_found.reset();
    m_files.clear();
    m_skipped.clear();
}

qsizetype LocalCalendarStore::retainedBytes() const
{
    qsizetype bytes = 0;
    for (const auto &folder : m_files) {
        for (const std::shared_ptr<CachedFile> &cached : folder)
            bytes += cached->keptBytes();
    }
    return bytes;
}

QStringList LocalCalendarStore::skippedFiles() const
{
    QStringList out = m_skipped;
    std::sort(out.begin(), out.end());
    return out;
}
