#include "SqliteStore.h"

#include "SqliteColumns.h"

#include <algorithm>
#include <unordered_set>

using namespace StoreColumns;

template<class T, class Visit>
bool SqliteStore::readEach(const QString &where, const std::vector<qint64> &skip, Visit &&visit, QString *error)
{
    QString text = QStringLiteral("SELECT rowKey, %1 FROM %2").arg(columnList<T>(), QLatin1String(T::typeName));
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where;
    text += QStringLiteral(" ORDER BY rowKey");
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        if (error)
            *error = lastError();
        return false;
    }
    std::array<RecurringTexts, T::Attr::Count + 1> texts{};
    auto skipped = skip.begin();
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 rowKey = sqlite3_column_int64(statement, 0);
        // Both run in row-key order, so the keys to skip are met in turn.
        while (skipped != skip.end() && *skipped < rowKey)
            ++skipped;
        if (skipped != skip.end() && *skipped == rowKey)
            continue;
        auto record = std::make_unique<T>(LoadingRecord{});
        record->m_rowKey = rowKey;
        int index = 1;
        record->visitAttributesForLoading([statement, &index, &texts](int, auto &slot) {
            using V = std::decay_t<decltype(slot)>;
            const int column = index++;
            if constexpr (std::is_same_v<V, QString>) {
                slot = texts[size_t(column)].read(statement, column);
            } else if constexpr (std::is_same_v<V, OptionalText>) {
                if (sqlite3_column_type(statement, column) == SQLITE_NULL)
                    slot.reset();
                else
                    slot = texts[size_t(column)].read(statement, column);
            } else {
                Column<V>::read(statement, column, slot);
            }
        });
        if (!visit(std::move(record))) {
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = lastError();
        return false;
    }
    return true;
}

template<class T>
bool SqliteStore::readRows(const QString &where, const std::vector<qint64> &skip, std::vector<std::unique_ptr<T>> *out,
                           QString *error)
{
    return readEach<T>(
        where, skip,
        [out](std::unique_ptr<T> record) {
            out->push_back(std::move(record));
            return true;
        },
        error);
}

template<class T>
bool SqliteStore::loadType(ModelContext &context, QString *error)
{
    std::vector<std::unique_ptr<T>> rows;
    if (!readRows<T>(QString(), {}, &rows, error))
        return false;
    for (auto &row : rows)
        context.adoptLoaded(std::move(row));
    return true;
}

bool SqliteStore::loadInto(ModelContext &context, QString *error)
{
    for (const RecordType type : kAllTypes) {
        const bool ok = withType(
            type, [&](auto *tag) { return loadType<std::remove_pointer_t<decltype(tag)>>(context, error); });
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// Runs a statement whose first column is a row key and whose next three are a task's id, the id
// it was copied from and its lineage root, handing each row to `row`.
template<class Row>
bool eachTaskRow(sqlite3_stmt *statement, Row &&row)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QUuid ids[3];
        for (int i = 0; i < 3; ++i) {
            if (sqlite3_column_type(statement, i + 1) != SQLITE_NULL)
                Column<QUuid>::read(statement, i + 1, ids[i]);
        }
        row(sqlite3_column_int64(statement, 0), ids);
    }
    return rc == SQLITE_DONE;
}

} // namespace

