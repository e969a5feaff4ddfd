#pragma once

#include "integration/DayEventLimit.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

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

// What a read of a day left out over its limit: how many events of each kind, and which timed ones
// by their identifiers, so that a calendar task whose event was only left out is told from one
// whose event is gone. The identifiers are kept as 64-bit hashes: a day of 20,000 events would
// otherwise hold megabytes of identifiers for the session; two identifiers sharing a hash would at
// worst leave the task of a gone event in the day, to complete at that event's end.
struct CalendarLeftOutEvents
{
    qsizetype ended = 0; // timed events that had ended, the earliest to end
    qsizetype later = 0; // timed events not ended, the latest to start
    qsizetype allDay = 0;
    std::vector<size_t> keys; // keyOf() of the identifiers of the timed ones left out, sorted
    // Those of `keys` whose events had ended, sorted: which of the left-out events a task of the
    // day still stands for is told apart by kind, so that the settings count only the rest.
    std::vector<size_t> endedKeys;

    qsizetype count() const { return ended + later + allDay; }
    bool contains(QStringView identifier) const
    {
        return std::binary_search(keys.begin(), keys.end(), keyOf(identifier));
    }
    bool containsEnded(QStringView identifier) const
    {
        return std::binary_search(endedKeys.begin(), endedKeys.end(), keyOf(identifier));
    }
    static size_t keyOf(QStringView identifier) { return qHash(identifier, size_t(0)); }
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
    // The events of events() that a day keeps with `limit` at `now` (DayEventLimit.h: the timed
    // events not ended, earliest first, then those that ended last; the first all-day events by
    // start), by start (those of the same start in the order events() gives them), and what is
    // left out. A store that can choose them without listing every event first does so: a day of
    // thousands of events then costs what the kept ones cost.
    struct KeptEvents
    {
        QList<CalendarStoreEvent> events;
        CalendarLeftOutEvents leftOut;
    };
    virtual KeptEvents keptEvents(const QDateTime &start, const QDateTime &end,
                                  const std::optional<QStringList> &calendarIdentifiers, qsizetype limit,
                                  const QDateTime &now)
    {
        QList<CalendarStoreEvent> all = events(start, end, calendarIdentifiers);
        std::vector<DayEventTimes> times;
        times.reserve(size_t(all.size()));
        for (const CalendarStoreEvent &event : all)
            times.push_back({event.startDate.toMSecsSinceEpoch(), event.endDate.toMSecsSinceEpoch(), event.isAllDay});
        // A left-out event is never kept, so reading its identifier after the kept ones have been
        // moved out is safe.
        return keep(
            times, limit, now, [&all](qsizetype i) { return std::move(all[i]); },
            [&all](qsizetype i) -> std::optional<size_t> {
                if (const std::optional<QString> &identifier = all[i].eventIdentifier)
                    return CalendarLeftOutEvents::keyOf(*identifier);
                return std::nullopt;
            });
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

protected:
    // What keptEvents() returns for the events of `times` (by index) with `limit` at `now`:
    // `eventOf(i)` gives a kept event, and `keyOf(i)` the key (CalendarLeftOutEvents::keyOf) of
    // the identifier of a timed event left out, absent for one without an identifier. The choice
    // is chooseDayEvents()'s whatever the store.
    template<class EventOf, class KeyOf>
    static KeptEvents keep(const std::vector<DayEventTimes> &times, qsizetype limit, const QDateTime &now,
                           EventOf eventOf, KeyOf keyOf)
    {
        const DayEventChoice choice = chooseDayEvents(times, limit, now.toMSecsSinceEpoch());
        KeptEvents kept;
        kept.events.reserve(qsizetype(choice.kept.size()));
        for (const qsizetype i : choice.kept)
            kept.events.append(eventOf(i));
        CalendarLeftOutEvents &leftOut = kept.leftOut;
        leftOut.ended = choice.leftOutEnded;
        leftOut.later = choice.leftOutLater;
        leftOut.allDay = choice.leftOutAllDay;
        // The events not ended come first, then those that had ended; each kind is sorted on its
        // own and the two merged, which costs no more than sorting them together.
        std::vector<size_t> laterKeys;
        laterKeys.reserve(size_t(choice.leftOutLater));
        leftOut.endedKeys.reserve(size_t(choice.leftOutEnded));
        for (size_t n = 0; n < choice.leftOutTimed.size(); ++n) {
            if (const std::optional<size_t> key = keyOf(choice.leftOutTimed[n]))
                (qsizetype(n) < choice.leftOutLater ? laterKeys : leftOut.endedKeys).push_back(*key);
        }
        std::sort(laterKeys.begin(), laterKeys.end());
        std::sort(leftOut.endedKeys.begin(), leftOut.endedKeys.end());
        leftOut.keys.resize(laterKeys.size() + leftOut.endedKeys.size());
        std::merge(laterKeys.begin(), laterKeys.end(), leftOut.endedKeys.begin(), leftOut.endedKeys.end(),
                   leftOut.keys.begin());
        return kept;
    }

Q_SIGNALS:
    // The user changed the answer where it is kept (not through a pending request), as when
    // returning from the system's settings.
    void authorizationChanged();

private:
    std::stop_token m_readStop;
};
