#include "ICalendarFile.h"

#include "integration/ICalendarRecurrence.h"
#include "integration/ICalendarTime.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUrl>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>

using namespace icalendar;

namespace {

// libical reports problems through a global error state; a bad file must never abort the process.
void quietLibical()
{
    static const bool once = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)once;
}

// ---- Texts

std::optional<QString> textOf(const char *value)
{
    if (!value)
        return std::nullopt;
    return ICalendarFile::cappedText(QByteArrayView(value, qsizetype(std::strlen(value))));
}

// A property that is present reads as its text, or as the empty text when it has no value.
std::optional<QString> propertyText(icalcomponent *event, icalproperty_kind kind,
                                    const char *(*get)(const icalproperty *))
{
    icalproperty *property = icalcomponent_get_first_property(event, kind);
    if (!property)
        return std::nullopt;
    return textOf(get(property)).value_or(QString());
}

// libical drops a property without a value and leaves an error note in its place; an empty text
// (RFC 5545 allows it) is still the text the event gives: an empty title is no missing one (which
// would read as "予定"), and an empty place, note or address is kept as "".
bool hasEmptyProperty(icalcomponent *event, QByteArrayView name)
{
    const QByteArray prefix = "No value for " + name.toByteArray() + " property";
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char *note = icalproperty_get_xlicerror(p);
        if (note && std::strncmp(note, prefix.constData(), size_t(prefix.size())) == 0)
            return true;
    }
    return false;
}

// ---- Time zone definitions

// libical turns a VTIMEZONE into the list of all its clock changes, from each observance's start
// up to the years a conversion asks for, one change per occurrence of the observance's rule. A
// zone changes its clocks a few times a year, so only yearly rules and a bounded list of extra
// dates are taken, and a zone whose changes would still exceed the caps is not used at all.
constexpr int kLastExpandedYear = 2100; // libical stops well before; the estimate stays safe

template<size_t N>
qint64 partCount(const short (&list)[N])
{
    qint64 n = 0;
    while (size_t(n) < N && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

// The most changes a yearly rule can give in one year, from the parts that multiply them.
qint64 changesPerYear(const icalrecurrencetype &r)
{
    const qint64 months = partCount(r.by_month);
    qint64 days = 1;
    if (const qint64 n = partCount(r.by_year_day)) {
        days = n;
    } else if (const qint64 weeks = partCount(r.by_week_no)) {
        days = weeks * 7;
    } else if (const qint64 monthDays = partCount(r.by_month_day)) {
        days = monthDays * (months ? months : 12);
    } else if (partCount(r.by_day)) {
        // A weekday with a position ("-1SU") falls once in a month or year, a plain one up to
        // five times in a month or 53 times in a year.
        days = 0;
        for (qint64 i = 0; i < partCount(r.by_day); ++i) {
            const bool positioned = icalrecurrencetype_day_position(r.by_day[i]) != 0;
            days += months ? months * (positioned ? 1 : 5) : (positioned ? 1 : 53);
        }
    } else if (months) {
        days = months;
    }
    return days * std::max<qint64>(1, partCount(r.by_hour)) * std::max<qint64>(1, partCount(r.by_minute))
        * std::max<qint64>(1, partCount(r.by_second));
}

// The clock changes libical would derive from one observance (STANDARD or DAYLIGHT), or none
// when it holds a rule that is not yearly.
std::optional<qint64> observanceChanges(icalcomponent *observance)
{
    qint64 changes = 1; // its DTSTART
    int firstYear = 1;
    if (icalproperty *start = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY))
        firstYear = std::max(1, icalproperty_get_dtstart(start).year);
    for (icalproperty *p = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype r = icalproperty_get_rrule(p);
        if (r.freq != ICAL_YEARLY_RECURRENCE || r.interval < 1)
            return std::nullopt;
        int lastYear = kLastExpandedYear;
        if (!icaltime_is_null_time(r.until))
            lastYear = std::min(lastYear, r.until.year);
        qint64 years = std::max(0, lastYear - firstYear) / r.interval + 1;
        if (r.count > 0)
            years = std::min<qint64>(years, r.count);
        changes += years * changesPerYear(r);
    }
    for (icalproperty *p = icalcomponent_get_first_property(observance, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_RDATE_PROPERTY))
        ++changes;
    return changes;
}

// The clock changes of a whole VTIMEZONE, or none when it must not be expanded.
std::optional<qint64> zoneChanges(icalcomponent *vtimezone)
{
    qint64 total = 0;
    for (icalcomponent *c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        const auto changes = observanceChanges(c);
        if (!changes)
            return std::nullopt;
        total += *changes;
        if (total > ICalendarFile::kMaxZoneChanges)
            return std::nullopt;
    }
    return total;
}

} // namespace

