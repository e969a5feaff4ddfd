#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One event of the displayed day as read from the user's calendars. Start and end are the event's
// own times, never clipped to the day.
struct CalendarBlock
{
    QString id;
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    QString calendarName;
    QString calendarIdentifier;
    QString sourceTitle;
    std::optional<QString> location;
    std::optional<QString> url;
    std::optional<QString> notes;
    QList<QString> attendees;
    bool isAllDay = false;
};
