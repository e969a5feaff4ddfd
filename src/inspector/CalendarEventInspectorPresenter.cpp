/*
 * Turns a calendar task into the texts, colours and links that the inspector displays, and decides
 * which links may be opened. presentCalendarEvent() reads the task and uses the other functions
 * for the time, the attendees and the join link. Blank texts become absent values, so a view can
 * leave out their rows. Both links pass isOpenableCalendarLink() before they are offered for a
 * click. Nothing here changes the task or keeps state between calls.
 */
#include "CalendarEventInspectorPresenter.h"

#include "integration/MeetingLinkDetector.h"
#include "model/DateHelpers.h"
#include "model/Models.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QLocale>

namespace {

// Treats a missing text and one made only of white space alike, so callers test for one kind of
// absence.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = trimmedText(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

bool isOpenableCalendarLink(const QUrl &url, CalendarLinkKind kind)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web address needs a host, so "https:" alone is refused.
    if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"))
        return !url.host().isEmpty();
    // QUrl keeps the recipient of a mailto address in its path. "mailto:?subject=x" has an empty
    // path and is refused.
    if (scheme == QLatin1StringView("mailto"))
        return kind == CalendarLinkKind::eventAddress && !url.path().isEmpty();
    return false;
}

std::optional<QUrl> calendarMeetingJoinURL(const TaskItem &task)
{
    return MeetingLinkDetector::joinURL({task.calendarURL(), task.calendarLocation(), task.calendarNotes()});
}

QStringList calendarAttendees(const std::optional<QString> &raw)
{
    QStringList attendees;
    const QStringList lines = raw.value_or(QString()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        QString name = trimmedText(line);
        // The split drops empty lines only; a line of spaces gets this far and is dropped after
        // trimming.
        if (!name.isEmpty())
            attendees.append(std::move(name));
    }
    return attendees;
}

QString calendarDateTimeText(const QDateTime &date)
{
    return QLocale(QLocale::Japanese, QLocale::Japan)
        .toString(UserCalendar::current().toLocal(date), QStringLiteral("M/d H:mm"));
}

QString calendarTimeText(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (!start || !end)
        return QStringLiteral("-");
    // The end has no date of its own: an event from 4/1 23:00 to 1:00 the next day reads "4/1
    // 23:00 - 1:00".
    return calendarDateTimeText(*start) + QStringLiteral(" - ") + DateFormatter::timeOnly().string(*end);
}

CalendarEventInspectorPresentation presentCalendarEvent(const TaskItem &task, bool isReadOnly)
{
    CalendarEventInspectorPresentation p;
    p.title = task.title();
    if (task.isCompleted()) {
        p.pillTitle = QStringLiteral("予定終了");
        p.pillColor = ThemeColor::green;
        p.pillSymbol = QStringLiteral("checkmark.circle.fill");
    } else {
        p.pillTitle = QStringLiteral("予定");
        p.pillColor = ThemeColor::violet;
        p.pillSymbol = QStringLiteral("calendar");
    }
    p.meetingJoinURL = calendarMeetingJoinURL(task);
    // The detector only accepts web addresses; checked again here because this one is opened.
    if (p.meetingJoinURL && !isOpenableCalendarLink(*p.meetingJoinURL, CalendarLinkKind::meetingLink))
        p.meetingJoinURL.reset();
    p.timeText = calendarTimeText(task.scheduledStartAt(), task.scheduledEndAt());
    p.calendarName = task.calendarName().value_or(QStringLiteral("-"));
    p.location = trimmedNonEmpty(task.calendarLocation());
    if (auto address = trimmedNonEmpty(task.calendarURL())) {
        // Strict parsing rejects a malformed address instead of repairing it, and the whole row is
        // then left out.
        const QUrl url(*address, QUrl::StrictMode);
        if (url.isValid()) {
            p.addressText = address;
            if (isOpenableCalendarLink(url, CalendarLinkKind::eventAddress))
                p.address = url;
        }
    }
    p.notes = trimmedNonEmpty(task.calendarNotes());
    p.attendees = calendarAttendees(task.calendarAttendeesRaw());
    p.hideEnabled = !isReadOnly;
    return p;
}
