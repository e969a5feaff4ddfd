#pragma once

#include <QtGlobal>

#include <vector>

// Which events of a crowded day the application keeps: a day of more events than anyone can attend
// (a broken feed, a generated calendar) must not make every later step of the day (the calendar
// tasks, the Today list, the projections) as large as the calendar.
//
// Of the timed events, those a user needs are kept: every event not yet ended at `now` (in
// progress or upcoming), earliest start first, up to the limit; when fewer than the limit remain,
// the events that ended most recently fill the rest. All-day events, which never become tasks,
// have a limit of their own and keep the earliest by start, so that a day full of them never
// crowds out the timed ones.
//
// As `now` moves on over the same events, the choice only moves forward: an event kept while not
// ended stays kept until it ends (the events not ended only get fewer, so its rank only rises), and
// an ended event kept stays kept while the day still has room for it (each event that ends frees
// one place and takes one among the ended, ahead of every earlier one). Nothing comes and goes
// between two passes a minute apart.
struct DayEventTimes
{
    qint64 startMs = 0; // milliseconds since the epoch
    qint64 endMs = 0;
    bool isAllDay = false;
};

struct DayEventChoice
{
    // Indexes of the kept events, by start, those of the same start in the order given.
    std::vector<qsizetype> kept;
    // Indexes of the timed events left out: the leftOutLater not ended first, then the
    // leftOutEnded that had ended, each part in no particular order.
    std::vector<qsizetype> leftOutTimed;
    // Timed events left out that had ended at `now`: the earliest to end.
    qsizetype leftOutEnded = 0;
    // Timed events left out that had not ended: the latest to start.
    qsizetype leftOutLater = 0;
    qsizetype leftOutAllDay = 0;
};

// An event has ended when its end is at or before `nowMs` (as a calendar task completes then).
DayEventChoice chooseDayEvents(const std::vector<DayEventTimes> &events, qsizetype limit, qint64 nowMs);
