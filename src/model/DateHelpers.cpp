#include "DateHelpers.h"

#include "UserCalendar.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

QString unsignedMinutesText(quint64 n)
{
    if (n < 60)
        return QString::number(n) + QStringLiteral("分");
    const quint64 h = n / 60;
    const quint64 m = n % 60;
    if (m == 0)
        return QString::number(h) + QStringLiteral("時間");
    return QString::number(h) + QStringLiteral("時間") + QString::number(m) + QStringLiteral("分");
}

QString twoDigits(qint64 v)
{
    return QString::number(v).rightJustified(2, u'0');
}

} // namespace

QString minutesText(qint64 minutes)
{
    if (minutes == 0)
        return QStringLiteral("0分");
    if (minutes < 0) {
        // Negate in unsigned arithmetic so the most negative value has a magnitude too.
        const quint64 magnitude = quint64(0) - static_cast<quint64>(minutes);
        return u'-' + unsignedMinutesText(magnitude);
    }
    return unsignedMinutesText(static_cast<quint64>(minutes));
}

QString clockText(double seconds)
{
    qint64 t = 0;
    if (std::isnan(seconds) || seconds <= 0) {
        t = 0;
    } else if (seconds >= 9223372036854775807.0) {
        t = std::numeric_limits<qint64>::max();
    } else {
        t = static_cast<qint64>(std::trunc(seconds));
    }
    const qint64 h = t / 3600;
    const qint64 m = (t % 3600) / 60;
    const qint64 s = t % 60;
    if (t < 3600)
        return twoDigits(m) + u':' + twoDigits(s);
    return QString::number(h) + u':' + twoDigits(m) + u':' + twoDigits(s);
}

QDateTime addingDays(const QDateTime &date, qint64 days)
{
    if (!date.isValid())
        return date;
    if (days == 0)
        return date;
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime local = calendar.toLocal(date);
    const QDate day = local.date().addDays(days);
    const auto moved = calendar.resolve(day, local.time(), UserCalendar::GapPolicy::ShiftForward);
    return moved ? *moved : date;
}

QDateTime settingTime(const QDateTime &date, qint64 hour, qint64 minute)
{
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return date;
    const UserCalendar &calendar = UserCalendar::current();
    const auto set = calendar.resolve(calendar.dayOf(date), QTime(int(hour), int(minute)),
                                      UserCalendar::GapPolicy::NextExistingTime);
    return set ? *set : date;
}

DateFormatter::DateFormatter(QString pattern)
    : m_pattern(std::move(pattern))
{
}

QString DateFormatter::string(const QDateTime &date) const
{
    return QLocale::system().toString(UserCalendar::current().toLocal(date), m_pattern);
}

const DateFormatter &DateFormatter::timeOnly()
{
    static const DateFormatter formatter(QStringLiteral("H:mm"));
    return formatter;
}

const DateFormatter &DateFormatter::monthDay()
{
    static const DateFormatter formatter(QStringLiteral("M/d"));
    return formatter;
}
