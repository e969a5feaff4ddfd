#include "ArchiveWriter.h"

#include "ArchiveValues.h"

#include "model/BacklogItem.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The output: a byte array written through raw pointers; every value asks for the most room it
// can need and hands back where it ended. Without a device the array grows geometrically and ends
// up holding the whole text; with one it is a buffer of fixed size that is handed to the device
// whenever the next value might not fit, so that the text is never whole in memory.
class Output
{
public:
    explicit Output(qsizetype expected) { m_bytes.resize(std::max<qsizetype>(expected, 4096)); }
    explicit Output(QIODevice &device)
        : m_device(&device)
    {
        m_bytes.resize(kDeviceBuffer);
    }

    char *room(qsizetype bytes)
    {
        if (m_size + bytes > m_bytes.size()) {
            if (m_device && m_size > 0)
                flush();
            if (m_size + bytes > m_bytes.size())
                m_bytes.resize(std::max(m_size + bytes, m_device ? kDeviceBuffer : m_bytes.size() * 2));
        }
        return m_bytes.data() + m_size;
    }

    // Hands what the buffer holds to the device; the first failure is kept and the rest dropped.
    void flush()
    {
        for (qsizetype done = 0; !m_deviceFailed && done < m_size;) {
            const qint64 n = m_device->write(m_bytes.constData() + done, m_size - done);
            m_deviceFailed = n <= 0;
            done += qsizetype(std::max<qint64>(n, 0));
        }
        m_size = 0;
    }
    bool deviceFailed() const { return m_deviceFailed; }
    void advance(const char *end) { m_size = end - m_bytes.constData(); }

    void append(std::string_view text)
    {
        char *out = room(qsizetype(text.size()));
        std::memcpy(out, text.data(), text.size());
        advance(out + text.size());
    }

    QByteArray take()
    {
        m_bytes.truncate(m_size);
        return std::move(m_bytes);
    }

private:
    static constexpr qsizetype kDeviceBuffer = qsizetype(1) << 16;

    QByteArray m_bytes;
    qsizetype m_size = 0;
    QIODevice *m_device = nullptr;
    bool m_deviceFailed = false;
};

constexpr int kIndent = 2;

class Writer
{
public:
    explicit Writer(qsizetype expected)
        : m_out(expected)
    {
    }
    explicit Writer(QIODevice &device)
        : m_out(device)
    {
    }

    bool failed() const { return m_failed || m_out.deviceFailed() || m_stopped; }
    const ArchiveError &error() const { return m_error; }
    QByteArray take() { return m_out.take(); }
    void flush() { m_out.flush(); }
    bool deviceFailed() const { return m_out.deviceFailed(); }
    // The source could not hand over its records: nothing more is written.
    void stop() { m_stopped = true; }

    void openRoot() { m_out.append("{"); }
    void closeRoot() { m_out.append("\n}\n"); }

    // A member of the root object; the first one opens the list.
    void rootKey(std::string_view key)
    {
        m_out.append(m_rootStarted ? ",\n" : "\n");
        m_rootStarted = true;
        indent(1);
        keyText(key);
    }

    // A scalar member of the root object.
    template<class V>
    void rootValue(std::string_view key, const V &v)
    {
        if (failed())
            return;
        rootKey(key);
        m_arrayKey = {};
        m_index = -1;
        m_fieldKey = key;
        value(v);
    }

    // The array of every record of kind R that the source holds.
    template<class R, class Source>
    void recordArray(const Source &source)
    {
        if (failed())
            return;
        rootKey(RecordKind<R>::key);
        m_arrayKey = RecordKind<R>::key;
        m_index = 0;
        m_out.append("[");
        source.template forEach<R>(*this, [this](const R &record) {
            writeRecord(record);
            return !failed();
        });
        if (failed())
            return;
        if (m_index > 0) {
            m_out.append("\n");
            indent(1);
        }
        m_out.append("]");
    }

    void value(qint64 v)
    {
        char *out = m_out.room(24);
        m_out.advance(std::to_chars(out, out + 24, v).ptr);
    }

    void value(bool v) { m_out.append(v ? "true" : "false"); }

    void value(double v)
    {
        if (!std::isfinite(v)) {
            fail(ArchiveError::Kind::nonFiniteNumber);
            return;
        }
        // The shortest form that reads back as the same double; no ".0" on whole values. Negative
        // zero keeps its fraction: "-0" would read back as the integer 0.
        if (v == 0 && std::signbit(v)) {
            m_out.append("-0.0");
            return;
        }
        char *out = m_out.room(32);
        m_out.advance(std::to_chars(out, out + 32, v).ptr);
    }