struct ICalendarFile::Impl
{
    std::vector<Event> events;
    std::vector<Series> series;
    std::vector<std::unique_ptr<Zone>> zones;

    // ---- Reading

    QHash<QByteArray, const Zone *> zonesByTzid; // for the calendar being read
    // The calendar's VTIMEZONEs by TZID (the first of each), listed once per calendar.
    std::optional<QHash<QByteArray, icalcomponent *>> definitions;
    qint64 zoneChangesLeft = kMaxZoneChangesPerFile;
    const Zone *utcZone = nullptr;

    const Zone *makeZone(Zone::Kind kind)
    {
        zones.push_back(std::make_unique<Zone>());
        zones.back()->kind = kind;
        return zones.back().get();
    }

    // A TZID names a zone of the system's database (also behind a vendor prefix such as
    // "/mozilla.org/.../Europe/Berlin", or as a Windows name), else a VTIMEZONE of the file;
    // an unknown one reads as floating.
    const Zone *zoneNamed(const char *tzid, icalcomponent *calendar)
    {
        const QByteArray key(tzid);
        if (auto it = zonesByTzid.constFind(key); it != zonesByTzid.constEnd())
            return *it;
        const Zone *found = nullptr;
        if (const auto system = systemZoneNamed(key)) {
            zones.push_back(std::make_unique<Zone>());
            zones.back()->kind = Zone::Kind::system;
            zones.back()->system.emplace(*system, 1);
            found = zones.back().get();
        }
        if (!found && calendar) {
            if (!definitions) {
                definitions.emplace();
                for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
                     c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
                    icalproperty *id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
                    if (const char *text = id ? icalproperty_get_tzid(id) : nullptr;
                        text && !definitions->contains(text))
                        definitions->insert(QByteArray(text), c);
                }
            }
            // A definition whose changes cannot be bounded is unusable: its times read as
            // floating, as for a zone nobody defines.
            icalcomponent *c = definitions->value(key);
            const auto changes = c ? zoneChanges(c) : std::nullopt;
            if (changes && *changes <= zoneChangesLeft) {
                zoneChangesLeft -= *changes;
                icaltimezone *zone = icaltimezone_new();
                if (zone && icaltimezone_set_component(zone, icalcomponent_new_clone(c))) {
                    zones.push_back(std::make_unique<Zone>());
                    zones.back()->kind = Zone::Kind::file;
                    zones.back()->file = zone;
                    found = zones.back().get();
                } else if (zone) {
                    icaltimezone_free(zone, 1);
                }
            }
        }
        zonesByTzid.insert(key, found);
        return found;
    }

    std::optional<Stamp> stampOf(icalproperty *property, icaltimetype value, icalcomponent *calendar)
    {
        if (!isUsable(value))
            return std::nullopt;
        Stamp stamp;
        stamp.wall = plain(value);
        if (value.is_date)
            return stamp;
        if (icaltime_is_utc(value)) {
            if (!utcZone)
                utcZone = makeZone(Zone::Kind::utc);
            stamp.zone = utcZone;
        } else if (icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
            if (const char *name = icalparameter_get_tzid(tzid))
                stamp.zone = zoneNamed(name, calendar);
        }
        return stamp;
    }

    void readEvent(icalcomponent *component, icalcomponent *calendar, const QString &fileIdentity,
                   QHash<QString, int> &ordinals)
    {
        icalproperty *dtstart = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            return;
        const auto start = stampOf(dtstart, icalproperty_get_dtstart(dtstart), calendar);
        if (!start)
            return;

        Series s;
        s.start = *start;
        s.allDay = start->wall.is_date;
        s.cancelled = icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;

        if (icalproperty *dtend = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
            if (const auto end = stampOf(dtend, icalproperty_get_dtend(dtend), calendar)) {
                s.length.kind = LengthSpec::Kind::end;
                s.length.end = *end;
            }
        } else if (icalproperty *duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
            const icaldurationtype d = icalproperty_get_duration(duration);
            s.length.kind = LengthSpec::Kind::duration;
            if (!d.is_neg) {
                s.length.nominalDays = qint64(d.weeks) * 7 + d.days;
                s.length.seconds = qint64(d.hours) * 3600 + qint64(d.minutes) * 60 + d.seconds;
            }
        }

        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
            if (auto rule = ruleOf(icalproperty_get_rrule(p), s))
                s.repetitionToFill().rules.push_back(std::move(rule));
        }
        std::vector<RDate> rdates;
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY);
             p && rdates.size() < size_t(kMaxDatesPerSeries);
             p = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            RDate rdate;
            if (!icaltime_is_null_time(value.period.start)) {
                const auto from = stampOf(p, value.period.start, calendar);
                if (!from)
                    continue;
                rdate.start = *from;
                if (!icaltime_is_null_time(value.period.end))
                    rdate.end = stampOf(p, value.period.end, calendar);
                else if (!value.period.duration.is_neg)
                    rdate.durationSeconds = qint64(icaldurationtype_as_int(value.period.duration));
            } else {
                const auto at = stampOf(p, value.time, calendar);
                if (!at)
                    continue;
                rdate.start = *at;
            }
            if (!rdate.start.zone && !rdate.start.wall.is_date)
                rdate.start.zone = s.start.zone;
            rdates.push_back(rdate);
        }
        if (!rdates.empty())
            s.repetitionToFill().rdates = std::move(rdates);
        int exdates = 0;
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY);
             p && exdates < kMaxDatesPerSeries; p = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
            auto at = stampOf(p, icalproperty_get_exdate(p), calendar);
            if (!at)
                continue;
            ++exdates;
            if (at->wall.is_date && !s.allDay) {
                s.repetitionToFill().excludedDates.insert(dateOf(at->wall));
                continue;
            }
            if (!at->zone)
                at->zone = s.start.zone; // a floating exception of a zoned series is meant in its zone
            s.repetitionToFill().excluded.insert(instantText(*at));
        }

        Event e;
        e.title = propertyText(component, ICAL_SUMMARY_PROPERTY, icalproperty_get_summary);
        if (!e.title && hasEmptyProperty(component, "SUMMARY"))
            e.title = QString();
        e.location = propertyText(component, ICAL_LOCATION_PROPERTY, icalproperty_get_location);
        if (!e.location && hasEmptyProperty(component, "LOCATION"))
            e.location = QString();
        e.notes = propertyText(component, ICAL_DESCRIPTION_PROPERTY, icalproperty_get_description);
        if (!e.notes && hasEmptyProperty(component, "DESCRIPTION"))
            e.notes = QString();
        if (icalproperty *url = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY)) {
            const QString written = textOf(icalproperty_get_url(url)).value_or(QString()).trimmed();
            const QUrl address(written, QUrl::StrictMode);
            if (written.isEmpty())
                e.url = QString();
            else if (address.isValid() && !address.isRelative())
                e.url = address.toString(QUrl::FullyEncoded);
        } else if (hasEmptyProperty(component, "URL")) {
            e.url = QString();
        }
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
            CalendarStoreParticipant attendee;
            if (icalparameter *cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
                attendee.name = textOf(icalparameter_get_cn(cn));
            attendee.url = textOf(icalproperty_get_attendee(p));
            e.attendees.append(attendee);
        }
        const char *uid = icalcomponent_get_uid(component);
        if (uid && *uid) {
            e.uid = textOf(uid).value_or(QString());
        } else {
            // Without a UID the event is named by the file, its start as written, and its place
            // among the file's other such events with the same start.
            const QString written = QString::fromUtf8(icalproperty_as_ical_string(dtstart)).trimmed();
            const int ordinal = ordinals[written]++;
            const QString seed = fileIdentity + QLatin1Char('\n') + written + QLatin1Char('\n')
                + QString::number(ordinal);
            const QByteArray digest = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
            e.uid = QStringLiteral("~") + QString::fromLatin1(digest.toHex().left(24));
        }

        // An override's identity is resolved against its master once the whole file is read.
        if (icalproperty *rid = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY))
            if (const std::optional<Stamp> id = stampOf(rid, icalproperty_get_recurrenceid(rid), calendar))
                s.repetitionToFill().recurrenceId = id;
        s.event = int(events.size());
        events.push_back(std::move(e));
        series.push_back(std::move(s));
    }

    // Each override replaces the occurrence of its master (the first event of the same UID without
    // a recurrence identifier) that starts at its recurrence identifier; without a master it
    // stands alone.
    void resolveOverrides()
    {
        // Only the UIDs of overrides have masters to find: a file of one-off events lists none.
        QSet<QString> overriddenUids;
        for (const Series &s : series) {
            if (s.isOverride())
                overriddenUids.insert(events[size_t(s.event)].uid);
        }
        if (overriddenUids.isEmpty())
            return;
        QHash<QString, int> masters;
        for (size_t i = 0; i < series.size(); ++i) {
            const QString &uid = events[size_t(series[i].event)].uid;
            if (!series[i].isOverride() && overriddenUids.contains(uid) && !masters.contains(uid))
                masters.insert(uid, int(i));
        }
        for (Series &s : series) {
            if (!s.isOverride())
                continue;
            Stamp id = *s.repetition->recurrenceId;
            const auto master = masters.constFind(events[size_t(s.event)].uid);
            if (master != masters.constEnd() && !id.zone && !id.wall.is_date)
                id.zone = series[size_t(*master)].start.zone; // a floating identifier means the master's zone
            s.repetition->recurrenceInstant = instantText(id);
            if (master != masters.constEnd())
                series[size_t(*master)].repetitionToFill().overridden.insert(*s.repetition->recurrenceInstant);
        }
    }
};

