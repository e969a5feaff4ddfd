#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>

// The user's calendar: the time zone every day boundary follows and the first day of the week.
// Logic reads it through UserCalendar::current(); tests replace it with ScopedUserCalendar.
class UserCalendar
{
public:
    // How a wall-clock time that the clocks skip (a daylight-saving gap) is resolved.
    enum class GapPolicy {
        NextExistingTime, // the first instant after the gap (02:30 in a 02:00-03:00 gap gives 03:00)
        ShiftForward,     // moved forward by the gap's length (02:30 gives 03:30)
    };

    // firstWeekday: 1 = Sunday ... 7 = Saturday.
    UserCalendar(QTimeZone timeZone, int firstWeekday);

    // The calendar of the environment: the system time zone (TZ or /etc/localtime) and the
    // first weekday of the system locale.
    static UserCalendar system();

    // The calendar logic uses: the calendar of this thread when one is set (ThreadUserCalendar),
    // else an override when one is set, else the system calendar as last read.
    static const UserCalendar &current();
    static void setOverride(std::optional<UserCalendar> calendar);
    // Reads the system calendar again: a laptop carried to another zone (or a changed
    // /etc/localtime or TZ) moves the user's days. True when the zone or the first weekday
    // changed. The root calls it at every tick; the context's day indexes follow the new zone.
    static bool refreshSystem();
    // Where the system calendar comes from; an empty reader restores system() (tests install
    // their own to move the machine between zones).
    using SystemReader = std::function<UserCalendar()>;
    static void setSystemReader(SystemReader reader);

    const QTimeZone &timeZone() const { return m_zone; }
    int firstWeekday() const { return m_firstWeekday; }

    // The instant as wall-clock time in this calendar's zone.
    QDateTime toLocal(const QDateTime &instant) const;
    QDate dayOf(const QDateTime &instant) const;
    bool isSameDay(const QDateTime &a, const QDateTime &b) const;
    // The first instant of a day (01:00 where midnight falls into a gap).
    QDateTime startOfDay(QDate day) const;
    QDateTime startOfDay(const QDateTime &instant) const;
    // The first instant of the following day.
    QDateTime startOfNextDay(const QDateTime &instant) const;
    // 1 = Sunday ... 7 = Saturday.
    int weekday(const QDateTime &instant) const;
    static int weekdayOf(QDate day);
    // The first day of the week that contains the day, following firstWeekday.
    QDate weekStartDay(QDate day) const;

    // The instant of a wall-clock time on a day. A time that occurs twice resolves to the earlier
    // instant; a time that does not exist follows `gap`. Absent when the date or time is invalid or
    // outside the representable range.
    std::optional<QDateTime> resolve(QDate day, QTime time, GapPolicy gap) const;

    // Offset from UTC, in seconds, in effect at the instant given in milliseconds since the epoch.
    int offsetAt(qint64 msecsSinceEpoch) const;

private:
    QTimeZone m_zone;
    int m_firstWeekday;
};

// Fixes the calendar that current() gives on the thread that makes the object, for the object's
// lifetime. Work moved off the main thread (reading the calendar files) runs with the calendar its
// request was made with, and never reads the main thread's calendar, which a tick may replace.
class ThreadUserCalendar
{
public:
    explicit ThreadUserCalendar(UserCalendar calendar);
    ~ThreadUserCalendar();
    ThreadUserCalendar(const ThreadUserCalendar &) = delete;
    ThreadUserCalendar &operator=(const ThreadUserCalendar &) = delete;

private:
    UserCalendar m_calendar;
    const UserCalendar *m_previous;
};

// Replaces the user's calendar for the lifetime of the object (tests).
class ScopedUserCalendar
{
public:
    ScopedUserCalendar(const QByteArray &ianaZone, int firstWeekday = 1);
    explicit ScopedUserCalendar(const UserCalendar &calendar);
    ~ScopedUserCalendar();
    ScopedUserCalendar(const ScopedUserCalendar &) = delete;
    ScopedUserCalendar &operator=(const ScopedUserCalendar &) = delete;
};
