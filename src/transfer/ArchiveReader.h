#pragma once

#include "ArchiveError.h"
#include "ArchiveRecords.h"

#include <QByteArrayView>
#include <QDateTime>

class QIODevice;

#include <optional>

// Reads an archive from its UTF-8 bytes straight into the records, without a document tree in
// between, and strictly: the first breach anywhere fails the whole read with one error that names
// the key path.
//
// - The text is one JSON object (a leading byte-order mark is skipped); invalid UTF-8, a syntax
//   error or a truncated text is refused.
// - Required keys are present, not null and of their form; an optional key that is missing or
//   null is absent; keys the archive does not define are ignored at every level.
// - Integers are JSON integers within the signed 64-bit range: 2.5, 2.0, 2e0 and
//   9223372036854775808 are refused. The sort order takes any finite number. Booleans are only
//   the literals true and false.
// - UUIDs are the 36-character form in either letter case; dates exactly "2025-03-04T08:05:09Z"
//   and a real instant (no month 13, February 30, hour 24, second 60 or year 0000).
// - A key twice in one object and nesting deeper than kMaxDepth are refused.
//
// The version is not looked at here: its rule applies after a clean read (MarkdownTransfer.h).
// Takes the records of a read one at a time, as each ends; each kind's records come together, between
// beginKind() and endKind(), in the order of the file. Returning false stops the read.
class ArchiveRecordSink
{
public:
    virtual ~ArchiveRecordSink() = default;
    virtual bool beginKind(RecordType) { return true; }
    virtual bool take(TaskRecord &&record) = 0;
    virtual bool take(TimeEntryRecord &&record) = 0;
    virtual bool take(DayPlanRecord &&record) = 0;
    virtual bool take(DayReviewRecord &&record) = 0;
    virtual bool take(RoutineRecord &&record) = 0;
    virtual bool take(ProjectRecord &&record) = 0;
    virtual bool take(TagRecord &&record) = 0;
    virtual bool take(BacklogRecord &&record) = 0;
    virtual bool endKind(RecordType) { return true; }
};

namespace ArchiveReader {

inline constexpr int kMaxDepth = 32;

std::optional<Archive> read(QByteArrayView json, ArchiveError *error = nullptr);

// What a streamed read gives besides the records.
struct StreamHeader
{
    qint64 version = 0;
    QDateTime exportedAt;
};
// The same rules, reading the device a block at a time and handing each record to the sink as it
// ends, so that neither the text nor the records are ever whole in memory. A record reaches the sink
// before the rest of the file was read: a failure later on fails the read all the same. When the sink
// stopped it, `stopped` is set and there is no error.
std::optional<StreamHeader> read(QIODevice &device, ArchiveRecordSink &sink, ArchiveError *error = nullptr,
                                 bool *stopped = nullptr);

} // namespace ArchiveReader
