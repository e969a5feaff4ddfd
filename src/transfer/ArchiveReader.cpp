/*
 * Turns an archive's JSON text into typed records without building a document tree. The JSON
 * library's event parser calls Handler, which keeps a stack of frames for the open objects and
 * arrays, checks keys and values as they arrive, and fills the current record field by field. When
 * a record's object closes with its required keys present, the record is moved to the
 * ArchiveRecordSink, so Handler does not accumulate records. The first breach stops the parse and
 * is kept with its key path, while a sink that returns false stops it without an error. One read
 * overload streams from a device into the caller's sink; the other parses bytes in memory and
 * collects an Archive.
 */
#include "ArchiveReader.h"

#include "ArchiveValues.h"

#include "model/BacklogItem.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"

#include <nlohmann/json.hpp>

#include <QIODevice>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <streambuf>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

using Kind = ArchiveError::Kind;
using Breach = std::optional<Kind>;

class TextPool;

// One value as the parser reports it; `structure` stands for an object or an array where a
// scalar was expected.
struct Scalar
{
    enum class Type { null, boolean, integer, unsignedInteger, floating, string, structure };
    // The default matters: a Scalar left untouched is a null value, and Handler::null() relies on
    // that.
    Type type = Type::null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double floating = 0;
    // The view borrows the parser's string and holds only during the callback, so an assign that
    // keeps the text has to convert or copy it.
    std::string_view text; // a string's bytes, or a floating number's literal
    // Set for strings alone; the QString assign follows it only after expectText has confirmed a
    // string.
    TextPool *texts = nullptr;
};

// A number literal without fraction or exponent: an integer, only too large for 64 bits.
bool isIntegerLiteral(std::string_view literal)
{
    // A leading minus is stepped over. An empty literal, or a lone "-", then has no digit left and
    // is refused.
    size_t i = !literal.empty() && literal.front() == '-' ? 1 : 0;
    if (i == literal.size())
        return false;
    for (; i < literal.size(); ++i) {
        if (literal[i] < '0' || literal[i] > '9')
            return false;
    }
    return true;
}

// The parser reports negative integers as signed and the others as unsigned, so both cases occur.
// 9223372036854775808 fits 64 unsigned bits but not the slot and is out of range.
// 99999999999999999999 fits neither integer type, arrives as floating, and is told from 1.5 by its
// literal: the first is out of range, the second is not an integer.
Breach assign(qint64 &slot, const Scalar &v)
{
    switch (v.type) {
    case Scalar::Type::integer: slot = v.integer; return {};
    case Scalar::Type::unsignedInteger:
        if (v.unsignedInteger > std::uint64_t(std::numeric_limits<qint64>::max()))
            return Kind::integerOutOfRange;
        slot = qint64(v.unsignedInteger);
        return {};
    case Scalar::Type::floating: return isIntegerLiteral(v.text) ? Kind::integerOutOfRange : Kind::expectedInteger;
    case Scalar::Type::null: return Kind::nullValue;
    default: return Kind::expectedInteger;
    }
}

// A number written without a fraction is accepted too, so 5 and 5.0 give the same value. Integers
// beyond 2^53 may be rounded by the conversion.
Breach assign(double &slot, const Scalar &v)
{
    switch (v.type) {
    case Scalar::Type::integer: slot = double(v.integer); return {};
    case Scalar::Type::unsignedInteger: slot = double(v.unsignedInteger); return {};
    case Scalar::Type::floating:
        if (!std::isfinite(v.floating))
            return Kind::nonFiniteNumber;
        slot = v.floating;
        return {};
    case Scalar::Type::null: return Kind::nullValue;
    default: return Kind::expectedNumber;
    }
}

// There is no coercion: 0, 1 or "true" in place of a boolean is a breach.
Breach assign(bool &slot, const Scalar &v)
{
    if (v.type == Scalar::Type::boolean) {
        slot = v.boolean;
        return {};
    }
    return v.type == Scalar::Type::null ? Kind::nullValue : Kind::expectedBoolean;
}

