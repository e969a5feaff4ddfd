/*
 * Turns a due time into a delay: 2500 ms ahead gives 2.5, a past time 1.0.
 */
#include "NotificationCenterClient.h"

#include <algorithm>

double reminderDelaySeconds(const QDateTime &deliveryDate, const QDateTime &now)
{
    return std::max(1.0, double(now.msecsTo(deliveryDate)) / 1000.0);
}
