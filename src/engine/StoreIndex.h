#pragma once

#include "model/ModelContext.h"

#include <QMetaObject>
#include <QUuid>

#include <unordered_map>
#include <vector>

struct UuidHash
{
    size_t operator()(const QUuid &id) const noexcept { return qHash(id); }
};

// Indexes over the context that keep the day's work cheap however long the history grows: records
// by calendar day, the open time entries, the running tasks, tasks by id, and the tasks that the
// next carry-over has to look at. Kept current from the context's notifications; every list is in
// the order the records arrived in the context (their fetch order).
class StoreIndex
{
public:
    explicit StoreIndex(ModelContext &context);
    ~StoreIndex();
    StoreIndex(const StoreIndex &) = delete;
    StoreIndex &operator=(const StoreIndex &) = delete;

    // The calendar day of an instant in the user's calendar, as a Julian day number.
    qint64 dayOf(const QDateTime &instant);

    // Every task planned on the day, soft-deleted ones included.
    const std::vector<TaskItem *> &tasksOn(qint64 day);
    const std::vector<TimeEntry *> &entriesOn(qint64 day);
    const std::vector<DayPlan *> &plansOn(qint64 day);
    const std::vector<DayReview *> &reviewsOn(qint64 day);
    // Entries whose endedAt is absent.
    const std::vector<TimeEntry *> &openEntries();
    // Tasks whose stored status is exactly "running", of any day, soft-deleted ones included.
    const std::vector<TaskItem *> &runningTasks();
    const std::vector<TaskItem *> &tasksWithId(const QUuid &id);
    // Whether some task names this id as the task it was copied from.
    bool hasCopy(const QUuid &id);
    // Whether some task with this id mirrors a calendar event.
    bool isCalendarTaskId(const QUuid &id);
    // Live tasks that are not calendar tasks, neither completed nor closed today, and have no copy:
    // everything a carry-over can take, before the day and lineage tests.
    const std::vector<TaskItem *> &carryOverPool();

    // Moves on every change to any task; derived lists compare it to know they are current.
    quint64 taskGeneration() const { return m_taskGeneration; }

private:
    struct TaskState
    {
        qint64 day = 0;
        QUuid id;
        std::optional<QUuid> carriedFrom;
        bool calendarSource = false;
        bool running = false;
        bool inPool = false;
    };
    struct EntryState
    {
        qint64 day = 0;
        bool open = false;
    };

    template<class T>
    using DayBuckets = std::unordered_map<qint64, std::vector<T *>>;

    void rebuild();
    void ensureCalendar();
    void inserted(Record *record);
    void removed(Record *record);
    void written(Record *record, int attribute);

    void addTask(TaskItem *task);
    void removeTask(TaskItem *task);
    void updateTask(TaskItem *task, bool dayMayChange);
    bool belongsInPool(const TaskItem *task, const TaskState &state);
    void refreshPoolFor(const QUuid &id);
    void countCopy(const QUuid &id, int delta);
    void countCalendarId(const QUuid &id, int delta);

    void addEntry(TimeEntry *entry);
    void removeEntry(TimeEntry *entry);

    template<class T>
    void placeInDay(DayBuckets<T> &buckets, qint64 day, T *record);
    template<class T>
    void takeFromDay(DayBuckets<T> &buckets, qint64 day, T *record);

    ModelContext &m_context;
    QByteArray m_zoneId;
    QMetaObject::Connection m_connections[3];

    DayBuckets<TaskItem> m_tasksByDay;
    DayBuckets<TimeEntry> m_entriesByDay;
    DayBuckets<DayPlan> m_plansByDay;
    DayBuckets<DayReview> m_reviewsByDay;
    std::unordered_map<const TaskItem *, TaskState> m_taskStates;
    std::unordered_map<const TimeEntry *, EntryState> m_entryStates;
    std::unordered_map<const Record *, qint64> m_planDays;
    std::unordered_map<const Record *, qint64> m_reviewDays;
    std::unordered_map<QUuid, std::vector<TaskItem *>, UuidHash> m_tasksById;
    std::unordered_map<QUuid, int, UuidHash> m_copyCounts;
    std::unordered_map<QUuid, int, UuidHash> m_calendarIdCounts;
    std::vector<TimeEntry *> m_openEntries;
    std::vector<TaskItem *> m_runningTasks;
    std::vector<TaskItem *> m_pool;
    quint64 m_taskGeneration = 0;
};