// What a string-valued field needs besides a string.
Breach expectText(const Scalar &v)
{
    if (v.type == Scalar::Type::string)
        return {};
    return v.type == Scalar::Type::null ? Kind::nullValue : Kind::expectedText;
}

// Short texts recur all through an archive (raw enumeration values, empty texts, the titles of
// routine tasks); the records share one string for each instead of holding a copy apiece.
class TextPool
{
public:
    QString text(std::string_view bytes)
    {
        // The limit counts UTF-8 bytes, not characters: 48 bytes hold 16 kana or kanji of three
        // bytes each. Longer texts are converted afresh each time and not remembered.
        if (bytes.size() > kLongest)
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        if (const auto it = m_texts.find(bytes); it != m_texts.end())
            return it->second;
        QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        // A full pool takes no new texts but still serves the ones it has; later newcomers merely
        // get a string of their own.
        if (m_texts.size() < kCapacity)
            m_texts.emplace(std::string(bytes), text);
        // QString shares its data on copy, so the pool's entry and the record's field use one
        // buffer.
        return text;
    }

private:
    static constexpr size_t kLongest = 48;
    static constexpr size_t kCapacity = 4096;
    // Together with std::equal_to<>, is_transparent lets find() take a string_view without
    // building a std::string for each lookup. Stored keys are hashed through the same function, so
    // both sides agree.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

Breach assign(QString &slot, const Scalar &v)
{
    if (Breach b = expectText(v))
        return b;
    slot = v.texts->text(v.text);
    return {};
}

Breach assign(QUuid &slot, const Scalar &v)
{
    if (Breach b = expectText(v))
        return b;
    const std::optional<QUuid> id = ArchiveValues::parseUuid(v.text);
    if (!id)
        return Kind::invalidUuid;
    slot = *id;
    return {};
}

Breach assign(QDateTime &slot, const Scalar &v)
{
    if (Breach b = expectText(v))
        return b;
    // Starts as the general breach, so a refusal that sets no more precise kind is still reported
    // as an invalid date.
    Kind breach = Kind::invalidDate;
    std::optional<QDateTime> date = ArchiveValues::parseDate(v.text, &breach);
    if (!date)
        return breach;
    slot = std::move(*date);
    return {};
}

// For an optional field null is a legal value that clears it; the plain overloads refuse null.
// Other values go through the overload for T, and the slot changes only once that succeeded.
template<class T>
Breach assign(std::optional<T> &slot, const Scalar &v)
{
    if (v.type == Scalar::Type::null) {
        slot.reset();
        return {};
    }
    T value{};
    if (Breach b = assign(value, v))
        return b;
    slot = std::move(value);
    return {};
}

// The field number of a key, by binary search over the keys in ascending order; -1 when the
// archive does not define it.
template<size_t N>
int fieldOf(const std::array<std::string_view, N> &keys, const std::array<int, N> &sorted, std::string_view key)
{
    // The search keeps the half-open range [low, high) over `sorted`, which holds field numbers in
    // key order. For the root key "tasks", middle is 5 ("reviews"), which is smaller, so low
    // becomes 6; middle is then 8, where "tasks" is found.
    size_t low = 0;
    size_t high = N;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int c = keys[size_t(sorted[middle])].compare(key);
        // The result is the field's number, its index in `keys`, not its position in the sorted
        // order: 2 for "tasks", not 8.
        if (c == 0)
            return sorted[middle];
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return -1;
}

// The root object's keys.
struct Root
{
    struct Field
    {
        // The order is load-bearing: it indexes `keys` and `optional`, and a field's distance from
        // `tasks` is the kind that withRecordKind expects. A new record array has to be added in
        // all of these places at the same position.
        enum : int { version, exportedAt, tasks, entries, plans, reviews, routines, projects, tags, backlog, Count };
    };
    static constexpr std::array<std::string_view, Field::Count> keys{
        "version", "exportedAt", "tasks", "entries", "plans", "reviews", "routines", "projects", "tags", "backlog"};
    // Projects, tags and backlog may be left out or be null; the other seven keys must be present.
    static constexpr std::array<bool, Field::Count> optional{false, false, false, false, false,
                                                             false, false, true,  true,  true};
    static constexpr std::array<int, Field::Count> sortedFields = archive_detail::keyOrder(keys);
    // Has to use the same bit for a field as Frame::seen does, since requireAll masks one with the
    // other.
    static constexpr quint64 requiredFields = archive_detail::requiredMask(optional);
};

// Calls f with a null pointer of the record kind's type; kinds are numbered in the order of the
// root's array fields, from `tasks` on.
template<class F>
decltype(auto) withRecordKind(int kind, F &&f)
{
    // The pointer carries only the type and must not be dereferenced. Each branch has to return
    // the same type from f, and the default branch serves kind 7.
    switch (kind) {
    case 0: return f(static_cast<TaskRecord *>(nullptr));
    case 1: return f(static_cast<TimeEntryRecord *>(nullptr));
    case 2: return f(static_cast<DayPlanRecord *>(nullptr));
    case 3: return f(static_cast<DayReviewRecord *>(nullptr));
    case 4: return f(static_cast<RoutineRecord *>(nullptr));
    case 5: return f(static_cast<ProjectRecord *>(nullptr));
    case 6: return f(static_cast<TagRecord *>(nullptr));
    default: return f(static_cast<BacklogRecord *>(nullptr));
    }
}

// Receives the parser's events and fills the archive. Every callback returns false to stop the
// parser at the first breach, which it records first.
class Handler
{
public:
    using number_integer_t = std::int64_t;
    using number_unsigned_t = std::uint64_t;
    using number_float_t = double;
    using string_t = std::string;
    using binary_t = nlohmann::json::binary_t;

