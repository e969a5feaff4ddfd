#pragma once

#include "ArchiveError.h"
#include "ArchiveRecords.h"

#include <QByteArray>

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

} // namespace ArchiveWriter
