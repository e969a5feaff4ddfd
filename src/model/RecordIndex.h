#pragma once

#include "DayNumbers.h"
#include "Models.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

class ModelContext;

// Indexes the context keeps over its records so that the day's work stays cheap however long the
// history grows: records by calendar day (in the user's calendar), the open time entries, the
// running tasks, tasks by id, and the tasks that the next carry-over has to look at. They are built
// in the same pass that loads the store and kept current with every insert, write and deletion
// before anyone hears of it. Every list is in the order the records arrived in the context (their
// fetch order).
class RecordIndex
{
public:
    explicit RecordIndex(ModelContext &context);
    RecordIndex(const RecordIndex &) = delete;
    RecordIndex &operator=(const RecordIndex &) = delete;

    // The calendar day of an instant in the user's calendar, as a Julian day number.
    qint64 dayOf(const QDateTime &instant);

    // While the context's history is incomplete, the lists of a day before the recent ones, and the
    // answers for an id no task in memory holds, load the history first (see ModelContext).

    // Whether every task and time entry of the days from `day` on is in memory, reading the history
    // first when some of them are not; false when it cannot be read. What sums up or changes several
    // days asks this once before it reads them, rather than meet days that answer empty.
    bool holdsDaysFrom(qint64 day);

    // Every task planned on the day, soft-deleted ones included.
    const std::vector<TaskItem *> &tasksOn(qint64 day);
    const std::vector<TimeEntry *> &entriesOn(qint64 day);
    const std::vector<DayPlan *> &plansOn(qint64 day);
    const std::vector<DayReview *> &reviewsOn(qint64 day);
    // Entries whose endedAt is absent.
    const std::vector<TimeEntry *> &openEntries() const { return m_openEntries; }
    // Tasks whose stored status is exactly "running", of any day, soft-deleted ones included.
    const std::vector<TaskItem *> &runningTasks() const { return m_runningTasks; }
    // The tasks with this id, in arrival order; valid until the next change to a task.
    std::span<TaskItem *const> tasksWithId(const QUuid &id) const;
    // Whether some task names this id as the task it was copied from, soft-deleted copies included.
    bool hasCopy(const QUuid &id) const;
    // Whether some task that is not soft-deleted names this id as the task it was copied from.
    bool hasLiveCopy(const QUuid &id) const;
    // Whether some task with this id mirrors a calendar event.
    bool isCalendarTaskId(const QUuid &id) const;
    // Live tasks that are not calendar tasks, neither completed nor closed today, and not handed on
    // yet (no live copy, and not marked carried over with a copy that was deleted since): everything
    // a carry-over can take, before the day and lineage tests.
    const std::vector<TaskItem *> &carryOverPool() const { return m_pool; }
    // Tasks that still carry the backlog item they were made from while planning, of any day,
    // soft-deleted ones included: the few that the repair of an interrupted planning session looks
    // at every start, without a walk through the whole history.
    const std::vector<TaskItem *> &planningLinkedTasks() const { return m_planningLinked; }

    // Moves on every change to any task; derived lists compare it to know they are current.
    quint64 taskGeneration() const { return m_taskGeneration; }

private:
    friend class ModelContext;

    struct TaskState
    {
        qint64 day = 0;
        QUuid id;
        std::optional<QUuid> carriedFrom;
        bool deleted = false;
        bool calendarSource = false;
        bool running = false;
        bool inPool = false;
        bool planningLinked = false;
        bool indexed = false;
    };
    struct EntryState
    {
        qint64 day = 0;
        bool open = false;
        bool indexed = false;
    };
    // What the index remembers of each record, by the record's sequence number, in pages allocated
    // as records arrive: the records of one day sit side by side, and a lookup is two reads instead
    // of a walk through a hash table spread over the whole history.
    template<class State>
    class StatesBySequence
    {
    public:
        State &operator[](quint64 sequence)
        {
            const size_t page = size_t(sequence / kPageSize);
            if (page >= m_pages.size())
                m_pages.resize(page + 1);
            if (!m_pages[page])
                m_pages[page] = std::make_unique<std::array<State, kPageSize>>();
            return (*m_pages[page])[size_t(sequence % kPageSize)];
        }
        // The state of an indexed record, or null.
        State *find(quint64 sequence)
        {
            const size_t page = size_t(sequence / kPageSize);
            if (page >= m_pages.size() || !m_pages[page])
                return nullptr;
            State &state = (*m_pages[page])[size_t(sequence % kPageSize)];
            return state.indexed ? &state : nullptr;
        }
        void clear() { m_pages.clear(); }