    explicit Handler(ArchiveRecordSink &sink)
        : m_sink(sink)
    {
        // The frames are allocated once and reused, so their strings keep their capacity, and a
        // Frame reference stays valid while push() opens another one.
        m_frames.resize(size_t(ArchiveReader::kMaxDepth));
    }

    bool failed() const { return m_failed; }
    bool stopped() const { return m_stopped; }
    // This and exportedAt() are meaningful only after a successful parse; until their keys have
    // been read they hold defaults.
    qint64 version() const { return m_version; }
    const QDateTime &exportedAt() const { return m_exportedAt; }
    const ArchiveError &error() const { return m_error; }

    bool null() { return scalar(Scalar{}); }
    bool boolean(bool value)
    {
        Scalar v;
        v.type = Scalar::Type::boolean;
        v.boolean = value;
        return scalar(v);
    }
    bool number_integer(number_integer_t value)
    {
        Scalar v;
        v.type = Scalar::Type::integer;
        v.integer = value;
        return scalar(v);
    }
    bool number_unsigned(number_unsigned_t value)
    {
        Scalar v;
        v.type = Scalar::Type::unsignedInteger;
        v.unsignedInteger = value;
        return scalar(v);
    }
    bool number_float(number_float_t value, const string_t &literal)
    {
        Scalar v;
        v.type = Scalar::Type::floating;
        v.floating = value;
        // The literal goes along so that an assign to an integer can tell a number too large for
        // 64 bits from one with a fraction.
        v.text = literal;
        return scalar(v);
    }
    bool string(string_t &value)
    {
        Scalar v;
        v.type = Scalar::Type::string;
        v.text = value;
        v.texts = &m_texts;
        return scalar(v);
    }
    // JSON text has no binary values, but the parser's interface requires the callback.
    bool binary(binary_t &) { return fail(Kind::syntax, location()); }

    bool start_object(std::size_t) { return structure(true); }
    bool start_array(std::size_t) { return structure(false); }

