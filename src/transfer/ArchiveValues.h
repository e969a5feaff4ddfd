#pragma once

#include "ArchiveError.h"

#include <QDateTime>
#include <QUuid>

#include <optional>
#include <string_view>

// The archive's text forms of dates and UUIDs, written and read as bytes.
namespace ArchiveValues {

// "2025-03-04T08:05:09Z": the UTC time, whole seconds, years 0001 to 9999.
inline constexpr int kDateLength = 20;
// "6F9619FF-8B86-D011-B42D-00C04FC964FF".
inline constexpr int kUuidLength = 36;

// Writes the date form of the whole second at or before the instant into out[0..19]. False, with
// nothing promised about out, when the instant is invalid or outside the years 0001 to 9999.
bool formatDate(const QDateTime &instant, char *out);

// Reads exactly the date form, as a real instant: no other length, separator or zone, and no
// month 13, February 30, hour 24, second 60 or year 0000. On failure `breach` says whether the
// form (invalidDate) or the calendar (impossibleDate) was broken.
std::optional<QDateTime> parseDate(std::string_view text, ArchiveError::Kind *breach);

// Writes the 36 characters of the UUID, upper-case digits, into out[0..35].
void formatUuid(const QUuid &id, char *out);

// Reads the 36-character form in either letter case, and nothing else.
std::optional<QUuid> parseUuid(std::string_view text);

} // namespace ArchiveValues
