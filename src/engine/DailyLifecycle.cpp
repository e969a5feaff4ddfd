// The day's lifecycle: carry-over, routine generation, reconciliation of work left running, the
// start-up sequence, the tick and the new day, the day plan and closing the day.

#include "engine/DailyLifecycle.h"

#include "engine/AppSettings.h"
#include "engine/CarryOverPlanning.h"
#include "engine/Estimates.h"
#include "engine/Orderings.h"
#include "engine/RoutineOperations.h"
#include "engine/TaskExecution.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/RoutineSchedule.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"

#include <cmath>
#include <unordered_map>

DailyLifecycle::DailyLifecycle(DayState &day, TaskExecution &execution, RoutineOperations &routines,
                               std::function<void()> nowChanged)
    : m_day(day)
    , m_execution(execution)
    , m_routines(routines)
    , m_nowChanged(std::move(nowChanged))
{
    m_day.services.ticker = this;
}

DailyLifecycle::~DailyLifecycle()
{
    if (m_day.services.ticker == this)
        m_day.services.ticker = nullptr;
}

// ---- Carry-over, routines and reconciliation in the store

void DailyLifecycle::applyCarryOver(const QDateTime &date)
{
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime now = Clock::now();
    CarryOverPlanning::CarryOverFacts facts;
    facts.hasCopy = [this](const QUuid &id) { return m_day.index.hasCopy(id); };
    facts.hasLiveCopy = [this](const QUuid &id) { return m_day.index.hasLiveCopy(id); };
    facts.isCalendarTaskId = [this](const QUuid &id) { return m_day.index.isCalendarTaskId(id); };
    facts.baseSortOrder = CarryOverPlanning::largestLiveSortOrder(m_day.index.tasksOn(m_day.index.dayOf(date)));
    const std::vector<TaskItem *> pool = m_day.index.carryOverPool();
    CarryOverPlanning::CarryOverPlan plan = CarryOverPlanning::planCarryOver(pool, facts, date, calendar, now);
    if (plan.newTasks.empty())
        return;

    // Every record carrying a source id is marked, in arrival order.
    std::vector<TaskItem *> sources;
    for (const QUuid &id : plan.sourceTaskIDs) {
        const auto &withId = m_day.index.tasksWithId(id);
        sources.insert(sources.end(), withId.begin(), withId.end());
    }
    std::sort(sources.begin(), sources.end(),
              [](const TaskItem *a, const TaskItem *b) { return a->sequence() < b->sequence(); });

    for (auto &copy : plan.newTasks)
        m_day.context.insert(std::move(copy));
    for (TaskItem *source : sources) {
        stopForCarryOver(source, now);
        source->setStatus(TaskStatus::carriedOver);
        source->setStartedAt(std::nullopt);
        source->setUpdatedAt(now);
    }
}

namespace {
// Work left running is counted up to the end of the calendar day it began on (entries sorted, the
// earliest first), and never past `limit`.
QDateTime endOfFirstDay(const std::vector<TimeEntry *> &entries, const QDateTime &limit)
{
    const QDateTime dayEnd = addingDays(UserCalendar::current().startOfDay(entries.front()->startedAt()), 1);
    return std::min(dayEnd, limit);
}
} // namespace

void DailyLifecycle::stopForCarryOver(TaskItem *task, const QDateTime &now)
{
    // A task that is carried over while it runs (started after the day's first tick, or the zone
    // moved under it) is stopped first: otherwise its entry would stay open behind the copy and be
    // closed only at the next day's start, crediting hours nobody worked.
    std::vector<TimeEntry *> open = m_execution.fetchOpenEntries(task->id());
    if (!open.empty()) {
        Orderings::stableSort(open, Orderings::timeEntryOrder);
        m_execution.close(open, task, endOfFirstDay(open, now));
    }
    if (task->isRunning() && m_day.services.notifications)
        m_day.services.notifications->cancelTaskEstimate(task->id());
}

