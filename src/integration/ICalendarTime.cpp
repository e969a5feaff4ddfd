/*
 * Converts between wall-clock times, held as libical's icaltimetype, and instants, held as
 * QDateTime. naiveSeconds() and fromNaive() map a wall-clock time to a plain count of seconds and
 * back, so recurrence arithmetic needs no zone. toUtc() and toWall() cross to real instants,
 * branching on the kind of zone, with a null zone going through the user's calendar. instantText()
 * builds on toUtc() to give the text by which occurrences are matched. The zone lookup keeps its
 * answers in a cache guarded by a mutex.
 */
#include "ICalendarTime.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>

namespace icalendar {

namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;

// Copies the fields as they stand, so the caller converts to the wanted zone first; milliseconds
// are dropped.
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

} // namespace

std::optional<QTimeZone> systemZoneNamed(const QByteArray &tzid)
{
    // Calendars are read off the main thread, and two managers may read at once.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static QHash<QByteArray, std::optional<QTimeZone>> known;
    // A failed lookup is remembered too, as an empty optional.
    if (auto it = known.constFind(tzid); it != known.constEnd())
        return *it;
    std::optional<QTimeZone> zone;
    QList<QByteArray> candidates{tzid};
    // Tries longer suffixes first, so "x/Europe/Berlin" is tried whole, then as "Europe/Berlin",
    // then as "Berlin".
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

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

QTime timeOf(const icaltimetype &t)
{
    // QTime has no second 60, so a leap second is read as 59.
    return t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, std::min(t.second, 59));
}

bool isUsable(const icaltimetype &t)
{
    return !icaltime_is_null_time(t) && t.year >= 1 && t.year <= 9999 && dateOf(t).isValid()
        && (t.is_date || timeOf(t).isValid());
}

// Needs a valid date. 1970-01-02 01:00:00 gives 1 * 86400 + 3600 = 90000.
qint64 naiveSeconds(const icaltimetype &t)
{
    const qint64 days = dateOf(t).toJulianDay() - kUnixEpochJulianDay;
    return days * kSecondsPerDay + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}

icaltimetype fromNaive(qint64 seconds, bool isDate)
{
    qint64 days = seconds / kSecondsPerDay;
    qint64 rest = seconds % kSecondsPerDay;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 gives day 0 and rest
    // -1, corrected to day -1 and rest 86399, which is 1969-12-31 23:59:59.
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

icaltimetype plain(icaltimetype t)
{
    t.zone = nullptr;
    t.is_daylight = 0;
    return t;
}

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
        // libical returns dates unconverted, so a date is passed as a timed value.
        t.is_date = 0;
        t.zone = zone->file;
        const icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        // The shift to UTC can leave the accepted years: 9999-12-31 23:00 five hours behind UTC
        // falls in year 10000.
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
        // The conversion sets the zone field, which a wall-clock time here must not carry.
        return plain(icaltime_convert_to_zone(t, zone->file));
    }
    }
    return fromDateTime(utc.toUTC());
}

// In seconds, positive east of UTC; expandSeries() uses differences between two instants to widen
// its window around a clock change.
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

// Equal instants from different zones give equal text: 10:00 at UTC+2 and 08:00 UTC both end in
// T080000Z.
QString instantText(const Stamp &stamp)
{
    const QDate date = dateOf(stamp.wall);
    if (stamp.wall.is_date)
        return date.toString(QStringLiteral("yyyyMMdd"));
    // UTC serves only as a label here, so the floating time is formatted unshifted and without the
    // Z.
    if (!stamp.zone)
        return QDateTime(date, timeOf(stamp.wall), Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (const auto utc = toUtc(stamp.wall, stamp.zone))
        return utc->toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return date.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace icalendar
