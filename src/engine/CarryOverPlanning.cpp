/*
 * Works out which unfinished tasks from days before a target day get a copy on that day. One
 * overload scans a full task list for existing copies, calendar tasks and the target day's highest
 * sort order; the other uses these facts to filter, order and copy the candidates. The sources are
 * left unchanged: the returned plan owns the new tasks and names the source ids, and applying it
 * is up to the caller.
 */
#include "engine/CarryOverPlanning.h"

#include "model/DateHelpers.h"
#include "model/LiveQuery.h"
#include "model/UserCalendar.h"

#include <algorithm>
#include <cmath>

double CarryOverPlanning::largestLiveSortOrder(const std::vector<TaskItem *> &tasks)
{
    std::optional<double> largest;
    for (const TaskItem *task : tasks) {
        // A NaN taken first would stay the largest, since every comparison with it is false.
        if (task->isDeleted() || std::isnan(task->sortOrder()))
            continue;
        if (!largest || task->sortOrder() > *largest)
            largest = task->sortOrder();
    }
    // With no usable order the result is -1, so the first copy gets -1 + 0 + 1 = 0.
    return largest.value_or(-1);
}

CarryOverPlanning::CarryOverPlan CarryOverPlanning::planCarryOver(const std::vector<TaskItem *> &from,
                                                                  const QDateTime &to, const UserCalendar &calendar,
                                                                  const QDateTime &now)
{
    std::unordered_set<QUuid, UuidHash> carried;
    std::unordered_set<QUuid, UuidHash> carriedLive;
    std::unordered_set<QUuid, UuidHash> calendarIds;
    std::vector<TaskItem *> targetDay;
    const QDate target = calendar.dayOf(to);
    for (TaskItem *task : from) {
        if (task->carriedOverFromTaskId()) {
            carried.insert(*task->carriedOverFromTaskId());
            // A deleted copy counts in `carried` but not here; the filter below treats the two
            // cases differently.
            if (!task->isDeleted())
                carriedLive.insert(*task->carriedOverFromTaskId());
        }
        if (task->isCalendarTask())
            calendarIds.insert(task->id());
        if (calendar.dayOf(task->plannedDate()) == target)
            targetDay.push_back(task);
    }
    CarryOverFacts facts;
    // These lambdas refer to the local sets, so `facts` must not outlive this call.
    facts.hasCopy = [&carried](const QUuid &id) { return carried.count(id) != 0; };
    facts.hasLiveCopy = [&carriedLive](const QUuid &id) { return carriedLive.count(id) != 0; };
    facts.isCalendarTaskId = [&calendarIds](const QUuid &id) { return calendarIds.count(id) != 0; };
    facts.baseSortOrder = largestLiveSortOrder(targetDay);
    return planCarryOver(from, facts, to, calendar, now);
}

CarryOverPlanning::CarryOverPlan CarryOverPlanning::planCarryOver(const std::vector<TaskItem *> &candidates,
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
        if (task->isDeleted() || task->isCalendarTask())
            continue;
        // A copy that descends from a calendar task is skipped too, even if it is not a calendar
        // task itself.
        if (facts.isCalendarTaskId(task->lineageRootTaskId()))
            continue;
        const TaskStatus status = task->status();
        if (status == TaskStatus::completed || status == TaskStatus::closedToday)
            continue;
        const QDate day = calendar.dayOf(task->plannedDate());
        // Strictly earlier days qualify, so a task already planned on the target day is not copied
        // onto it.
        if (!(day < targetDay))
            continue;
        // A live copy blocks any source. A deleted copy blocks only a source already marked
        // carriedOver, so deleting the copy does not make it come back. The last test drops an id
        // that appears twice among the candidates.
        if (facts.hasLiveCopy(task->id()) || (status == TaskStatus::carriedOver && facts.hasCopy(task->id()))
            || keptIds.count(task->id()))
            continue;
        keptIds.insert(task->id());
        kept.push_back({task, day});
    }
    // Oldest day first, then the order within that day, then creation time; full ties keep the
    // input order because the sort is stable.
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
        // Copies go after the target day's live tasks in sorted order: with a base of 4, three
        // copies get 5, 6 and 7.
        auto copy = std::make_unique<TaskItem>(source.title(), source.estimatedMinutes(), targetStart,
                                               TaskSource::carryOver, facts.baseSortOrder + double(i) + 1);
        copy->setCarriedOverFromTaskId(source.id());
        // The root is passed on from the source while the line above names the direct source, so a
        // copy of a copy still leads back to the start of its chain.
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