ICalendarFile::ICalendarFile()
    : d(std::make_unique<Impl>())
{
}

ICalendarFile::~ICalendarFile() = default;

const std::vector<ICalendarFile::Event> &ICalendarFile::events() const
{
    return d->events;
}

std::vector<ICalendarFile::Event> ICalendarFile::takeEvents(std::shared_ptr<const ICalendarFile> file)
{
    if (!file)
        return {};
    if (file.use_count() > 1)
        return file->events();
    // Every file is made writable by parse(); held by this pointer alone, no reader can see it change.
    std::vector<Event> events = std::move(const_cast<ICalendarFile &>(*file).d->events);
    file.reset();
    return events;
}

qsizetype ICalendarFile::retainedBytes() const
{
    const auto text = [](const std::optional<QString> &t) { return t ? t->size() * qsizetype(sizeof(QChar)) : 0; };
    qsizetype bytes = qsizetype(sizeof(Impl));
    for (const Event &e : d->events) {
        bytes += qsizetype(sizeof(Event)) + e.uid.size() * qsizetype(sizeof(QChar)) + text(e.title) + text(e.location)
            + text(e.url) + text(e.notes);
        for (const CalendarStoreParticipant &a : e.attendees)
            bytes += qsizetype(sizeof(a)) + text(a.name) + text(a.url);
    }
    for (const Series &s : d->series) {
        bytes += qsizetype(sizeof(Series));
        const Repetition *r = s.repetition.get();
        if (!r)
            continue;
        bytes += qsizetype(sizeof(Repetition) + r->rules.size() * sizeof(Rule) + r->rdates.size() * sizeof(RDate));
        // A set's entry: its text or date and the hash node around it.
        for (const QSet<QString> *set : {&r->excluded, &r->overridden}) {
            for (const QString &instant : *set)
                bytes += 32 + instant.size() * qsizetype(sizeof(QChar));
        }
        bytes += r->excludedDates.size() * 32;
    }
    bytes += qsizetype(d->zones.size() * sizeof(Zone));
    return bytes;
}

