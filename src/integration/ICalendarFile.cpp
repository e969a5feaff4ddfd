#include "ICalendarFile.h"

#include "model/UserCalendar.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QUrl>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kUnixEpochJulianDay = 2440588;
// How far back a long event is followed to find occurrences that began before the span.
constexpr qint64 kMaxLookbackSeconds = 366 * kSecondsPerDay;
// How far a count of occurrences is followed from the first one, in the rule's own steps.
constexpr qint64 kMaxCountHorizonSeconds = qint64(100) * 366 * kSecondsPerDay;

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

// libical drops a property without a value and leaves an error note in its place; an empty
// title is still the title the user gave (none would read as "予定").
bool hasEmptySummary(icalcomponent *event)
{
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char *note = icalproperty_get_xlicerror(p);
        if (note && std::strncmp(note, "No value for SUMMARY property", 29) == 0)
            return true;
    }
    return false;
}

// ---- Times

struct Zone
{
    enum class Kind { utc, system, file };
    Kind kind = Kind::utc;
    std::optional<UserCalendar> system; // a zone of the system's time-zone database
    icaltimezone *file = nullptr;       // a VTIMEZONE of the file, owned here
    ~Zone()
    {
        if (file)
            icaltimezone_free(file, 1);
    }
};

// The system's zone that a TZID names: the IANA name itself, behind a vendor prefix such as
// "/mozilla.org/20050126_1/Europe/Berlin", or a Windows name. Looking a name up is slow and every
// file of a calendar names the same few zones, so the answers are kept for the process.
std::optional<QTimeZone> systemZoneNamed(const QByteArray &tzid)
{
    static QHash<QByteArray, std::optional<QTimeZone>> known;
    if (auto it = known.constFind(tzid); it != known.constEnd())
        return *it;
    std::optional<QTimeZone> zone;
    QList<QByteArray> candidates{tzid};
    for (qsizetype slash = tzid.indexOf('/'); slash >= 0; slash = tzid.indexOf('/', slash + 1))
        candidates.append(tzid.mid(slash + 1));
    candidates.append(QTimeZone::windowsIdToDefaultIanaId(tzid));
    for (const QByteArray &candidate : std::as_const(candidates)) {
        if (!candidate.isEmpty() && QTimeZone::isTimeZoneIdAvailable(candidate)) {
            zone = QTimeZone(candidate);
            break;
        }
    }
    if (known.size() > 1000)
        known.clear(); // hostile files could name endless zones
    known.insert(tzid, zone);
    return zone;
}

// A wall-clock time (zone field unused) and the zone it is read in; no zone means floating.
struct Stamp
{
    icaltimetype wall = icaltime_null_time();
    const Zone *zone = nullptr;
};

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

QTime timeOf(const icaltimetype &t)
{
    return t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, std::min(t.second, 59));
}

bool isUsable(const icaltimetype &t)
{
    return !icaltime_is_null_time(t) && t.year >= 1 && t.year <= 9999 && dateOf(t).isValid()
        && (t.is_date || timeOf(t).isValid());
}

// The wall-clock time read as if it were UTC, in seconds; dates count as their midnight.
qint64 naiveSeconds(const icaltimetype &t)
{
    const qint64 days = dateOf(t).toJulianDay() - kUnixEpochJulianDay;
    return days * kSecondsPerDay + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}

icaltimetype fromNaive(qint64 seconds, bool isDate)
{
    qint64 days = seconds / kSecondsPerDay;
    qint64 rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const QDate date = QDate::fromJulianDay(days + kUnixEpochJulianDay);
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.is_date = isDate ? 1 : 0;
    if (!isDate) {
        t.hour = int(rest / 3600);
        t.minute = int(rest / 60 % 60);
        t.second = int(rest % 60);
    }
    return t;
}

icaltimetype fromDateTime(const QDateTime &local)
{
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.hour = local.time().hour();
    t.minute = local.time().minute();
    t.second = local.time().second();
    return t;
}

icaltimetype plain(icaltimetype t)
{
    t.zone = nullptr;
    t.is_daylight = 0;
    return t;
}

