#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <array>

// Calendar days of instants in one time zone, as Julian day numbers. The zone's UTC offset is read
// once for each stretch between two of its transitions, so a day costs an addition and a division
// instead of a time-zone conversion; the day is always the one UserCalendar::dayOf gives.
class DayNumbers
{
public:
    void setZone(const QTimeZone &zone);
    qint64 dayOf(const QDateTime &instant);

private:
    // A stretch of instants (UTC milliseconds, [from, to)) in which the zone keeps one offset.
    struct Stretch
    {
        qint64 from = 0;
        qint64 to = 0;
        qint64 offsetMs = 0;
    };

    qint64 convertedDayOf(const QDateTime &instant) const;
    Stretch stretchAround(qint64 msecs) const;

    QTimeZone m_zone = QTimeZone::utc();
    // The last few stretches met: records mostly come day after day, and now and then from an
    // earlier season.
    std::array<Stretch, 4> m_stretches{};
    size_t m_nextStretch = 0;
};
