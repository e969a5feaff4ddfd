#pragma once

#include "integration/CalendarStore.h"
#include "model/CalendarBlock.h"
#include "model/UserCalendar.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

// One selectable calendar, as the settings list it.
struct CalendarSourceOption
{
    QString id;
    QString name;
    QString accountName;

    // "account / name", or the name alone when there is no account title.
    QString displayName() const;
    bool operator==(const CalendarSourceOption &) const = default;
};

// The application's one contact with the calendar store: it decides from the store's
// authorization whether events may be read, asks the user for access, reads the calendars and one
// day's events of the chosen calendars, and publishes them. Every access problem becomes one
// AccessIssue for the window to show, and so does a calendar file the store skipped as unreadable
// (once, until the skipped files change). Reading only: nothing is ever written to a calendar, and
// disconnecting forgets inside the application what was read without touching the user's answer.
//
// Each of the five published fields notifies on every assignment, also when the value is the
// same. Everything runs on the main thread but the reading of the calendar: the files come from
// outside and may cost seconds, so the application's manager reads them, and expands the day's
// occurrences, on a worker thread kept for them (SerialWorker), one read at a time, and publishes the finished day on the main
// thread. The window stays responsive and shows the last good blocks meanwhile; after a short
// delay isStillReading() says a read is under way. A request made while a read runs waits for
// it, and a newer request replaces a waiting one; a read whose day or selection a newer request
// changed is dropped when it ends. The worker touches only the store (through its read members),
// never the records or the window. The only outside callback, the answer to an access request, is
// moved onto the main thread before it touches anything.
class SerialWorker;

class CalendarManager : public QObject
{
    Q_OBJECT
public:
    enum class PermissionState { unknown, allowed, denied };

    struct AccessIssue
    {
        QUuid id = QUuid::createUuid(); // the alert's identity, never compared
        QString message;
        bool offersSettings = false;

        bool operator==(const AccessIssue &other) const
        {
            return message == other.message && offersSettings == other.offersSettings;
        }
    };

    static const QString kRestrictedMessage;
    static const QString kOpenSettingsFailedMessage;
    static const QString kRefusedMessage;
    // Followed by a blank line and the skipped files, one a line.
    static const QString kSkippedFilesMessage;

    // Where the calendar is read: on a worker thread, or on the caller's thread within the call
    // that asks for it (tests that need no thread).
    enum class Reading { onWorker, onCaller };

    // Over the user's calendar folders, read on a worker.
    explicit CalendarManager(QObject *parent = nullptr);
    // Over another store (tests); `reading` decides where it is read.
    explicit CalendarManager(std::unique_ptr<CalendarStore> store, QObject *parent = nullptr);
    CalendarManager(std::unique_ptr<CalendarStore> store, Reading reading, QObject *parent = nullptr);
    // A read under way is asked to stop (within a few thousand lines of a file being parsed) and
    // waited for.
    ~CalendarManager() override;

    // The most timed events of one day the manager publishes, and the most all-day events besides:
    // more than a person can attend. A day beyond it (a broken feed, a generated calendar) keeps
    // those a user needs at the moment of the read (DayEventLimit.h: the events in progress and
    // upcoming first), so that every later step of the day (the calendar tasks, the Today list, the
    // projections) stays bounded whatever the calendar holds.
    static constexpr qsizetype kMaxEventsPerDay = 50;

    PermissionState permissionState() const { return m_permissionState; }
    // The day's events by start, at most kMaxEventsPerDay timed and as many all-day ones.
    const QList<CalendarBlock> &blocks() const { return m_blocks; }
    // The events of the day blocks() leaves out over the limit, published with the blocks: an
    // event among them is still in the calendar.
    const CalendarLeftOutEvents &leftOutEvents() const { return m_leftOutEvents; }
    qsizetype leftOutEventCount() const { return m_leftOutEvents.count(); }
    const QList<CalendarSourceOption> &availableCalendars() const { return m_availableCalendars; }
    bool isRequestingAccess() const { return m_isRequestingAccess; }
    const std::optional<AccessIssue> &accessIssue() const { return m_accessIssue; }
    // The alert clears the issue when it is dismissed.
    void setAccessIssue(std::optional<AccessIssue> issue);