// The instant of a wall-clock time. A time the clocks skip is read with the offset before the
// gap and a time they repeat as its first instance, as RFC 5545 says.
std::optional<QDateTime> toUtc(const icaltimetype &wall, const Zone *zone)
{
    const QDate date = dateOf(wall);
    const QTime time = timeOf(wall);
    if (!zone)
        return UserCalendar::current().resolve(date, time, UserCalendar::GapPolicy::ShiftForward);
    switch (zone->kind) {
    case Zone::Kind::utc: return QDateTime(date, time, Qt::UTC);
    case Zone::Kind::system: return zone->system->resolve(date, time, UserCalendar::GapPolicy::ShiftForward);
    case Zone::Kind::file: {
        icaltimetype t = plain(wall);
        t.is_date = 0;
        t.zone = zone->file;
        const icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        if (!isUsable(u))
            return std::nullopt;
        return QDateTime(dateOf(u), timeOf(u), Qt::UTC);
    }
    }
    return std::nullopt;
}

icaltimetype toWall(const QDateTime &utc, const Zone *zone)
{
    if (!zone)
        return fromDateTime(UserCalendar::current().toLocal(utc));
    switch (zone->kind) {
    case Zone::Kind::utc: return fromDateTime(utc.toUTC());
    case Zone::Kind::system: return fromDateTime(zone->system->toLocal(utc));
    case Zone::Kind::file: {
        icaltimetype t = icaltime_from_timet_with_zone(time_t(utc.toSecsSinceEpoch()), 0,
                                                       icaltimezone_get_utc_timezone());
        return plain(icaltime_convert_to_zone(t, zone->file));
    }
    }
    return fromDateTime(utc.toUTC());
}

int offsetAt(const QDateTime &utc, const Zone *zone)
{
    if (!zone)
        return UserCalendar::current().offsetAt(utc.toMSecsSinceEpoch());
    switch (zone->kind) {
    case Zone::Kind::utc: return 0;
    case Zone::Kind::system: return zone->system->offsetAt(utc.toMSecsSinceEpoch());
    case Zone::Kind::file: {
        icaltimetype t = icaltime_from_timet_with_zone(time_t(utc.toSecsSinceEpoch()), 0,
                                                       icaltimezone_get_utc_timezone());
        int daylight = 0;
        return icaltimezone_get_utc_offset_of_utc_time(zone->file, &t, &daylight);
    }
    }
    return 0;
}

// ---- Recurrence

struct Rule
{
    icalrecurrencetype recur;          // count resolved into until; until empty
    std::optional<icaltimetype> until; // wall-clock time in the series' zone, or UTC when untilIsUtc
    bool untilIsUtc = false;
};

bool isSubDaily(icalrecurrencetype_frequency f)
{
    return f == ICAL_SECONDLY_RECURRENCE || f == ICAL_MINUTELY_RECURRENCE || f == ICAL_HOURLY_RECURRENCE;
}

qint64 periodSeconds(const icalrecurrencetype &r)
{
    qint64 base = 0;
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE: base = 1; break;
    case ICAL_MINUTELY_RECURRENCE: base = 60; break;
    case ICAL_HOURLY_RECURRENCE: base = 3600; break;
    case ICAL_DAILY_RECURRENCE: base = kSecondsPerDay; break;
    case ICAL_WEEKLY_RECURRENCE: base = 7 * kSecondsPerDay; break;
    case ICAL_MONTHLY_RECURRENCE: base = 31 * kSecondsPerDay; break;
    default: base = 366 * kSecondsPerDay; break;
    }
    return base * std::max<qint64>(1, r.interval);
}

template<size_t N>
bool anyOf(const short (&list)[N], const auto &matches)
{
    if (list[0] == ICAL_RECURRENCE_ARRAY_MAX)
        return true; // no such part: every value passes
    for (size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (matches(list[i]))
            return true;
    }
    return false;
}

