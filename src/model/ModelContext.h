#pragma once

#include "BacklogItem.h"
#include "Models.h"
#include "OncePerTurn.h"
#include "RecordIndex.h"
#include "RoutineSchedule.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <tuple>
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

// How much of the store ModelContext::open reads.
enum class StoreLoading {
    // Every record.
    everything,
    // Every plan, review, routine, project, tag and backlog item, but of the tasks and time entries
    // only what the day's work reads: those of the recent days (from kRecentHistoryDays before
    // today on, the future included), the open entries, the running tasks, the tasks a carry-over
    // can take, the tasks linked to a backlog item while planning, and with every task the other
    // tasks of its id, its lineage and its copies. The rest (the history) is read on first need.
    recent,
};

// The application's one model context, on the main thread. At open it loads the records of the
// eight types into memory (all of them, or all but the older history, see StoreLoading); records
// are then inserted, changed and deleted in memory and written by save() in one transaction.
// Record objects stay valid for the life of the context, also after they were deleted, so a view
// holding one never dangles.
//
// While the history is not loaded, every read that could reach it loads it first, synchronously:
// records() and fetchAll() of tasks and time entries (and so every live query over them), and the
// index's days before the recent ones and ids it does not know. What is in memory then is exactly
// what a context that loaded everything would hold, in the same order. Saves write only records in
// memory, so rows not loaded are never written or deleted.
class ModelContext : public QObject
{
    Q_OBJECT
public:
    // The recent days a StoreLoading::recent open reads in whole: the 90 days the learned estimates
    // look back over, and a few more.
    static constexpr int kRecentHistoryDays = 98;

    ~ModelContext() override;

    // The store file in the user's data folder.
    static QString defaultStorePath();

    // Opens (or creates) the store at `path` and loads it. ":memory:" opens a private store that
    // lives only as long as the context. With StoreLoading::recent, "today" is Clock::now() in
    // UserCalendar::current().
    static std::unique_ptr<ModelContext> open(const QString &path, StoreOpenError *error = nullptr,
                                              StoreLoading loading = StoreLoading::everything);

    // After a failed read of the history, how long (on the clock) the reads that need it fail at
    // once with the same error before the store is read again.
    static constexpr int kHistoryRetrySeconds = 60;

    // Whether every stored record is in memory.
    bool isHistoryComplete() const { return !m_recentFrom.isValid(); }
    // Loads the tasks and time entries the open left in the store, if any, and puts every record in
    // the order a whole load gives (loaded rows by row key, then those inserted since). On failure
    // nothing changes and the history stays incomplete. A failure is kept: until
    // kHistoryRetrySeconds have passed on the clock every call fails at once with its error, without
    // reading the store, and a failure is logged only when its error differs from the last one
    // logged, so that a read on every tick neither rereads the store nor fills the log.
    bool ensureHistoryLoaded(QString *error = nullptr);
    // Starts reading the history on a thread of its own (a connection of its own), when it is
    // incomplete and no such read runs, for a screen that will likely need it soon (the project
    // and tag managers, one click from "すべて"), so that the need finds it read. Nothing changes in
    // memory meanwhile: ensureHistoryLoaded() takes the rows in, waiting for a read still running.
    // Should this context save or take in another connection's writes while the read runs, what
    // it read may no longer fit what is in memory, and ensureHistoryLoaded() reads again itself.
    void prefetchHistory();
    // What the user is told when a screen or an operation needs the history and it cannot be read:
    // figures over part of it would pass for the whole, and a change made over part of it would
    // leave the rest behind, so they show or do nothing but this.
    static QString historyUnreadableText();
    // What the user is told when a save failed because the disk (or the user's quota) is full:
    // what happened and what to do, since the store's own text is English and says neither.
    static QString diskFullText();
    // While the history is incomplete: the instant from which on every task (by planned date) and
    // every time entry (by start) is in memory; invalid once it is complete.
    const QDateTime &recentFrom() const { return m_recentFrom; }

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
        if constexpr (loadsLazily<T>()) {
            if (!isHistoryComplete() && !ensureHistoryLoaded(&m_lastFetchError))
                return std::nullopt;
        }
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

    // The same records without a failure path, for queries and indexes built over the context. A
    // history that cannot be read then leaves the records that are in memory (and says so in the
    // log and through historyLoadFailed()).
    template<class T>
    const std::vector<T *> &records() const
    {
        if constexpr (loadsLazily<T>()) {
            if (!isHistoryComplete())
                const_cast<ModelContext *>(this)->ensureHistoryLoaded();
        }
        return std::get<TypeStore<T>>(m_stores).live;
    }
    // The records in memory now, without loading the history: for what only ever concerns records
    // already loaded (a planning session's snapshot of what it may change, the index itself).
    template<class T>
    const std::vector<T *> &loadedRecords() const
    {
        return std::get<TypeStore<T>>(m_stores).live;
    }
    // Whether records of this type may wait in the store until the history is loaded.
    template<class T>
    static constexpr bool loadsLazily()
    {
        return std::is_same_v<T, TaskItem> || std::is_same_v<T, TimeEntry>;
    }