    bool key(string_t &key)
    {
        // A key arrives before its value, so this only notes which field comes next; scalar() or
        // structure() uses it. Inside a skipped object the field stays -1, so its keys count as
        // undefined.
        Frame &frame = top();
        int field = -1;
        if (frame.type == FrameType::root)
            field = fieldOf(Root::keys, Root::sortedFields, key);
        else if (frame.type == FrameType::record)
            field = withRecordKind(frame.kind, [&key]<class R>(R *) { return fieldOf(R::keys, R::sortedFields, key); });
        // Set before the duplicate checks, because location() builds the reported path from these
        // two.
        frame.pending = field;
        frame.keyed = true;
        if (field >= 0) {
            // Each defined key has its own bit, so a record kind can have at most 64 fields. For
            // example, "tasks" is field 2 and sets bit value 4; meeting that bit again means the
            // key is repeated.
            const quint64 bit = quint64(1) << field;
            if (frame.seen & bit)
                return fail(Kind::duplicateKey, location());
            frame.seen |= bit;
            return true;
        }
        frame.pendingKey = key;
        // Undefined keys are ignored with their values, yet repeating one within the same object
        // is still a breach.
        if (!frame.unknownKeys.insert(key).second)
            return fail(Kind::duplicateKey, location());
        return true;
    }

    bool end_object()
    {
        Frame &frame = top();
        if (frame.type == FrameType::root) {
            if (!requireAll(frame, Root::requiredFields, Root::keys))
                return false;
        } else if (frame.type == FrameType::record) {
            // Checked before the hand-over, so an incomplete record does not reach the sink.
            // Skipped objects have no required keys and are just closed.
            const bool complete = withRecordKind(
                frame.kind, [&]<class R>(R *) { return requireAll(frame, R::requiredFields, R::keys); });
            if (!complete)
                return false;
            // The record is whole: it goes to the sink, and the next one starts afresh.
            const bool taken = withRecordKind(
                frame.kind, [this]<class R>(R *) { return m_sink.take(std::move(std::get<R>(m_current))); });
            if (!taken)
                return stop();
        }
        // The frame is dropped last: requireAll needs it on the stack to name the object that
        // lacks a key.
        --m_depth;
        return true;
    }

    bool end_array()
    {
        // Only a record array that was opened tells the sink its end. A kind whose key is absent
        // or null gets neither beginKind nor endKind.
        const Frame &frame = top();
        if (frame.type == FrameType::recordArray
            && !m_sink.endKind(withRecordKind(frame.kind, []<class R>(R *) { return R::ModelType::staticType; })))
            return stop();
        --m_depth;
        return true;
    }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &ex)
    {
        // The library gives number overflow an id of its own, 406, but the other cases can only be
        // told apart by its message. A message that matches none of these phrases is reported as
        // plain syntax.
        const std::string_view what = ex.what();
        Kind kind = Kind::syntax;
        if (ex.id == 406)
            kind = Kind::numberTooLarge;
        else if (what.find("UTF-8") != std::string_view::npos)
            kind = Kind::invalidUtf8;
        else if (what.find("unexpected end of input") != std::string_view::npos
                 || what.find("missing closing quote") != std::string_view::npos)
            kind = Kind::truncated;
        fail(kind, location());
        // Set after fail(), which fills only the kind and the path. Breaches that Handler finds
        // itself carry no position from the parser.
        m_error.byteOffset = qint64(position);
        return false;
    }

private:
    // The two skipped types stand for values under keys the archive does not define. They are
    // still tracked, so that depth, duplicate keys and error paths work inside them.
    enum class FrameType { root, recordArray, record, skippedObject, skippedArray };

    struct Frame
    {
        FrameType type = FrameType::root;
        int kind = 0; // record kind of a record array or record: 0 tasks ... 7 backlog
        // The frame's place in its parent: a key of the archive, a key it does not define, or an
        // element number.
        std::string_view staticLabel;
        // A copy, because the parent's pendingKey is overwritten by its next key; staticLabel can
        // be a view, as the defined keys are constants.
        std::string ownLabel;
        qint64 indexLabel = -1;
        // Objects: the keys met (a bit per defined key, the others by text) and the key whose value
        // comes next (-1 when the archive does not define it; its text is then in pendingKey).
        quint64 seen = 0;
        // False until the object's first key, so that location() names the object itself rather
        // than a leftover key.
        bool keyed = false;
        int pending = -1;
        std::string pendingKey;
        std::unordered_set<std::string> unknownKeys;
        // Arrays: the elements met so far.
        qint64 count = 0;

        bool isObject() const { return type != FrameType::recordArray && type != FrameType::skippedArray; }
    };

