/*
 * Converts dates and UUIDs to and from the fixed-width ASCII text of the archive. Formatting
 * splits an instant into a day number and a second of the day, turns the day into a civil date and
 * writes padded digits; parsing checks the shape first, then the calendar, and runs the same
 * arithmetic backwards. The formatters fill a buffer the caller provides and add no terminating
 * null, while the parsers return an empty optional for text they refuse. No state is kept between
 * calls.
 */
#include "ArchiveValues.h"

#include "model/TextHelpers.h"

#include <array>

namespace ArchiveValues {

namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back; exact for every
// year, before 1970 included.
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is lowered by 399 first: year -1 falls in
    // era -1, as year 399 of it.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 moves the origin from 0000-03-01 to
    // 1970-01-01. That date has era 4 and day 135080 of it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + qint64(dayOfEra) - 719468;
}

struct CivilDate
{
    qint64 year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = unsigned(days - era * 146097);
    // The corrections take out leap days before dividing by 365. On the era's last day, 146096,
    // they give 146096 - 100 + 4 - 1 = 145999, hence year 399; without the last term it would be
    // 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0: day 305 gives 9, December, and day 306 gives 10, January.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {qint64(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table unchecked.
unsigned daysInMonth(qint64 year, unsigned month)
{
    static constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Division that rounds toward negative infinity: an instant half a second before 1970 lies in the
// second 23:59:59 of 1969-12-31, not in 00:00:00.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    // The divisor must be positive. For -500 / 1000 the quotient is 0 and the remainder -500, so
    // the result is -1.
    return value % divisor < 0 ? quotient - 1 : quotient;
}

// Pads with zeros on the left and drops digits beyond the width, so callers must keep the value in
// range.
void writeDigits(char *out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

// The value of `width` ASCII digits, or -1.
int readDigits(const char *text, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = text[i];
        // Signs and spaces are refused too, so a negative result can only mean failure.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Returns the position after the last digit, so that calls can be chained.
char *writeHex(char *out, quint64 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
    return out + digits;
}

} // namespace

bool formatDate(const QDateTime &instant, char *out)
{
    if (!instant.isValid())
        return false;
    const qint64 seconds = floorDiv(instant.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDiv(seconds, 86400);
    const auto secondOfDay = unsigned(seconds - days * 86400);
    const CivilDate date = civilFromDays(days);
    // Checked before the cast to unsigned and the four-digit field, neither of which could hold
    // other years correctly.
    if (date.year < 1 || date.year > 9999)
        return false;
    writeDigits(out, unsigned(date.year), 4);
    out[4] = '-';
    writeDigits(out + 5, date.month, 2);
    out[7] = '-';
    writeDigits(out + 8, date.day, 2);
    out[10] = 'T';
    writeDigits(out + 11, secondOfDay / 3600, 2);
    out[13] = ':';
    writeDigits(out + 14, secondOfDay / 60 % 60, 2);
    out[16] = ':';
    writeDigits(out + 17, secondOfDay % 60, 2);
    out[19] = 'Z';
    return true;
}

std::optional<QDateTime> parseDate(std::string_view text, ArchiveError::Kind *breach)
{
    *breach = ArchiveError::Kind::invalidDate;
    // The length must be settled before the fixed positions below are read.
    if (text.size() != size_t(kDateLength))
        return std::nullopt;
    const char *t = text.data();
    if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return std::nullopt;
    const int year = readDigits(t, 4);
    const int month = readDigits(t + 5, 2);
    const int day = readDigits(t + 8, 2);
    const int hour = readDigits(t + 11, 2);
    const int minute = readDigits(t + 14, 2);
    const int second = readDigits(t + 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    *breach = ArchiveError::Kind::impossibleDate;
    // The month is tested before daysInMonth is called; short-circuiting keeps month 0 or 13 away
    // from its table.
    if (year < 1 || month < 1 || month > 12 || day < 1 || unsigned(day) > daysInMonth(year, unsigned(month))
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
        + second;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
}

void formatUuid(const QUuid &id, char *out)
{
    out = writeHex(out, id.data1, 8);
    *out++ = '-';
    out = writeHex(out, id.data2, 4);
    *out++ = '-';
    out = writeHex(out, id.data3, 4);
    *out++ = '-';
    // Shifting joins the bytes in their stored order, whatever the byte order of the machine.
    out = writeHex(out, quint64(id.data4[0]) << 8 | id.data4[1], 4);
    *out++ = '-';
    quint64 node = 0;
    for (int i = 2; i < 8; ++i)
        node = node << 8 | id.data4[i];
    writeHex(out, node, 12);
}

std::optional<QUuid> parseUuid(std::string_view text)
{
    // This also bounds the loop below, which fills an array of exactly this length.
    if (text.size() != size_t(kUuidLength))
        return std::nullopt;
    // The model's parser is the one strict reading of UUID texts; a byte outside ASCII widens to a
    // character it refuses.
    std::array<char16_t, kUuidLength> wide{};
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = char16_t(static_cast<unsigned char>(text[i]));
    // The leading :: selects the global function; without it the name would resolve to the one
    // being defined here.
    return ::parseUuid(QStringView(wide.data(), kUuidLength));
}

} // namespace ArchiveValues