QString ICalendarFile::cappedText(QByteArrayView utf8)
{
    qsizetype n = utf8.size();
    if (n > kMaxTextBytes) {
        n = kMaxTextBytes;
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n; // the cut falls before the character it would split
    }
    return QString::fromUtf8(utf8.first(n));
}

QByteArray ICalendarFile::foldLongLines(const QByteArray &content)
{
    const auto lineEnd = [&content](qsizetype from) {
        const qsizetype at = content.indexOf('\n', from);
        return at < 0 ? content.size() : at;
    };
    bool anyLong = false;
    for (qsizetype start = 0; start < content.size() && !anyLong; start = lineEnd(start) + 1)
        anyLong = lineEnd(start) - start > kMaxLineBytes;
    if (!anyLong)
        return content;
    QByteArray out;
    out.reserve(content.size() + content.size() / (kMaxLineBytes - 1) * 3 + 3);
    for (qsizetype start = 0; start < content.size();) {
        const qsizetype end = lineEnd(start);
        // A line break's carriage return stays with the break.
        const qsizetype textEnd = end > start && content[end - 1] == '\r' ? end - 1 : end;
        qsizetype at = start;
        qsizetype room = kMaxLineBytes;
        while (textEnd - at > room) {
            out.append(content.constData() + at, room);
            out.append("\r\n ");
            at += room;
            room = kMaxLineBytes - 1; // after the leading space
        }
        out.append(content.constData() + at, end - at);
        if (end < content.size())
            out.append('\n');
        start = end + 1;
    }
    return out;
}