void DailyLifecycle::generateRoutineTasks(const QDateTime &date)
{
    // The day's tasks as they stand before this run: tasks generated now do not count.
    const std::vector<TaskItem *> dayTasks = m_day.index.tasksOn(m_day.index.dayOf(date));
    std::optional<double> largest;
    for (const TaskItem *task : dayTasks) {
        if (!std::isnan(task->sortOrder()) && (!largest || task->sortOrder() > *largest))
            largest = task->sortOrder();
    }
    double sortOrder = largest ? *largest + 1 : 0;

    // The day in the calendar's own zone: every routine's test reads its calendar day, which then
    // needs no conversion per routine.
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime localDate = calendar.toLocal(date);
    const std::vector<RoutineItem *> routines = m_day.fetchAllOr(m_day.routines);
    for (const RoutineItem *routine : routines) {
        if (!routine->isActive() || !RoutineSchedule::applies(*routine, localDate, calendar))
            continue;
        const bool hasTask = std::any_of(dayTasks.begin(), dayTasks.end(), [routine](const TaskItem *t) {
            return !t->isDeleted() && t->routineId() == routine->id();
        });
        if (hasTask)
            continue;
        auto task = std::make_unique<TaskItem>(routine->title(), routine->estimatedMinutes(), date, TaskSource::routine,
                                               sortOrder);
        task->setRoutineId(routine->id());
        task->setNote(routine->defaultNoteStorage().value_or(QString()));
        task->setProjectId(routine->projectId());
        task->setTagIDsRaw(routine->tagIDsRaw());
        m_day.context.insert(std::move(task));
        sortOrder += 1;
    }
}

void DailyLifecycle::reconcilePastExecution(const QDateTime &date)
{
    const QDateTime dayStart = UserCalendar::current().startOfDay(date);
    std::vector<TimeEntry *> stale;
    for (TimeEntry *entry : m_day.index.openEntries()) {
        if (!entry->endedAt() && entry->startedAt() < dayStart)
            stale.push_back(entry);
    }
    closeOpenEntries(stale, dayStart);
}

void DailyLifecycle::closeEntriesOfRestingTasks(const QDateTime &now)
{
    // A task runs exactly while it has an open entry. Earlier versions could leave one open behind
    // a task that was no longer running (an import that overwrote the task while it ran); its time
    // would then be counted again at every new day and the task could never be started cleanly.
    // A deleted task is never the running one, whatever its status says (an older version or an
    // import left it so): its time would grow unseen and come back when the task is restored.
    std::vector<TimeEntry *> stray;
    for (TimeEntry *entry : m_day.index.openEntries()) {
        if (entry->endedAt())
            continue;
        const auto &withId = m_day.index.tasksWithId(entry->taskId());
        if (withId.empty() || !withId.front()->isRunning() || withId.front()->deletedAt())
            stray.push_back(entry);
    }
    closeOpenEntries(stray, now);
}

void DailyLifecycle::closeOpenEntries(const std::vector<TimeEntry *> &open, const QDateTime &limit)
{
    if (open.empty())
        return;
    std::vector<QUuid> taskIds;
    std::unordered_map<QUuid, std::vector<TimeEntry *>, UuidHash> groups;
    for (TimeEntry *entry : open) {
        auto &group = groups[entry->taskId()];
        if (group.empty())
            taskIds.push_back(entry->taskId());
        group.push_back(entry);
    }
    for (const QUuid &taskId : taskIds) {
        std::vector<TimeEntry *> &entries = groups[taskId];
        Orderings::stableSort(entries, Orderings::timeEntryOrder);
        QDateTime closing = endOfFirstDay(entries, limit);
        const auto &withId = m_day.index.tasksWithId(taskId);
        if (withId.empty()) {
            m_execution.closeOrphanEntries(entries, closing);
            continue;
        }
        TaskItem *task = withId.front();
        // A completed task was worked on until its completion at the latest: the time after it is
        // no one's work. (An entry that begins after the moment it is closed at, as when the clock
        // was set back or the task was completed before the entry began, ends where it begins and
        // counts nothing.)
        if (task->statusRaw() == u"completed" && task->completedAt() && *task->completedAt() < closing)
            closing = *task->completedAt();
        m_execution.close(entries, task, closing);
        // A task that was running or resting goes back to rest by the time now recorded; one the
        // day has already settled (carried over, completed) keeps its status.
        const QString &status = task->statusRaw();
        if (status == u"running" || status == u"planned" || status == u"paused") {
            task->setStatus(task->hasStarted() ? TaskStatus::paused : TaskStatus::planned);
            task->setStartedAt(std::nullopt);
        }
        // Stamped when its work ended, or when the repair found it if that work lies ahead.
        task->setUpdatedAt(std::min(std::max(closing, entries.front()->startedAt()), limit));
    }
}

// ---- Start-up, tick and the new day

