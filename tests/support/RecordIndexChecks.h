/*
 * Works out by plain loops what the record index should answer, then compares the two. Records are
 * first grouped by calendar day, then the tasks' ids, copies and states are collected, and a last
 * loop uses those totals to decide which tasks belong in the carry-over pool. Lists are compared
 * as vectors, so the index must also keep the order in which the context hands out its records.
 */
#pragma once

#include "model/ModelContext.h"
#include "model/UserCalendar.h"

#include <QHash>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

// Compares every facet of a context's record index with answers worked out from the records one by
// one, in the current user calendar: the index must be exactly what the records say.
inline void expectIndexMatchesRecords(ModelContext &context)
{
    RecordIndex &index = context.index();
    const UserCalendar &calendar = UserCalendar::current();
    const auto &tasks = context.records<TaskItem>();
    const auto &entries = context.records<TimeEntry>();

    std::map<qint64, std::vector<TaskItem *>> tasksByDay;
    for (TaskItem *t : tasks)
        tasksByDay[calendar.dayOf(t->plannedDate()).toJulianDay()].push_back(t);
    std::map<qint64, std::vector<TimeEntry *>> entriesByDay;
    for (TimeEntry *e : entries)
        entriesByDay[calendar.dayOf(e->startedAt()).toJulianDay()].push_back(e);
    std::map<qint64, std::vector<DayPlan *>> plansByDay;
    for (DayPlan *p : context.records<DayPlan>())
        plansByDay[calendar.dayOf(p->date()).toJulianDay()].push_back(p);
    std::map<qint64, std::vector<DayReview *>> reviewsByDay;
    for (DayReview *r : context.records<DayReview>())
        reviewsByDay[calendar.dayOf(r->date()).toJulianDay()].push_back(r);

    // begin() and rbegin() below need at least one task; without one the check fails here and
    // leaves the function.
    ASSERT_FALSE(tasksByDay.empty());
    const qint64 first = std::min(tasksByDay.begin()->first,
                                  entriesByDay.empty() ? tasksByDay.begin()->first : entriesByDay.begin()->first);
    const qint64 last = tasksByDay.rbegin()->first;
    // Tasks on days 100 and 103 with the earliest entry on 98 give a sweep from 97 to 104. A day
    // without records gets an empty list from operator[], so the index has to answer with an empty
    // one too.
    for (qint64 day = first - 1; day <= last + 1; ++day) {
        EXPECT_EQ(index.tasksOn(day), tasksByDay[day]) << "day " << day;
        EXPECT_EQ(index.entriesOn(day), entriesByDay[day]) << "day " << day;
        EXPECT_EQ(index.plansOn(day), plansByDay[day]) << "day " << day;
        EXPECT_EQ(index.reviewsOn(day), reviewsByDay[day]) << "day " << day;
    }

    std::vector<TimeEntry *> open;
    for (TimeEntry *e : entries) {
        if (!e->endedAt())
            open.push_back(e);
    }
    EXPECT_EQ(index.openEntries(), open);

    QHash<QUuid, int> copies;
    QHash<QUuid, int> liveCopies;
    QHash<QUuid, std::vector<TaskItem *>> byId;
    // One calendar task is enough to mark an id that several records share.
    std::set<QUuid> calendarIds;
    std::vector<TaskItem *> running;
    std::vector<TaskItem *> linked;
    for (TaskItem *t : tasks) {
        if (t->carriedOverFromTaskId()) {
            ++copies[*t->carriedOverFromTaskId()];
            if (!t->deletedAt())
                ++liveCopies[*t->carriedOverFromTaskId()];
        }
        byId[t->id()].push_back(t);
        if (t->sourceRaw() == u"calendar")
            calendarIds.insert(t->id());
        if (t->statusRaw() == u"running")
            running.push_back(t);
        if (t->planningBacklogSourceId())
            linked.push_back(t);
    }
    EXPECT_EQ(index.runningTasks(), running);
    EXPECT_EQ(index.planningLinkedTasks(), linked);
    std::vector<TaskItem *> pool;
    // The counts must be complete first, since a copy may come after its source in the records.
    for (TaskItem *t : tasks) {
        const TaskStatus status = t->status();
        // A live copy takes its source out of the pool whatever the status. With one deleted copy
        // (copies 1, liveCopies 0), only a source marked carriedOver stays out.
        const bool handedOn = liveCopies.value(t->id()) > 0
            || (status == TaskStatus::carriedOver && copies.value(t->id()) > 0);
        if (!t->deletedAt() && t->sourceRaw() != u"calendar" && status != TaskStatus::completed
            && status != TaskStatus::closedToday && !handedOn)
            pool.push_back(t);
        EXPECT_EQ(index.hasCopy(t->id()), copies.value(t->id()) > 0);
        EXPECT_EQ(index.hasLiveCopy(t->id()), liveCopies.value(t->id()) > 0);
        EXPECT_EQ(index.isCalendarTaskId(t->id()), calendarIds.count(t->id()) == 1);
        const auto withId = index.tasksWithId(t->id());
        EXPECT_EQ(std::vector<TaskItem *>(withId.begin(), withId.end()), byId.value(t->id()));
    }
    EXPECT_EQ(index.carryOverPool(), pool);
    EXPECT_TRUE(index.tasksWithId(QUuid::createUuid()).empty());
}
