// The day's lifecycle: carry-over, routine generation, reconciliation of work left running, the
// start-up sequence, the tick and the new day, the day plan and closing the day.

#include "DailyLifecycle.h"

#include "engine/AppRoot.h"
#include "engine/Orderings.h"
#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/RoutineSchedule.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"

#include <cmath>
#include <unordered_map>

// ---- Carry-over planning

double DailyLifecycle::largestLiveSortOrder(const std::vector<TaskItem *> &tasks)
{
    std::optional<double> largest;
    for (const TaskItem *task : tasks) {
        if (task->deletedAt() || std::isnan(task->sortOrder()))
            continue;
        if (!largest || task->sortOrder() > *largest)
            largest = task->sortOrder();
    }
    return largest.value_or(-1);
}

DailyLifecycle::CarryOverPlan DailyLifecycle::planCarryOver(const std::vector<TaskItem *> &from, const QDateTime &to,
                                                            const UserCalendar &calendar, const QDateTime &now)
{
    std::unordered_set<QUuid, UuidHash> carried;
    std::unordered_set<QUuid, UuidHash> calendarIds;
    std::vector<TaskItem *> targetDay;
    const QDate target = calendar.dayOf(to);
    for (TaskItem *task : from) {
        if (task->carriedOverFromTaskId())
            carried.insert(*task->carriedOverFromTaskId());
        if (task->sourceRaw() == u"calendar")
            calendarIds.insert(task->id());
        if (calendar.dayOf(task->plannedDate()) == target)
            targetDay.push_back(task);
    }
    CarryOverFacts facts;
    facts.hasCopy = [&carried](const QUuid &id) { return carried.count(id) != 0; };
    facts.isCalendarTaskId = [&calendarIds](const QUuid &id) { return calendarIds.count(id) != 0; };
    facts.baseSortOrder = largestLiveSortOrder(targetDay);
    return planCarryOver(from, facts, to, calendar, now);
}

DailyLifecycle::CarryOverPlan DailyLifecycle::planCarryOver(const std::vector<TaskItem *> &candidates,
                                                            const CarryOverFacts &facts, const QDateTime &to,
                                                            const UserCalendar &calendar, const QDateTime &now)
{
    const QDate targetDay = calendar.dayOf(to);
    const QDateTime targetStart = calendar.startOfDay(targetDay);

    struct Candidate
    {
        TaskItem *task;
        QDate day;
    };
    std::vector<Candidate> kept;
    std::unordered_set<QUuid, UuidHash> keptIds;
    for (TaskItem *task : candidates) {
        if (task->deletedAt() || task->sourceRaw() == u"calendar")
            continue;
        if (facts.isCalendarTaskId(task->lineageRootTaskId()))
            continue;
        const TaskStatus status = task->status();
        if (status == TaskStatus::completed || status == TaskStatus::closedToday)
            continue;
        const QDate day = calendar.dayOf(task->plannedDate());
        if (!(day < targetDay))
            continue;
        if (facts.hasCopy(task->id()) || keptIds.count(task->id()))
            continue;
        keptIds.insert(task->id());
        kept.push_back({task, day});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate &a, const Candidate &b) {
        if (a.day != b.day)
            return a.day < b.day;
        const int order = compareKeys(a.task->sortOrder(), b.task->sortOrder());
        if (order != 0)
            return order < 0;
        return a.task->createdAt() < b.task->createdAt();
    });

    CarryOverPlan plan;
    for (size_t i = 0; i < kept.size(); ++i) {
        const TaskItem &source = *kept[i].task;
        auto copy = std::make_unique<TaskItem>(source.title(), source.estimatedMinutes(), targetStart,
                                               TaskSource::carryOver, facts.baseSortOrder + double(i) + 1);
        copy->setCarriedOverFromTaskId(source.id());
        copy->setCarryOverRootTaskId(source.lineageRootTaskId());
        copy->setNote(source.noteStorage().value_or(QString()));
        copy->setFirstAction(source.firstActionStorage().value_or(QString()));
        copy->setSectionId(source.sectionId());
        copy->setProjectId(source.projectId());
        copy->setTagIDsRaw(source.tagIDsRaw());
        copy->setRoutineId(source.routineId());
        copy->setCreatedAt(now);
        copy->setUpdatedAt(now);
        plan.sourceTaskIDs.insert(source.id());
        plan.newTasks.push_back(std::move(copy));
    }
    return plan;
}

// ---- Carry-over, routines and reconciliation in the store

