#include "DayNumbers.h"

namespace {

constexpr qint64 kMsPerDay = 24LL * 3600 * 1000;
constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01
// Instants further out than this (about 3,000 years) take the zone conversion every time.
constexpr qint64 kFastRangeMs = 100'000'000'000'000LL;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QDateTime utcAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

void DayNumbers::setZone(const QTimeZone &zone)
{
    m_zone = zone;
    m_stretches = {};
    m_nextStretch = 0;
}

qint64 DayNumbers::convertedDayOf(const QDateTime &instant) const
{
    return instant.toTimeZone(m_zone).date().toJulianDay();
}

// The offset in effect at `msecs` and the stretch around it between two of the zone's transitions.
// A bound is trusted only where the zone itself gives the same offset; otherwise the stretch shrinks
// to the instant.
DayNumbers::Stretch DayNumbers::stretchAround(qint64 msecs) const
{
    const QDateTime at = utcAt(msecs);
    const int offset = m_zone.offsetFromUtc(at);
    qint64 from = -kFastRangeMs;
    qint64 to = kFastRangeMs;
    if (m_zone.hasTransitions()) {
        const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
        QTimeZone::OffsetData next = m_zone.nextTransition(at);
        // Qt 6.4 answers "none" when `at` is exactly the zone's last listed transition, though the
        // zone's rule goes on changing the offset after it (New York at 2037-11-01T06:00Z); asked a
        // moment later it gives the rule's next transition.
        if (!next.atUtc.isValid())
            next = m_zone.nextTransition(at.addMSecs(1));
        if (previous.atUtc.isValid())
            from = std::max(from, previous.atUtc.toMSecsSinceEpoch());
        if (next.atUtc.isValid())
            to = std::min(to, next.atUtc.toMSecsSinceEpoch());
    }
    if (from > msecs || m_zone.offsetFromUtc(utcAt(from)) != offset)
        from = msecs;
    if (to <= msecs || m_zone.offsetFromUtc(utcAt(to - 1)) != offset)
        to = msecs + 1;
    return Stretch{from, to, qint64(offset) * 1000};
}

qint64 DayNumbers::dayOf(const QDateTime &instant)
{
    if (!instant.isValid())
        return convertedDayOf(instant);
    const qint64 ms = instant.toMSecsSinceEpoch();
    if (ms <= -kFastRangeMs || ms >= kFastRangeMs)
        return convertedDayOf(instant);
    const Stretch *stretch = nullptr;
    for (const Stretch &s : m_stretches) {
        if (s.from <= ms && ms < s.to) {
            stretch = &s;
            break;
        }
    }
    if (!stretch) {
        Stretch &slot = m_stretches[m_nextStretch];
        m_nextStretch = (m_nextStretch + 1) % m_stretches.size();
        slot = stretchAround(ms);
        stretch = &slot;
    }
    const qint64 day = floorDiv(ms + stretch->offsetMs, kMsPerDay) + kJulianDayOfEpoch;
    Q_ASSERT_X(day == convertedDayOf(instant), "DayNumbers::dayOf", "the cached offset disagrees with the zone");
    return day;
}
