#pragma once

#include "model/UserCalendar.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <libical/ical.h>

#include <optional>

// The times of an iCalendar file: the zones its times are read in (UTC, a zone of the system's
// database, a VTIMEZONE of the file, or none for floating times) and the conversions between a
// wall-clock time of such a zone and an instant. Shared by the reader of a file and the expansion
// of its recurrences.
namespace icalendar {

inline constexpr qint64 kSecondsPerDay = 86400;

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
std::optional<QTimeZone> systemZoneNamed(const QByteArray &tzid);

// A wall-clock time (zone field unused) and the zone it is read in; no zone means floating.
struct Stamp
{
    icaltimetype wall = icaltime_null_time();
    const Zone *zone = nullptr;
};

QDate dateOf(const icaltimetype &t);
QTime timeOf(const icaltimetype &t);
bool isUsable(const icaltimetype &t);
// The wall-clock time read as if it were UTC, in seconds; dates count as their midnight.
qint64 naiveSeconds(const icaltimetype &t);
icaltimetype fromNaive(qint64 seconds, bool isDate);
// The time without its zone and daylight flag: a wall-clock time only.
icaltimetype plain(icaltimetype t);
// The instant of a wall-clock time. A time the clocks skip is read with the offset before the
// gap and a time they repeat as its first instance, as RFC 5545 says.
std::optional<QDateTime> toUtc(const icaltimetype &wall, const Zone *zone);
icaltimetype toWall(const QDateTime &utc, const Zone *zone);
int offsetAt(const QDateTime &utc, const Zone *zone);
// An occurrence's original start as text: UTC for zoned times, the wall-clock time for floating
// ones, the date for dates.
QString instantText(const Stamp &stamp);

} // namespace icalendar