namespace {
// A day's target end is after its start: an end at or before the start moves one hour past it.
QDateTime endAfter(const QDateTime &start, const QDateTime &end)
{
    if (end > start)
        return end;
    const QDateTime later = start.addSecs(3600);
    return later.isValid() ? later : start;
}
} // namespace

DailyLifecycle::PlanTimes DailyLifecycle::defaultPlanTimes(const QDateTime &date)
{
    const qint64 s = m_day.settings.defaultDayStartMinutes();
    const qint64 e = m_day.settings.defaultDayEndMinutes();
    const QDateTime start = settingTime(date, s / 60, s % 60);
    return {start, endAfter(start, settingTime(date, e / 60, e % 60))};
}

void DailyLifecycle::insertDefaultPlan(const QDateTime &date)
{
    const PlanTimes times = defaultPlanTimes(date);
    m_day.context.insert(std::make_unique<DayPlan>(UserCalendar::current().startOfDay(date), times.start, times.end));
}

void DailyLifecycle::ensureTodayPlan()
{
    if (!m_day.persistedPlan(m_day.now()))
        insertDefaultPlan(m_day.now());
}

void DailyLifecycle::runStartupSequence()
{
    if (m_day.services.planning)
        m_day.services.planning->reconcileInterruptedPlanningBacklogMoves();
    reconcilePastExecution(m_day.now());
    closeEntriesOfRestingTasks(m_day.now());
    applyCarryOver(m_day.now());
    ensureTodayPlan();
    generateRoutineTasks(m_day.now());
    if (m_day.services.backup)
        m_day.services.backup->createAutomaticBackupIfNeeded(false);
    if (m_day.services.calendar) {
        m_day.services.calendar->refreshCalendarIfEnabled(m_day.now());
        if (m_day.services.calendar->completeElapsedCalendarTasks(m_day.todayTasks(), m_day.now()))
            m_day.saveChanges(QStringLiteral("Calendar予定の自動完了"));
    }
    if (m_day.services.statusSurfaces) {
        m_day.services.statusSurfaces->updateMenuBarStatus(m_day.now());
        m_day.services.statusSurfaces->updateCompactPanelStatus(m_day.now());
    }
    selectRunningOrFirstActiveTask();
    m_day.queue([this] {
        if (m_day.services.planning)
            m_day.services.planning->launchPresentationCheck();
    });
}

void DailyLifecycle::selectRunningOrFirstActiveTask()
{
    if (const TaskItem *running = m_day.runningTask())
        m_day.setSelectedTaskID(running->id());
    else if (!m_day.activeTasks().empty())
        m_day.setSelectedTaskID(m_day.activeTasks().front()->id());
    else
        m_day.setSelectedTaskID(std::nullopt);
}

void DailyLifecycle::repairAfterImport()
{
    const QDateTime day = m_day.now();
    if (m_day.services.planning)
        m_day.services.planning->reconcileInterruptedPlanningBacklogMoves();
    reconcilePastExecution(day);
    // The archive may hold a task as resting whose entry the store still has open: it ran until
    // now (the ticks waited while the import held the store, so the day's `now` may lag).
    closeEntriesOfRestingTasks(Clock::now());
    applyCarryOver(day);
    ensureTodayPlan();
    generateRoutineTasks(day);
    selectRunningOrFirstActiveTask();
}

void DailyLifecycle::applicationBecameActive()
{
    // While an import holds the store nothing else changes it; the next tick refreshes the calendar.
    if (m_day.context.savesHeld())
        return;
    if (m_day.services.calendar)
        m_day.services.calendar->refreshCalendarIfEnabled(m_day.now());
}

void DailyLifecycle::handleTick(const QDateTime &time)
{
    // While an import holds the store nothing else changes it: the day's own work (a new day, the
    // calendar's tasks) waits, and since `now` stays where it was the first tick after the import
    // does all of it.
    if (m_day.context.savesHeld())
        return;
    // The machine may have moved to another zone since the last tick; days follow it from now on.
    UserCalendar::refreshSystem();
    const QDateTime previous = m_day.now();
    const UserCalendar &calendar = UserCalendar::current();
    if (!calendar.isSameDay(time, previous))
        transitionToNewDay(time);
    const bool minuteChanged = calendar.toLocal(time).time().minute() != calendar.toLocal(previous).time().minute();
    m_day.setNow(time);
    if (m_nowChanged)
        m_nowChanged();
    m_execution.updateRunningQualification(time);
    if (m_day.services.statusSurfaces) {
        m_day.services.statusSurfaces->updateMenuBarStatus(time);
        m_day.services.statusSurfaces->updateCompactPanelStatus(time);
    }
    if (minuteChanged && m_day.services.calendar) {
        m_day.services.calendar->refreshCalendarIfEnabled(time);
        if (m_day.services.calendar->completeElapsedCalendarTasks(m_day.todayTasks(), time))
            m_day.saveChanges(QStringLiteral("Calendar予定の自動完了"));
    }
}