    // Writes every insert, change and deletion since the last save in one transaction. On failure
    // the store is unchanged, the changes stay pending and the error is returned; the save is tried
    // again at the next change or, failing that, after a while (longer after every failure).
    bool save(QString *error = nullptr);
    bool hasChanges() const;

    // While another connection writes the store (an import on a worker thread), saves wait instead
    // of waiting for its lock: save() writes nothing, keeps the changes pending and succeeds, and
    // the autosave stays armed. What that writer commits replaces the records it holds, so until
    // releaseSaves() no operation may change the records: the window is blocked and the
    // application's own timers and watchers wait (savesHeldChanged() tells them). `endNow` must end that writer at once (rolled back or committed)
    // and call releaseSaves(); the context calls it before its save when the application quits.
    // releaseSaves() then saves what waited.
    void holdSaves(std::function<void()> endNow);
    void releaseSaves();
    bool savesHeld() const { return bool(m_endHold); }

    // Brings in what another connection wrote to the store. The records in memory whose row keys
    // are in `updated` (per type, sorted) get every attribute from their row again, announced as
    // writes but left without a pending change (the store already holds them); the rows the
    // context lacks and would hold after an open with its loading (every row, or the recent part
    // while the history is incomplete) are adopted. When rows were adopted the indexes are then
    // rebuilt and historyLoaded() makes the live lists again; otherwise the indexes follow each
    // write as they follow an edit, and when nothing changed no reader hears of anything. On
    // failure nothing in memory changes.
    bool mergeStoreWrites(const std::array<std::vector<qint64>, kRecordTypeCount> &updated, QString *error);

    // The same in three steps, so that the reading leaves the context's thread and the window stays
    // responsive: planMerge() on this thread notes what memory holds before the other connection
    // writes; readMerge() reads the rows to take in over that connection once it has committed, on
    // its thread; applyMerge() takes them in here. When records came into memory in between (the
    // history was read meanwhile) the rows read may not be all that is needed, and applyMerge()
    // reads again here as mergeStoreWrites() does.
    struct MergePlan
    {
        QDateTime recentFrom;
        std::array<std::vector<qint64>, kRecordTypeCount> inMemory; // sorted row keys per type
        // The records of those keys, in the same order; read on this thread only, to find the few
        // records a merge writes over without walking every record of their type.
        std::array<std::vector<Record *>, kRecordTypeCount> recordsInMemory;
        quint64 sequence = 0;
    };
    struct MergeRows
    {
        std::array<std::vector<std::unique_ptr<Record>>, kRecordTypeCount> missing;
        std::array<std::vector<std::unique_ptr<Record>>, kRecordTypeCount> again;
    };
    MergePlan planMerge();
    static bool readMerge(SqliteStore &store, const MergePlan &plan,
                          const std::array<std::vector<qint64>, kRecordTypeCount> &updated, MergeRows *rows,
                          QString *error);
    bool applyMerge(const MergePlan &plan, MergeRows &rows,
                    const std::array<std::vector<qint64>, kRecordTypeCount> &updated, QString *error);

    // Autosave runs this long after the first unsaved change, and when the application quits.
    void setAutosaveDelay(int milliseconds);
    int autosaveDelay() const { return m_autosaveDelay; }
    // How long until the save is tried again after a failure (0 while saves succeed).
    int retryDelay() const { return m_retryDelay; }

    void setFaults(StoreFaults faults) { m_faults = std::move(faults); }

    // A journal makes a batch of changes all or nothing in memory too: from beginJournal() on, the
    // context remembers the previous value of every attribute that a write changes and every record
    // inserted. rollBackJournal() writes the previous values back (newest first), removes the
    // inserted records and leaves the pending changes as they were at beginJournal(), so the
    // records, the indexes and the live queries read as before and the next save writes nothing of
    // the batch; commitJournal() keeps the changes and forgets the journal. Deletions are not
    // journalled: a batch under a journal must not delete. One journal at a time.
    void beginJournal();
    void commitJournal();
    void rollBackJournal();
    bool isJournalling() const { return m_journal != nullptr; }