    // Needs at least one open frame; scalar() and structure() deal with depth 0 before they call
    // it.
    Frame &top() { return m_frames[size_t(m_depth - 1)]; }

    // Opens a frame for an object or array that starts at the current place.
    Frame *push(FrameType type, int kind)
    {
        // The check also keeps the index below within m_frames, which has exactly kMaxDepth
        // entries.
        if (m_depth >= ArchiveReader::kMaxDepth) {
            fail(Kind::tooDeep, location());
            return nullptr;
        }
        // Taken before m_depth grows, while top() is still the enclosing frame.
        Frame *parent = m_depth > 0 ? &top() : nullptr;
        Frame &frame = m_frames[size_t(m_depth)];
        // The slot may hold an earlier frame's state, so it is reset field by field. Only
        // pendingKey is left, since key() writes it before it is read.
        frame.type = type;
        frame.kind = kind;
        frame.staticLabel = {};
        frame.ownLabel.clear();
        frame.indexLabel = -1;
        if (parent && parent->isObject()) {
            if (parent->pending >= 0)
                frame.staticLabel = keyName(*parent, parent->pending);
            else
                frame.ownLabel = parent->pendingKey;
        } else if (parent) {
            // The element was counted before push() was called, so the first one, with count 1,
            // gets index 0.
            frame.indexLabel = parent->count - 1;
        }
        frame.seen = 0;
        frame.keyed = false;
        frame.pending = -1;
        frame.unknownKeys.clear();
        frame.count = 0;
        ++m_depth;
        return &frame;
    }

    static std::string_view keyName(const Frame &frame, int field)
    {
        if (frame.type == FrameType::root)
            return Root::keys[size_t(field)];
        return withRecordKind(frame.kind, [field]<class R>(R *) { return R::keys[size_t(field)]; });
    }

    // The start of an object (true) or array (false).
    bool structure(bool object)
    {
        if (m_depth == 0) {
            if (!object)
                return fail(Kind::topLevelNotObject, QString());
            push(FrameType::root, 0);
            return true;
        }
        Frame &frame = top();
        switch (frame.type) {
        case FrameType::root:
            // From `tasks` on, the root's fields are record arrays. "entries" is field 3, so its
            // kind is 3 - 2 = 1, the time entries.
            if (frame.pending >= Root::Field::tasks) {
                if (object)
                    return fail(Kind::expectedArray, location());
                const int kind = frame.pending - Root::Field::tasks;
                if (!push(FrameType::recordArray, kind))
                    return false;
                if (!m_sink.beginKind(withRecordKind(kind, []<class R>(R *) { return R::ModelType::staticType; })))
                    return stop();
                return true;
            }
            // An object or array given for the version or export date runs through scalar(), whose
            // assign refuses it with the kind of value that was expected.
            if (frame.pending >= 0)
                return scalar(structureValue());
            break;
        case FrameType::recordArray:
            // Counted before the check, so that a refusal names this element and not the one
            // before it.
            ++frame.count;
            if (!object)
                return fail(Kind::expectedObject, location());
            // The previous record of this kind was moved from, so it is replaced by a fresh one.
            // Otherwise an optional field missing here could carry over what was left behind.
            withRecordKind(frame.kind, [this]<class R>(R *) { std::get<R>(m_current) = R(); });
            return push(FrameType::record, frame.kind) != nullptr;
        case FrameType::record:
            if (frame.pending >= 0)
                return scalar(structureValue());
            break;
        case FrameType::skippedObject: break;
        case FrameType::skippedArray: ++frame.count; break;
        }
        // Reached for undefined keys and for anything nested in a skipped value; defined fields
        // have returned above.
        return push(object ? FrameType::skippedObject : FrameType::skippedArray, 0) != nullptr;
    }

    static Scalar structureValue()
    {
        Scalar v;
        v.type = Scalar::Type::structure;
        return v;
    }