void DailyLifecycle::transitionToNewDay(const QDateTime &date)
{
    if (m_day.services.planning)
        m_day.services.planning->reconcileInterruptedPlanningBacklogMoves();
    reconcilePastExecution(date);
    if (!m_day.persistedPlan(date))
        insertDefaultPlan(date);
    applyCarryOver(date);
    generateRoutineTasks(date);
    m_day.setSelectedTaskID(std::nullopt);
    m_day.queue([this, date] {
        const DayPlan *plan = m_day.persistedPlan(date);
        if ((!plan || !plan->plannedAt()) && m_day.services.planning)
            m_day.services.planning->presentPlanning();
    });
}

// ---- Day plan times and day start

QDateTime DailyLifecycle::dayStartTime()
{
    if (const DayPlan *plan = m_day.todayPlan())
        return plan->startTime();
    return defaultPlanTimes(m_day.now()).start;
}

QDateTime DailyLifecycle::dayEndTime()
{
    if (const DayPlan *plan = m_day.todayPlan())
        return plan->targetEndTime();
    return defaultPlanTimes(m_day.now()).end;
}

void DailyLifecycle::setDayStartTime(const QDateTime &time)
{
    m_day.settings.setDefaultDayStartMinutes(minutesFromMidnight(time));
    const DayPlan *plan = m_day.todayPlan();
    updateDayPlan(time, plan ? std::optional<QDateTime>(plan->targetEndTime()) : std::nullopt);
}

void DailyLifecycle::setDayEndTime(const QDateTime &time)
{
    m_day.settings.setDefaultDayEndMinutes(minutesFromMidnight(time));
    const DayPlan *plan = m_day.todayPlan();
    updateDayPlan(plan ? std::optional<QDateTime>(plan->startTime()) : std::nullopt, time);
}

qint64 DailyLifecycle::minutesFromMidnight(const QDateTime &time)
{
    const QTime local = UserCalendar::current().toLocal(time).time();
    return local.isValid() ? local.hour() * 60 + local.minute() : 0;
}

void DailyLifecycle::updateDayPlan(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (!m_day.canModifyToday())
        return;
    ensureTodayPlan();
    DayPlan *plan = m_day.persistedPlan(m_day.now());
    if (!plan)
        return;
    if (start)
        plan->setStartTime(*start);
    if (end)
        plan->setTargetEndTime(*end);
    if (!(plan->targetEndTime() > plan->startTime()))
        plan->setTargetEndTime(endAfter(plan->startTime(), plan->targetEndTime()));
    plan->setUpdatedAt(Clock::now());
    // Each edit replaces the pending reminder, so the latest target end is the one that stays.
    if (plan->dayStartedAt() && m_day.services.notifications)
        m_day.services.notifications->scheduleDayEnd(plan->targetEndTime());
}

DayCondition DailyLifecycle::dayCondition()
{
    const DayPlan *plan = m_day.todayPlan();
    return plan ? plan->condition() : DayCondition::normal;
}

void DailyLifecycle::setDayCondition(DayCondition condition)
{
    if (!m_day.canModifyToday())
        return;
    ensureTodayPlan();
    if (DayPlan *plan = m_day.persistedPlan(m_day.now()))
        plan->setCondition(condition);
}

void DailyLifecycle::saveTodayPlan()
{
    if (!m_day.canModifyToday())
        return;
    ensureTodayPlan();
    if (DayPlan *plan = m_day.persistedPlan(m_day.now())) {
        const QDateTime clock = Clock::now();
        if (!plan->plannedAt())
            plan->setPlannedAt(clock);
        plan->setUpdatedAt(clock);
    }
    if (m_day.services.planning) {
        m_day.services.planning->commitPlanningBacklogMoves();
        m_day.services.planning->closePlanningSession();
    }
    m_day.presentation.setShowingPlan(false);
    m_day.saveChanges(QStringLiteral("今日の計画"));
}

