#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <stop_token>

// What the calendar manager needs of a calendar store: the user's answer about access, a way to
// ask for it and to show where it is changed, the calendars, one span's events, and a reset. The
// application's store reads the user's iCalendar folders (LocalCalendarStore); tests use a fake.
// Everything runs on the main thread except where a member says otherwise.
//
// A read (calendars(), events() and skippedFiles(), in this order) may run on a worker thread,
// one read at a time; meanwhile the main thread calls only authorizationStatus(),
// requestFullAccess() and openPrivacySettings(), never reset() or the read's members.

// How far the user lets the application read calendars. Only notDetermined, denied and fullAccess
// arise from the application's own consent page; the others are statuses a store may report.
enum class CalendarAuthorizationStatus { notDetermined, restricted, denied, fullAccess, writeOnly };

// One calendar of the store.
struct CalendarStoreCalendar
{
    QString identifier;
    QString title;
    QString sourceTitle; // the title of the calendar's account
    bool operator==(const CalendarStoreCalendar &) const = default;
};

// One attendee as the store reads it; either part may be missing.
struct CalendarStoreParticipant
{
    std::optional<QString> name;
    std::optional<QString> url; // the absolute text of the attendee's address
    bool operator==(const CalendarStoreParticipant &) const = default;
};

// One occurrence of an event that overlaps the span asked for, with its own start and end.
struct CalendarStoreEvent
{
    std::optional<QString> eventIdentifier;
    std::optional<QString> title;
    QDateTime startDate;
    QDateTime endDate;
    CalendarStoreCalendar calendar;
    std::optional<QString> location;
    std::optional<QString> url;
    std::optional<QString> notes;
    QList<CalendarStoreParticipant> attendees;
    bool isAllDay = false;
};

class CalendarStore : public QObject
{
    Q_OBJECT
public:
    // The answer to an access request: whether access was granted, and the description of an
    // error that came with the answer.
    using AccessCompletion = std::function<void(bool granted, std::optional<QString> error)>;

    using QObject::QObject;
    ~CalendarStore() override = default;

    virtual CalendarAuthorizationStatus authorizationStatus() = 0;
    // Asks the user for full access. The completion runs once, later, possibly from elsewhere than
    // the caller's stack; it may outlive the caller and the store.
    virtual void requestFullAccess(AccessCompletion completion) = 0;
    // Shows where the user changes the answer; false when nothing could be shown.
    virtual bool openPrivacySettings() = 0;
    virtual QList<CalendarStoreCalendar> calendars() = 0;
    // The events overlapping [start, end) of the calendars with these identifiers, or of every
    // calendar when the list is absent. An empty list reads no calendar.
    virtual QList<CalendarStoreEvent> events(const QDateTime &start, const QDateTime &end,
                                             const std::optional<QStringList> &calendarIdentifiers) = 0;
    // The first `limit` timed events and the first `limit` all-day events of events() by start
    // (those of the same start in the order events() gives them), by start, and how many events
    // beyond them the span holds. A store that can pick them without listing every event first
    // does so: a day of thousands of events then costs what the kept ones cost.
    struct FirstEvents
    {
        QList<CalendarStoreEvent> events;
        qsizetype leftOut = 0;
    };
    virtual FirstEvents firstEvents(const QDateTime &start, const QDateTime &end,
                                    const std::optional<QStringList> &calendarIdentifiers, qsizetype limit)
    {
        QList<CalendarStoreEvent> all = events(start, end, calendarIdentifiers);
        std::stable_sort(all.begin(), all.end(),
                         [](const auto &a, const auto &b) { return a.startDate < b.startDate; });
        FirstEvents first;
        qsizetype timed = 0;
        qsizetype allDay = 0;
        for (CalendarStoreEvent &event : all) {
            qsizetype &kept = event.isAllDay ? allDay : timed;
            if (kept == limit) {
                ++first.leftOut;
                continue;
            }
            ++kept;
            first.events.append(std::move(event));
        }
        return first;
    }
    // Forgets whatever the store kept of earlier reads.
    virtual void reset() = 0;
    // The files the last read of events skipped because reading them cost more than the store
    // allows, as the user knows them (a path under the home folder starts with "~"), sorted.
    virtual QStringList skippedFiles() const { return {}; }

    // What reads watch: once a stop is requested, a read of events stops at the next file, or
    // within a few thousand lines of the file it is parsing, and returns what it has, which the
    // caller then drops. The reader sets it before a read.
    void setReadStop(std::stop_token stop) { m_readStop = std::move(stop); }
    const std::stop_token &readStop() const { return m_readStop; }

Q_SIGNALS:
    // The user changed the answer where it is kept (not through a pending request), as when
    // returning from the system's settings.
    void authorizationChanged();

private:
    std::stop_token m_readStop;
};
