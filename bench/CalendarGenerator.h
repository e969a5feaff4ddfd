#pragma once

#include "integration/LocalCalendarStore.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace bench {

// Calendar folders for the calendar measures, written under `root` with the same content every
// time, with access granted and every file modified at `modified` (synchronised earlier, as
// calendars usually are). Each returns the locations a store reads them from.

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

} // namespace bench