void DailyLifecycle::startToday()
{
    if (!m_day.canModifyToday())
        return;
    ensureTodayPlan();
    DayPlan *plan = m_day.persistedPlan(m_day.now());
    if (plan) {
        const QDateTime clock = Clock::now();
        if (!plan->plannedAt())
            plan->setPlannedAt(clock);
        if (!plan->dayStartedAt())
            plan->setDayStartedAt(clock);
        plan->setUpdatedAt(clock);
    }
    if (m_day.services.planning) {
        m_day.services.planning->commitPlanningBacklogMoves();
        m_day.services.planning->closePlanningSession();
    }
    m_day.presentation.setShowingPlan(false);
    // After a failed save the alert speaks, not the confirmation; the day is started in memory all
    // the same, so its reminder is still scheduled.
    if (m_day.saveChanges(QStringLiteral("一日の開始")))
        m_day.presentation.showFeedback(QStringLiteral("今日を始めました"));
    if (plan && m_day.services.notifications)
        m_day.services.notifications->scheduleDayEnd(plan->targetEndTime());
}

// ---- Closing the day

void DailyLifecycle::requestCloseDay()
{
    if (m_day.hasClosedReview(m_day.now()))
        m_day.presentation.setSelectedSidebarItem(TodaySidebarItem::review);
    else
        m_day.presentation.setShowingReview(true);
}

bool DailyLifecycle::closeDay(const QString &reviewText, const QString &varianceSummary,
                              const std::vector<ReviewTaskAction> &taskActions)
{
    const QDateTime clock = m_day.readClock();
    if (!m_day.canExecuteToday())
        return false;
    if (TaskItem *running = m_day.runningTask())
        m_execution.stopAt(running, clock);

    std::vector<TaskItem *> dayTasks;
    for (TaskItem *task : m_day.todayTasks()) {
        if (!task->isCalendarTask())
            dayTasks.push_back(task);
    }
    qint64 postponed = 0;
    qint64 estimated = 0;
    qint64 actual = 0;
    for (const TaskItem *task : dayTasks) {
        if (!task->hasStarted() && task->status() == TaskStatus::planned)
            ++postponed;
        estimated = saturatingAdd(estimated, task->estimatedMinutes());
        actual = saturatingAdd(actual, task->actualMinutes());
    }

    std::unordered_map<QUuid, qint64, UuidHash> tomorrowEstimates;
    for (const ReviewTaskAction &action : taskActions) {
        TaskItem *task = m_day.firstTaskWithId(dayTasks, action.taskID);
        if (!task)
            continue;
        if (action.disposition == ReviewDisposition::closeToday) {
            task->setStatus(TaskStatus::closedToday);
            task->setUpdatedAt(clock);
            continue;
        }
        const qint64 minutes = boundedEstimate(action.nextEstimateMinutes);
        tomorrowEstimates[task->id()] = minutes;
        if (action.updateRoutine && task->routineId()) {
            if (RoutineItem *routine = m_routines.routineWithId(task->routineId())) {
                routine->setEstimatedMinutes(minutes);
                routine->setUpdatedAt(clock);
            }
        }
    }

    auto review = std::make_unique<DayReview>(UserCalendar::current().startOfDay(m_day.now()), reviewText, postponed,
                                              estimated, actual, varianceSummary);
    review->setClosedAt(clock);
    m_day.context.insert(std::move(review));

    if (m_day.services.notifications)
        m_day.services.notifications->removePendingRequests({QStringLiteral("lumenrake.day-end")});

    const QDateTime tomorrow = addingDays(m_day.now(), 1);
    applyCarryOver(tomorrow);

    if (!tomorrowEstimates.empty()) {
        const std::vector<TaskItem *> tomorrowTasks = m_day.index.tasksOn(m_day.index.dayOf(tomorrow));
        for (TaskItem *task : tomorrowTasks) {
            if (!task->carriedOverFromTaskId())
                continue;
            auto it = tomorrowEstimates.find(*task->carriedOverFromTaskId());
            if (it == tomorrowEstimates.end())
                continue;
            writeTaskEstimate(*task, it->second, EstimateEntry::submitted, clock);
        }
    }

    // The forced backup follows the save whether or not it worked: after a failed save it is the
    // only copy of the closed day on disk. The confirmation follows only a save that worked.
    const bool saved = m_day.saveChanges(QStringLiteral("明日の見積"));
    if (m_day.services.backup)
        m_day.services.backup->backUpClosedDay();
    if (saved)
        m_day.presentation.showFeedback(QStringLiteral("今日の記録を保存しました"));
    return true;
}
