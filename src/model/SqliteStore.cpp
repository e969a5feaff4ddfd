#include "SqliteStore.h"

#include "ModelContext.h"
#include "SqliteColumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <variant>

using namespace StoreColumns;

namespace {

bool looksLikeSqlite(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return true; // a new or empty file becomes a new store
    if (!file.open(QIODevice::ReadOnly))
        return true; // let SQLite report why it cannot be read
    static const QByteArray magic("SQLite format 3\0", 16);
    return file.read(16) == magic;
}

QString errorText(sqlite3 *db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

StoreOpenError::Kind errorKind(sqlite3 *db)
{
    return (sqlite3_errcode(db) & 0xff) == SQLITE_NOTADB ? StoreOpenError::Kind::NotADatabase
                                                         : StoreOpenError::Kind::CannotOpen;
}

// What an existing file holds, as far as opening it is concerned.
enum class StoreLayout {
    empty,      // no tables at all: it may become a new store
    incomplete, // a store of ours that lacks some of its tables
    complete,   // a store of ours with every table and its columns
};

struct StoreRefusal
{
    StoreOpenError::Kind kind;
    QString detail;
};

QStringList readColumn(sqlite3 *db, const char *sql, bool *ok)
{
    QStringList values;
    sqlite3_stmt *statement = nullptr;
    *ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (*ok && (rc = sqlite3_step(statement)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    *ok = *ok && rc == SQLITE_DONE;
    sqlite3_finalize(statement);
    return values;
}

// Reads what the file holds without writing anything. Only a file without any table may become a
// new store; a store of ours may lack tables (they are created); everything else is refused.
std::variant<StoreLayout, StoreRefusal> inspectStore(sqlite3 *db)
{
    bool ok = false;
    const QStringList version = readColumn(db, "PRAGMA user_version", &ok);
    if (!ok || version.isEmpty())
        return StoreRefusal{errorKind(db), errorText(db)};
    const qint64 schemaVersion = version.front().toLongLong();
    if (schemaVersion < 0)
        return StoreRefusal{
            StoreOpenError::Kind::UnexpectedSchema,
            QStringLiteral("スキーマのバージョン（user_version）%1 は有効な値ではありません。").arg(schemaVersion)};
    if (schemaVersion > SqliteStore::kSchemaVersion)
        return StoreRefusal{StoreOpenError::Kind::NewerVersion, QString()};
    if (schemaVersion == 0) {
        const char
            *objectsSql = "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid";
        const QStringList objects = readColumn(db, objectsSql, &ok);
        if (!ok)
            return StoreRefusal{errorKind(db), errorText(db)};
        if (objects.isEmpty())
            return StoreLayout::empty;
        return StoreRefusal{
            StoreOpenError::Kind::UnexpectedSchema,
            QStringLiteral("Lumenrake のものではない表があります: %1").arg(objects.join(QStringLiteral(", ")))};
    }
    // Every table the store keeps must be there with exactly its columns.
    bool complete = true;
    for (const RecordType type : kAllTypes) {
        const auto [table, expected] = withType(type, [](auto *tag) {
            using T = std::remove_pointer_t<decltype(tag)>;
            return std::pair{QString::fromLatin1(T::typeName),
                             QStringList{QStringLiteral("rowKey")} + columnList<T>().split(QStringLiteral(", "))};
        });
        const QByteArray columnsSql = QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table).toUtf8();
        const QStringList columns = readColumn(db, columnsSql.constData(), &ok);
        if (!ok)
            return StoreRefusal{errorKind(db), errorText(db)};
        if (columns.isEmpty())
            complete = false;
        else if (columns != expected)
            return StoreRefusal{StoreOpenError::Kind::UnexpectedSchema,
                                QStringLiteral("%1: %2").arg(table, columns.join(QStringLiteral(", ")))};
    }
    return complete ? StoreLayout::complete : StoreLayout::incomplete;
}

} // namespace

QString StoreOpenError::message() const
{
    switch (kind) {
    case Kind::NotADatabase:
        return QStringLiteral("データファイル「%1」は Lumenrake のデータとして読み取れません。"
                              "ファイルは変更していません。")
            .arg(path);
    case Kind::NewerVersion:
        return QStringLiteral("データファイル「%1」は新しいバージョンの Lumenrake で作成されています。"
                              "このバージョンでは開けません。ファイルは変更していません。")
            .arg(path);
    case Kind::UnexpectedSchema: {
        QString text = QStringLiteral("データファイル「%1」の形式が想定と異なるため開けません。"
                                      "ファイルは変更していません。")
                           .arg(path);
        if (!detail.isEmpty())
            text += u'\n' + detail;
        return text;
    }
    case Kind::ReadOnly:
        return QStringLiteral("データファイル「%1」は書き込みできないため開けません。"
                              "書き込みできるようにしてから、もう一度起動してください。ファイルは変更していません。")
            .arg(path);
    case Kind::CannotOpen: break;
    }
    QString text = QStringLiteral("データファイル「%1」を開けませんでした。").arg(path);
    if (!detail.isEmpty())
        text += u'\n' + detail;
    return text;
}

// ---- SqliteStore

SqliteStore::SqliteStore(sqlite3 *db)
    : m_db(db)
{
}

SqliteStore::~SqliteStore()
{
    for (Statements &s : m_statements) {
        sqlite3_finalize(s.insert);
        sqlite3_finalize(s.update);
        sqlite3_finalize(s.remove);
    }
    for (const auto &updates : m_partialUpdates) {
        for (const auto &[attributes, statement] : updates)
            sqlite3_finalize(statement);
    }
    sqlite3_close_v2(m_db);
}

QString SqliteStore::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool SqliteStore::exec(const char *sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return false;
}

QString SqliteStore::createTableSql(RecordType type)
{
    return withType(type, [](auto *tag) { return createSql<std::remove_pointer_t<decltype(tag)>>(); });
}

std::unique_ptr<SqliteStore> SqliteStore::open(const QString &path, StoreOpenError *error)
{
    auto fail = [&](StoreOpenError::Kind kind, const QString &detail) {
        if (error)
            *error = StoreOpenError{kind, path, detail};
        return nullptr;
    };
    const bool inMemory = path == u":memory:";
    const QByteArray file = path.toUtf8();
    StoreLayout layout = StoreLayout::empty;
    if (!inMemory) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return fail(StoreOpenError::Kind::CannotOpen,
                        QStringLiteral("フォルダ「%1」を作成できません。").arg(info.absolutePath()));
        if (info.exists() && !info.isFile())
            return fail(StoreOpenError::Kind::CannotOpen, QString());
        if (!looksLikeSqlite(path))
            return fail(StoreOpenError::Kind::NotADatabase, QString());
        if (info.size() > 0) {
            // An existing file is judged over a read-only connection that never checkpoints, so a
            // file that is refused keeps every byte, its journal mode included.
            sqlite3 *reader = nullptr;
            const int rc = sqlite3_open_v2(file.constData(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                           nullptr);
            std::variant<StoreLayout, StoreRefusal> verdict = StoreRefusal{StoreOpenError::Kind::CannotOpen,
                                                                           errorText(reader)};
            if (rc == SQLITE_OK) {
                sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                sqlite3_busy_timeout(reader, 2000);
                verdict = inspectStore(reader);
            }
            sqlite3_close_v2(reader);
            if (const auto *refusal = std::get_if<StoreRefusal>(&verdict))
                return fail(refusal->kind, refusal->detail);
            layout = std::get<StoreLayout>(verdict);
            // The permission bits also tell where they do not bind (the superuser writes anyway):
            // a file the user made read-only is not written behind their back.
            if (!(info.permissions() & QFileDevice::WriteOwner))
                return fail(StoreOpenError::Kind::ReadOnly, QString());
        }
    }

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db));
    if (rc != SQLITE_OK)
        return fail(StoreOpenError::Kind::CannotOpen, store->lastError());
    // SQLite falls back to reading when it may not write (a read-only file or mount); nothing the
    // user did would then be stored.
    if (sqlite3_db_readonly(db, "main") == 1)
        return fail(StoreOpenError::Kind::ReadOnly, QString());
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);

    auto failFromDb = [&](const QString &detail) { return fail(errorKind(db), detail); };

    QString detail;
    if (!inMemory && !store->exec("PRAGMA journal_mode=WAL", &detail))
        return failFromDb(detail);
    store->exec("PRAGMA synchronous=NORMAL", nullptr);
    if (layout == StoreLayout::complete) {
        store->createIndexes();
        return store;
    }

    // A new store, or one of ours missing a table: the tables are created and the version set in
    // one transaction.
    if (!store->exec("BEGIN IMMEDIATE", &detail))
        return failFromDb(detail);
    for (const RecordType type : kAllTypes) {
        if (!store->exec(createTableSql(type).toUtf8().constData(), &detail)) {
            store->exec("ROLLBACK", nullptr);
            return failFromDb(detail);
        }
    }
    const QByteArray setVersion = QByteArray("PRAGMA user_version=") + QByteArray::number(kSchemaVersion);
    if (!store->exec(setVersion.constData(), &detail) || !store->exec("COMMIT", &detail)) {
        store->exec("ROLLBACK", nullptr);
        return failFromDb(detail);
    }
    store->createIndexes();
    return store;
}

