#pragma once

#include "kit/ThemeTokens.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class TaskItem;

// Where an address handed to the desktop comes from. Addresses from calendar data are opened only
// as web pages; the event's own address may also be a mail address.
enum class CalendarLinkKind { eventAddress, meetingLink };

// Whether an address from calendar data may be opened: http and https, and mailto for the event's
// own address. Everything else (javascript:, file:, data:, ftp:, relative paths …) never is.
bool isOpenableCalendarLink(const QUrl &url, CalendarLinkKind kind);

// What the calendar-event inspector shows for one calendar task, derived afresh from the task on
// every redraw so it follows each calendar synchronisation.
struct CalendarEventInspectorPresentation
{
    QString title;
    // The state pill: "予定" in violet, or "予定終了" in green once the task is completed.
    QString pillTitle;
    ThemeColor pillColor = ThemeColor::violet;
    QString pillSymbol;
    // The meeting to join, when one of the event's texts holds a join link.
    std::optional<QUrl> meetingJoinURL;
    QString timeText;
    QString calendarName;            // "-" when the task has none
    std::optional<QString> location; // trimmed; absent when blank
    // The "URL" row: the trimmed address text, shown when it parses as an address; `address` is
    // what a click opens, absent when the address may not be opened (the text is then shown only).
    std::optional<QString> addressText;
    std::optional<QUrl> address;
    std::optional<QString> notes; // trimmed; absent when blank
    QStringList attendees;
    bool hideEnabled = false;

    bool operator==(const CalendarEventInspectorPresentation &) const = default;
};

CalendarEventInspectorPresentation presentCalendarEvent(const TaskItem &task, bool isReadOnly);

// The join link found in the event's address, location and notes, in this order.
std::optional<QUrl> calendarMeetingJoinURL(const TaskItem &task);

// The attendee names: one per line, trimmed, blank lines dropped, duplicates kept.
QStringList calendarAttendees(const std::optional<QString> &raw);

// "4/1 9:05 - 10:30": the start's date and time, then the end's time of day; "-" unless both are
// given.
QString calendarTimeText(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

// The start of an event as "M/d H:mm" (Japanese locale, the user's time zone).
QString calendarDateTimeText(const QDateTime &date);
