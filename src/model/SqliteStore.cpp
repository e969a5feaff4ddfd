#include "SqliteStore.h"

#include "TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <variant>

namespace {

// ---- UUIDs read straight from a column's bytes. Loading reads one or more UUIDs in every row, so
// this takes the rule of parseUuid (36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits
// of either case elsewhere) without first making a string of them.

constexpr std::array<signed char, 256> kHexValues = [] {
    std::array<signed char, 256> values{};
    for (auto &v : values)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - 'A' + 10);
    return values;
}();

std::optional<QUuid> uuidFromBytes(const char *text, int size)
{
    if (size != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    std::array<char, 16> bytes{};
    int nibble = 0;
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        const int v = kHexValues[static_cast<unsigned char>(text[i])];
        if (v < 0)
            return std::nullopt;
        bytes[size_t(nibble / 2)] = char(bytes[size_t(nibble / 2)] | (nibble % 2 == 0 ? v << 4 : v));
        ++nibble;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), 16));
}

// ---- Column types and value conversion, chosen by the attribute's C++ type.

template<class V>
struct Column;

template<>
struct Column<QUuid>
{
    static constexpr const char *sqlType = "TEXT";
    static void bind(sqlite3_stmt *s, int i, const QUuid &v)
    {
        const QByteArray text = uuidText(v).toLatin1();
        sqlite3_bind_text(s, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    static void read(sqlite3_stmt *s, int i, QUuid &v)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
        const int size = sqlite3_column_bytes(s, i);
        v = text ? uuidFromBytes(text, size).value_or(QUuid()) : QUuid();
    }
};

template<>
struct Column<QString>
{
    static constexpr const char *sqlType = "TEXT";
    static void bind(sqlite3_stmt *s, int i, const QString &v)
    {
        const QByteArray text = v.toUtf8();
        // An empty text is stored as '' (never NULL): the attribute is not optional.
        sqlite3_bind_text(s, i, text.isNull() ? "" : text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    static void read(sqlite3_stmt *s, int i, QString &v)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
        v = text ? QString::fromUtf8(text, sqlite3_column_bytes(s, i)) : QString();
    }
};

template<>
struct Column<qint64>
{
    static constexpr const char *sqlType = "INTEGER";
    static void bind(sqlite3_stmt *s, int i, qint64 v) { sqlite3_bind_int64(s, i, v); }
    static void read(sqlite3_stmt *s, int i, qint64 &v) { v = sqlite3_column_int64(s, i); }
};

template<>
struct Column<bool>
{
    static constexpr const char *sqlType = "INTEGER";
    static void bind(sqlite3_stmt *s, int i, bool v) { sqlite3_bind_int(s, i, v ? 1 : 0); }
    static void read(sqlite3_stmt *s, int i, bool &v) { v = sqlite3_column_int64(s, i) != 0; }
};

template<>
struct Column<double>
{
    static constexpr const char *sqlType = "REAL";
    static void bind(sqlite3_stmt *s, int i, double v)
    {
        // SQLite stores NaN as NULL; keep the column readable as a number.
        if (std::isnan(v))
            sqlite3_bind_null(s, i);
        else
            sqlite3_bind_double(s, i, v);
    }
    static void read(sqlite3_stmt *s, int i, double &v)
    {
        v = sqlite3_column_type(s, i) == SQLITE_NULL ? std::nan("") : sqlite3_column_double(s, i);
    }
};

template<>
struct Column<QDateTime>
{
    static constexpr const char *sqlType = "REAL";
    static void bind(sqlite3_stmt *s, int i, const QDateTime &v)
    {
        if (!v.isValid()) {
            sqlite3_bind_double(s, i, 0);
            return;
        }
        sqlite3_bind_double(s, i, double(v.toMSecsSinceEpoch()) / 1000.0);
    }
    static void read(sqlite3_stmt *s, int i, QDateTime &v)
    {
        const double seconds = sqlite3_column_double(s, i);
        const double ms = std::round(seconds * 1000.0);
        v = std::isfinite(ms) && std::fabs(ms) < 9.0e15 ? QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC)
                                                        : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    }
};

template<class V>
struct Column<std::optional<V>>
{
    static constexpr const char *sqlType = Column<V>::sqlType;
    static void bind(sqlite3_stmt *s, int i, const std::optional<V> &v)
    {
        if (v)
            Column<V>::bind(s, i, *v);
        else
            sqlite3_bind_null(s, i);
    }
    static void read(sqlite3_stmt *s, int i, std::optional<V> &v)
    {
        if (sqlite3_column_type(s, i) == SQLITE_NULL) {
            v.reset();
            return;
        }
        V value{};
        Column<V>::read(s, i, value);
        v = std::move(value);
    }
};

template<class V>
constexpr bool isOptional = false;
template<class V>
constexpr bool isOptional<std::optional<V>> = true;

// The texts of one column as a load reads them. Many columns repeat a handful of values row after
// row (raw enumeration values, a calendar's name, an empty text); those rows share one string
// instead of each converting and allocating its own. A column whose values mostly differ (titles,
// notes) stops looking after a while.
class RecurringTexts
{
public:
    QString read(sqlite3_stmt *s, int i)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
        if (!text)
            return QString();
        const int size = sqlite3_column_bytes(s, i);
        if (!m_looking)
            return QString::fromUtf8(text, size);
        ++m_rows;
        for (const Seen &seen : m_seen) {
            if (seen.bytes.size() == size && std::memcmp(seen.bytes.constData(), text, size_t(size)) == 0) {
                ++m_hits;
                return seen.text;
            }
        }
        QString value = QString::fromUtf8(text, size);
        if (m_seen.size() < kMostValues)
            m_seen.push_back({QByteArray(text, size), value});
        if (m_rows == kTrialRows && m_hits * 4 < m_rows * 3) {
            m_looking = false;
            m_seen.clear();
        }
        return value;
    }

private:
    static constexpr size_t kMostValues = 8;
    static constexpr int kTrialRows = 256;
    struct Seen
    {
        QByteArray bytes;
        QString text;
    };
    std::vector<Seen> m_seen;
    int m_rows = 0;
    int m_hits = 0;
    bool m_looking = true;
};

