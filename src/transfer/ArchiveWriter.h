#pragma once

#include "ArchiveError.h"
#include "ArchiveRecords.h"

#include <QByteArray>
#include <QIODevice>

#include <functional>
#include <optional>

// Writes the archive as UTF-8 bytes (no byte-order mark), always the same bytes for the same
// values: keys in ascending code-point order, two spaces of indentation per level, one member or
// element per line, "key": value, an empty array as [], a line feed at the end. Absent optional
// values are left out. Texts escape the quote, the backslash and the control characters
// (\b \f \n \r \t, others as \u00XX) and nothing else: "/" and every character outside ASCII are
// written as themselves. Numbers: integers in decimal, the sort order in the shortest form that
// reads back as the same double (3, 2.5, 1e+300).
//
// Fails, with the key path of the value, on a sort order that is not finite and on a date that
// the date form cannot hold (before the year 0001 or after 9999); nothing is returned then.
namespace ArchiveWriter {

std::optional<QByteArray> write(const Archive &archive, ArchiveError *error = nullptr);

// Writes model objects, turning one object at a time into its record, so that an export never
// holds a second copy of the store.
std::optional<QByteArray> write(qint64 version, const QDateTime &exportedAt, const ArchiveModels &models,
                                ArchiveError *error = nullptr);

// Hands every model object of one record type to `visit`, one at a time (each may be gone once
// `visit` returned), and stops when `visit` returns false; returns false when the objects could not
// all be read, and true otherwise, also when `visit` stopped it.
using ModelStream = std::function<bool(RecordType type, const std::function<bool(const Record &)> &visit)>;

// How a streamed write ended.
struct StreamOutcome
{
    enum class Result {
        written,
        invalidValue, // a value the archive has no form for: `error` says which
        readFailed,   // the stream could not read its objects
        writeFailed,  // the device refused a write (its error string says why)
    };
    Result result = Result::written;
    ArchiveError error;
};

// Writes the same bytes as write() into the device while the stream hands over the objects, each
// kind in the stream's order: neither the objects nor the text are ever whole in memory. After a
// failure the device holds part of the text; the caller discards it.
StreamOutcome writeTo(QIODevice &device, qint64 version, const QDateTime &exportedAt, const ModelStream &models);

} // namespace ArchiveWriter
