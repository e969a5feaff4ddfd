#pragma once

#include "integration/LocalCalendarStore.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace bench {

// Calendar folders for the calendar measures, written under `root` with the same content every
// time, with access granted and every file modified at `modified` (synchronised earlier, as
// calendars usually are). Each returns the locations a store reads them from.

// The locations of the calendar folders under `root`, with access granted.
LocalCalendarStore::Locations calendarLocationsUnder(const QString &root);

// A vdir collection of `files` items, one event each, over the `years` years up to `today`:
// timed events of 30 to 120 minutes in Asia/Tokyo with a VTIMEZONE, as a synchronised account
// writes them, one in twenty recurring weekly (some with a count) and one in ten with attendees.
LocalCalendarStore::Locations writeVdirCalendar(const QString &root, int files, int years, QDate today,
                                                const QDateTime &modified);

// One calendar file of the `years` years up to `today`: `series` recurring series (work days, weekly, fortnightly,
// monthly by weekday and by date, yearly, counted, ending), each with five exceptions and three
// moved occurrences, and fifteen single events per series.
LocalCalendarStore::Locations writeSingleFileCalendar(const QString &root, int series, int years, QDate today,
                                                      const QDateTime &modified);

// A vdir collection of `events` items, one event each, all on `today`: half an hour each, one after
// another from 08:00 in Asia/Tokyo, one in five with attendees and a meeting link in its notes, as
// a full working day's calendar reads.
LocalCalendarStore::Locations writeDayCalendar(const QString &root, int events, QDate today, const QDateTime &modified);

// One calendar file of `events` one-off events of 15 minutes on `day`, their starts spread evenly
// over the day (many at once when there are thousands), as a broken feed or a generated calendar
// gives: written as `file` (a calendar of its own) in `calendarsFolder`.
void writeCrowdedDayCalendar(const QString &calendarsFolder, const QString &file, int events, QDate day,
                             const QDateTime &modified);

// One calendar file of at least `bytes` bytes of short single events over the `years` years up to
// `today` (about 140 bytes each, so 10 MB hold some 70,000), one in a thousand on `today`: the
// size of calendar whose parsed form must not stay in memory.
LocalCalendarStore::Locations writeLargeCalendarFile(const QString &root, qsizetype bytes, int years, QDate today,
                                                     const QDateTime &modified);

} // namespace bench