    // The indexes over the records, current with every change.
    RecordIndex &index() { return m_index; }

Q_SIGNALS:
    // Before a write changes a stored attribute of a record in this context, and before a record is
    // removed: the record still holds what it held before. Once per such write (a write of an equal
    // value changes nothing and says nothing here).
    void aboutToChange(Record *record);
    // One per write of a stored attribute of a record in this context, in write order, also when
    // the value did not change.
    void attributeWritten(Record *record, int attribute);
    void recordInserted(Record *record);
    void recordRemoved(Record *record);
    // Coalesced: once per turn of the event loop after any of the above.
    void changed();
    // After a save attempt that wrote something (or failed to).
    void saved(bool ok);
    // A save that no operation asked for (the autosave, a retry) failed while the saves before it
    // had succeeded: no one else will tell the user. The automatic attempts that follow go on in
    // the background and stay quiet until one of them succeeds, so that the user is told once per
    // failure, not after every retry; a save an operation asks for reports its own failure.
    void autosaveFailed(const QString &error);
    // Saves began or ended waiting for another connection (holdSaves(), releaseSaves()): while
    // they wait, nothing else may change the records (see savesHeld()).
    void savesHeldChanged();
    // The history was loaded: every record is now in memory, the indexes rebuilt, and records of
    // the lazily loaded types renumbered into the order a whole load gives.
    void historyLoaded();
    // Reading the history failed; what is in memory stays as it was. Once per read of the store,
    // not for the calls that meet a kept failure.
    void historyLoadFailed(const QString &error);

private:
    friend class Record;
    friend class RecordIndex;
    friend class SqliteStore;
    friend class StorePreload;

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
    // open() without saveWhenApplicationQuits(): touches nothing of the application object, so it
    // can run on another thread while that object is being made.
    static std::unique_ptr<ModelContext> load(const QString &path, StoreOpenError *error, StoreLoading loading);
    // Saves what is pending when the application quits; nothing while there is no application.
    void saveWhenApplicationQuits();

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

    template<class T>
    std::vector<qint64> rowKeysInMemory();
    // The same keys, and the records of them in that order.
    template<class T>
    void recordsByRowKey(std::vector<qint64> &keys, std::vector<Record *> &records);
    template<class T>
    void mergeHistory(std::vector<std::unique_ptr<T>> &rows);
    template<class T>
    void mergeRows(std::vector<std::unique_ptr<T>> &rows, bool withHistory);
    // Whether any attribute changed. The index follows each change unless it is to be made again.
    template<class T>
    bool overwriteFromRow(T &record, const T &row, bool updateIndex);
    // The last step of a merge: the rows read overwrite their records, the missing ones are adopted.
    void takeIn(const MergePlan &plan, MergeRows &rows);
    // While the history is incomplete: whether some stored task row has this id (names it as the
    // task it was copied from); the index then loads the history before it answers for the id. Each
    // id is asked of the store once: rows the context has not read are never written, so what they
    // hold cannot change until the history is loaded.
    bool storeMayHoldTaskId(const QUuid &id);
    bool storeMayHoldCopyOf(const QUuid &id);
    bool storeMayHold(QHash<QUuid, bool> &answers, bool (SqliteStore::*ask)(const QUuid &), const QUuid &id);

    void adopt(Record *record);
    void announceInsert(Record *record);
    void recordWritten(Record *record, int attribute, bool changed);
    void noteChange();
    void autosave();
    void eraseLive(Record *record);

    struct Journal
    {
        std::vector<std::function<void()>> undoWrites;
        std::vector<Record *> inserts;
        std::vector<Record *> pendingInserts;
        std::vector<Record *> pendingUpdates;
        std::vector<Record *> pendingDeletes;
    };

    QString m_path;
    std::unique_ptr<SqliteStore> m_sqlite;
    Stores m_stores;
    quint64 m_sequence = 0;
    std::vector<Record *> m_pendingInserts;
    std::vector<Record *> m_pendingUpdates;
    std::vector<Record *> m_pendingDeletes;
    StoreFaults m_faults;
    std::unique_ptr<Journal> m_journal;
    QString m_lastFetchError;
    std::function<void()> m_endHold;
    // A child of the context, so that it goes along when the context moves to another thread.
    QTimer m_autosave{this};
    int m_autosaveDelay = 0;
    int m_retryDelay = 0;
    // Many changes in one turn tell the listeners once.
    OncePerTurn m_changeTurn{this, [this] { Q_EMIT changed(); }};
    bool m_loadingHistory = false;
    // The history read on a thread of its own, and the writes to the store (saves, writes taken in
    // from another connection) counted when it began and since.
    struct PrefetchedHistory;
    std::shared_ptr<PrefetchedHistory> m_prefetched;
    std::future<void> m_prefetch;
    quint64 m_prefetchWrites = 0;
    quint64 m_storeWrites = 0;
    QDateTime m_recentFrom;
    // The last failed read of the history: its error and when it happened (invalid: none).
    QString m_historyError;
    QDateTime m_historyFailedAt;
    QString m_loggedHistoryError;
    // The store's answers for ids no task in memory holds, while the history is incomplete.
    QHash<QUuid, bool> m_storeHoldsTaskId;
    QHash<QUuid, bool> m_storeHoldsCopyOf;
    RecordIndex m_index{*this};
};
