#pragma once

#include "integration/CalendarStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The events of one iCalendar file (RFC 5545), read through libical once and kept, and expanded on
// demand into the occurrences that overlap a span: recurrence rules and dates, exceptions and
// moved or cancelled occurrences, time zones from the file or the system, floating times in the
// user's zone, dates as all-day events. Start and end are each occurrence's own, never clipped.
//
// Calendar files come from outside (synchronised accounts, invitations), so every cost is bounded:
// a file above kMaxFileBytes is not read; long physical lines are folded before libical reads them; an event without a start is skipped; an end before the
// start gives a zero-length event; an unknown zone reads as floating, and so does a zone whose
// definition has an observance that repeats other than yearly or more changes than kMaxZoneChanges;
// a text above kMaxTextBytes is cut there. A recurrence is never iterated from its first occurrence without bound: the iteration
// jumps to the span where libical allows it, a rule's search never runs past the span, and each
// series and each file has a cap on iteration steps and occurrences.
class ICalendarFile
{
public:
    static constexpr qsizetype kMaxFileBytes = qsizetype(16) << 20;
    static constexpr qsizetype kMaxTextBytes = qsizetype(1) << 20;
    // Physical lines longer than this are folded before libical reads them: it reads a long
    // physical line in time that grows with the square of its length, folded ones in linear time.
    static constexpr qsizetype kMaxLineBytes = 4096;
    // Iteration steps of one recurrence rule in one read, and of all rules of a file in one read.
    static constexpr int kMaxStepsPerSeries = 10000;
    static constexpr int kMaxStepsPerFile = 200000;
    // Occurrences of one series that one read returns.
    static constexpr int kMaxOccurrencesPerSeries = 100;
    // Dates of one series (RDATE, EXDATE) that are kept.
    static constexpr int kMaxDatesPerSeries = 10000;
    // Clock changes a time zone definition of the file (VTIMEZONE) may give, and all of them
    // together; only yearly rules and extra dates count as changes at all.
    static constexpr qint64 kMaxZoneChanges = 20000;
    static constexpr qint64 kMaxZoneChangesPerFile = 200000;

    // The texts of one event (VEVENT).
    struct Event
    {
        // The event's UID; an event without one gets one derived from the file and its start, so
        // that it keeps its identity from one read to the next.
        QString uid;
        std::optional<QString> title;
        std::optional<QString> location;
        std::optional<QString> url;
        std::optional<QString> notes;
        QList<CalendarStoreParticipant> attendees;
    };

    struct Occurrence
    {
        int event = 0; // index into events()
        QDateTime start;
        QDateTime end;
        bool isAllDay = false;
        // The occurrence's original start (its recurrence identifier) as text: UTC for zoned
        // times, the wall-clock time for floating ones, the date for all-day events.
        QString instant;
        // Whether the occurrence belongs to a series (a rule, extra dates or an override); an
        // event that happens once is known by its UID alone, wherever it is moved.
        bool recurring = false;
    };

    // UTF-8 text, cut at kMaxTextBytes where it is longer (never inside a character).
    static QString cappedText(QByteArrayView utf8);

    // The text with every physical line longer than kMaxLineBytes folded (a line break and a space
    // inserted) so that none is; unfolding gives the text back unchanged. The text itself when no
    // line is that long.
    static QByteArray foldLongLines(const QByteArray &content);

    // Asked while a file is read; true ends the read with nothing (a stop, a spent budget).
    using StopRequest = std::function<bool()>;
    // How many lines libical reads at most, or events are taken from its tree, between two
    // questions (libical may take a line in several pieces, each counting as one).
    static constexpr int kLinesBetweenStopChecks = 2048;
    static constexpr int kEventsBetweenStopChecks = 64;

    // How a file is read. libical builds the tree of all it reads before any of it can be taken,
    // about 2 KB for a short event: a file of one or more calendars of well nested components is
    // read in slices (each calendar's own lines, then its events kEventsPerSlice at a time, each
    // slice's tree freed once read), so that what is held at once stays near what is kept. A file
    // of any other shape is read whole. Both give the same events (the whole read is for tests).
    enum class Reading { inSlices, whole };
    static constexpr int kEventsPerSlice = 64;

    // Reads the text of a file; fileIdentity names the file stably (it derives the missing UIDs).
    // Absent when the text is too large, holds no iCalendar data at all, or `stop` answered true:
    // it is asked every kLinesBetweenStopChecks lines and every kEventsBetweenStopChecks events,
    // so that a large file does not keep a stop or a spent budget waiting for its whole read.
    static std::shared_ptr<const ICalendarFile> parse(const QByteArray &content, const QString &fileIdentity,
                                                      const StopRequest &stop = {},
                                                      Reading reading = Reading::inSlices);
    // Whether parse() reads the text in slices (tests).
    static bool readsInSlices(const QByteArray &content);

    ~ICalendarFile();
    ICalendarFile(const ICalendarFile &) = delete;
    ICalendarFile &operator=(const ICalendarFile &) = delete;

    const std::vector<Event> &events() const;
    // The events of `file`, moved out when nothing else holds it (it is let go of then, with its
    // series), else copied: what is kept of a large file once it was read need not be there twice.
    static std::vector<Event> takeEvents(std::shared_ptr<const ICalendarFile> file);
    // About how many bytes of memory the file keeps (its texts, series and dates).
    qsizetype retainedBytes() const;
    // The occurrences overlapping [start, end), by start. A zero-length occurrence overlaps when it
    // starts inside the span. Floating times and dates follow UserCalendar::current().
    std::vector<Occurrence> occurrences(const QDateTime &start, const QDateTime &end) const;

private:
    ICalendarFile();
    struct Impl;
    std::unique_ptr<Impl> d;
};
