#include "ModelContext.h"

#include "Clock.h"
#include "SqliteStore.h"
#include "UserCalendar.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {
constexpr int kDefaultAutosaveDelayMs = 1000;
// After a failed save the next attempt waits this long, twice as long after every further failure,
// up to the longest wait (never less than the autosave delay): a full disk is tried again within
// seconds of space being freed, without hammering the disk while it stays full. The attempts are
// quiet (see autosaveFailed), so a short wait costs the user nothing.
constexpr int kFirstRetryDelayMs = 2000;
constexpr int kLongestRetryDelayMs = 10000;

} // namespace

void Record::attributeWritten(int attribute, bool changed)
{
    m_context->recordWritten(this, attribute, changed);
}

void Record::aboutToChange()
{
    if (!m_removed)
        Q_EMIT m_context->aboutToChange(this);
}

bool Record::isJournalling() const
{
    return m_context->isJournalling();
}

void Record::journal(std::function<void()> undo)
{
    m_context->m_journal->undoWrites.push_back(std::move(undo));
}

ModelContext::ModelContext(QString path, std::unique_ptr<SqliteStore> store)
    : m_path(std::move(path))
    , m_sqlite(std::move(store))
{
    m_autosave.setSingleShot(true);
    m_autosaveDelay = kDefaultAutosaveDelayMs;
    connect(&m_autosave, &QTimer::timeout, this, &ModelContext::autosave);
}

void ModelContext::saveWhenApplicationQuits()
{
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // A writer still at work is ended first, so that what waited is written.
            if (m_endHold) {
                const std::function<void()> endNow = m_endHold;
                endNow();
            }
            autosave();
        });
}

void ModelContext::holdSaves(std::function<void()> endNow)
{
    const bool wasHeld = savesHeld();
    m_endHold = std::move(endNow);
    if (!wasHeld)
        Q_EMIT savesHeldChanged();
}

void ModelContext::releaseSaves()
{
    if (!m_endHold)
        return;
    m_endHold = nullptr;
    if (hasChanges())
        autosave();
    Q_EMIT savesHeldChanged();
}

template<class T>
bool ModelContext::overwriteFromRow(T &record, const T &row, bool updateIndex)
{
    // The row's values, attribute by attribute, straight into the slots: the store holds them, so
    // nothing is pending, but every reader hears of the write.
    quint64 changed = 0;
    record.visitAttributePairsForLoading(row, [&changed](int index, auto &slot, const auto &value) {
        if (!(slot == value)) {
            slot = value;
            changed |= quint64(1) << index;
        }
    });
    for (int index = 0; changed >> index; ++index) {
        if (!(changed & (quint64(1) << index)))
            continue;
        if (updateIndex)
            m_index.written(&record, index);
        Q_EMIT attributeWritten(&record, index);
    }
    return changed != 0;
}

bool ModelContext::mergeStoreWrites(const std::array<std::vector<qint64>, kRecordTypeCount> &updated, QString *error)
{
    const MergePlan plan = planMerge();
    MergeRows rows;
    if (!readMerge(*m_sqlite, plan, updated, &rows, error))
        return false;
    takeIn(plan, rows);
    return true;
}

ModelContext::MergePlan ModelContext::planMerge()
{
    MergePlan plan;
    plan.recentFrom = m_recentFrom;
    plan.sequence = m_sequence;
    std::apply(
        [&](auto &...stores) {
            auto keys = [&](auto &typeStore) {
                using T = typename std::decay_t<decltype(typeStore)>::Type;
                recordsByRowKey<T>(plan.inMemory[size_t(T::staticType)], plan.recordsInMemory[size_t(T::staticType)]);
            };
            (keys(stores), ...);
        },
        m_stores);
    return plan;
}

bool ModelContext::readMerge(SqliteStore &store, const MergePlan &plan,
                             const std::array<std::vector<qint64>, kRecordTypeCount> &updated, MergeRows *rows,
                             QString *error)
{
    QString detail;
    if (!store.readMissingRows(plan.recentFrom, plan.inMemory, &rows->missing, &detail)) {
        if (error)
            *error = detail;
        return false;
    }
    // The rows of the records in memory that the other connection wrote over.
    for (size_t type = 0; type < kRecordTypeCount; ++type) {
        std::vector<qint64> again;
        std::set_intersection(plan.inMemory[type].begin(), plan.inMemory[type].end(), updated[type].begin(),
                              updated[type].end(), std::back_inserter(again));
        for (const qint64 key : again) {
            std::unique_ptr<Record> row = store.readRow(RecordType(type), key, &detail);
            if (!detail.isEmpty()) {
                if (error)
                    *error = detail;
                return false;
            }
            if (row)
                rows->again[type].push_back(std::move(row));
        }
    }
    return true;
}