    void value(const QUuid &id)
    {
        char *out = m_out.room(ArchiveValues::kUuidLength + 2);
        *out = '"';
        ArchiveValues::formatUuid(id, out + 1);
        out[ArchiveValues::kUuidLength + 1] = '"';
        m_out.advance(out + ArchiveValues::kUuidLength + 2);
    }

    void value(const QDateTime &date)
    {
        char *out = m_out.room(ArchiveValues::kDateLength + 2);
        *out = '"';
        if (!ArchiveValues::formatDate(date, out + 1)) {
            fail(ArchiveError::Kind::dateOutOfRange);
            return;
        }
        out[ArchiveValues::kDateLength + 1] = '"';
        m_out.advance(out + ArchiveValues::kDateLength + 2);
    }

    // UTF-16 straight into escaped UTF-8, in one pass and without a copy of the text. An unpaired
    // surrogate, which UTF-8 cannot carry, is written as U+FFFD, as the store would keep it.
    void value(const QString &text)
    {
        const QChar *units = text.constData();
        const qsizetype size = text.size();
        char *out = m_out.room(size * 6 + 2);
        *out++ = '"';
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = units[i].unicode();
            if (c < 0x80) {
                if (c >= 0x20 && c != u'"' && c != u'\\') {
                    *out++ = char(c);
                    continue;
                }
                *out++ = '\\';
                switch (c) {
                case u'"': *out++ = '"'; break;
                case u'\\': *out++ = '\\'; break;
                case u'\b': *out++ = 'b'; break;
                case u'\f': *out++ = 'f'; break;
                case u'\n': *out++ = 'n'; break;
                case u'\r': *out++ = 'r'; break;
                case u'\t': *out++ = 't'; break;
                default:
                    *out++ = 'u';
                    *out++ = '0';
                    *out++ = '0';
                    *out++ = "0123456789abcdef"[c >> 4];
                    *out++ = "0123456789abcdef"[c & 0xF];
                    break;
                }
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < size && units[i + 1].isLowSurrogate()) {
                const char32_t u = QChar::surrogateToUcs4(c, units[++i].unicode());
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            } else {
                const char16_t unit = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
                *out++ = char(0xE0 | (unit >> 12));
                *out++ = char(0x80 | ((unit >> 6) & 0x3F));
                *out++ = char(0x80 | (unit & 0x3F));
            }
        }
        *out++ = '"';
        m_out.advance(out);
    }

private:
    void indent(int level)
    {
        char *out = m_out.room(level * kIndent);
        std::memset(out, ' ', size_t(level * kIndent));
        m_out.advance(out + level * kIndent);
    }

    void keyText(std::string_view key)
    {
        char *out = m_out.room(qsizetype(key.size()) + 4);
        *out++ = '"';
        std::memcpy(out, key.data(), key.size());
        out += key.size();
        std::memcpy(out, "\": ", 3);
        m_out.advance(out + 3);
    }

    template<class R>
    void writeRecord(const R &record)
    {
        if (m_failed)
            return;
        m_out.append(m_index == 0 ? "\n" : ",\n");
        indent(2);
        m_out.append("{");
        bool first = true;
        for (const int field : R::sortedFields) {
            R::visitField(record, field, [&](const auto &member) {
                using Member = std::decay_t<decltype(member)>;
                if constexpr (archive_detail::isOptional<Member>) {
                    if (!member)
                        return;
                }
                m_out.append(first ? "\n" : ",\n");
                first = false;
                indent(3);
                keyText(R::keys[size_t(field)]);
                m_fieldKey = R::keys[size_t(field)];
                if constexpr (archive_detail::isOptional<Member>)
                    value(*member);
                else
                    value(member);
            });
            if (m_failed)
                return;
        }
        m_out.append("\n");
        indent(2);
        m_out.append("}");
        ++m_index;
    }

    void fail(ArchiveError::Kind kind)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_error.kind = kind;
        m_error.keyPath = QString::fromLatin1(m_arrayKey.data(), qsizetype(m_arrayKey.size()));
        if (!m_arrayKey.empty() && m_index >= 0)
            m_error.keyPath += QStringLiteral("[%1]").arg(m_index);
        if (!m_fieldKey.empty()) {
            if (!m_error.keyPath.isEmpty())
                m_error.keyPath += u'.';
            m_error.keyPath += QString::fromLatin1(m_fieldKey.data(), qsizetype(m_fieldKey.size()));
        }
    }

    Output m_out;
    bool m_rootStarted = false;
    // Where the writer is, for the key path of a failure.
    std::string_view m_arrayKey;
    std::string_view m_fieldKey;
    qint64 m_index = -1;
    bool m_failed = false;
    bool m_stopped = false;
    ArchiveError m_error;
};

