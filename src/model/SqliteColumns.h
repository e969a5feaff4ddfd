#pragma once

// How the store's rows meet the records: the column type and conversion of each attribute type,
// the per-type schema and row binding, and the texts a load shares between rows. Shared by the
// store's opening and writing (SqliteStore.cpp) and its loading queries (SqliteStoreLoading.cpp);
// nothing outside the store includes it.

#include "ModelContext.h"
#include "TextHelpers.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace StoreColumns {

// ---- UUIDs read straight from a column's bytes. Loading reads one or more UUIDs in every row, so
// this takes the rule of parseUuid (36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits
// of either case elsewhere) without first making a string of them.

inline constexpr std::array<signed char, 256> kHexValues = [] {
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

inline std::optional<QUuid> uuidFromBytes(const char *text, int size)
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

// Binds only the attributes whose bits are set in `attributes`, in column order, from parameter 1 on;
// returns the number bound.
template<class T>
int bindAttributes(sqlite3_stmt *s, const T &record, quint64 attributes)
{
    int index = 1;
    record.visitAttributes([s, &index, attributes](int attribute, const auto &slot) {
        using V = std::decay_t<decltype(slot)>;
        if (attributes & (quint64(1) << attribute))
            Column<V>::bind(s, index++, slot);
    });
    return index - 1;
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

inline constexpr std::array<RecordType, kRecordTypeCount> kAllTypes{
    RecordType::TaskItem,    RecordType::TimeEntry,   RecordType::DayPlan, RecordType::DayReview,
    RecordType::RoutineItem, RecordType::ProjectItem, RecordType::TagItem, RecordType::BacklogItem};

} // namespace StoreColumns
