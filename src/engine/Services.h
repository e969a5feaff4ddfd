#pragma once

#include "model/Models.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// What the day's operations need of the other subsystems, and of the day's lifecycle. The
// operations call these through small interfaces plugged into `DayState::services`, so that each
// subsystem plugs its own implementation in, and tests can record calls.

// The tick: moves the displayed moment to the clock's, entering a new day first when the clock has
// passed midnight. The day's lifecycle implements it and plugs itself in when it is built; the
// window's timer calls it every second, and `DayState::readClock` calls it when an operation
// finds the clock already in the next day. Entering the day may call back into the operations (a
// task left running is stopped through TaskExecution), so it runs before the operation stamps
// anything with its moment.
class DayTicker
{
public:
    virtual ~DayTicker() = default;
    virtual void handleTick(const QDateTime &time) = 0;
};

// Local notifications: the estimate reminder of a running task and the day-end reminder. Every call
// returns at once (the service answers later, if at all) and takes effect in the order of the
// calls, so the engine hands requests over as they arise: a withdrawal wins over any scheduling of
// the same reminder made before it.
class NotificationScheduler
{
public:
    virtual ~NotificationScheduler() = default;
    // Schedules "lumenrake.task-estimate.<UUID>" at estimatedEnd when reminders are on and the time
    // lies ahead; otherwise withdraws any pending one.
    virtual void scheduleTaskEstimate(const QUuid &taskID, const QString &title, const QDateTime &estimatedEnd) = 0;
    virtual void cancelTaskEstimate(const QUuid &taskID) = 0;
    // Schedules "lumenrake.day-end" at targetEnd, or withdraws it as above.
    virtual void scheduleDayEnd(const QDateTime &targetEnd) = 0;
    // Removes pending requests whether or not reminders are on.
    virtual void removePendingRequests(const QStringList &identifiers) = 0;
};

// The planning sheet's repair, commit and presentation.
class PlanningHooks
{
public:
    virtual ~PlanningHooks() = default;
    virtual void reconcileInterruptedPlanningBacklogMoves() = 0;
    virtual void commitPlanningBacklogMoves() = 0;
    // Saving the plan and starting the day end the session after committing: what it kept to
    // cancel with is dropped (the root hides the sheet itself).
    virtual void closePlanningSession() = 0;
    virtual void presentPlanning() = 0;
    // Runs once after the start-up sequence: onboarding or the planning sheet.
    virtual void launchPresentationCheck() = 0;
};

// The automatic backup; returns the description of the newest backup, or nothing when writing
// failed (the failure itself is reported by the backup subsystem).
class BackupHooks
{
public:
    virtual ~BackupHooks() = default;
    virtual std::optional<QString> createAutomaticBackupIfNeeded(bool force) = 0;
    // The forced backup of a day just closed. It may still be written after this returns (its
    // failure is reported when it is known); by default it is written at once.
    virtual void backUpClosedDay() { createAutomaticBackupIfNeeded(true); }
};

// The calendar mirror.
class CalendarHooks
{
public:
    virtual ~CalendarHooks() = default;
    virtual void refreshCalendarIfEnabled(const QDateTime &day) = 0;
    // Mirrors the events already read onto the day's calendar tasks once more, without reading the
    // calendars again: for an operation that has just put the day's tasks back as they stood before
    // the calendar's latest passes (cancelling a planning session). Nothing while the integration
    // is off or access is not allowed.
    virtual void mirrorReadEvents(const QDateTime &day) = 0;
    // Completes the calendar tasks whose event has ended; true when something changed.
    virtual bool completeElapsedCalendarTasks(const std::vector<TaskItem *> &tasks, const QDateTime &at) = 0;
};

// The menu-bar item and the floating execution panel.
class StatusSurfaces
{
public:
    virtual ~StatusSurfaces() = default;
    virtual void updateMenuBarStatus(const QDateTime &at) = 0;
    virtual void updateCompactPanelStatus(const QDateTime &at) = 0;
};
