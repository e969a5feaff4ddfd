#pragma once

#include "model/ModelContext.h"

#include <QUuid>

#include <span>
#include <vector>

// The day engine's view of the indexes the model context keeps over its records (RecordIndex):
// records by calendar day, the open time entries, the running tasks, tasks by id, and the tasks that
// the next carry-over has to look at. The context builds them while it loads the store and keeps
// them current with every change, so a root over a long history starts without a pass over it.
// Every list is in the order the records arrived in the context (their fetch order).
class StoreIndex
{
public:
    explicit StoreIndex(ModelContext &context)
        : m_index(context.index())
    {
    }
    StoreIndex(const StoreIndex &) = delete;
    StoreIndex &operator=(const StoreIndex &) = delete;

    // The calendar day of an instant in the user's calendar, as a Julian day number.
    qint64 dayOf(const QDateTime &instant) { return m_index.dayOf(instant); }

    // Every task planned on the day, soft-deleted ones included.
    const std::vector<TaskItem *> &tasksOn(qint64 day) { return m_index.tasksOn(day); }
    const std::vector<TimeEntry *> &entriesOn(qint64 day) { return m_index.entriesOn(day); }
    const std::vector<DayPlan *> &plansOn(qint64 day) { return m_index.plansOn(day); }
    const std::vector<DayReview *> &reviewsOn(qint64 day) { return m_index.reviewsOn(day); }
    // Entries whose endedAt is absent.
    const std::vector<TimeEntry *> &openEntries() { return m_index.openEntries(); }
    // Tasks whose stored status is exactly "running", of any day, soft-deleted ones included.
    const std::vector<TaskItem *> &runningTasks() { return m_index.runningTasks(); }
    // The tasks with this id, in arrival order; valid until the next change to a task.
    std::span<TaskItem *const> tasksWithId(const QUuid &id) { return m_index.tasksWithId(id); }
    // Whether some task names this id as the task it was copied from.
    bool hasCopy(const QUuid &id) { return m_index.hasCopy(id); }
    // Whether some task with this id mirrors a calendar event.
    bool isCalendarTaskId(const QUuid &id) { return m_index.isCalendarTaskId(id); }
    // Live tasks that are not calendar tasks, neither completed nor closed today, and have no copy:
    // everything a carry-over can take, before the day and lineage tests.
    const std::vector<TaskItem *> &carryOverPool() { return m_index.carryOverPool(); }

    // Moves on every change to any task; derived lists compare it to know they are current.
    quint64 taskGeneration() const { return m_index.taskGeneration(); }

private:
    RecordIndex &m_index;
};
