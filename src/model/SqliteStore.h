#pragma once

#include "ModelContext.h"

#include <QString>

#include <memory>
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
class SqliteStore
{
public:
    static constexpr int kSchemaVersion = 1;

    ~SqliteStore();

    static std::unique_ptr<SqliteStore> open(const QString &path, StoreOpenError *error);

    // Materialises every stored row into the context, each type in row-key order.
    bool loadInto(ModelContext &context, QString *error);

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
    bool writeRow(Record *record, bool insert, QString *error);
    bool deleteRow(Record *record, QString *error);
    template<class T>
    bool loadType(ModelContext &context, QString *error);

    sqlite3 *m_db = nullptr;
    std::array<Statements, kRecordTypeCount> m_statements{};
};
