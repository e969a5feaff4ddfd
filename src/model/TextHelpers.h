#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// White space and line breaks as the trimming rules count them: every Unicode space separator
// (including the ideographic space U+3000), the tab, U+000A to U+000D, U+0085 and the line and
// paragraph separators.
bool isWhitespaceOrNewline(QChar c);

// The text without white space and line breaks at either end; inner characters stay.
QString trimmedText(QStringView text);

// Parses a UUID written as 36 characters (8-4-4-4-12 hexadecimal digits joined by hyphens, either
// letter case). Anything else, braces and surrounding characters included, is rejected.
std::optional<QUuid> parseUuid(QStringView text);

// The canonical text of a UUID: 36 characters, upper-case hexadecimal digits, no braces.
QString uuidText(const QUuid &id);

// A list of tag ids as stored: canonical UUID texts joined by "," without spaces; the empty list
// is the empty text.
QString formatTagList(const QList<QUuid> &ids);

// Reads a stored tag list: splits at every ",", drops empty pieces and pieces that are not UUID
// texts (pieces are not trimmed), keeps order and duplicates.
QList<QUuid> parseTagList(QStringView text);

// The minutes typed into an estimate field: a decimal whole number above 0 with an optional
// sign, white space and line breaks around it ignored; absent for anything else, including numbers
// outside the 64-bit range.
std::optional<qint64> validMinutes(QStringView text);
