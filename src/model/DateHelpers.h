#pragma once

#include <QDateTime>
#include <QString>

// Whole minutes as Japanese duration text: "45分", "2時間", "1時間5分", "-1時間30分".
QString minutesText(qint64 minutes);

// Seconds as clock text: "01:05" below an hour, "10:05:09" from an hour on. Negative and
// non-finite values show as "00:00"; values beyond the 64-bit range saturate.
QString clockText(double seconds);

// The date moved by whole calendar days in the user's calendar, keeping the time of day across a
// daylight-saving change. Returns the date unchanged when the result cannot be represented.
QDateTime addingDays(const QDateTime &date, qint64 days);

// The same calendar day at hour:minute:00 in the user's calendar. A time the clocks skip gives the
// next existing time; a time that occurs twice gives the earlier one. Returns the date unchanged
// for an hour outside 0-23 or a minute outside 0-59.
QDateTime settingTime(const QDateTime &date, qint64 hour, qint64 minute);

// A fixed-pattern date formatter in the user's locale and time zone.
class DateFormatter
{
public:
    explicit DateFormatter(QString pattern);
    QString string(const QDateTime &date) const;
    const QString &pattern() const { return m_pattern; }

    // The shared "H:mm" and "M/d" formatters; each exists once per process.
    static const DateFormatter &timeOnly();
    static const DateFormatter &monthDay();

private:
    QString m_pattern;
};