bool ModelContext::applyMerge(const MergePlan &plan, MergeRows &rows,
                              const std::array<std::vector<qint64>, kRecordTypeCount> &updated, QString *error)
{
    if (plan.sequence != m_sequence || plan.recentFrom != m_recentFrom)
        return mergeStoreWrites(updated, error);
    takeIn(plan, rows);
    return true;
}

void ModelContext::takeIn(const MergePlan &plan, MergeRows &rows)
{
    // The other connection wrote: a history read ahead before this may lack or repeat its rows.
    ++m_storeWrites;
    // Rows that come in renumber their types and may settle the index differently: the index is
    // then made again and every live list with it. Rows that only changed keep the index current
    // write by write, as an edit does, so that a few changed records cost no more than a few edits.
    bool adopting = false;
    for (const auto &missing : rows.missing)
        adopting = adopting || !missing.empty();
    bool anyChanged = false;
    std::apply(
        [&](auto &...stores) {
            auto overwrite = [&](auto &typeStore) {
                using T = typename std::decay_t<decltype(typeStore)>::Type;
                std::vector<std::unique_ptr<Record>> &again = rows.again[size_t(T::staticType)];
                if (again.empty())
                    return;
                // The rows read and the plan's records are both in row-key order: each row finds its
                // records (the deleted ones aside) by halving, so that a few rows written over cost a
                // few look-ups, not a walk over every record of the type (a cache miss each, tens of
                // milliseconds at ten years of history).
                const std::vector<qint64> &keys = plan.inMemory[size_t(T::staticType)];
                const std::vector<Record *> &records = plan.recordsInMemory[size_t(T::staticType)];
                auto from = keys.begin();
                for (const std::unique_ptr<Record> &row : again) {
                    const qint64 key = row->m_rowKey;
                    from = std::lower_bound(from, keys.end(), key);
                    for (auto at = from; at != keys.end() && *at == key; ++at) {
                        auto *record = static_cast<T *>(records[size_t(at - keys.begin())]);
                        if (record->m_removed || record->m_rowKey != key)
                            continue;
                        anyChanged = overwriteFromRow(*record, static_cast<const T &>(*row), !adopting) || anyChanged;
                    }
                }
            };
            (overwrite(stores), ...);
        },
        m_stores);
    // What the store was asked about ids may have changed with the rows written.
    m_storeHoldsTaskId = {};
    m_storeHoldsCopyOf = {};
    if (!adopting) {
        // Nothing came in; when nothing changed either (an archive of the store itself) no reader
        // has anything to read again.
        if (anyChanged)
            noteChange();
        return;
    }
    m_loadingHistory = true;
    std::apply(
        [&](auto &...stores) {
            auto merge = [&](auto &typeStore) {
                using T = typename std::decay_t<decltype(typeStore)>::Type;
                std::vector<std::unique_ptr<T>> adopted;
                for (auto &row : rows.missing[size_t(T::staticType)])
                    adopted.emplace_back(static_cast<T *>(row.release()));
                mergeRows(adopted, false);
            };
            (merge(stores), ...);
        },
        m_stores);
    m_index.rebuild();
    m_loadingHistory = false;
    Q_EMIT historyLoaded();
    noteChange();
}

ModelContext::~ModelContext() = default;

QString ModelContext::defaultStorePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Lumenrake.sqlite"));
}

std::unique_ptr<ModelContext> ModelContext::open(const QString &path, StoreOpenError *error, StoreLoading loading)
{
    auto context = load(path, error, loading);
    if (context)
        context->saveWhenApplicationQuits();
    return context;
}

std::unique_ptr<ModelContext> ModelContext::load(const QString &path, StoreOpenError *error, StoreLoading loading)
{
    auto store = SqliteStore::open(path, error);
    if (!store)
        return nullptr;
    SqliteStore *sqlite = store.get();
    std::unique_ptr<ModelContext> context(new ModelContext(path, std::move(store)));
    QString detail;
    if (loading == StoreLoading::recent) {
        const UserCalendar &calendar = UserCalendar::current();
        context->m_recentFrom = calendar.startOfDay(calendar.dayOf(Clock::now()).addDays(-kRecentHistoryDays));
    }
    // The indexes see every record as it arrives, so they are built in the loading pass.
    context->m_index.beginLoading();
    const bool loaded = context->m_recentFrom.isValid()
        ? sqlite->loadRecentInto(*context, context->m_recentFrom, &detail)
        : sqlite->loadInto(*context, &detail);
    context->m_index.finishLoading();
    if (!loaded) {
        if (error)
            *error = StoreOpenError{StoreOpenError::Kind::CannotOpen, path, detail};
        return nullptr;
    }
    return context;
}