void SqliteStore::createIndexes()
{
    // Without them the recent part is read all the same, only by passes over the tables; a store
    // that cannot take them (a full disk) stays usable.
    static const char *const statements[] = {
        "CREATE INDEX IF NOT EXISTS TaskItem_plannedDate ON TaskItem(plannedDate)",
        "CREATE INDEX IF NOT EXISTS TaskItem_id ON TaskItem(id COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS TaskItem_carriedOverFromTaskId ON TaskItem(carriedOverFromTaskId COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS TaskItem_unfinished ON TaskItem(statusRaw)"
        " WHERE statusRaw NOT IN ('completed', 'closedToday')",
        "CREATE INDEX IF NOT EXISTS TaskItem_planningBacklogSourceId ON TaskItem(planningBacklogSourceId)"
        " WHERE planningBacklogSourceId IS NOT NULL",
        "CREATE INDEX IF NOT EXISTS TimeEntry_startedAt ON TimeEntry(startedAt)",
        "CREATE INDEX IF NOT EXISTS TimeEntry_open ON TimeEntry(taskId) WHERE endedAt IS NULL",
        // Every column the carry-over's candidates are judged by, so that finding them never reads
        // the table: the unfinished tasks it holds are mostly carried-over ones of every past day.
        "CREATE INDEX IF NOT EXISTS TaskItem_carryOverCandidates"
        " ON TaskItem(id COLLATE NOCASE, carriedOverFromTaskId, carryOverRootTaskId, statusRaw, deletedAt, sourceRaw)"
        " WHERE statusRaw NOT IN ('completed', 'closedToday') AND deletedAt IS NULL AND sourceRaw <> 'calendar'",
    };
    for (const char *sql : statements)
        exec(sql, nullptr);
}

