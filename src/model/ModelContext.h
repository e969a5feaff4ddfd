#pragma once

#include "BacklogItem.h"
#include "Models.h"
#include "RoutineSchedule.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

class ModelContext;
class SqliteStore;

// Why a store could not be opened. The store file is then left exactly as it was.
struct StoreOpenError
{
    enum class Kind {
        CannotOpen,       // the folder or file cannot be created, read or written
        NotADatabase,     // the file is not an SQLite database
        NewerVersion,     // written by a newer version of the application
        UnexpectedSchema, // an SQLite database whose tables are not the ones this version keeps
        ReadOnly,         // the file or its folder may not be written
    };
    Kind kind = Kind::CannotOpen;
    QString path;
    QString detail; // what exactly is wrong, when more can be said (often the database library's words)

    // A Japanese message for the user that names the file.
    QString message() const;
};

// Failures that tests inject: each returns an error description to fail (possibly empty) or
// nothing to let the operation proceed.
struct StoreFaults
{
    std::function<std::optional<QString>(RecordType)> fetch;
    // Runs inside the save transaction, after every row was written and before it is committed.
    std::function<std::optional<QString>()> save;
};

struct UuidHash
{
    size_t operator()(const QUuid &id) const noexcept { return qHash(id); }
};

// Calendar days of instants in one time zone, as Julian day numbers. The zone's UTC offset is read
// once for each stretch between two of its transitions, so a day costs an addition and a division
// instead of a time-zone conversion; the day is always the one UserCalendar::dayOf gives.
class DayNumbers
{
public:
    void setZone(const QTimeZone &zone);
    qint64 dayOf(const QDateTime &instant);

private:
    // A stretch of instants (UTC milliseconds, [from, to)) in which the zone keeps one offset.
    struct Stretch
    {
        qint64 from = 0;
        qint64 to = 0;
        qint64 offsetMs = 0;
    };

    qint64 convertedDayOf(const QDateTime &instant) const;
    Stretch stretchAround(qint64 msecs) const;

    QTimeZone m_zone = QTimeZone::utc();
    // The last few stretches met: records mostly come day after day, and now and then from an
    // earlier season.
    std::array<Stretch, 4> m_stretches{};
    size_t m_nextStretch = 0;
};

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
    // Whether some task names this id as the task it was copied from.
    bool hasCopy(const QUuid &id) const { return m_copyCounts.contains(id); }
    // Whether some task with this id mirrors a calendar event.
    bool isCalendarTaskId(const QUuid &id) const { return m_calendarIdCounts.contains(id); }
    // Live tasks that are not calendar tasks, neither completed nor closed today, and have no copy:
    // everything a carry-over can take, before the day and lineage tests.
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
    void rebuild();
    qint64 day(const QDateTime &instant) { return m_days.dayOf(instant); }

    void addTask(TaskItem *task);
    void removeTask(TaskItem *task);
    void updateTask(TaskItem *task, bool dayMayChange);
    bool belongsInPool(const TaskItem *task, const TaskState &state) const;
    void refreshPoolFor(const QUuid &id);
    void countCopy(const QUuid &id, int delta);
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
    QHash<QUuid, int> m_copyCounts;
    QHash<QUuid, int> m_calendarIdCounts;
    std::vector<TimeEntry *> m_openEntries;
    std::vector<TaskItem *> m_runningTasks;
    std::vector<TaskItem *> m_pool;
    std::vector<TaskItem *> m_planningLinked;
    quint64 m_taskGeneration = 0;
};

// The application's one model context, on the main thread. At open it loads every record of the
// eight types into memory; records are then inserted, changed and deleted in memory and written by
// save() in one transaction. Record objects stay valid for the life of the context, also after
// they were deleted, so a view holding one never dangles.
class ModelContext : public QObject
{
    Q_OBJECT
public:
    ~ModelContext() override;

    // The store file in the user's data folder.
    static QString defaultStorePath();

    // Opens (or creates) the store at `path` and loads it. ":memory:" opens a private store that
    // lives only as long as the context.
    static std::unique_ptr<ModelContext> open(const QString &path, StoreOpenError *error = nullptr);

    const QString &path() const { return m_path; }