bool SqliteStore::recentTaskKeys(const QDateTime &recentFrom, std::vector<qint64> *keys, QString *error)
{
    // The tasks the day's work reads, then everything the index must know of each of them: the
    // other tasks of its id (tasks by id), the tasks of its lineage's root and its parent (whether
    // the lineage began as a calendar task) and its copies (whether it was carried over), and of
    // those tasks the same, until nothing new comes.
    const char *const seeds[] = {
        // The recent days and everything planned later.
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem WHERE plannedDate >= ?1",
        // What a carry-over can take: unfinished, not deleted, not a calendar task, not handed on (no
        // live copy, and not marked carried over with a copy deleted since).
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem AS t"
        " WHERE statusRaw NOT IN ('completed', 'closedToday') AND deletedAt IS NULL AND sourceRaw <> 'calendar'"
        " AND NOT EXISTS (SELECT 1 FROM TaskItem AS c"
        " WHERE c.carriedOverFromTaskId = t.id COLLATE NOCASE"
        " AND (t.statusRaw = 'carriedOver' OR c.deletedAt IS NULL))",
        // Running tasks of any day, deleted ones included.
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
        " WHERE statusRaw NOT IN ('completed', 'closedToday') AND statusRaw = 'running'",
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
        " WHERE planningBacklogSourceId IS NOT NULL",
        // The tasks of the open time entries.
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
        " WHERE id COLLATE NOCASE IN (SELECT taskId FROM TimeEntry WHERE endedAt IS NULL)",
    };
    // The ids met in one round are asked for together (a JSON array): first only the row keys of
    // their tasks and copies, which the two indexes answer alone, then the ids of the rows not met
    // before. One task at a time, most of the work was the statement's own round trip and the
    // table reads of rows already known.
    const char
        *const relatedKeys = "SELECT rowKey FROM TaskItem WHERE id COLLATE NOCASE IN (SELECT value FROM json_each(?1))"
                             " UNION ALL SELECT rowKey FROM TaskItem"
                             " WHERE carriedOverFromTaskId COLLATE NOCASE IN (SELECT value FROM json_each(?1))";
    const char *const rowsByKey = "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
                                  " WHERE rowKey IN (SELECT value FROM json_each(?1))";

    std::unordered_set<qint64> found;
    std::unordered_set<QUuid, UuidHash> asked;
    std::vector<QUuid> toAsk;
    auto take = [&](qint64 rowKey, const QUuid(&ids)[3]) {
        if (!found.insert(rowKey).second)
            return;
        for (const QUuid &id : ids) {
            if (!id.isNull() && asked.insert(id).second)
                toAsk.push_back(id);
        }
    };
    auto fail = [&](sqlite3_stmt *statement) {
        if (error)
            *error = lastError();
        sqlite3_finalize(statement);
        return false;
    };
    for (const char *sql : seeds) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return fail(statement);
        if (sqlite3_bind_parameter_count(statement) > 0)
            Column<QDateTime>::bind(statement, 1, recentFrom);
        if (!eachTaskRow(statement, take))
            return fail(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_stmt *keysOf = nullptr;
    sqlite3_stmt *rowsOf = nullptr;
    auto failBoth = [&] {
        sqlite3_finalize(rowsOf);
        return fail(keysOf);
    };
    if (sqlite3_prepare_v2(m_db, relatedKeys, -1, &keysOf, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(m_db, rowsByKey, -1, &rowsOf, nullptr) != SQLITE_OK)
        return failBoth();
    while (!toAsk.empty()) {
        QByteArray ids("[");
        for (const QUuid &id : toAsk) {
            if (ids.size() > 1)
                ids += ',';
            ids += '"' + uuidText(id).toLatin1() + '"';
        }
        ids += ']';
        toAsk.clear();
        sqlite3_reset(keysOf);
        sqlite3_bind_text(keysOf, 1, ids.constData(), int(ids.size()), SQLITE_TRANSIENT);
        std::unordered_set<qint64> unknown;
        int rc;
        while ((rc = sqlite3_step(keysOf)) == SQLITE_ROW) {
            const qint64 rowKey = sqlite3_column_int64(keysOf, 0);
            if (!found.count(rowKey))
                unknown.insert(rowKey);
        }
        if (rc != SQLITE_DONE)
            return failBoth();
        if (unknown.empty())
            continue;
        QByteArray keyList("[");
        for (const qint64 rowKey : unknown) {
            if (keyList.size() > 1)
                keyList += ',';
            keyList += QByteArray::number(rowKey);
        }
        keyList += ']';
        sqlite3_reset(rowsOf);
        sqlite3_bind_text(rowsOf, 1, keyList.constData(), int(keyList.size()), SQLITE_TRANSIENT);
        if (!eachTaskRow(rowsOf, take))
            return failBoth();
    }
    sqlite3_finalize(rowsOf);
    sqlite3_finalize(keysOf);
    keys->assign(found.begin(), found.end());
    std::sort(keys->begin(), keys->end());
    return true;
}

namespace {

// The recent part is read in one read transaction, so that its statements see one saved state,
// and through a page cache of a few pages. The read visits some thousand pages about once each,
// all over the file (the walk probes whole indexes); with the usual cache every one of them lands
// in heap memory touched for the first time, which on a virtual machine costs several times the
// read of the page itself, while a small cache keeps reusing the same buffers and the few pages
// visited again are read again cheaply. The cache gets its usual size back afterwards.
class FrugalRead
{
public:
    explicit FrugalRead(sqlite3 *db)
        : m_db(db)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            m_cacheSize = QByteArray::number(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        if (!m_cacheSize.isEmpty())
            sqlite3_exec(db, "PRAGMA cache_size=32", nullptr, nullptr, nullptr);
        m_inTransaction = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~FrugalRead()
    {
        // A transaction left open would refuse every later save.
        if (m_inTransaction && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!m_cacheSize.isEmpty())
            sqlite3_exec(m_db, ("PRAGMA cache_size=" + m_cacheSize).constData(), nullptr, nullptr, nullptr);
    }
    FrugalRead(const FrugalRead &) = delete;
    FrugalRead &operator=(const FrugalRead &) = delete;

private:
    sqlite3 *m_db;
    QByteArray m_cacheSize;
    bool m_inTransaction = false;
};

} // namespace

bool SqliteStore::loadRecentInto(ModelContext &context, const QDateTime &recentFrom, QString *error)
{
    const FrugalRead frugal(m_db);
    std::vector<qint64> taskKeys;
    if (!recentTaskKeys(recentFrom, &taskKeys, error))
        return false;
    QString keyList;
    keyList.reserve(qsizetype(taskKeys.size()) * 8);
    for (const qint64 key : taskKeys) {
        if (!keyList.isEmpty())
            keyList += u',';
        keyList += QString::number(key);
    }
    std::vector<std::unique_ptr<TaskItem>> tasks;
    if (!readRows<TaskItem>(QStringLiteral("rowKey IN (%1)").arg(keyList), {}, &tasks, error))
        return false;
    for (auto &task : tasks)
        context.adoptLoaded(std::move(task));

    // Entries of the recent days and every open one. The instant is written as the store writes
    // dates, so the comparison is the one the index makes.
    std::vector<std::unique_ptr<TimeEntry>> entries;
    // Each half through its own index: with the two in one condition SQLite reads every row.
    const QString from = QString::number(double(recentFrom.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
    const QString recentEntries = QStringLiteral("rowKey IN (SELECT rowKey FROM TimeEntry WHERE startedAt >= %1"
                                                 " UNION ALL SELECT rowKey FROM TimeEntry WHERE endedAt IS NULL)")
                                      .arg(from);
    if (!readRows<TimeEntry>(recentEntries, {}, &entries, error))
        return false;
    for (auto &entry : entries)
        context.adoptLoaded(std::move(entry));

    for (const RecordType type : kAllTypes) {
        if (type == RecordType::TaskItem || type == RecordType::TimeEntry)
            continue;
        const bool ok = withType(
            type, [&](auto *tag) { return loadType<std::remove_pointer_t<decltype(tag)>>(context, error); });
        if (!ok)
            return false;
    }
    return true;
}

bool SqliteStore::readHistory(const std::vector<qint64> &taskKeysInMemory, const std::vector<qint64> &entryKeysInMemory,
                              History *history, QString *error)
{
    return readRows<TaskItem>(QString(), taskKeysInMemory, &history->tasks, error)
        && readRows<TimeEntry>(QString(), entryKeysInMemory, &history->entries, error);
}

bool SqliteStore::anyRow(const char *sql, const QUuid &id)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return true; // cannot tell: the caller then loads everything rather than miss a row
    }
    Column<QUuid>::bind(statement, 1, id);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc != SQLITE_DONE;
}

bool SqliteStore::holdsTaskId(const QUuid &id)
{
    return anyRow("SELECT 1 FROM TaskItem WHERE id = ?1 COLLATE NOCASE LIMIT 1", id);
}

bool SqliteStore::holdsCopyOf(const QUuid &id)
{
    return anyRow("SELECT 1 FROM TaskItem WHERE carriedOverFromTaskId = ?1 COLLATE NOCASE LIMIT 1", id);
}

// ---- A connection of its own

std::unique_ptr<SqliteStore> SqliteStore::connectForReading(const QString &path, QString *error)
{
    const QByteArray file = path.toUtf8();
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db));
    if (rc != SQLITE_OK) {
        if (error)
            *error = store->lastError();
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // A reader never checkpoints on closing: the application's connection does that.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return store;
}

bool SqliteStore::beginRead(QString *error)
{
    return exec("BEGIN", error);
}

void SqliteStore::endRead()
{
    exec("COMMIT", nullptr);
}

std::unique_ptr<SqliteStore> SqliteStore::connectForWriting(const QString &path, QString *error)
{
    const QByteArray file = path.toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db));
    if (rc != SQLITE_OK) {
        if (error)
            *error = store->lastError();
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // The application's own saves are short; taking the write transaction waits for one to end.
    sqlite3_busy_timeout(db, 5000);
    return store;
}

bool SqliteStore::beginWrite(QString *error)
{
    return exec("BEGIN IMMEDIATE", error);
}

bool SqliteStore::commit(QString *error)
{
    if (exec("COMMIT", error))
        return true;
    rollBack();
    return false;
}

void SqliteStore::rollBack()
{
    exec("ROLLBACK", nullptr);
}

std::optional<qint64> SqliteStore::rowCount(RecordType type, QString *error)
{
    const QByteArray sql = withType(type, [](auto *tag) {
        return QByteArray("SELECT COUNT(*) FROM ") + std::remove_pointer_t<decltype(tag)>::typeName;
    });
    sqlite3_stmt *statement = nullptr;
    std::optional<qint64> count;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    if (!count && error)
        *error = lastError();
    sqlite3_finalize(statement);
    return count;
}

bool SqliteStore::eachRow(RecordType type, const std::function<bool(const Record &)> &visit, QString *error)
{
    return withType(type, [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return readEach<T>(
            QString(), {}, [&visit](std::unique_ptr<T> record) { return visit(*record); }, error);
    });
}

bool SqliteStore::eachId(RecordType type, const std::function<void(const QUuid &, qint64)> &visit, QString *error)
{
    const QByteArray sql = withType(type, [](auto *tag) {
        return QByteArray("SELECT rowKey, id FROM ") + std::remove_pointer_t<decltype(tag)>::typeName
            + " ORDER BY rowKey";
    });
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        if (error)
            *error = lastError();
        sqlite3_finalize(statement);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QUuid id;
        Column<QUuid>::read(statement, 1, id);
        visit(id, sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = lastError();
        return false;
    }
    return true;
}

std::unique_ptr<Record> SqliteStore::readRow(RecordType type, qint64 rowKey, QString *error)
{
    std::unique_ptr<Record> found;
    const QString where = QStringLiteral("rowKey = %1").arg(rowKey);
    const bool read = withType(type, [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return readEach<T>(
            where, {},
            [&found](std::unique_ptr<T> record) {
                found = std::move(record);
                return false;
            },
            error);
    });
    return read ? std::move(found) : nullptr;
}

bool SqliteStore::insertRow(Record &record, QString *error)
{
    return writeRow(&record, true, error);
}

bool SqliteStore::updateRow(Record &record, QString *error)
{
    return writeRow(&record, false, error);
}

qint64 SqliteStore::rowKeyOf(const Record &record)
{
    return record.m_rowKey;
}

bool SqliteStore::readMissingRows(const QDateTime &recentFrom,
                                  const std::array<std::vector<qint64>, kRecordTypeCount> &inMemory,
                                  std::array<std::vector<std::unique_ptr<Record>>, kRecordTypeCount> *rows,
                                  QString *error)
{
    const FrugalRead frugal(m_db);
    for (const RecordType type : kAllTypes) {
        QString where;
        if (recentFrom.isValid() && type == RecordType::TaskItem) {
            std::vector<qint64> taskKeys;
            if (!recentTaskKeys(recentFrom, &taskKeys, error))
                return false;
            QStringList keys;
            for (const qint64 key : taskKeys)
                keys << QString::number(key);
            where = QStringLiteral("rowKey IN (%1)").arg(keys.join(u','));
        } else if (recentFrom.isValid() && type == RecordType::TimeEntry) {
            const QString from = QString::number(double(recentFrom.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
            where = QStringLiteral("rowKey IN (SELECT rowKey FROM TimeEntry WHERE startedAt >= %1"
                                   " UNION ALL SELECT rowKey FROM TimeEntry WHERE endedAt IS NULL)")
                        .arg(from);
        }
        std::vector<std::unique_ptr<Record>> &out = (*rows)[size_t(type)];
        const bool read = withType(type, [&](auto *tag) {
            using T = std::remove_pointer_t<decltype(tag)>;
            return readEach<T>(
                where, inMemory[size_t(type)],
                [&out](std::unique_ptr<T> record) {
                    out.push_back(std::move(record));
                    return true;
                },
                error);
        });
        if (!read)
            return false;
    }
    return true;
}
