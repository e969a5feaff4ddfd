#pragma once

#include "model/CalendarBlock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class TaskItem;

// What to take out of today when the projected end has passed the target end: the not yet started
// tasks, taken from the end of the list, that would have to leave for the day to fit again. Pure
// and recomputed on every redraw of the Today screen; nothing of it is stored.
namespace Replanning {

struct Candidate
{
    QUuid taskID;
    QString title; // as it was when the suggestion was made
    qint64 remainingMinutes = 0;
    // A calendar task mirrors an event: the next calendar sync would restore it after a move to
    // the backlog (the event then twice) and rewrite a shortened estimate within a minute, so its
    // row offers neither. It is still proposed, since moving it out of today is what fits the day.
    bool isCalendarTask = false;

    bool offersMoveToBacklog() const { return !isCalendarTask; }
    bool offersShortening() const { return !isCalendarTask; }
    bool operator==(const Candidate &) const = default;
};

struct Suggestion
{
    QDateTime targetEndTime;
    QDateTime currentProjectedEndTime;  // with every active task
    QDateTime adjustedProjectedEndTime; // once every candidate is left out
    std::vector<Candidate> candidates;  // latest task first

    // Whole minutes from the target end to the current projected end, never below 0.
    qint64 overrunMinutes() const;
    bool operator==(const Suggestion &) const = default;
};

// Nothing when the projected end over the active tasks (not deleted, neither completed nor
// adjusted away from today) is not later than the target. Otherwise walks the active tasks from the
// last, proposing each planned one that has not started, until the end without the proposed ones
// fits; when nothing is left to propose, the suggestion comes back with what was found, possibly no
// candidate at all.
std::optional<Suggestion> suggestion(const QDateTime &now, const QDateTime &targetEndTime,
                                     const std::vector<TaskItem *> &tasks, const QList<CalendarBlock> &calendarBlocks);

// The estimate after a shortening for replanning: a quarter cut off, rounded up, at least 1 and at
// most 10 minutes, leaving at least 1 minute.
qint64 shortenedEstimate(qint64 estimatedMinutes);

} // namespace Replanning