SqliteStore::Statements &SqliteStore::statements(RecordType type)
{
    Statements &s = m_statements[size_t(type)];
    if (s.insert)
        return s;
    withType(type, [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        const QString table = QLatin1String(T::typeName);
        QStringList placeholders;
        QStringList assignments;
        for (const char *name : T::attributeNames) {
            placeholders << QStringLiteral("?");
            assignments << QLatin1String(name) + QStringLiteral(" = ?");
        }
        const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, columnList<T>(), placeholders.join(u','))
                                      .toUtf8();
        const QByteArray update = QStringLiteral("UPDATE %1 SET %2 WHERE rowKey = ?")
                                      .arg(table, assignments.join(QStringLiteral(", ")))
                                      .toUtf8();
        const QByteArray remove = QStringLiteral("DELETE FROM %1 WHERE rowKey = ?").arg(table).toUtf8();
        sqlite3_prepare_v3(m_db, insert.constData(), -1, SQLITE_PREPARE_PERSISTENT, &s.insert, nullptr);
        sqlite3_prepare_v3(m_db, update.constData(), -1, SQLITE_PREPARE_PERSISTENT, &s.update, nullptr);
        sqlite3_prepare_v3(m_db, remove.constData(), -1, SQLITE_PREPARE_PERSISTENT, &s.remove, nullptr);
    });
    return s;
}

