#pragma once

#include "model/ModelContext.h"

#include <QDate>

namespace bench {

// What a synthetic history holds. The defaults describe ten years of a steady user: about 16 tasks
// on each of 250 working days a year with three time entries each, a day plan and a closed review
// every working day, and the records that accumulate beside them.
struct HistoryShape
{
    int years = 10;
    int workingDaysPerYear = 250;
    int routineCount = 30;
    int projectCount = 50;
    int tagCount = 100;
    int backlogCount = 500;
    quint64 seed = 0x4c756d656e72616bULL;
    // Off: only what the history leaves for today is written (the routines, projects, tags and
    // backlog, and the tasks waiting to be carried onto today), so that a store with the same day's
    // work and no history can be compared with the full one.
    bool keepHistory = true;
};

// What was written, for the harness's report and for the generator's checks.
struct HistorySummary
{
    int workingDays = 0;
    qint64 tasks = 0;
    qint64 entries = 0;
    qint64 plans = 0;
    qint64 reviews = 0;
    qint64 routines = 0;
    qint64 projects = 0;
    qint64 tags = 0;
    qint64 backlogItems = 0;
    qint64 routineTasks = 0;
    qint64 calendarTasks = 0;
    qint64 interruptions = 0;
    qint64 softDeleted = 0;
    qint64 closedToday = 0;
    qint64 carryOverCopies = 0;
    int longestCarryOverChain = 0; // copies in the longest chain of one task's carry-overs
    qint64 waitingTasks = 0;       // copies of the last close, waiting for the next working day
};

// Writes the history of a user who worked on `shape.years * shape.workingDaysPerYear` working days
// (Monday to Friday, a few holidays off) ending on the last working day before `today`, into
// `context`, and saves it. Day boundaries follow UserCalendar::current().
//
// The history is what the day engine leaves behind: every working day has a started plan, routine
// tasks from the routines active then, planned and calendar tasks, interruptions with their
// recovery settled, time entries that never overlap, and a closed review; every unfinished task was
// either closed that day or carried over to the next day (through the weekend by the start-up
// carry-over), so chains of copies run through the history. Some tasks are soft-deleted. No entry
// is left open and no task is left running. The carry-over copies of the last working day wait,
// unstarted, on the following calendar day.
//
// The same shape and `today` always give the same records, identifiers included.
HistorySummary writeHistory(ModelContext &context, const HistoryShape &shape, QDate today);

} // namespace bench