// Whether a date passes the parts of a rule that limit dates. libical steps a frequent rule one
// period at a time through dates these parts reject, so dates that cannot match are never handed
// to it.
bool passesDateParts(const icalrecurrencetype &r, QDate date)
{
    const int monthDays = date.daysInMonth();
    const int yearDays = date.daysInYear();
    const int weekday = date.dayOfWeek() % 7 + 1; // libical counts Sunday as 1
    return anyOf(r.by_month, [&](short v) { return icalrecurrencetype_month_month(v) == date.month(); })
        && anyOf(r.by_month_day, [&](short v) { return v == date.day() || (v < 0 && monthDays + v + 1 == date.day()); })
        && anyOf(r.by_year_day,
                 [&](short v) { return v == date.dayOfYear() || (v < 0 && yearDays + v + 1 == date.dayOfYear()); })
        && anyOf(r.by_day, [&](short v) { return int(icalrecurrencetype_day_day_of_week(v)) == weekday; });
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return -floorDiv(-a, b);
}

template<size_t N>
bool contains(const short (&list)[N], int value)
{
    return anyOf(list, [value](short v) { return v == value; });
}

// The values of a rule part from 0 to `max`, or the fallback when the part is absent.
template<size_t N>
std::vector<int> valuesOr(const short (&list)[N], int fallback, int max)
{
    std::vector<int> out;
    for (size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (list[i] >= 0 && list[i] <= max)
            out.push_back(list[i]);
    }
    if (list[0] == ICAL_RECURRENCE_ARRAY_MAX)
        out.push_back(fallback);
    return out;
}

// Whether BYSETPOS keeps the index-th of `count` values (1 is the first, -1 the last).
template<size_t N>
bool inSetPosition(const short (&list)[N], int index, int count)
{
    return anyOf(list, [index, count](short v) { return (v > 0 && v - 1 == index) || (v < 0 && count + v == index); });
}

struct RDate
{
    Stamp start;
    std::optional<Stamp> end;              // a period's end
    std::optional<qint64> durationSeconds; // a period's duration
};

// How long each occurrence lasts, as written.
struct LengthSpec
{
    enum class Kind { none, end, duration };
    Kind kind = Kind::none;
    Stamp end;
    qint64 nominalDays = 0; // days and weeks of a duration: the same wall-clock time days later
    qint64 seconds = 0;     // hours, minutes and seconds of a duration
};

struct Length
{
    qint64 days = 0;
    qint64 seconds = 0;
    qint64 approximateSeconds() const { return days * kSecondsPerDay + seconds; }
};

struct Series
{
    int event = 0;
    Stamp start;
    bool allDay = false;
    bool cancelled = false;
    LengthSpec length;
    std::vector<std::unique_ptr<Rule>> rules;
    std::vector<RDate> rdates;
    QSet<QString> excluded;                   // instants removed by EXDATE
    QSet<QDate> excludedDates;                // dates removed by a date-valued EXDATE of timed occurrences
    QSet<QString> overridden;                 // instants replaced by an override of the same UID
    std::optional<Stamp> recurrenceId;        // set on an override (RECURRENCE-ID)
    std::optional<QString> recurrenceInstant; // its text, once resolved against the master
    bool recurring() const { return !rules.empty() || !rdates.empty(); }
};

