#include "model/DayNumbers.h"
#include "model/UserCalendar.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// Through years with daylight-saving changes, and far out, the cached offsets give the day the zone
// conversion gives. The months around 2038 cross the last transition the zone files list, after
// which the zone's rule takes over.
TEST(DayNumbers, AgreeWithTheZoneConversionAroundEveryTransition)
{
    // Quarter hours through three ordinary years; whole hours (every transition of these zones
    // falls on one) from shortly before the last listed transition into the following autumn.
    const QDate from2010(2010, 1, 1), to2013(2013, 1, 1), from2037(2037, 10, 1), to2038(2038, 12, 1);
    constexpr int kQuarter = 15, kHour = 60;
    const struct
    {
        const char *zone;
        QDate from;
        QDate to;
        int stepMinutes;
    } spans[] = {
        {"Europe/Berlin", from2010, to2013, kQuarter},       {"America/New_York", from2010, to2013, kQuarter},
        {"Australia/Lord_Howe", from2010, to2013, kQuarter}, {"Asia/Tokyo", from2010, to2013, kQuarter},
        {"America/Sao_Paulo", from2010, to2013, kQuarter},   {"Pacific/Apia", from2010, to2013, kQuarter},
        {"America/New_York", from2037, to2038, kHour},       {"Europe/London", from2037, to2038, kHour},
        {"Europe/Dublin", from2037, to2038, kHour},          {"America/Havana", from2037, to2038, kHour},
    };
    for (const auto &span : spans) {
        const UserCalendar calendar(QTimeZone(span.zone), 1);
        DayNumbers days;
        days.setZone(calendar.timeZone());
        const qint64 begin = QDateTime(span.from, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 end = QDateTime(span.to, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        int mismatches = 0;
        for (qint64 ms = begin; ms < end && mismatches < 5; ms += span.stepMinutes * 60 * 1000) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            if (days.dayOf(at) != calendar.dayOf(at).toJulianDay()) {
                ++mismatches;
                ADD_FAILURE() << span.zone << " " << at.toString(Qt::ISODate).toStdString();
            }
        }
        // Going back and forth between seasons, and to instants far from any cached stretch.
        for (const QDateTime &at :
             {QDateTime(QDate(2011, 7, 1), QTime(23, 30), Qt::UTC), QDateTime(QDate(2011, 1, 1), QTime(0, 10), Qt::UTC),
              QDateTime(QDate(2039, 7, 1), QTime(2, 30), Qt::UTC), QDateTime(QDate(1900, 3, 1), QTime(12, 0), Qt::UTC),
              QDateTime(QDate(2400, 3, 1), QTime(23, 59), Qt::UTC), QDateTime(QDate(-3000, 1, 1), QTime(0, 0), Qt::UTC),
              QDateTime()}) {
            EXPECT_EQ(days.dayOf(at), calendar.dayOf(at).toJulianDay()) << span.zone;
        }
    }
}