    bool scalar(const Scalar &v)
    {
        // A bare value such as 42 as the whole text: no frame is open, so the path is empty.
        if (m_depth == 0)
            return fail(Kind::topLevelNotObject, QString());
        Frame &frame = top();
        Breach breach;
        switch (frame.type) {
        case FrameType::root: breach = rootValue(frame.pending, v); break;
        case FrameType::recordArray: ++frame.count; return fail(Kind::expectedObject, location());
        case FrameType::record:
            // The value of an undefined key is passed over.
            if (frame.pending < 0)
                return true;
            // visitField hands over the member with that field number, and the member's type
            // selects the assign overload. Supporting a new member type therefore takes another
            // assign.
            withRecordKind(frame.kind, [&]<class R>(R *) {
                R &record = std::get<R>(m_current);
                R::visitField(record, frame.pending, [&](auto &member) { breach = assign(member, v); });
            });
            break;
        case FrameType::skippedObject: return true;
        case FrameType::skippedArray: ++frame.count; return true;
        }
        if (breach)
            return fail(*breach, location());
        return true;
    }

    Breach rootValue(int field, const Scalar &v)
    {
        switch (field) {
        case Root::Field::version: return assign(m_version, v);
        case Root::Field::exportedAt: return assign(m_exportedAt, v);
        case -1: return {};
        default:
            // A record array: only the optional ones may be null, and mean none.
            if (v.type == Scalar::Type::null)
                return Root::optional[size_t(field)] ? Breach() : Breach(Kind::nullValue);
            // A number, boolean or string was given; arrays and objects under these keys are
            // settled in structure() and do not get here.
            return Kind::expectedArray;
        }
    }

    template<size_t N>
    bool requireAll(const Frame &frame, quint64 required, const std::array<std::string_view, N> &keys)
    {
        // Leaves the bits of required keys that were not met. If the root lacks "version" (bit 0)
        // and "entries" (bit 3), this is 9, and the count of trailing zeros, 0, reports "version":
        // only the first gap in field order is named.
        const quint64 missing = required & ~frame.seen;
        if (missing == 0)
            return true;
        // Built from the object's own path, since location() would name the last key that was read
        // instead.
        QString keyPath = path(m_depth);
        appendKey(keyPath, keys[size_t(std::countr_zero(missing))]);
        return fail(Kind::missingKey, keyPath);
    }

    static void appendKey(QString &path, std::string_view key)
    {
        if (!path.isEmpty())
            path += QLatin1Char('.');
        path += QString::fromUtf8(key.data(), qsizetype(key.size()));
    }

    // The key path of the first `depth` frames.
    QString path(int depth) const
    {
        QString text;
        // Starts at 1 because the root has no label. With the root, "tasks" and its first record
        // open, a depth of 3 gives "tasks[0]".
        for (int i = 1; i < depth; ++i) {
            const Frame &frame = m_frames[size_t(i)];
            if (frame.indexLabel >= 0)
                text += QStringLiteral("[%1]").arg(frame.indexLabel);
            else
                appendKey(text, frame.staticLabel.empty() ? std::string_view(frame.ownLabel) : frame.staticLabel);
        }
        return text;
    }

    // The key path of the value the parser is at.
    QString location() const
    {
        if (m_depth == 0)
            return QString();
        QString text = path(m_depth);
        const Frame &frame = m_frames[size_t(m_depth - 1)];
        // The frames name only the containers, so the place inside the innermost one is added
        // here: the current key, or the current element, which is count - 1. An array with no
        // element yet is named by itself.
        if (frame.isObject()) {
            if (frame.keyed)
                appendKey(text,
                          frame.pending >= 0 ? keyName(frame, frame.pending) : std::string_view(frame.pendingKey));
        } else if (frame.count > 0) {
            text += QStringLiteral("[%1]").arg(frame.count - 1);
        }
        return text;
    }

    // The sink asked to stop: no error of the text.
    bool stop()
    {
        m_stopped = true;
        return false;
    }

    bool fail(Kind kind, const QString &keyPath)
    {
        // The first breach wins; a later one leaves its kind and path alone.
        if (!m_failed) {
            m_failed = true;
            m_error.kind = kind;
            m_error.keyPath = keyPath;
        }
        return false;
    }