QString instantText(const Stamp &stamp)
{
    const QDate date = dateOf(stamp.wall);
    if (stamp.wall.is_date)
        return date.toString(QStringLiteral("yyyyMMdd"));
    if (!stamp.zone)
        return QDateTime(date, timeOf(stamp.wall), Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (const auto utc = toUtc(stamp.wall, stamp.zone))
        return utc->toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return date.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

struct ICalendarFile::Impl
{
    std::vector<Event> events;
    std::vector<Series> series;
    std::vector<std::unique_ptr<Zone>> zones;

    // ---- Reading

    QHash<QByteArray, const Zone *> zonesByTzid; // for the calendar being read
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
            for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
                 c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
                icalproperty *id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
                const char *text = id ? icalproperty_get_tzid(id) : nullptr;
                if (!text || key != text)
                    continue;
                icaltimezone *zone = icaltimezone_new();
                if (zone && icaltimezone_set_component(zone, icalcomponent_new_clone(c))) {
                    zones.push_back(std::make_unique<Zone>());
                    zones.back()->kind = Zone::Kind::file;
                    zones.back()->file = zone;
                    found = zones.back().get();
                } else if (zone) {
                    icaltimezone_free(zone, 1);
                }
                break;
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
            if (auto rule = readRule(icalproperty_get_rrule(p), s))
                s.rules.push_back(std::move(rule));
        }
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY);
             p && s.rdates.size() < size_t(kMaxDatesPerSeries);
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
            s.rdates.push_back(rdate);
        }
        int exdates = 0;
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY);
             p && exdates < kMaxDatesPerSeries; p = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
            auto at = stampOf(p, icalproperty_get_exdate(p), calendar);
            if (!at)
                continue;
            ++exdates;
            if (at->wall.is_date && !s.allDay) {
                s.excludedDates.insert(dateOf(at->wall));
                continue;
            }
            if (!at->zone)
                at->zone = s.start.zone; // a floating exception of a zoned series is meant in its zone
            s.excluded.insert(instantText(*at));
        }

        Event e;
        e.title = propertyText(component, ICAL_SUMMARY_PROPERTY, icalproperty_get_summary);
        if (!e.title && hasEmptySummary(component))
            e.title = QString();
        e.location = propertyText(component, ICAL_LOCATION_PROPERTY, icalproperty_get_location);
        e.notes = propertyText(component, ICAL_DESCRIPTION_PROPERTY, icalproperty_get_description);
        if (icalproperty *url = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY)) {
            const QUrl address(textOf(icalproperty_get_url(url)).value_or(QString()).trimmed(), QUrl::StrictMode);
            if (address.isValid() && !address.isRelative())
                e.url = address.toString(QUrl::FullyEncoded);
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
            s.recurrenceId = stampOf(rid, icalproperty_get_recurrenceid(rid), calendar);
        s.event = int(events.size());
        events.push_back(std::move(e));
        series.push_back(std::move(s));
    }

    std::unique_ptr<Rule> readRule(icalrecurrencetype recur, const Series &s)
    {
        recur.rscale = nullptr; // other calendar scales are not supported; the text is not ours
        if (recur.freq == ICAL_NO_RECURRENCE || recur.freq > ICAL_YEARLY_RECURRENCE)
            return nullptr;
        if (s.allDay && isSubDaily(recur.freq))
            return nullptr; // hours of a date do not exist
        if (recur.interval < 1)
            recur.interval = 1;
        auto rule = std::make_unique<Rule>();
        if (!icaltime_is_null_time(recur.until) && isUsable(recur.until)) {
            rule->untilIsUtc = icaltime_is_utc(recur.until);
            icaltimetype until = plain(recur.until);
            if (s.allDay) {
                until.is_date = 1;
            } else if (until.is_date) {
                until.is_date = 0; // the whole last day
                until.hour = 23;
                until.minute = 59;
                until.second = 59;
            }
            rule->until = until;
        }
        recur.until = icaltime_null_time();
        if (recur.count > 0 && !resolveCount(recur, *rule, s))
            return nullptr;
        recur.count = 0;
        rule->recur = recur;
        return rule;
    }

    // A rule limited by a count cannot jump ahead in libical; its last occurrence is found once
    // here, within a bounded horizon, and kept as its end instead.
    bool resolveCount(const icalrecurrencetype &recur, Rule &rule, const Series &s)
    {
        icalrecurrencetype r = recur;
        const qint64 first = naiveSeconds(s.start.wall);
        const qint64 horizon = std::min(kMaxCountHorizonSeconds, periodSeconds(r) * kMaxStepsPerSeries);
        qint64 limit = first + horizon;
        if (rule.until && !rule.untilIsUtc)
            limit = std::min(limit, naiveSeconds(*rule.until));
        r.until = fromNaive(limit, s.allDay);
        icalrecur_iterator *it = icalrecur_iterator_new(r, s.start.wall);
        if (!it)
            return false;
        const int steps = std::min(r.count, kMaxStepsPerSeries);
        std::optional<icaltimetype> last;
        for (int i = 0; i < steps; ++i) {
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t))
                break;
            last = plain(t);
        }
        icalrecur_iterator_free(it);
        if (!last)
            return false;
        rule.until = *last;
        rule.untilIsUtc = false;
        return true;
    }

    // Each override replaces the occurrence of its master (the first event of the same UID without
    // a recurrence identifier) that starts at its recurrence identifier; without a master it
    // stands alone.
    void resolveOverrides()
    {
        QHash<QString, int> masters;
        for (size_t i = 0; i < series.size(); ++i) {
            const QString &uid = events[size_t(series[i].event)].uid;
            if (!series[i].recurrenceId && !masters.contains(uid))
                masters.insert(uid, int(i));
        }
        for (Series &s : series) {
            if (!s.recurrenceId)
                continue;
            Stamp id = *s.recurrenceId;
            const auto master = masters.constFind(events[size_t(s.event)].uid);
            if (master != masters.constEnd() && !id.zone && !id.wall.is_date)
                id.zone = series[size_t(*master)].start.zone; // a floating identifier means the master's zone
            s.recurrenceInstant = instantText(id);
            if (master != masters.constEnd())
                series[size_t(*master)].overridden.insert(*s.recurrenceInstant);
        }
    }

    // ---- Expanding

    struct Span
    {
        QDateTime start;
        QDateTime end;
    };

    static Length resolveLength(const Series &s)
    {
        Length length;
        switch (s.length.kind) {
        case LengthSpec::Kind::none: length.days = s.allDay ? 1 : 0; break;
        case LengthSpec::Kind::duration:
            length.days = s.length.nominalDays;
            length.seconds = s.length.seconds;
            break;
        case LengthSpec::Kind::end:
            if (s.allDay) {
                length.days = std::max<qint64>(0, dateOf(s.start.wall).daysTo(dateOf(s.length.end.wall)));
            } else {
                const auto from = toUtc(s.start.wall, s.start.zone);
                const auto to = toUtc(s.length.end.wall, s.length.end.zone);
                if (from && to)
                    length.seconds = std::max<qint64>(0, from->secsTo(*to));
            }
            break;
        }
        return length;
    }

    // The occurrence that starts at a wall-clock time, when it overlaps the span.
    static std::optional<Span> place(const Stamp &start, bool allDay, const Length &length,
                                     const std::optional<QDateTime> &explicitEnd, const Span &span)
    {
        Span placed;
        if (allDay) {
            const UserCalendar &calendar = UserCalendar::current();
            const QDate day = dateOf(start.wall);
            placed.start = calendar.startOfDay(day);
            placed.end = calendar.startOfDay(day.addDays(length.days)).addSecs(length.seconds);
        } else {
            const auto from = toUtc(start.wall, start.zone);
            if (!from)
                return std::nullopt;
            placed.start = *from;
            if (length.days > 0) {
                icaltimetype later = start.wall;
                later = fromNaive(naiveSeconds(later) + length.days * kSecondsPerDay, false);
                const auto to = toUtc(later, start.zone);
                placed.end = (to ? *to : *from).addSecs(length.seconds);
            } else {
                placed.end = from->addSecs(length.seconds);
            }
        }
        if (explicitEnd)
            placed.end = *explicitEnd;
        if (!placed.start.isValid() || !placed.end.isValid())
            return std::nullopt;
        if (placed.end < placed.start)
            placed.end = placed.start; // an end before the start gives a zero-length event
        const bool overlaps = placed.start < span.end
            && (placed.end > span.start || (placed.end == placed.start && placed.start >= span.start));
        if (!overlaps)
            return std::nullopt;
        return placed;
    }

    struct Expansion
    {
        const Series &series;
        const Length &length;
        const Span &span;
        int &fileSteps;
        std::vector<Occurrence> &out;
        QSet<QString> seen;
        int count = 0;

        bool full() const { return count >= kMaxOccurrencesPerSeries; }

        void add(const Stamp &start, const std::optional<QDateTime> &explicitEnd = std::nullopt)
        {
            if (full())
                return;
            if (!series.allDay && series.excludedDates.contains(dateOf(start.wall)))
                return;
            const QString instant = instantText(start);
            if (series.excluded.contains(instant) || series.overridden.contains(instant) || seen.contains(instant))
                return;
            const auto placed = place(start, series.allDay, length, explicitEnd, span);
            if (!placed)
                return;
            seen.insert(instant);
            out.push_back({series.event, placed->start, placed->end, series.allDay, instant, series.recurring()});
            ++count;
        }

        void expand(const Rule &rule, qint64 windowStart, qint64 windowEnd)
        {
            const icaltimetype &first = series.start.wall;
            const qint64 firstAt = naiveSeconds(first);
            qint64 to = windowEnd;
            if (rule.until) {
                const icaltimetype until = rule.untilIsUtc && series.start.zone
                    ? toWall(QDateTime(dateOf(*rule.until), timeOf(*rule.until), Qt::UTC), series.start.zone)
                    : *rule.until;
                to = std::min(to, naiveSeconds(until));
            }
            const qint64 from = std::max(windowStart, firstAt);
            if (to < from)
                return;
            if (isSubDaily(rule.recur.freq)) {
                expandFrequent(rule.recur, from, to);
                return;
            }
            // libical jumps a daily or longer rule straight to the window; the rule's search
            // never runs past the window's end.
            icalrecurrencetype recur = rule.recur;
            recur.until = fromNaive(to, series.allDay);
            icalrecur_iterator *it = icalrecur_iterator_new(recur, first);
            if (!it)
                return;
            if (from > firstAt)
                icalrecur_iterator_set_start(it, fromNaive(from, series.allDay));
            for (int steps = 0; steps < kMaxStepsPerSeries && fileSteps > 0 && !full(); ++steps) {
                --fileSteps;
                const icaltimetype t = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(t) || naiveSeconds(t) > to)
                    break;
                if (naiveSeconds(t) >= from)
                    add(Stamp{plain(t), series.start.zone});
            }
            icalrecur_iterator_free(it);
        }

        // Rules that repeat by the hour, minute or second are expanded here rather than by
        // libical: its jump ahead does not keep their grid, and it steps through every period a
        // date part rejects. Periods start on the grid of the first occurrence; a period whose
        // date, hour or minute is rejected is skipped to the next one that can pass; BYMINUTE and
        // BYSECOND fill an hour or a minute, and BYSETPOS picks from each period's set.
        void expandFrequent(const icalrecurrencetype &r, qint64 from, qint64 to)
        {
            const qint64 first = naiveSeconds(series.start.wall);
            const qint64 unit = r.freq == ICAL_SECONDLY_RECURRENCE ? 1
                                                                   : (r.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 3600);
            const qint64 step = unit * std::max<qint64>(1, r.interval);
            const qint64 origin = first - floorMod(first, unit);
            std::vector<qint64> offsets{0};
            if (unit > 1) {
                const std::vector<int> seconds = valuesOr(r.by_second, int(floorMod(first, 60)), 59);
                const std::vector<int> minutes = unit == 3600
                    ? valuesOr(r.by_minute, int(floorMod(first, 3600) / 60), 59)
                    : std::vector<int>{0};
                offsets.clear();
                for (const int m : minutes) {
                    for (const int sec : seconds)
                        offsets.push_back(m * 60 + sec);
                }
                std::sort(offsets.begin(), offsets.end());
                offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
            }
            const auto periodAtOrAfter = [&](qint64 at) { return std::max<qint64>(0, ceilDiv(at - origin, step)); };
            qint64 k = periodAtOrAfter(from - unit + 1);
            qint64 day = std::numeric_limits<qint64>::min();
            bool dayPasses = false;
            std::vector<qint64> set;
            for (int steps = 0; steps < kMaxStepsPerSeries && fileSteps > 0 && !full(); ++steps) {
                --fileSteps;
                const qint64 period = origin + k * step;
                if (period > to)
                    return;
                if (floorDiv(period, kSecondsPerDay) != day) {
                    day = floorDiv(period, kSecondsPerDay);
                    dayPasses = passesDateParts(r, dateOf(fromNaive(day * kSecondsPerDay, true)));
                }
                const qint64 second = period - day * kSecondsPerDay;
                if (!dayPasses) {
                    k = periodAtOrAfter((day + 1) * kSecondsPerDay);
                    continue;
                }
                if (!contains(r.by_hour, int(second / 3600))) {
                    k = periodAtOrAfter(period - second % 3600 + 3600);
                    continue;
                }
                if (unit < 3600 && !contains(r.by_minute, int(second / 60 % 60))) {
                    k = periodAtOrAfter(period - second % 60 + 60);
                    continue;
                }
                ++k;
                if (unit == 1 && !contains(r.by_second, int(second % 60)))
                    continue;
                set.clear();
                for (size_t i = 0; i < offsets.size(); ++i) {
                    if (inSetPosition(r.by_set_pos, int(i), int(offsets.size())))
                        set.push_back(period + offsets[i]);
                }
                for (const qint64 at : set) {
                    if (at > to)
                        return;
                    if (at >= from && at >= first)
                        add(Stamp{fromNaive(at, false), series.start.zone});
                }
            }
        }
    };

    void expand(const Series &s, const Span &span, int &fileSteps, std::vector<Occurrence> &out) const
    {
        if (s.cancelled)
            return;
        const Length length = resolveLength(s);
        Expansion expansion{s, length, span, fileSteps, out, {}, 0};
        if (s.recurrenceInstant) {
            // An override stands for the occurrence it replaces, wherever it was moved.
            const auto placed = place(s.start, s.allDay, length, std::nullopt, span);
            if (placed)
                out.push_back({s.event, placed->start, placed->end, s.allDay, *s.recurrenceInstant, true});
            return;
        }
        expansion.add(s.start);
        if (!s.recurring())
            return;

        // The wall-clock window of the series' zone that can hold an occurrence overlapping the
        // span, widened by any clock change next to its ends.
        const Zone *zone = s.allDay ? nullptr : s.start.zone;
        qint64 lookback = std::min(length.approximateSeconds(), kMaxLookbackSeconds);
        qint64 windowStart = naiveSeconds(toWall(span.start, zone));
        qint64 windowEnd = naiveSeconds(toWall(span.end, zone));
        const qint64 wide = 48 * 3600;
        windowStart -= std::max(0, offsetAt(span.start, zone) - offsetAt(span.start.addSecs(-wide), zone));
        windowEnd += std::max(0, offsetAt(span.end.addSecs(-wide), zone) - offsetAt(span.end, zone));
        if (s.allDay) {
            lookback += kSecondsPerDay;
            windowEnd += kSecondsPerDay;
        }
        for (const auto &rule : s.rules) {
            const qint64 back = isSubDaily(rule->recur.freq) ? std::min(lookback, kSecondsPerDay) : lookback;
            expansion.expand(*rule, windowStart - back, windowEnd);
        }
        for (const RDate &rdate : s.rdates) {
            std::optional<QDateTime> end;
            if (rdate.end) {
                end = toUtc(rdate.end->wall, rdate.end->zone);
            } else if (rdate.durationSeconds) {
                if (const auto start = toUtc(rdate.start.wall, rdate.start.zone))
                    end = start->addSecs(*rdate.durationSeconds);
            }
            Stamp start = rdate.start;
            start.wall.is_date = s.allDay ? 1 : 0;
            expansion.add(start, end);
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

std::shared_ptr<const ICalendarFile> ICalendarFile::parse(const QByteArray &content, const QString &fileIdentity)
{
    if (content.size() > kMaxFileBytes)
        return nullptr;
    quietLibical();
    icalcomponent *root = icalparser_parse_string(content.constData());
    if (!root)
        return nullptr;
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
    auto readCalendar = [&](icalcomponent *calendar) {
        d.zonesByTzid.clear();
        for (icalcomponent *event : children(calendar, ICAL_VEVENT_COMPONENT))
            d.readEvent(event, calendar, fileIdentity, ordinals);
    };
    switch (icalcomponent_isa(root)) {
    case ICAL_VCALENDAR_COMPONENT: readCalendar(root); break;
    case ICAL_XROOT_COMPONENT:
        for (icalcomponent *calendar : children(root, ICAL_VCALENDAR_COMPONENT))
            readCalendar(calendar);
        break;
    case ICAL_VEVENT_COMPONENT: d.readEvent(root, nullptr, fileIdentity, ordinals); break;
    default: break;
    }
    icalcomponent_free(root);
    d.zonesByTzid.clear();
    d.resolveOverrides();
    return file;
}

std::vector<ICalendarFile::Occurrence> ICalendarFile::occurrences(const QDateTime &start, const QDateTime &end) const
{
    std::vector<Occurrence> out;
    if (!start.isValid() || !end.isValid())
        return out;
    const Impl::Span span{start.toUTC(), end.toUTC()};
    int fileSteps = kMaxStepsPerFile;
    for (const Series &s : d->series)
        d->expand(s, span, fileSteps, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const Occurrence &a, const Occurrence &b) { return a.start < b.start; });
    return out;
}