namespace {

// Hands libical text a line at a time, as its own reader of a string does (the text ends at its
// first NUL, a line longer than libical's buffer comes in pieces), and asks whether to stop every
// so many pieces: a stop ends the text there. The text is one or more parts, each of whole lines,
// read one after the other; the count towards the next question runs on over several feeds.
struct LineFeed
{
    std::vector<QByteArrayView> parts;
    const ICalendarFile::StopRequest &stop;
    int &untilQuestion;
    size_t part = 0;
    qsizetype at = 0;
    bool stopped = false;
};

char *feedLine(char *out, size_t size, void *data)
{
    LineFeed &feed = *static_cast<LineFeed *>(data);
    while (feed.part < feed.parts.size() && feed.at == feed.parts[feed.part].size()) {
        ++feed.part;
        feed.at = 0;
    }
    // libical asks once more after the end of a line it still holds: a stop stays a stop.
    if (feed.stopped || feed.part == feed.parts.size() || size < 2)
        return nullptr;
    if (--feed.untilQuestion == 0) {
        feed.untilQuestion = ICalendarFile::kLinesBetweenStopChecks;
        if (feed.stop && feed.stop()) {
            feed.stopped = true;
            return nullptr;
        }
    }
    const QByteArrayView text = feed.parts[feed.part];
    const char *next = text.data() + feed.at;
    const size_t left = size_t(text.size() - feed.at);
    const auto *newline = static_cast<const char *>(std::memchr(next, '\n', left));
    const size_t length = std::min(newline ? size_t(newline + 1 - next) : left, size - 1);
    std::memcpy(out, next, length);
    out[length] = '\0';
    feed.at += qsizetype(length);
    return out;
}

// The tree of the text, or null when it holds none or the feed was stopped.
icalcomponent *parseTree(LineFeed &feed)
{
    icalparser *parser = icalparser_new();
    icalparser_set_gen_data(parser, &feed);
    // As libical's own reader of a string: malformed data is noted in the tree, never fatal.
    const icalerrorstate previous = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    icalcomponent *root = icalparser_parse(parser, feedLine);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, previous);
    icalparser_free(parser); // with whatever a stopped feed left half built
    if (root && feed.stopped) {
        icalcomponent_free(root);
        return nullptr;
    }
    return root;
}

