#pragma once

#include "integration/CalendarStore.h"
#include "model/CalendarBlock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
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
// same. Everything runs on the main thread; the only outside callback, the answer to an access
// request, is moved onto it before it touches anything.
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

    // Over the user's calendar folders.
    explicit CalendarManager(QObject *parent = nullptr);
    // Over another store (tests).
    explicit CalendarManager(std::unique_ptr<CalendarStore> store, QObject *parent = nullptr);
    ~CalendarManager() override;

    PermissionState permissionState() const { return m_permissionState; }
    const QList<CalendarBlock> &blocks() const { return m_blocks; }
    const QList<CalendarSourceOption> &availableCalendars() const { return m_availableCalendars; }
    bool isRequestingAccess() const { return m_isRequestingAccess; }
    const std::optional<AccessIssue> &accessIssue() const { return m_accessIssue; }
    // The alert clears the issue when it is dismissed.
    void setAccessIssue(std::optional<AccessIssue> issue);

    CalendarStore &store() { return *m_store; }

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

private:
    void setPermissionState(PermissionState state);
    void setBlocks(QList<CalendarBlock> blocks);
    void setAvailableCalendars(QList<CalendarSourceOption> calendars);
    void setRequestingAccess(bool value);
    void loadEvents(const QDateTime &date, const std::optional<QSet<QString>> &selectedCalendarIDs);
    void finishAccessRequest(bool granted, const std::optional<QString> &error, const QDateTime &date,
                             const std::optional<QSet<QString>> &selectedCalendarIDs);
    bool openCalendarPrivacySettings();

    PermissionState m_permissionState = PermissionState::unknown;
    QList<CalendarBlock> m_blocks;
    QList<CalendarSourceOption> m_availableCalendars;
    bool m_isRequestingAccess = false;
    std::optional<AccessIssue> m_accessIssue;
    std::unique_ptr<CalendarStore> m_store;
    // The skipped files last reported, so that every refresh does not raise the alert again.
    QStringList m_reportedSkippedFiles;
};