// ---- Per-type schema and row conversion.

template<class T>
QString createSql()
{
    QStringList columns{QStringLiteral("rowKey INTEGER PRIMARY KEY")};
    auto describe = [&columns](int attribute, const auto &slot) {
        using V = std::decay_t<decltype(slot)>;
        QString column = QLatin1String(T::attributeNames[attribute]) + u' ' + QLatin1String(Column<V>::sqlType);
        // A double may be NaN, which SQLite can only hold as NULL.
        if (!isOptional<V> && !std::is_same_v<V, double>)
            column += QStringLiteral(" NOT NULL");
        columns << column;
    };
    // The visitor only looks at the slots' types, never at their values.
    T probe{LoadingRecord{}};
    probe.visitAttributes(describe);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(QLatin1String(T::typeName), columns.join(QStringLiteral(", ")));
}

template<class T>
QString columnList()
{
    QStringList names;
    for (const char *name : T::attributeNames)
        names << QLatin1String(name);
    return names.join(QStringLiteral(", "));
}

template<class T>
void bindRow(sqlite3_stmt *s, const T &record)
{
    int index = 1;
    record.visitAttributes([s, &index](int, const auto &slot) {
        using V = std::decay_t<decltype(slot)>;
        Column<V>::bind(s, index++, slot);
    });
}

template<class F>
auto withType(RecordType type, F &&f)
{
    switch (type) {
    case RecordType::TaskItem: return f(static_cast<TaskItem *>(nullptr));
    case RecordType::TimeEntry: return f(static_cast<TimeEntry *>(nullptr));
    case RecordType::DayPlan: return f(static_cast<DayPlan *>(nullptr));
    case RecordType::DayReview: return f(static_cast<DayReview *>(nullptr));
    case RecordType::RoutineItem: return f(static_cast<RoutineItem *>(nullptr));
    case RecordType::ProjectItem: return f(static_cast<ProjectItem *>(nullptr));
    case RecordType::TagItem: return f(static_cast<TagItem *>(nullptr));
    case RecordType::BacklogItem: return f(static_cast<BacklogItem *>(nullptr));
    }
    return f(static_cast<TaskItem *>(nullptr));
}

constexpr std::array<RecordType, kRecordTypeCount> kAllTypes{
    RecordType::TaskItem,    RecordType::TimeEntry,   RecordType::DayPlan, RecordType::DayReview,
    RecordType::RoutineItem, RecordType::ProjectItem, RecordType::TagItem, RecordType::BacklogItem};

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

template<class T>
bool SqliteStore::readRows(const QString &where, const std::vector<qint64> &skip, std::vector<std::unique_ptr<T>> *out,
                           QString *error)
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
        out->push_back(std::move(record));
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
        // What a carry-over can take: unfinished, not deleted, not a calendar task, without a copy.
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem AS t"
        " WHERE statusRaw NOT IN ('completed', 'closedToday') AND deletedAt IS NULL AND sourceRaw <> 'calendar'"
        " AND NOT EXISTS (SELECT 1 FROM TaskItem AS c"
        " WHERE c.carriedOverFromTaskId = t.id COLLATE NOCASE)",
        // Running tasks of any day, deleted ones included.
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
        " WHERE statusRaw NOT IN ('completed', 'closedToday') AND statusRaw = 'running'",
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
        " WHERE planningBacklogSourceId IS NOT NULL",
        // The tasks of the open time entries.
        "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
        " WHERE id COLLATE NOCASE IN (SELECT taskId FROM TimeEntry WHERE endedAt IS NULL)",
    };
    const char *const related = "SELECT rowKey, id, carriedOverFromTaskId, carryOverRootTaskId FROM TaskItem"
                                " WHERE id = ?1 COLLATE NOCASE OR carriedOverFromTaskId = ?1 COLLATE NOCASE";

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
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, related, -1, &statement, nullptr) != SQLITE_OK)
        return fail(statement);
    while (!toAsk.empty()) {
        const QUuid id = toAsk.back();
        toAsk.pop_back();
        sqlite3_reset(statement);
        Column<QUuid>::bind(statement, 1, id);
        if (!eachTaskRow(statement, take))
            return fail(statement);
    }
    sqlite3_finalize(statement);
    keys->assign(found.begin(), found.end());
    std::sort(keys->begin(), keys->end());
    return true;
}

bool SqliteStore::loadRecentInto(ModelContext &context, const QDateTime &recentFrom, QString *error)
{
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

bool SqliteStore::writeRow(Record *record, bool insert, QString *error)
{
    Statements &s = statements(record->recordType());
    sqlite3_stmt *statement = insert ? s.insert : s.update;
    if (!statement) {
        if (error)
            *error = lastError();
        return false;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const int count = withType(record->recordType(), [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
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
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    size_t inserted = 0;
    auto rollBack = [&] {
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