// Where the records come from: an archive in memory, or model objects turned into records one at a
// time.
struct ArchiveSource
{
    const Archive &archive;

    template<class R, class W, class F>
    void forEach(W &, F &&f) const
    {
        for (const R &record : archive.*RecordKind<R>::member)
            f(record);
    }
    template<class R>
    size_t count() const
    {
        return (archive.*RecordKind<R>::member).size();
    }
};

struct ModelSource
{
    const ArchiveModels &models;

    template<class R, class W, class F>
    void forEach(W &, F &&f) const
    {
        for (const auto *model : models.*RecordKind<R>::models)
            f(R::fromModel(*model));
    }
    template<class R>
    size_t count() const
    {
        return (models.*RecordKind<R>::models).size();
    }
};

// The document, its root keys in ascending order.
template<class Source>
void writeBody(Writer &writer, const Source &source, qint64 version, const QDateTime &exportedAt)
{
    writer.openRoot();
    writer.recordArray<BacklogRecord>(source);
    writer.recordArray<TimeEntryRecord>(source);
    writer.rootValue("exportedAt", exportedAt);
    writer.recordArray<DayPlanRecord>(source);
    writer.recordArray<ProjectRecord>(source);
    writer.recordArray<DayReviewRecord>(source);
    writer.recordArray<RoutineRecord>(source);
    writer.recordArray<TagRecord>(source);
    writer.recordArray<TaskRecord>(source);
    writer.rootValue("version", version);
    if (!writer.failed())
        writer.closeRoot();
}

template<class Source>
std::optional<QByteArray> writeDocument(const Source &source, qint64 version, const QDateTime &exportedAt,
                                        ArchiveError *error)
{
    // About what the records take, for the first allocation: a task about 1.5 KB, a time entry 300
    // bytes, the others some 500.
    const size_t others = source.template count<DayPlanRecord>() + source.template count<DayReviewRecord>()
        + source.template count<RoutineRecord>() + source.template count<ProjectRecord>()
        + source.template count<TagRecord>() + source.template count<BacklogRecord>();
    const size_t tasks = source.template count<TaskRecord>();
    const size_t entries = source.template count<TimeEntryRecord>();
    Writer writer(qsizetype(tasks * 1500 + entries * 300 + others * 500 + 1024));
    writeBody(writer, source, version, exportedAt);
    if (writer.failed()) {
        if (error)
            *error = writer.error();
        return std::nullopt;
    }
    return writer.take();
}

// The model objects of a stream, turned into records one at a time.
struct StreamSource
{
    const ArchiveWriter::ModelStream &models;
    bool *readFailed;

    template<class R, class W, class F>
    void forEach(W &writer, F &&f) const
    {
        using Model = typename R::ModelType;
        const bool read = models(Model::staticType, [&f](const Record &model) {
            return f(R::fromModel(static_cast<const Model &>(model)));
        });
        if (!read) {
            *readFailed = true;
            writer.stop();
        }
    }
};

} // namespace

namespace ArchiveWriter {

std::optional<QByteArray> write(const Archive &archive, ArchiveError *error)
{
    return writeDocument(ArchiveSource{archive}, archive.version, archive.exportedAt, error);
}

std::optional<QByteArray> write(qint64 version, const QDateTime &exportedAt, const ArchiveModels &models,
                                ArchiveError *error)
{
    return writeDocument(ModelSource{models}, version, exportedAt, error);
}

StreamOutcome writeTo(QIODevice &device, qint64 version, const QDateTime &exportedAt, const ModelStream &models)
{
    StreamOutcome outcome;
    bool readFailed = false;
    Writer writer(device);
    writeBody(writer, StreamSource{models, &readFailed}, version, exportedAt);
    if (readFailed) {
        outcome.result = StreamOutcome::Result::readFailed;
        return outcome;
    }
    if (!writer.deviceFailed())
        writer.flush();
    if (writer.deviceFailed()) {
        outcome.result = StreamOutcome::Result::writeFailed;
        return outcome;
    }
    if (writer.failed()) {
        outcome.result = StreamOutcome::Result::invalidValue;
        outcome.error = writer.error();
        return outcome;
    }
    outcome.result = StreamOutcome::Result::written;
    return outcome;
}

} // namespace ArchiveWriter
