#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class ModelContext;

// The eight record types, in the store's order.
enum class RecordType { TaskItem, TimeEntry, DayPlan, DayReview, RoutineItem, ProjectItem, TagItem, BacklogItem };
inline constexpr int kRecordTypeCount = 8;

// What every record shares: its place in a model context and the bookkeeping of unsaved changes.
// Each record type lists its stored attributes once (LUMENRAKE_RECORD below), which gives it one
// getter and one setter per attribute, the attribute numbering and names, and a visitor over the
// attributes that the store uses to read and write rows.
class Record
{
public:
    Record() = default;
    virtual ~Record() = default;
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    virtual RecordType recordType() const = 0;

    // The context the record was inserted into; null before insertion.
    ModelContext *context() const { return m_context; }
    // Inserted and not deleted from its context.
    bool isInContext() const { return m_context && !m_removed; }
    // Order of arrival in the context (load order, then insertion order); keeps sorts stable.
    quint64 sequence() const { return m_sequence; }
    // Read from the store by a later load of the history (ModelContext::ensureHistoryLoaded), not
    // by the open: no one can have changed it before that.
    bool cameWithHistory() const { return m_cameWithHistory; }

protected:
    // Every write of a stored attribute: stores the value, then tells the context. A change first
    // tells the context that it is coming (while the record still holds its previous values) and,
    // while the context keeps a journal, hands it the way back to the previous value.
    template<class V>
    void write(V &slot, V value, int attribute)
    {
        const bool changed = !(slot == value);
        if (changed && m_context) {
            aboutToChange();
            if (isJournalling())
                journal([this, &slot, previous = slot, attribute]() mutable {
                    write(slot, std::move(previous), attribute);
                });
        }
        slot = std::move(value);
        if (m_context)
            attributeWritten(attribute, changed);
    }

private:
    friend class ModelContext;
    friend class SqliteStore;

    void attributeWritten(int attribute, bool changed);
    void aboutToChange();
    bool isJournalling() const;
    void journal(std::function<void()> undo);

    ModelContext *m_context = nullptr;
    qint64 m_rowKey = 0; // the store's row; 0 until the record is saved
    quint64 m_sequence = 0;
    bool m_removed = false;
    bool m_dirty = false; // a stored row that has unsaved writes
    // Of a dirty row, the attributes (one bit each, by number) whose unsaved writes changed them:
    // a save updates those columns alone, so that an index over a column nothing changed is not
    // rewritten (over a long history its entries for the day's records lie on pages of their own).
    quint64 m_changedAttributes = 0;
    bool m_cameWithHistory = false;
};

// Hashes ids for the standard library's unordered containers.
struct UuidHash
{
    size_t operator()(const QUuid &id) const noexcept { return qHash(id); }
};

// Stored attribute types.
using OptionalUuid = std::optional<QUuid>;
using OptionalText = std::optional<QString>;
using OptionalDate = std::optional<QDateTime>;
using OptionalInteger = std::optional<qint64>;

#define LUMENRAKE_ATTRIBUTE_ENUM(Type, name, setter) name,
#define LUMENRAKE_ATTRIBUTE_NAME(Type, name, setter) #name,
// The macro's lines are aligned by hand as a table.
// clang-format off
#define LUMENRAKE_ATTRIBUTE_ACCESSORS(Type, name, setter)                                         \
    const Type &name() const { return m_##name; }                                                  \
    void setter(Type value) { write(m_##name, std::move(value), Attr::name); }
// clang-format on
#define LUMENRAKE_ATTRIBUTE_MEMBER(Type, name, setter) Type m_##name{};
#define LUMENRAKE_ATTRIBUTE_VISIT(Type, name, setter) visitor(Attr::name, m_##name);
#define LUMENRAKE_ATTRIBUTE_VISIT_PAIR(Type, name, setter) visitor(Attr::name, m_##name, other.m_##name);

// Declares a record type's stored attributes from a list X(Type, name, setterName), in the
// store's column order.
// clang-format off
#define LUMENRAKE_RECORD(ClassName, LIST)                                                         \
public:                                                                                            \
    struct Attr                                                                                    \
    {                                                                                              \
        enum : int { LIST(LUMENRAKE_ATTRIBUTE_ENUM) Count };                                       \
    };                                                                                             \
    static_assert(Attr::Count <= 64, "the changed attributes of a record are one bit each");      \
    static constexpr RecordType staticType = RecordType::ClassName;                                \
    static constexpr const char *typeName = #ClassName;                                            \
    static constexpr std::array<const char *, Attr::Count> attributeNames{                        \
        LIST(LUMENRAKE_ATTRIBUTE_NAME)};                                                           \
    RecordType recordType() const override { return staticType; }                                 \
    LIST(LUMENRAKE_ATTRIBUTE_ACCESSORS)                                                            \
    /* Visits every stored attribute as (attribute number, value slot), in column order; the */   \
    /* store loads rows through it without notifying anyone. */                                    \
    template<class Visitor>                                                                        \
    void visitAttributes(Visitor &&visitor) const                                                 \
    {                                                                                              \
        LIST(LUMENRAKE_ATTRIBUTE_VISIT)                                                            \
    }                                                                                              \
    template<class Visitor>                                                                        \
    void visitAttributesForLoading(Visitor &&visitor)                                             \
    {                                                                                              \
        LIST(LUMENRAKE_ATTRIBUTE_VISIT)                                                            \
    }                                                                                              \
    /* Visits every stored attribute of this record beside the same one of `other`, as          */ \
    /* (attribute number, this record's value, the other's value).                               */ \
    template<class Visitor>                                                                        \
    void visitAttributePairs(const ClassName &other, Visitor &&visitor) const                     \
    {                                                                                              \
        LIST(LUMENRAKE_ATTRIBUTE_VISIT_PAIR)                                                       \
    }                                                                                              \
    /* The same with this record's slots, which a merge writes without notifying anyone. */       \
    template<class Visitor>                                                                        \
    void visitAttributePairsForLoading(const ClassName &other, Visitor &&visitor)                 \
    {                                                                                              \
        LIST(LUMENRAKE_ATTRIBUTE_VISIT_PAIR)                                                       \
    }                                                                                              \
    /* Whether every stored attribute equals the other record's. */                               \
    bool sameStoredValues(const ClassName &other) const                                           \
    {                                                                                              \
        bool same = true;                                                                          \
        visitAttributePairs(other, [&same](int, const auto &mine, const auto &theirs) {           \
            same = same && mine == theirs;                                                         \
        });                                                                                        \
        return same;                                                                               \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    LIST(LUMENRAKE_ATTRIBUTE_MEMBER)                                                               \
public:
// clang-format on