// ---- The calendar's outline

// libical builds the tree of a whole file before anything of it can be read, about 2 KB for each
// short event, so a file of many events would hold far more than what is kept of it. A file of
// plain calendars is therefore read in slices: each calendar's own lines without its events (its
// zone definitions), then its events a batch at a time, each batch's tree freed once it is read.
// The outline finds those lines; a file it does not fully understand is read as a whole.

// The lines of one calendar: its own (without the events') and each event's, as ranges of the text.
struct CalendarOutline
{
    std::vector<QByteArrayView> ownLines;
    std::vector<QByteArrayView> events;
};

// The components whose BEGIN and END lines the outline reads; any other name is left to libical.
bool isKnownComponent(QByteArrayView name)
{
    static const char *const names[] = {"VCALENDAR", "VEVENT",   "VTODO",    "VJOURNAL", "VFREEBUSY",
                                        "VTIMEZONE", "STANDARD", "DAYLIGHT", "VALARM"};
    return std::any_of(std::begin(names), std::end(names), [name](const char *known) {
        return name.compare(QByteArrayView(known), Qt::CaseInsensitive) == 0;
    });
}

// Whether a content line opens ("BEGIN") or closes ("END") a component, and which; a line that
// names BEGIN or END in any other form (parameters, an unknown or odd name) makes the file one the
// outline does not understand.
enum class Boundary { none, begin, end, unclear };
Boundary boundaryOf(QByteArrayView line, QByteArrayView &name)
{
    // The property's name runs to the first ':' or ';'.
    qsizetype nameEnd = 0;
    while (nameEnd < line.size() && line[nameEnd] != ':' && line[nameEnd] != ';')
        ++nameEnd;
    const QByteArrayView property = line.first(nameEnd);
    const bool begin = property.compare(QByteArrayView("BEGIN"), Qt::CaseInsensitive) == 0;
    const bool end = property.compare(QByteArrayView("END"), Qt::CaseInsensitive) == 0;
    if (!begin && !end)
        return Boundary::none;
    if (nameEnd == line.size() || line[nameEnd] != ':')
        return Boundary::unclear;
    name = line.sliced(nameEnd + 1);
    while (!name.isEmpty() && (name.back() == '\n' || name.back() == '\r'))
        name.chop(1);
    if (!isKnownComponent(name))
        return Boundary::unclear;
    return begin ? Boundary::begin : Boundary::end;
}