    // Adds a new record; it is written by the next save. Returns the record.
    template<class T>
    T *insert(std::unique_ptr<T> record)
    {
        T *raw = record.get();
        store<T>().owned.push_back(std::move(record));
        adopt(raw);
        store<T>().live.push_back(raw);
        announceInsert(raw);
        return raw;
    }

    // Deletes a record for real: it leaves every fetch and query now and the store at the next
    // save. The object itself stays valid.
    void remove(Record *record);

    // Every record of a type, in order of arrival (unsaved inserts included, deletions excluded).
    // Fails only when a fault was injected; the error is then in lastFetchError().
    template<class T>
    std::optional<QList<T *>> fetchAll()
    {
        if (m_faults.fetch) {
            if (auto error = m_faults.fetch(T::staticType)) {
                m_lastFetchError = *error;
                return std::nullopt;
            }
        }
        const auto &live = store<T>().live;
        return QList<T *>(live.begin(), live.end());
    }
    const QString &lastFetchError() const { return m_lastFetchError; }

    // The same records without a failure path, for queries and indexes built over the context.
    template<class T>
    const std::vector<T *> &records() const
    {
        return std::get<TypeStore<T>>(m_stores).live;
    }

    // Writes every insert, change and deletion since the last save in one transaction. On failure
    // the store is unchanged, the changes stay pending and the error is returned; the save is tried
    // again at the next change or, failing that, after a while (longer after every failure).
    bool save(QString *error = nullptr);
    bool hasChanges() const;

    // Autosave runs this long after the first unsaved change, and when the application quits.
    void setAutosaveDelay(int milliseconds);
    int autosaveDelay() const { return m_autosaveDelay; }
    // How long until the save is tried again after a failure (0 while saves succeed).
    int retryDelay() const { return m_retryDelay; }

    void setFaults(StoreFaults faults) { m_faults = std::move(faults); }

    // The indexes over the records, current with every change.
    RecordIndex &index() { return m_index; }

Q_SIGNALS:
    // One per write of a stored attribute of a record in this context, in write order, also when
    // the value did not change.
    void attributeWritten(Record *record, int attribute);
    void recordInserted(Record *record);
    void recordRemoved(Record *record);
    // Coalesced: once per turn of the event loop after any of the above.
    void changed();
    // After a save attempt that wrote something (or failed to).
    void saved(bool ok);
    // A save that no operation asked for (the autosave, a retry, the save on quit) failed: no one
    // else will tell the user.
    void autosaveFailed(const QString &error);

private:
    friend class Record;
    friend class SqliteStore;

    template<class T>
    struct TypeStore
    {
        using Type = T;
        std::vector<std::unique_ptr<T>> owned; // every record ever in the context
        std::vector<T *> live;                 // not deleted, in order of arrival
    };
    using Stores =
        std::tuple<TypeStore<TaskItem>, TypeStore<TimeEntry>, TypeStore<DayPlan>, TypeStore<DayReview>,
                   TypeStore<RoutineItem>, TypeStore<ProjectItem>, TypeStore<TagItem>, TypeStore<BacklogItem>>;

    explicit ModelContext(QString path, std::unique_ptr<SqliteStore> store);

    template<class T>
    TypeStore<T> &store()
    {
        return std::get<TypeStore<T>>(m_stores);
    }
    // Takes a record loaded from the store (already carrying its row key).
    template<class T>
    void adoptLoaded(std::unique_ptr<T> record)
    {
        T *raw = record.get();
        raw->m_context = this;
        raw->m_sequence = ++m_sequence;
        store<T>().live.push_back(raw);
        store<T>().owned.push_back(std::move(record));
        m_index.loaded(raw);
    }

    void adopt(Record *record);
    void announceInsert(Record *record);
    void recordWritten(Record *record, int attribute, bool changed);
    void noteChange();
    void autosave();
    void eraseLive(Record *record);

    QString m_path;
    std::unique_ptr<SqliteStore> m_sqlite;
    Stores m_stores;
    quint64 m_sequence = 0;
    std::vector<Record *> m_pendingInserts;
    std::vector<Record *> m_pendingUpdates;
    std::vector<Record *> m_pendingDeletes;
    StoreFaults m_faults;
    QString m_lastFetchError;
    QTimer m_autosave;
    int m_autosaveDelay = 0;
    int m_retryDelay = 0;
    bool m_changePosted = false;
    RecordIndex m_index{*this};
};