template<class T>
std::vector<qint64> ModelContext::rowKeysInMemory()
{
    // Deleted records count too: until the next save their rows are still there.
    std::vector<qint64> keys;
    keys.reserve(store<T>().owned.size());
    for (const auto &record : store<T>().owned) {
        if (record->m_rowKey != 0)
            keys.push_back(record->m_rowKey);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

template<class T>
void ModelContext::recordsByRowKey(std::vector<qint64> &keys, std::vector<Record *> &records)
{
    // Deleted records count too: until the next save their rows are still there.
    std::vector<std::pair<qint64, Record *>> pairs;
    pairs.reserve(store<T>().owned.size());
    for (const auto &record : store<T>().owned) {
        if (record->m_rowKey != 0)
            pairs.emplace_back(record->m_rowKey, record.get());
    }
    // Stable: the records of one key stay in the order they arrived.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    keys.clear();
    records.clear();
    keys.reserve(pairs.size());
    records.reserve(pairs.size());
    for (const auto &[key, record] : pairs) {
        keys.push_back(key);
        records.push_back(record);
    }
}

template<class T>
void ModelContext::mergeHistory(std::vector<std::unique_ptr<T>> &rows)
{
    mergeRows(rows, true);
}

template<class T>
void ModelContext::mergeRows(std::vector<std::unique_ptr<T>> &rows, bool withHistory)
{
    TypeStore<T> &typeStore = store<T>();
    const size_t before = typeStore.live.size();
    typeStore.live.reserve(before + rows.size());
    typeStore.owned.reserve(typeStore.owned.size() + rows.size());
    for (auto &row : rows) {
        row->m_context = this;
        row->m_cameWithHistory = withHistory;
        typeStore.live.push_back(row.get());
        typeStore.owned.push_back(std::move(row));
    }
    // A whole load meets the stored rows by row key and then what was inserted since; rows saved
    // since the open got keys above every row that was there, so the order by key (unsaved ones
    // last, as they came) is that order.
    auto key = [](const T *record) {
        return record->m_rowKey != 0 ? record->m_rowKey : std::numeric_limits<qint64>::max();
    };
    const auto earlier = [&key](const T *a, const T *b) {
        const qint64 x = key(a);
        const qint64 y = key(b);
        return x != y ? x < y : a->sequence() < b->sequence();
    };
    // The records in memory are in that order already and the rows come from the store in key
    // order: one merge of the two puts them in order, where sorting the whole list again took most
    // of the turn that takes ten years of rows in. Either part out of order is sorted first.
    const auto middle = typeStore.live.begin() + qsizetype(before);
    if (!std::is_sorted(typeStore.live.begin(), middle, earlier))
        std::stable_sort(typeStore.live.begin(), middle, earlier);
    if (!std::is_sorted(middle, typeStore.live.end(), earlier))
        std::stable_sort(middle, typeStore.live.end(), earlier);
    std::inplace_merge(typeStore.live.begin(), middle, typeStore.live.end(), earlier);
    for (T *record : typeStore.live)
        record->m_sequence = ++m_sequence;
}

struct ModelContext::PrefetchedHistory
{
    bool read = false;
    SqliteStore::History history;
};

void ModelContext::prefetchHistory()
{
    if (isHistoryComplete() || m_loadingHistory || m_prefetch.valid() || m_faults.fetch
        || m_path == QLatin1String(":memory:") || m_historyFailedAt.isValid())
        return;
    m_prefetchWrites = m_storeWrites;
    m_prefetched = std::make_shared<PrefetchedHistory>();
    m_prefetch = std::async(std::launch::async,
                            [prefetched = m_prefetched, path = m_path, tasks = rowKeysInMemory<TaskItem>(),
                             entries = rowKeysInMemory<TimeEntry>()] {
                                // A failure here is left to the read ensureHistoryLoaded() then makes, which reports it.
                                if (std::unique_ptr<SqliteStore> store = SqliteStore::connectForReading(path, nullptr))
                                    prefetched->read = store->readHistory(tasks, entries, &prefetched->history,
                                                                          nullptr);
                            });
}

bool ModelContext::ensureHistoryLoaded(QString *error)
{
    if (isHistoryComplete() || m_loadingHistory)
        return true;
    // A clock set back counts as time passed: the failure must not be kept for longer than meant.
    const QDateTime now = Clock::now();
    if (m_historyFailedAt.isValid() && std::abs(m_historyFailedAt.secsTo(now)) < kHistoryRetrySeconds) {
        if (error)
            *error = m_historyError;
        return false;
    }
    QString detail;
    SqliteStore::History history;
    bool prefetched = false;
    if (m_prefetch.valid()) {
        m_prefetch.get();
        prefetched = m_prefetched->read && m_storeWrites == m_prefetchWrites;
        if (prefetched)
            history = std::move(m_prefetched->history);
        m_prefetched.reset();
    }
    if (!prefetched
        && !m_sqlite->readHistory(rowKeysInMemory<TaskItem>(), rowKeysInMemory<TimeEntry>(), &history, &detail)) {
        if (detail != m_loggedHistoryError) {
            qWarning("Lumenrake: the history could not be read: %s", qUtf8Printable(detail));
            m_loggedHistoryError = detail;
        }
        m_historyError = detail;
        m_historyFailedAt = now;
        if (error)
            *error = detail;
        Q_EMIT historyLoadFailed(detail);
        return false;
    }
    m_historyError.clear();
    m_historyFailedAt = QDateTime();
    m_loggedHistoryError.clear();
    m_loadingHistory = true;
    mergeHistory(history.tasks);
    mergeHistory(history.entries);
    m_recentFrom = QDateTime();
    m_storeHoldsTaskId = {};
    m_storeHoldsCopyOf = {};
    m_index.rebuild();
    m_loadingHistory = false;
    Q_EMIT historyLoaded();
    return true;
}

QString ModelContext::historyUnreadableText()
{
    return QStringLiteral("保存されている過去の記録を読み込めません");
}

QString ModelContext::diskFullText()
{
    return QStringLiteral("ディスクの空き容量が足りません。不要なファイルを削除して空き容量を増やしてください。"
                          "空きができしだい、変更は自動で保存されます。");
}

// An answer that was "yes" may later be stale (the row was a loaded task whose id has changed since),
// which only costs a load of the history that was not needed; a "no" stays true for the rows not
// read, and a task given the id later is in memory, where the index finds it first.
bool ModelContext::storeMayHold(QHash<QUuid, bool> &answers, bool (SqliteStore::*ask)(const QUuid &), const QUuid &id)
{
    if (isHistoryComplete())
        return false;
    auto known = answers.constFind(id);
    if (known == answers.cend())
        known = answers.insert(id, (m_sqlite.get()->*ask)(id));
    return *known;
}

bool ModelContext::storeMayHoldTaskId(const QUuid &id)
{
    return storeMayHold(m_storeHoldsTaskId, &SqliteStore::holdsTaskId, id);
}

bool ModelContext::storeMayHoldCopyOf(const QUuid &id)
{
    return storeMayHold(m_storeHoldsCopyOf, &SqliteStore::holdsCopyOf, id);
}

void ModelContext::adopt(Record *record)
{
    Q_ASSERT(!record->m_context);
    record->m_context = this;
    record->m_sequence = ++m_sequence;
    m_pendingInserts.push_back(record);
    if (m_journal)
        m_journal->inserts.push_back(record);
}

void ModelContext::announceInsert(Record *record)
{
    m_index.inserted(record);
    Q_EMIT recordInserted(record);
    noteChange();
}

void ModelContext::eraseLive(Record *record)
{
    std::apply(
        [record](auto &...stores) {
            auto eraseFrom = [record](auto &typeStore) {
                using T = typename std::decay_t<decltype(typeStore)>::Type;
                if (record->recordType() != T::staticType)
                    return;
                auto &live = typeStore.live;
                live.erase(std::find(live.begin(), live.end(), static_cast<T *>(record)));
            };
            (eraseFrom(stores), ...);
        },
        m_stores);
}

void ModelContext::remove(Record *record)
{
    if (!record || record->m_context != this || record->m_removed)
        return;
    Q_ASSERT_X(!m_journal, "ModelContext::remove", "a deletion cannot be rolled back");
    Q_EMIT aboutToChange(record);
    record->m_removed = true;
    eraseLive(record);
    if (record->m_rowKey == 0) {
        // Never saved: it simply no longer needs inserting.
        m_pendingInserts.erase(std::remove(m_pendingInserts.begin(), m_pendingInserts.end(), record),
                               m_pendingInserts.end());
    } else {
        m_pendingDeletes.push_back(record);
    }
    if (record->m_dirty) {
        record->m_dirty = false;
        record->m_changedAttributes = 0;
        m_pendingUpdates.erase(std::remove(m_pendingUpdates.begin(), m_pendingUpdates.end(), record),
                               m_pendingUpdates.end());
    }
    m_index.removed(record);
    Q_EMIT recordRemoved(record);
    noteChange();
}

void ModelContext::recordWritten(Record *record, int attribute, bool changed)
{
    if (changed && !record->m_removed && record->m_rowKey != 0) {
        record->m_changedAttributes |= quint64(1) << attribute;
        if (!record->m_dirty) {
            record->m_dirty = true;
            m_pendingUpdates.push_back(record);
        }
    }
    m_index.written(record, attribute);
    Q_EMIT attributeWritten(record, attribute);
    noteChange();
}

void ModelContext::autosave()
{
    // A retry after a failure (whoever's save failed) belongs to a failure the user was told of.
    const bool failing = m_retryDelay != 0;
    QString error;
    if (!save(&error) && !failing)
        Q_EMIT autosaveFailed(error);
}

void ModelContext::noteChange()
{
    // A change while a retry waits brings the attempt forward to the usual delay.
    if (hasChanges() && (!m_autosave.isActive() || m_autosave.remainingTime() > m_autosaveDelay))
        m_autosave.start(m_autosaveDelay);
    m_changeTurn.schedule();
}

bool ModelContext::hasChanges() const
{
    return !m_pendingInserts.empty() || !m_pendingUpdates.empty() || !m_pendingDeletes.empty();
}

bool ModelContext::save(QString *error)
{
    if (m_endHold) {
        // Another connection holds the store: what is pending is written once it is done.
        if (hasChanges())
            m_autosave.start(std::max(m_autosaveDelay, kFirstRetryDelayMs));
        return true;
    }
    m_autosave.stop();
    if (!hasChanges()) {
        m_retryDelay = 0;
        return true;
    }
    QString detail;
    const SqliteStore::Changes changes{m_pendingInserts, m_pendingUpdates, m_pendingDeletes};
    if (!m_sqlite->write(changes, m_faults.save, &detail)) {
        if (error)
            *error = detail;
        const int longest = std::max(kLongestRetryDelayMs, m_autosaveDelay);
        m_retryDelay = m_retryDelay == 0 ? std::max(kFirstRetryDelayMs, m_autosaveDelay)
                                         : std::min(longest, m_retryDelay * 2);
        m_autosave.start(m_retryDelay);
        Q_EMIT saved(false);
        return false;
    }
    m_retryDelay = 0;
    ++m_storeWrites;
    for (Record *record : m_pendingUpdates) {
        record->m_dirty = false;
        record->m_changedAttributes = 0;
    }
    m_pendingInserts.clear();
    m_pendingUpdates.clear();
    m_pendingDeletes.clear();
    Q_EMIT saved(true);
    return true;
}

void ModelContext::beginJournal()
{
    Q_ASSERT(!m_journal);
    m_journal = std::make_unique<Journal>();
    m_journal->pendingInserts = m_pendingInserts;
    m_journal->pendingUpdates = m_pendingUpdates;
    m_journal->pendingDeletes = m_pendingDeletes;
}

void ModelContext::commitJournal()
{
    m_journal.reset();
}

void ModelContext::rollBackJournal()
{
    if (!m_journal)
        return;
    // Taken first, so that the writes and removals below are not journalled themselves.
    const std::unique_ptr<Journal> journal = std::move(m_journal);
    for (auto undo = journal->undoWrites.rbegin(); undo != journal->undoWrites.rend(); ++undo)
        (*undo)();
    for (auto inserted = journal->inserts.rbegin(); inserted != journal->inserts.rend(); ++inserted)
        remove(*inserted);
    for (Record *record : m_pendingUpdates) {
        record->m_dirty = false;
        record->m_changedAttributes = 0;
    }
    m_pendingInserts = std::move(journal->pendingInserts);
    m_pendingUpdates = std::move(journal->pendingUpdates);
    m_pendingDeletes = std::move(journal->pendingDeletes);
    // Which of their attributes had changed before the batch is not kept: they write every column,
    // which holds the values as they were then.
    for (Record *record : m_pendingUpdates) {
        record->m_dirty = true;
        record->m_changedAttributes = ~quint64(0);
    }
}

void ModelContext::setAutosaveDelay(int milliseconds)
{
    m_autosaveDelay = milliseconds;
}