// The calendars of the text in order, or none when the text is not one or more calendars
// (VCALENDAR) of well nested components and nothing else. `stop` is asked as the parse asks it,
// every so many lines; a stop sets `stopped` and gives none.
std::optional<std::vector<CalendarOutline>> outlineOf(QByteArrayView text, const ICalendarFile::StopRequest &stop,
                                                      int &untilQuestion, bool &stopped)
{
    std::vector<CalendarOutline> calendars;
    std::vector<QByteArrayView> open; // the components the line is in, outermost first
    const char *eventStart = nullptr;
    const char *ownStart = nullptr; // where the calendar's own lines not yet taken begin
    qsizetype at = 0;
    while (at < text.size()) {
        if (--untilQuestion == 0) {
            untilQuestion = ICalendarFile::kLinesBetweenStopChecks;
            if (stop && stop()) {
                stopped = true;
                return std::nullopt;
            }
        }
        // One content line: a physical line and those after it that begin with a space or a tab.
        const qsizetype start = at;
        do {
            const qsizetype newline = text.indexOf('\n', at);
            at = newline < 0 ? text.size() : newline + 1;
        } while (at < text.size() && (text[at] == ' ' || text[at] == '\t'));
        const QByteArrayView line = text.sliced(start, at - start);
        // A folded BEGIN or END is valid but rare: left to the whole read, as are blank lines.
        QByteArrayView name;
        const Boundary boundary = boundaryOf(line, name);
        if (boundary == Boundary::unclear
            || (boundary != Boundary::none && line.contains('\n') && line.indexOf('\n') != line.size() - 1))
            return std::nullopt;
        if (open.empty()) {
            if (boundary != Boundary::begin || name.compare(QByteArrayView("VCALENDAR"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            calendars.emplace_back();
            open.push_back(name);
            ownStart = line.data();
            continue;
        }
        if (boundary == Boundary::begin) {
            if (open.size() == 1 && name.compare(QByteArrayView("VEVENT"), Qt::CaseInsensitive) == 0) {
                calendars.back().ownLines.emplace_back(ownStart, line.data());
                eventStart = line.data();
            }
            open.push_back(name);
        } else if (boundary == Boundary::end) {
            if (open.back().compare(name, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            open.pop_back();
            if (open.size() == 1 && eventStart) {
                calendars.back().events.emplace_back(eventStart, line.data() + line.size());
                eventStart = nullptr;
                ownStart = line.data() + line.size();
            } else if (open.empty()) {
                calendars.back().ownLines.emplace_back(ownStart, line.data() + line.size());
            }
        }
    }
    if (!open.empty() || calendars.empty())
        return std::nullopt;
    for (CalendarOutline &calendar : calendars)
        std::erase_if(calendar.ownLines, [](QByteArrayView lines) { return lines.isEmpty(); });
    return calendars;
}

// A calendar around a batch of events, read on its own.
const QByteArrayView kBatchBegin("BEGIN:VCALENDAR\r\n");
const QByteArrayView kBatchEnd("END:VCALENDAR\r\n");

} // namespace

bool ICalendarFile::readsInSlices(const QByteArray &content)
{
    const QByteArray folded = foldLongLines(content);
    int untilQuestion = kLinesBetweenStopChecks;
    bool stopped = false;
    return outlineOf(QByteArrayView(folded.constData(), qstrlen(folded.constData())), {}, untilQuestion, stopped)
        .has_value();
}

std::shared_ptr<const ICalendarFile> ICalendarFile::parse(const QByteArray &content, const QString &fileIdentity,
                                                          const StopRequest &stop, Reading reading)
{
    if (content.size() > kMaxFileBytes)
        return nullptr;
    quietLibical();
    const QByteArray folded = foldLongLines(content);
    const QByteArrayView text(folded.constData(), qstrlen(folded.constData()));
    int untilLineQuestion = kLinesBetweenStopChecks;
    std::shared_ptr<ICalendarFile> file(new ICalendarFile);
    Impl &d = *file->d;
    QHash<QString, int> ordinals;
    // A component has one iterator over its children, and reading an event looks up zones among
    // the calendar's children, so the children are listed before any is read.
    auto children = [](icalcomponent *parent, icalcomponent_kind kind) {
        std::vector<icalcomponent *> out;
        for (icalcomponent *c = icalcomponent_get_first_component(parent, kind); c;
             c = icalcomponent_get_next_component(parent, kind))
            out.push_back(c);
        return out;
    };
    bool stopped = false;
    int untilQuestion = kEventsBetweenStopChecks;
    // Reads the events of `holder` (a calendar, or a batch of a calendar's events) with the zone
    // definitions of `calendar`.
    auto readEvents = [&](icalcomponent *holder, icalcomponent *calendar) {
        for (icalcomponent *event : children(holder, ICAL_VEVENT_COMPONENT)) {
            if (--untilQuestion == 0) {
                untilQuestion = kEventsBetweenStopChecks;
                stopped = stop && stop();
            }
            if (stopped)
                return;
            d.readEvent(event, calendar, fileIdentity, ordinals);
        }
    };
    auto startCalendar = [&d] {
        d.zonesByTzid.clear();
        d.definitions.reset();
    };

    bool outlineStopped = false;
    const auto outline = reading == Reading::inSlices ? outlineOf(text, stop, untilLineQuestion, outlineStopped)
                                                      : std::nullopt;
    if (outlineStopped)
        return nullptr;
    if (outline) {
        // Room for every event at once: grown by doubling, the lists would hold up to twice what
        // they need, and both the old and the new storage while they move.
        size_t count = 0;
        for (const CalendarOutline &calendar : *outline)
            count += calendar.events.size();
        d.events.reserve(count);
        d.series.reserve(count);
        for (const CalendarOutline &calendar : *outline) {
            LineFeed ownFeed{calendar.ownLines, stop, untilLineQuestion};
            icalcomponent *own = parseTree(ownFeed);
            if (!own)
                return nullptr; // stopped: a calendar's own lines always give a tree
            startCalendar();
            for (size_t first = 0; first < calendar.events.size() && !stopped; first += kEventsPerSlice) {
                const size_t last = std::min(calendar.events.size(), first + size_t(kEventsPerSlice));
                LineFeed batchFeed{{kBatchBegin}, stop, untilLineQuestion};
                batchFeed.parts.insert(batchFeed.parts.end(), calendar.events.begin() + qsizetype(first),
                                       calendar.events.begin() + qsizetype(last));
                batchFeed.parts.push_back(kBatchEnd);
                icalcomponent *batch = parseTree(batchFeed);
                if (!batch) {
                    stopped = true;
                    break;
                }
                readEvents(batch, own);
                icalcomponent_free(batch);
            }
            // The zones taken from the definitions are copies: the calendar's own tree may go.
            d.zonesByTzid.clear();
            d.definitions.reset();
            icalcomponent_free(own);
            if (stopped)
                return nullptr;
        }
    } else {
        LineFeed feed{{text}, stop, untilLineQuestion};
        icalcomponent *root = parseTree(feed);
        if (!root)
            return nullptr;
        switch (icalcomponent_isa(root)) {
        case ICAL_VCALENDAR_COMPONENT:
            startCalendar();
            readEvents(root, root);
            break;
        case ICAL_XROOT_COMPONENT:
            for (icalcomponent *calendar : children(root, ICAL_VCALENDAR_COMPONENT)) {
                startCalendar();
                readEvents(calendar, calendar);
                if (stopped)
                    break;
            }
            break;
        case ICAL_VEVENT_COMPONENT: d.readEvent(root, nullptr, fileIdentity, ordinals); break;
        default: break;
        }
        icalcomponent_free(root);
        if (stopped)
            return nullptr;
    }
    d.zonesByTzid.clear();
    d.definitions.reset();
    d.resolveOverrides();
    return file;
}

std::vector<ICalendarFile::Occurrence> ICalendarFile::occurrences(const QDateTime &start, const QDateTime &end) const
{
    std::vector<Occurrence> out;
    if (!start.isValid() || !end.isValid())
        return out;
    const Span span{start.toUTC(), end.toUTC()};
    int fileSteps = kMaxStepsPerFile;
    for (const Series &s : d->series)
        expandSeries(s, span, fileSteps, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const Occurrence &a, const Occurrence &b) { return a.start < b.start; });
    return out;
}