    CalendarStore &store() { return *m_store; }

    // A read runs or waits on the worker.
    bool isReading() const { return bool(m_running); }
    // A read of the day has run longer than stillReadingDelay() and the day shown is the one read
    // before it; cleared when no read is left, and when access ends.
    bool isStillReading() const { return m_stillReading; }
    int stillReadingDelay() const { return m_stillReadingDelayMs; }
    // 0 says it at once when a read starts (tests).
    void setStillReadingDelay(int milliseconds) { m_stillReadingDelayMs = milliseconds; }
    // Blocks until no read runs or waits, publishing what the reads give as their end would
    // (tests, benchmarks).
    void waitForRead();

    // Maps the store's authorization to permissionState; loads the day with full access, else
    // empties both lists. Never touches the issue or a pending request, and never resets the store.
    void refresh(const QDateTime &date, const std::optional<QSet<QString>> &selectedCalendarIDs);
    // The user asked to connect: explain, show the consent page, load, or ask for access.
    void requestAccess(const QDateTime &date, const std::optional<QSet<QString>> &selectedCalendarIDs);
    // Forgets everything read and resets the store; the user's answer stays as it is.
    void disconnect();
    // The alert's button that opens the consent page.
    void openSettingsFromIssue();

Q_SIGNALS:
    void permissionStateChanged();
    void blocksChanged();
    void availableCalendarsChanged();
    void isRequestingAccessChanged();
    void accessIssueChanged();
    // The user changed the answer on the consent page outside a request; the owner reads the
    // calendar again, as on returning from the system's settings.
    void authorizationChanged();
    void isStillReadingChanged();

private:
    // What a read needs, all taken on the main thread when it is asked for.
    struct ReadRequest
    {
        QDateTime start;
        QDateTime end;
        std::optional<QSet<QString>> selection;
        UserCalendar calendar{QTimeZone::utc(), 1};
        QDateTime now;
        // The same day of the same calendars, as the user's zone places it.
        bool readsSameDayAs(const ReadRequest &other) const;
    };
    struct ReadResult
    {
        QList<CalendarSourceOption> calendars;
        QList<CalendarBlock> blocks;
        CalendarLeftOutEvents leftOutEvents;
        QStringList skippedFiles;
    };
    struct Read;
    static ReadResult readDay(CalendarStore &store, const ReadRequest &request);
    void startRead(ReadRequest request);
    void finishRead(quint64 serial);
    void publish(ReadResult result);
    // Forgets the waiting request and drops what the running read will give.
    void abandonReads();
    void resetStore();
    void setStillReading(bool value);

    void setPermissionState(PermissionState state);
    void setBlocks(QList<CalendarBlock> blocks, CalendarLeftOutEvents leftOutEvents = {});
    void setAvailableCalendars(QList<CalendarSourceOption> calendars);
    void setRequestingAccess(bool value);
    void loadEvents(const QDateTime &date, const std::optional<QSet<QString>> &selectedCalendarIDs);
    void finishAccessRequest(bool granted, const std::optional<QString> &error, const QDateTime &date,
                             const std::optional<QSet<QString>> &selectedCalendarIDs);
    bool openCalendarPrivacySettings();

    PermissionState m_permissionState = PermissionState::unknown;
    QList<CalendarBlock> m_blocks;
    CalendarLeftOutEvents m_leftOutEvents;
    QList<CalendarSourceOption> m_availableCalendars;
    bool m_isRequestingAccess = false;
    std::optional<AccessIssue> m_accessIssue;
    std::unique_ptr<CalendarStore> m_store;
    // The skipped files last reported, so that every refresh does not raise the alert again.
    QStringList m_reportedSkippedFiles;

    Reading m_reading = Reading::onWorker;
    // The thread the reads run on, one after another; made at the first.
    std::unique_ptr<SerialWorker> m_worker;
    std::unique_ptr<Read> m_running;
    std::optional<ReadRequest> m_waiting;
    quint64 m_readSerial = 0;
    bool m_resetPending = false; // a reset asked for while a read ran
    bool m_stillReading = false;
    int m_stillReadingDelayMs = 400;
    QTimer *m_stillReadingTimer = nullptr;
};
