/*
 * Converts between stored or typed text and the values the model works with: trimmed strings,
 * UUIDs, comma-separated UUID lists and positive minute counts. The parsers report bad input by
 * returning an absent value, except the list parser, which drops the bad piece and goes on. The
 * list functions build on the single-UUID ones, so a formatted list parses back to the same ids in
 * the same order.
 */
#include "TextHelpers.h"

#include <array>
#include <limits>

bool isWhitespaceOrNewline(QChar c)
{
    const char16_t u = c.unicode();
    // Tab, the line breaks and U+0085 are control characters in Unicode, so the separator
    // categories below would miss them.
    if (u == 0x09 || (u >= 0x0A && u <= 0x0D) || u == 0x85)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

QString trimmedText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespaceOrNewline(text[begin]))
        ++begin;
    // Text that is all whitespace leaves begin equal to end, which gives an empty string.
    while (end > begin && isWhitespaceOrNewline(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QUuid> parseUuid(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::array<uchar, 16> bytes{};
    int nibble = 0;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        const int v = hexValue(c);
        if (v < 0)
            return std::nullopt;
        // The first digit of a pair fills the high half of its byte: "3f" gives 0x30, then 0x3f.
        // Hyphens don't advance the nibble, so 32 digits fill exactly 16 bytes.
        bytes[nibble / 2] = uchar(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
        ++nibble;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes.data()), 16));
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString formatTagList(const QList<QUuid> &ids)
{
    QString text;
    // 36 characters for each id plus a comma.
    text.reserve(ids.size() * 37);
    for (const QUuid &id : ids) {
        if (!text.isEmpty())
            text += u',';
        text += uuidText(id);
    }
    return text;
}

QList<QUuid> parseTagList(QStringView text)
{
    QList<QUuid> ids;
    for (const QStringView piece : text.tokenize(u',', Qt::SkipEmptyParts)) {
        // Pieces aren't trimmed, so an id with a space beside it is dropped. Duplicates stay.
        if (const auto id = parseUuid(piece))
            ids.append(*id);
    }
    return ids;
}

std::optional<qint64> validMinutes(QStringView text)
{
    const QString trimmed = trimmedText(text);
    QStringView rest(trimmed);
    if (rest.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (rest.front() == u'+' || rest.front() == u'-') {
        negative = rest.front() == u'-';
        rest = rest.sliced(1);
    }
    if (rest.isEmpty())
        return std::nullopt;
    // Accumulate toward the sign so that the most negative value is read without overflow.
    qint64 value = 0;
    for (const QChar c : rest) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const int digit = u - u'0';
        if (negative) {
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            // Checked before multiplying, since signed overflow is undefined. After
            // 922337203685477580, a 7 still fits and an 8 is refused.
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    // Zero and negatives parse but are refused here: "+15" gives 15, "-5" nothing.
    if (value <= 0)
        return std::nullopt;
    return value;
}