    private:
        // Small pages: the first record inserted after a load of a long history starts a page of its
        // own, and that should not cost more than the insert itself.
        static constexpr quint64 kPageSize = 256;
        std::vector<std::unique_ptr<std::array<State, kPageSize>>> m_pages;
    };
    template<class T>
    using DayBuckets = std::unordered_map<qint64, std::vector<T *>>;
    // The bucket the last record went to: a load meets the records of one day one after another.
    template<class T>
    struct LastBucket
    {
        qint64 day = 0;
        std::vector<T *> *list = nullptr;
    };

    // A load (or a rebuild) hands every record to loaded() between these two.
    void beginLoading();
    void loaded(Record *record);
    void finishLoading();

    void inserted(Record *record);
    void removed(Record *record);
    void written(Record *record, int attribute);

    void ensureCalendar();
    void ensureDayLoaded(qint64 day);
    void loadHistoryForId(const QUuid &id, bool copies) const;
    std::span<TaskItem *const> tasksInMemoryWithId(const QUuid &id) const;
    void rebuild();
    qint64 day(const QDateTime &instant) { return m_days.dayOf(instant); }

    void addTask(TaskItem *task);
    void removeTask(TaskItem *task);
    void updateTask(TaskItem *task, bool dayMayChange);
    bool belongsInPool(const TaskItem *task, const TaskState &state) const;
    void refreshPoolFor(const QUuid &id);
    struct CopyCounts
    {
        int all = 0;
        int live = 0; // of them, those not soft-deleted
    };
    void countCopy(const QUuid &id, int all, int live);
    void countCalendarId(const QUuid &id, int delta);
    void addToId(TaskItem *task, const QUuid &id);
    void removeFromId(TaskItem *task, const QUuid &id);

    void addEntry(TimeEntry *entry);
    void removeEntry(TimeEntry *entry);

    template<class T>
    void placeInDay(DayBuckets<T> &buckets, LastBucket<T> &last, qint64 day, T *record);
    template<class T>
    void takeFromDay(DayBuckets<T> &buckets, LastBucket<T> &last, qint64 day, T *record);

    ModelContext &m_context;
    QByteArray m_zoneId;
    DayNumbers m_days;
    bool m_loading = false;
    qint64 m_firstWholeDay = 0;                 // the first day whose tasks and entries are all in memory
    std::vector<TaskItem *> m_loadedCandidates; // pool candidates met while loading, before copies are known

    DayBuckets<TaskItem> m_tasksByDay;
    DayBuckets<TimeEntry> m_entriesByDay;
    DayBuckets<DayPlan> m_plansByDay;
    DayBuckets<DayReview> m_reviewsByDay;
    LastBucket<TaskItem> m_lastTaskBucket;
    LastBucket<TimeEntry> m_lastEntryBucket;
    LastBucket<DayPlan> m_lastPlanBucket;
    LastBucket<DayReview> m_lastReviewBucket;
    StatesBySequence<TaskState> m_taskStates;
    StatesBySequence<EntryState> m_entryStates;
    std::unordered_map<const Record *, qint64> m_planDays;
    std::unordered_map<const Record *, qint64> m_reviewDays;
    // Tasks by id: the first task with an id, and every task of an id that more than one task holds.
    // The tables keyed by id are Qt's compact open-addressing hashes: over a long history their
    // entries stay in a few places rather than in one node per task spread over the whole heap.
    QHash<QUuid, TaskItem *> m_taskById;
    std::unordered_map<QUuid, std::vector<TaskItem *>, UuidHash> m_sharedIds;
    QHash<QUuid, CopyCounts> m_copyCounts;
    QHash<QUuid, int> m_calendarIdCounts;
    std::vector<TimeEntry *> m_openEntries;
    std::vector<TaskItem *> m_runningTasks;
    std::vector<TaskItem *> m_pool;
    std::vector<TaskItem *> m_planningLinked;
    quint64 m_taskGeneration = 0;
};
