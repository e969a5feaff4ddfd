#include "UserCalendar.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

std::optional<UserCalendar> &overrideSlot()
{
    static std::optional<UserCalendar> slot;
    return slot;
}

UserCalendar::SystemReader &systemReader()
{
    static UserCalendar::SystemReader reader;
    return reader;
}

UserCalendar readSystem()
{
    const UserCalendar::SystemReader &reader = systemReader();
    return reader ? reader() : UserCalendar::system();
}

// The calendar of this thread, while a ThreadUserCalendar sets one.
thread_local const UserCalendar *t_threadCalendar = nullptr;

UserCalendar &systemSlot()
{
    static UserCalendar calendar = readSystem();
    return calendar;
}

constexpr qint64 kMsPerSecond = 1000;
// Wide enough to see the offsets on both sides of any transition that can move a wall-clock time,
// including a whole skipped day.
constexpr qint64 kTransitionWindowMs = 36LL * 3600 * kMsPerSecond;

QDateTime utcFromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

UserCalendar::UserCalendar(QTimeZone timeZone, int firstWeekday)
    : m_zone(timeZone.isValid() ? std::move(timeZone) : QTimeZone::utc())
    , m_firstWeekday(std::clamp(firstWeekday, 1, 7))
{
}

UserCalendar UserCalendar::system()
{
    const int qtDay = QLocale::system().firstDayOfWeek(); // 1 = Monday ... 7 = Sunday
    return UserCalendar(QTimeZone::systemTimeZone(), qtDay % 7 + 1);
}

const UserCalendar &UserCalendar::current()
{
    if (t_threadCalendar)
        return *t_threadCalendar;
    if (const auto &o = overrideSlot())
        return *o;
    return systemSlot();
}

void UserCalendar::setOverride(std::optional<UserCalendar> calendar)
{
    overrideSlot() = std::move(calendar);
}

bool UserCalendar::refreshSystem()
{
    UserCalendar fresh = readSystem();
    UserCalendar &slot = systemSlot();
    if (fresh.m_zone.id() == slot.m_zone.id() && fresh.m_firstWeekday == slot.m_firstWeekday)
        return false;
    slot = std::move(fresh);
    return true;
}

void UserCalendar::setSystemReader(SystemReader reader)
{
    systemReader() = std::move(reader);
}

QDateTime UserCalendar::toLocal(const QDateTime &instant) const
{
    return instant.toTimeZone(m_zone);
}

QDate UserCalendar::dayOf(const QDateTime &instant) const
{
    return toLocal(instant).date();
}

bool UserCalendar::isSameDay(const QDateTime &a, const QDateTime &b) const
{
    return dayOf(a) == dayOf(b);
}

QDateTime UserCalendar::startOfDay(QDate day) const
{
    return day.startOfDay(m_zone).toUTC();
}

QDateTime UserCalendar::startOfDay(const QDateTime &instant) const
{
    return startOfDay(dayOf(instant));
}

QDateTime UserCalendar::startOfNextDay(const QDateTime &instant) const
{
    return startOfDay(dayOf(instant).addDays(1));
}

int UserCalendar::weekdayOf(QDate day)
{
    return day.dayOfWeek() % 7 + 1; // Qt counts Monday as 1 and Sunday as 7
}

int UserCalendar::weekday(const QDateTime &instant) const
{
    return weekdayOf(dayOf(instant));
}

QDate UserCalendar::weekStartDay(QDate day) const
{
    const int back = (weekdayOf(day) - m_firstWeekday + 7) % 7;
    return day.addDays(-back);
}

int UserCalendar::offsetAt(qint64 msecsSinceEpoch) const
{
    return m_zone.offsetFromUtc(utcFromMs(msecsSinceEpoch));
}

std::optional<QDateTime> UserCalendar::resolve(QDate day, QTime time, GapPolicy gap) const
{
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime naiveDateTime(day, time, Qt::UTC);
    if (!naiveDateTime.isValid())
        return std::nullopt;
    // The wall-clock time read as if it were UTC; each instant that shows it is naive - offset.
    const qint64 naive = naiveDateTime.toMSecsSinceEpoch();
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 2;
    if (naive < -limit || naive > limit)
        return std::nullopt;
    const int before = offsetAt(naive - kTransitionWindowMs);
    const int after = offsetAt(naive + kTransitionWindowMs);

    std::optional<qint64> earliest;
    for (const int offset : {before, after}) {
        const qint64 candidate = naive - offset * kMsPerSecond;
        if (offsetAt(candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    if (earliest)
        return utcFromMs(*earliest);
    if (after <= before) // no gap after all (a zone with odd data): read it with the earlier offset
        return utcFromMs(naive - before * kMsPerSecond);

    // The clocks jumped forward from `before` to `after`; the transition lies in (lo, hi].
    if (gap == GapPolicy::ShiftForward)
        return utcFromMs(naive - before * kMsPerSecond);
    qint64 lo = naive - after * kMsPerSecond;
    qint64 hi = naive - before * kMsPerSecond;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (offsetAt(mid) == before)
            lo = mid;
        else
            hi = mid;
    }
    return utcFromMs(hi);
}

ThreadUserCalendar::ThreadUserCalendar(UserCalendar calendar)
    : m_calendar(std::move(calendar))
    , m_previous(t_threadCalendar)
{
    t_threadCalendar = &m_calendar;
}

ThreadUserCalendar::~ThreadUserCalendar()
{
    t_threadCalendar = m_previous;
}

ScopedUserCalendar::ScopedUserCalendar(const QByteArray &ianaZone, int firstWeekday)
{
    UserCalendar::setOverride(UserCalendar(QTimeZone(ianaZone), firstWeekday));
}

ScopedUserCalendar::ScopedUserCalendar(const UserCalendar &calendar)
{
    UserCalendar::setOverride(calendar);
}

ScopedUserCalendar::~ScopedUserCalendar()
{
    UserCalendar::setOverride(std::nullopt);
}