    // Not owned: the sink has to outlive the handler.
    ArchiveRecordSink &m_sink;
    // The record being read, one per kind.
    std::tuple<TaskRecord, TimeEntryRecord, DayPlanRecord, DayReviewRecord, RoutineRecord, ProjectRecord, TagRecord,
               BacklogRecord>
        m_current;
    qint64 m_version = 0;
    QDateTime m_exportedAt;
    bool m_stopped = false;
    TextPool m_texts;
    std::vector<Frame> m_frames;
    int m_depth = 0;
    bool m_failed = false;
    ArchiveError m_error;
};

// Collects every record into the archive's arrays.
class ArchiveCollector : public ArchiveRecordSink
{
public:
    explicit ArchiveCollector(Archive &archive)
        : m_archive(archive)
    {
    }
    bool take(TaskRecord &&r) override { return add(std::move(r)); }
    bool take(TimeEntryRecord &&r) override { return add(std::move(r)); }
    bool take(DayPlanRecord &&r) override { return add(std::move(r)); }
    bool take(DayReviewRecord &&r) override { return add(std::move(r)); }
    bool take(RoutineRecord &&r) override { return add(std::move(r)); }
    bool take(ProjectRecord &&r) override { return add(std::move(r)); }
    bool take(TagRecord &&r) override { return add(std::move(r)); }
    bool take(BacklogRecord &&r) override { return add(std::move(r)); }

private:
    // The record's type selects its array through a pointer to member, so the overloads above
    // share one body.
    template<class R>
    bool add(R &&record)
    {
        (m_archive.*RecordKind<R>::member).push_back(std::move(record));
        return true;
    }
    Archive &m_archive;
};

// Hands a device's bytes to the parser a block at a time.
class DeviceBuffer : public std::streambuf
{
public:
    explicit DeviceBuffer(QIODevice &device)
        : m_device(device)
    {
    }
    bool failed() const { return m_failed; }

protected:
    // Called by the stream once the current block is used up. The next block overwrites it, so at
    // most 64 KiB of the text is held here at a time.
    int_type underflow() override
    {
        const qint64 n = m_device.read(m_block.data(), qint64(m_block.size()));
        if (n <= 0) {
            m_failed = n < 0;
            return traits_type::eof();
        }
        setg(m_block.data(), m_block.data(), m_block.data() + n);
        // The conversion goes through unsigned char, so a 0xFF byte is not taken for the end of
        // the stream.
        return traits_type::to_int_type(m_block[0]);
    }

private:
    QIODevice &m_device;
    std::array<char, 1 << 16> m_block{};
    bool m_failed = false;
};

} // namespace

namespace ArchiveReader {

// Records reach the sink while the text is still being read, so it may already have taken some
// when this returns nothing; the caller has to discard them then. The header comes back only at
// the end, because its keys may stand anywhere in the root object.
std::optional<StreamHeader> read(QIODevice &device, ArchiveRecordSink &sink, ArchiveError *error, bool *stopped)
{
    Handler handler(sink);
    DeviceBuffer buffer(device);
    std::istream stream(&buffer);
    const bool parsed = nlohmann::json::sax_parse(stream, &handler);
    // Written on success and failure alike, so the caller can tell a sink's stop from a breach;
    // after a stop without a breach, *error is a default ArchiveError.
    if (stopped)
        *stopped = handler.stopped();
    if (!parsed || handler.failed() || handler.stopped()) {
        if (error)
            *error = handler.failed() ? handler.error() : ArchiveError{};
        return std::nullopt;
    }
    return StreamHeader{handler.version(), handler.exportedAt()};
}

std::optional<Archive> read(QByteArrayView json, ArchiveError *error)
{
    Archive archive;
    ArchiveCollector collector(archive);
    Handler handler(collector);
    const char *begin = json.data();
    const char *end = begin + json.size();
    const bool parsed = nlohmann::json::sax_parse(begin, end, &handler);
    // On a failure the partly filled archive is dropped, so the caller gets either the whole
    // content or nothing.
    if (!parsed || handler.failed()) {
        if (error) {
            *error = handler.failed() ? handler.error() : ArchiveError{};
        }
        return std::nullopt;
    }
    archive.version = handler.version();
    archive.exportedAt = handler.exportedAt();
    return archive;
}

} // namespace ArchiveReader