void AppRoot::applyCarryOver(const QDateTime &date)
{
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime now = Clock::now();
    DailyLifecycle::CarryOverFacts facts;
    facts.hasCopy = [this](const QUuid &id) { return m_index.hasCopy(id); };
    facts.isCalendarTaskId = [this](const QUuid &id) { return m_index.isCalendarTaskId(id); };
    facts.baseSortOrder = DailyLifecycle::largestLiveSortOrder(m_index.tasksOn(m_index.dayOf(date)));
    const std::vector<TaskItem *> pool = m_index.carryOverPool();
    DailyLifecycle::CarryOverPlan plan = DailyLifecycle::planCarryOver(pool, facts, date, calendar, now);
    if (plan.newTasks.empty())
        return;

    // Every record carrying a source id is marked, in arrival order.
    std::vector<TaskItem *> sources;
    for (const QUuid &id : plan.sourceTaskIDs) {
        const auto &withId = m_index.tasksWithId(id);
        sources.insert(sources.end(), withId.begin(), withId.end());
    }
    std::sort(sources.begin(), sources.end(),
              [](const TaskItem *a, const TaskItem *b) { return a->sequence() < b->sequence(); });

    for (auto &copy : plan.newTasks)
        m_context->insert(std::move(copy));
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

void AppRoot::stopForCarryOver(TaskItem *task, const QDateTime &now)
{
    // A task that is carried over while it runs (started after the day's first tick, or the zone
    // moved under it) is stopped first: otherwise its entry would stay open behind the copy and be
    // closed only at the next day's start, crediting hours nobody worked.
    std::vector<TimeEntry *> open = fetchOpenEntries(task->id());
    if (!open.empty()) {
        Orderings::stableSort(open, Orderings::timeEntryOrder);
        close(open, task, endOfFirstDay(open, now));
    }
    if (task->statusRaw() == u"running" && m_notifications)
        m_notifications->cancelTaskEstimate(task->id());
}

void AppRoot::generateRoutineTasks(const QDateTime &date)
{
    // The day's tasks as they stand before this run: tasks generated now do not count.
    const std::vector<TaskItem *> dayTasks = m_index.tasksOn(m_index.dayOf(date));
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
    const std::vector<RoutineItem *> routines = fetchAllOr(m_routines);
    for (const RoutineItem *routine : routines) {
        if (!routine->isActive() || !RoutineSchedule::applies(*routine, localDate, calendar))
            continue;
        const bool hasTask = std::any_of(dayTasks.begin(), dayTasks.end(), [routine](const TaskItem *t) {
            return !t->deletedAt() && t->routineId() == routine->id();
        });
        if (hasTask)
            continue;
        auto task = std::make_unique<TaskItem>(routine->title(), routine->estimatedMinutes(), date, TaskSource::routine,
                                               sortOrder);
        task->setRoutineId(routine->id());
        task->setNote(routine->defaultNoteStorage().value_or(QString()));
        task->setProjectId(routine->projectId());
        task->setTagIDsRaw(routine->tagIDsRaw());
        m_context->insert(std::move(task));
        sortOrder += 1;
    }
}

void AppRoot::reconcilePastExecution(const QDateTime &date)
{
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime dayStart = calendar.startOfDay(date);
    std::vector<TimeEntry *> stale;
    for (TimeEntry *entry : m_index.openEntries()) {
        if (!entry->endedAt() && entry->startedAt() < dayStart)
            stale.push_back(entry);
    }
    if (stale.empty())
        return;

    std::vector<QUuid> taskIds;
    std::unordered_map<QUuid, std::vector<TimeEntry *>, UuidHash> groups;
    for (TimeEntry *entry : stale) {
        auto &group = groups[entry->taskId()];
        if (group.empty())
            taskIds.push_back(entry->taskId());
        group.push_back(entry);
    }
    for (const QUuid &taskId : taskIds) {
        std::vector<TimeEntry *> &entries = groups[taskId];
        Orderings::stableSort(entries, Orderings::timeEntryOrder);
        const QDateTime closing = endOfFirstDay(entries, dayStart);
        const auto &withId = m_index.tasksWithId(taskId);
        if (withId.empty()) {
            closeOrphanEntries(entries, closing);
            continue;
        }
        TaskItem *task = withId.front();
        close(entries, task, closing);
        // Only a running task goes back to rest; one the day has already settled (carried over,
        // completed) keeps its status.
        if (task->statusRaw() == u"running") {
            task->setStatus(task->hasStarted() ? TaskStatus::paused : TaskStatus::planned);
            task->setStartedAt(std::nullopt);
        }
        task->setUpdatedAt(closing);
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

AppRoot::PlanTimes AppRoot::defaultPlanTimes(const QDateTime &date)
{
    const qint64 s = m_settings->defaultDayStartMinutes();
    const qint64 e = m_settings->defaultDayEndMinutes();
    const QDateTime start = settingTime(date, s / 60, s % 60);
    return {start, endAfter(start, settingTime(date, e / 60, e % 60))};
}

void AppRoot::insertDefaultPlan(const QDateTime &date)
{
    const PlanTimes times = defaultPlanTimes(date);
    m_context->insert(std::make_unique<DayPlan>(UserCalendar::current().startOfDay(date), times.start, times.end));
}

void AppRoot::ensureTodayPlan()
{
    if (!persistedPlan(m_now))
        insertDefaultPlan(m_now);
}

void AppRoot::runStartupSequence()
{
    if (m_planning)
        m_planning->reconcileInterruptedPlanningBacklogMoves();
    reconcilePastExecution(m_now);
    applyCarryOver(m_now);
    ensureTodayPlan();
    generateRoutineTasks(m_now);
    if (m_backup)
        m_backup->createAutomaticBackupIfNeeded(false);
    if (m_calendar) {
        m_calendar->refreshCalendarIfEnabled(m_now);
        if (m_calendar->completeElapsedCalendarTasks(todayTasks(), m_now))
            saveChanges(QStringLiteral("Calendar予定の自動完了"));
    }
    if (m_statusSurfaces) {
        m_statusSurfaces->updateMenuBarStatus(m_now);
        m_statusSurfaces->updateCompactPanelStatus(m_now);
    }
    if (const TaskItem *running = runningTask())
        setSelectedTaskID(running->id());
    else if (!activeTasks().empty())
        setSelectedTaskID(activeTasks().front()->id());
    else
        setSelectedTaskID(std::nullopt);
    queue([this] {
        if (m_planning)
            m_planning->launchPresentationCheck();
    });
}

void AppRoot::applicationBecameActive()
{
    if (m_calendar)
        m_calendar->refreshCalendarIfEnabled(m_now);
}

void AppRoot::handleTick(const QDateTime &time)
{
    // The machine may have moved to another zone since the last tick; days follow it from now on.
    UserCalendar::refreshSystem();
    const QDateTime previous = m_now;
    const UserCalendar &calendar = UserCalendar::current();
    if (!calendar.isSameDay(time, previous))
        transitionToNewDay(time);
    const bool minuteChanged = calendar.toLocal(time).time().minute() != calendar.toLocal(previous).time().minute();
    m_now = time;
    Q_EMIT nowChanged();
    updateRunningQualification(time);
    if (m_statusSurfaces) {
        m_statusSurfaces->updateMenuBarStatus(time);
        m_statusSurfaces->updateCompactPanelStatus(time);
    }
    if (minuteChanged && m_calendar) {
        m_calendar->refreshCalendarIfEnabled(time);
        if (m_calendar->completeElapsedCalendarTasks(todayTasks(), time))
            saveChanges(QStringLiteral("Calendar予定の自動完了"));
    }
}

void AppRoot::transitionToNewDay(const QDateTime &date)
{
    if (m_planning)
        m_planning->reconcileInterruptedPlanningBacklogMoves();
    reconcilePastExecution(date);
    if (!persistedPlan(date))
        insertDefaultPlan(date);
    applyCarryOver(date);
    generateRoutineTasks(date);
    setSelectedTaskID(std::nullopt);
    queue([this, date] {
        const DayPlan *plan = persistedPlan(date);
        if ((!plan || !plan->plannedAt()) && m_planning)
            m_planning->presentPlanning();
    });
}

// ---- Day plan times and day start

QDateTime AppRoot::dayStartTime()
{
    if (const DayPlan *plan = todayPlan())
        return plan->startTime();
    return defaultPlanTimes(m_now).start;
}

QDateTime AppRoot::dayEndTime()
{
    if (const DayPlan *plan = todayPlan())
        return plan->targetEndTime();
    return defaultPlanTimes(m_now).end;
}

void AppRoot::setDayStartTime(const QDateTime &time)
{
    m_settings->setDefaultDayStartMinutes(minutesFromMidnight(time));
    const DayPlan *plan = todayPlan();
    updateDayPlan(time, plan ? std::optional<QDateTime>(plan->targetEndTime()) : std::nullopt);
}

void AppRoot::setDayEndTime(const QDateTime &time)
{
    m_settings->setDefaultDayEndMinutes(minutesFromMidnight(time));
    const DayPlan *plan = todayPlan();
    updateDayPlan(plan ? std::optional<QDateTime>(plan->startTime()) : std::nullopt, time);
}

qint64 AppRoot::minutesFromMidnight(const QDateTime &time)
{
    const QTime local = UserCalendar::current().toLocal(time).time();
    return local.isValid() ? local.hour() * 60 + local.minute() : 0;
}

void AppRoot::updateDayPlan(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (!canModifyToday())
        return;
    ensureTodayPlan();
    DayPlan *plan = persistedPlan(m_now);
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
    if (plan->dayStartedAt() && m_notifications)
        m_notifications->scheduleDayEnd(plan->targetEndTime());
}

DayCondition AppRoot::dayCondition()
{
    const DayPlan *plan = todayPlan();
    return plan ? plan->condition() : DayCondition::normal;
}

void AppRoot::setDayCondition(DayCondition condition)
{
    if (!canModifyToday())
        return;
    ensureTodayPlan();
    if (DayPlan *plan = persistedPlan(m_now))
        plan->setCondition(condition);
}

void AppRoot::saveTodayPlan()
{
    if (!canModifyToday())
        return;
    ensureTodayPlan();
    if (DayPlan *plan = persistedPlan(m_now)) {
        const QDateTime clock = Clock::now();
        if (!plan->plannedAt())
            plan->setPlannedAt(clock);
        plan->setUpdatedAt(clock);
    }
    if (m_planning) {
        m_planning->commitPlanningBacklogMoves();
        m_planning->closePlanningSession();
    }
    setShowingPlan(false);
    saveChanges(QStringLiteral("今日の計画"));
}

void AppRoot::startToday()
{
    if (!canModifyToday())
        return;
    ensureTodayPlan();
    DayPlan *plan = persistedPlan(m_now);
    if (plan) {
        const QDateTime clock = Clock::now();
        if (!plan->plannedAt())
            plan->setPlannedAt(clock);
        if (!plan->dayStartedAt())
            plan->setDayStartedAt(clock);
        plan->setUpdatedAt(clock);
    }
    if (m_planning) {
        m_planning->commitPlanningBacklogMoves();
        m_planning->closePlanningSession();
    }
    setShowingPlan(false);
    // After a failed save the alert speaks, not the confirmation; the day is started in memory all
    // the same, so its reminder is still scheduled.
    if (saveChanges(QStringLiteral("一日の開始")))
        showFeedback(QStringLiteral("今日を始めました"));
    if (plan && m_notifications)
        m_notifications->scheduleDayEnd(plan->targetEndTime());
}

// ---- Closing the day

void AppRoot::closeDay(const QString &reviewText, const QString &varianceSummary,
                       const std::vector<ReviewTaskAction> &taskActions)
{
    const QDateTime clock = readClock();
    if (!canExecuteToday())
        return;
    if (TaskItem *running = runningTask())
        stopAt(running, clock);

    std::vector<TaskItem *> dayTasks;
    for (TaskItem *task : todayTasks()) {
        if (task->source() != TaskSource::calendar)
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
        TaskItem *task = firstTaskWithId(dayTasks, action.taskID);
        if (!task)
            continue;
        if (action.disposition == ReviewDisposition::closeToday) {
            task->setStatus(TaskStatus::closedToday);
            task->setUpdatedAt(clock);
            continue;
        }
        const qint64 minutes = std::max<qint64>(1, action.nextEstimateMinutes);
        tomorrowEstimates[task->id()] = minutes;
        if (action.updateRoutine && task->routineId()) {
            if (RoutineItem *routine = routineWithId(task->routineId())) {
                routine->setEstimatedMinutes(minutes);
                routine->setUpdatedAt(clock);
            }
        }
    }

    auto review = std::make_unique<DayReview>(UserCalendar::current().startOfDay(m_now), reviewText, postponed,
                                              estimated, actual, varianceSummary);
    review->setClosedAt(clock);
    m_context->insert(std::move(review));

    if (m_notifications)
        m_notifications->removePendingRequests({QStringLiteral("lumenrake.day-end")});

    const QDateTime tomorrow = addingDays(m_now, 1);
    applyCarryOver(tomorrow);

    if (!tomorrowEstimates.empty()) {
        const std::vector<TaskItem *> tomorrowTasks = m_index.tasksOn(m_index.dayOf(tomorrow));
        for (TaskItem *task : tomorrowTasks) {
            if (!task->carriedOverFromTaskId())
                continue;
            auto it = tomorrowEstimates.find(*task->carriedOverFromTaskId());
            if (it == tomorrowEstimates.end())
                continue;
            task->setEstimatedMinutes(it->second);
            task->setUpdatedAt(clock);
        }
    }

    // The forced backup follows the save whether or not it worked: after a failed save it is the
    // only copy of the closed day on disk. The confirmation follows only a save that worked.
    const bool saved = saveChanges(QStringLiteral("明日の見積"));
    if (m_backup)
        m_backup->createAutomaticBackupIfNeeded(true);
    if (saved)
        showFeedback(QStringLiteral("今日の記録を保存しました"));
}
