#pragma once

#include "ModelContext.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The on-disk form of the model: one SQLite table per record type, named as the type, with an
// integer row key followed by one column per stored attribute in declaration order.
//   UUIDs  TEXT, 36 characters, upper case
//   texts  TEXT
//   dates  REAL, seconds since 1970-01-01 00:00 UTC (millisecond precision)
//   integers and Booleans  INTEGER (Booleans 0 or 1)
//   sortOrder  REAL (NULL stands for NaN)
// Absent values are NULL. PRAGMA user_version holds the schema version.
//
// Indexes the store creates (when missing, at every open) for reading the recent part of a long
// history without a pass over it; `id` stays non-unique:
//   TaskItem_plannedDate             TaskItem(plannedDate)
//   TaskItem_id                      TaskItem(id COLLATE NOCASE)
//   TaskItem_carriedOverFromTaskId   TaskItem(carriedOverFromTaskId COLLATE NOCASE)
//   TaskItem_unfinished              TaskItem(statusRaw) WHERE statusRaw NOT IN ('completed', 'closedToday')
//   TaskItem_planningBacklogSourceId TaskItem(planningBacklogSourceId) WHERE planningBacklogSourceId IS NOT NULL
//   TimeEntry_startedAt              TimeEntry(startedAt)
//   TimeEntry_open                   TimeEntry(taskId) WHERE endedAt IS NULL
//   TaskItem_carryOverCandidates     TaskItem(id COLLATE NOCASE, carriedOverFromTaskId, carryOverRootTaskId,
//                                    statusRaw, deletedAt, sourceRaw) WHERE statusRaw NOT IN ('completed',
//                                    'closedToday') AND deletedAt IS NULL AND sourceRaw <> 'calendar'
class SqliteStore
{
public:
    static constexpr int kSchemaVersion = 1;

    ~SqliteStore();

    static std::unique_ptr<SqliteStore> open(const QString &path, StoreOpenError *error);

    // Materialises every stored row into the context, each type in row-key order.
    bool loadInto(ModelContext &context, QString *error);
    // The same, but of the tasks and time entries only those StoreLoading::recent names, with
    // `recentFrom` as the first instant of the recent days.
    bool loadRecentInto(ModelContext &context, const QDateTime &recentFrom, QString *error);

    // The task and time entry rows whose row keys are not in memory, each type in row-key order,
    // built but not yet handed to the context.
    struct History
    {
        std::vector<std::unique_ptr<TaskItem>> tasks;
        std::vector<std::unique_ptr<TimeEntry>> entries;
    };
    bool readHistory(const std::vector<qint64> &taskKeysInMemory, const std::vector<qint64> &entryKeysInMemory,
                     History *history, QString *error);

    // ---- A connection of its own, for long reads and writes on a worker thread (a connection
    // belongs to the thread that uses it). The archive streams rows out of it and the import
    // writes rows into it, record by record, so that neither holds the history in memory.

    // Opens the existing store at `path` for reading, without creating or changing anything.
    static std::unique_ptr<SqliteStore> connectForReading(const QString &path, QString *error);
    // The same for writing rows into the existing tables.
    static std::unique_ptr<SqliteStore> connectForWriting(const QString &path, QString *error);
    // A read transaction: every statement sees one saved state until endRead().
    bool beginRead(QString *error);
    void endRead();
    // A write transaction, taken at once so that no one else writes until commit() or rollBack().
    bool beginWrite(QString *error);
    // On failure the transaction is rolled back.
    bool commit(QString *error);
    void rollBack();
    // The number of rows of a type.
    std::optional<qint64> rowCount(RecordType type, QString *error);
    // Hands every row of a type to `visit`, one at a time in row-key order, as an object in no
    // context that lives only for the call; stops (and succeeds) when `visit` returns false.
    bool eachRow(RecordType type, const std::function<bool(const Record &)> &visit, QString *error);
    // The id and row key of every row of a type, in row-key order.
    bool eachId(RecordType type, const std::function<void(const QUuid &, qint64)> &visit, QString *error);
    // One row as an object in no context, carrying its row key; null when there is none.
    std::unique_ptr<Record> readRow(RecordType type, qint64 rowKey, QString *error);
    // Writes a record in no context as a new row (whose key it then carries), or over its row.
    bool insertRow(Record &record, QString *error);
    bool updateRow(Record &record, QString *error);
    // The row key a record carries (0 when it has none).
    static qint64 rowKeyOf(const Record &record);

    // After another connection wrote: the rows a context lacks that an open would have read. Of
    // the tasks and time entries those a StoreLoading::recent open from `recentFrom` reads (every
    // row when `recentFrom` is invalid), of the other types every row; rows whose keys are in the
    // sorted per-type `inMemory` are skipped. Each type in row-key order.
    bool readMissingRows(const QDateTime &recentFrom, const std::array<std::vector<qint64>, kRecordTypeCount> &inMemory,
                         std::array<std::vector<std::unique_ptr<Record>>, kRecordTypeCount> *rows, QString *error);

    // Whether some task row holds this id, or names it as the task it was copied from.
    bool holdsTaskId(const QUuid &id);
    bool holdsCopyOf(const QUuid &id);

    struct Changes
    {
        const std::vector<Record *> &inserts;
        const std::vector<Record *> &updates;
        const std::vector<Record *> &deletes;
    };
    // Writes the changes in one transaction; on failure rolls back and leaves every record's row
    // key as it was before the call.
    bool write(const Changes &changes, const std::function<std::optional<QString>()> &fault, QString *error);

    // The CREATE TABLE statement of a record type.
    static QString createTableSql(RecordType type);

private:
    struct Statements
    {
        sqlite3_stmt *insert = nullptr;
        sqlite3_stmt *update = nullptr;
        sqlite3_stmt *remove = nullptr;
    };

    explicit SqliteStore(sqlite3 *db);
    bool exec(const char *sql, QString *error);
    QString lastError() const;
    Statements &statements(RecordType type);
    // The UPDATE of just the columns in `attributes` (one bit per attribute number, not all of
    // them), prepared the first time it is needed; null when it cannot be prepared or when too many
    // different sets were asked for already (the whole row's UPDATE then serves).
    sqlite3_stmt *partialUpdate(RecordType type, quint64 attributes);
    bool writeRow(Record *record, bool insert, QString *error);
    bool deleteRow(Record *record, QString *error);
    template<class T>
    bool loadType(ModelContext &context, QString *error);
    // Builds the rows of one type that `where` selects (an SQL condition, or empty for every row),
    // in row-key order, skipping the row keys in the sorted `skip`.
    template<class T, class Visit>
    bool readEach(const QString &where, const std::vector<qint64> &skip, Visit &&visit, QString *error);
    template<class T>
    bool readRows(const QString &where, const std::vector<qint64> &skip, std::vector<std::unique_ptr<T>> *out,
                  QString *error);
    bool recentTaskKeys(const QDateTime &recentFrom, std::vector<qint64> *keys, QString *error);
    bool anyRow(const char *sql, const QUuid &id);
    void createIndexes();

    sqlite3 *m_db = nullptr;
    std::array<Statements, kRecordTypeCount> m_statements{};
    std::array<std::unordered_map<quint64, sqlite3_stmt *>, kRecordTypeCount> m_partialUpdates;
};