sqlite3_stmt *SqliteStore::partialUpdate(RecordType type, quint64 attributes)
{
    // A handful of sets recur (the tick's, a save of the calendar's minute, an estimate); a store
    // that meets many more keeps the ones it has and writes the others whole.
    constexpr size_t kMostSets = 64;
    auto &updates = m_partialUpdates[size_t(type)];
    if (const auto found = updates.find(attributes); found != updates.end())
        return found->second;
    if (updates.size() >= kMostSets)
        return nullptr;
    sqlite3_stmt *statement = nullptr;
    withType(type, [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        QStringList assignments;
        for (int attribute = 0; attribute < int(T::Attr::Count); ++attribute) {
            if (attributes & (quint64(1) << attribute))
                assignments << QLatin1String(T::attributeNames[size_t(attribute)]) + QStringLiteral(" = ?");
        }
        const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowKey = ?")
                                   .arg(QLatin1String(T::typeName), assignments.join(QStringLiteral(", ")))
                                   .toUtf8();
        sqlite3_prepare_v3(m_db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    });
    if (statement)
        updates.emplace(attributes, statement);
    return statement;
}

bool SqliteStore::writeRow(Record *record, bool insert, QString *error)
{
    // An update writes only the columns whose values changed since the last save, when it knows
    // them; every column otherwise.
    const quint64 changed = insert ? 0 : record->m_changedAttributes;
    const quint64 every = withType(record->recordType(), [](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return T::Attr::Count == 64 ? ~quint64(0) : (quint64(1) << T::Attr::Count) - 1;
    });
    const bool partial = changed != 0 && (changed & every) != every;
    Statements &s = statements(record->recordType());
    sqlite3_stmt *statement = insert ? s.insert : s.update;
    if (partial) {
        if (sqlite3_stmt *update = partialUpdate(record->recordType(), changed & every))
            statement = update;
    }
    if (!statement) {
        if (error)
            *error = lastError();
        return false;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const int count = withType(record->recordType(), [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        if (statement != s.insert && statement != s.update)
            return bindAttributes(statement, static_cast<const T &>(*record), changed & every);
        bindRow(statement, static_cast<const T &>(*record));
        return int(T::Attr::Count);
    });
    if (!insert)
        sqlite3_bind_int64(statement, count + 1, record->m_rowKey);
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = lastError();
        return false;
    }
    if (insert)
        record->m_rowKey = sqlite3_last_insert_rowid(m_db);
    return true;
}

bool SqliteStore::deleteRow(Record *record, QString *error)
{
    sqlite3_stmt *statement = statements(record->recordType()).remove;
    if (!statement) {
        if (error)
            *error = lastError();
        return false;
    }
    sqlite3_reset(statement);
    sqlite3_bind_int64(statement, 1, record->m_rowKey);
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = lastError();
        return false;
    }
    return true;
}

bool SqliteStore::write(const Changes &changes, const std::function<std::optional<QString>()> &fault, QString *error)
{
    // SQLite words a full disk as "database or disk is full"; the user is told it in Japanese,
    // with what to do. The same text from the fault hook stands for the same failure.
    const auto tellDiskFull = [this, error] {
        const int code = sqlite3_errcode(m_db);
        const int system = sqlite3_system_errno(m_db);
        const bool full = (code & 0xff) == SQLITE_FULL || (code != SQLITE_OK && (system == ENOSPC || system == EDQUOT))
            || (error && *error == QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)));
        if (full && error)
            *error = ModelContext::diskFullText();
    };
    if (!exec("BEGIN IMMEDIATE", error)) {
        tellDiskFull();
        return false;
    }
    size_t inserted = 0;
    auto rollBack = [&] {
        tellDiskFull();
        exec("ROLLBACK", nullptr);
        // The rows written in this attempt are gone again.
        for (size_t i = 0; i < inserted; ++i)
            changes.inserts[i]->m_rowKey = 0;
        return false;
    };
    for (Record *record : changes.inserts) {
        if (!writeRow(record, true, error))
            return rollBack();
        ++inserted;
    }
    for (Record *record : changes.updates) {
        if (!writeRow(record, false, error))
            return rollBack();
    }
    for (Record *record : changes.deletes) {
        if (!deleteRow(record, error))
            return rollBack();
    }
    if (fault) {
        if (auto injected = fault()) {
            if (error)
                *error = *injected;
            return rollBack();
        }
    }
    if (!exec("COMMIT", error))
        return rollBack();
    return true;
}
