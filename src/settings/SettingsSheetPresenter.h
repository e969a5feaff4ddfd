#pragma once

#include "integration/CompactExecutionPanel.h"
#include "settings/CalendarSettingsSection.h"
#include "settings/SettingsOperations.h"
#include "transfer/TransferJob.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

class NotificationManager;

// The settings sheet's data actions: each runs its whole operation (file panels and questions
// included) and returns the line the sheet shows, or nothing.
struct SettingsDataActions
{
    using Action = std::function<std::optional<QString>()>;
    Action exportData;
    Action importData;
    Action createBackup;
    // The newest backup's description, read anew at each call.
    Action latestBackup;
    // The transfer running on a worker thread, if any: an action that started one returns nothing
    // and its line comes when the job ends.
    std::function<TransferJob *()> runningJob;

    // The export, the import, the forced backup and the latest-backup description.
    static SettingsDataActions of(ArchiveExport &archiveExport, ArchiveImportFlow &archiveImport,
                                  AutomaticBackup &backup);
};

// One choice of the floating panel's picker.
struct PanelModeChoice
{
    CompactPanelDisplayMode mode;
    QString title;
};

// The settings sheet without its widgets. It owns no data: every value comes from the day's
// operations, the notification manager and the calendar manager when asked, and every change goes to them at once.
// Its only state is the data section's result line and the latest-backup line it read, both
// forgotten with the sheet.
class SettingsSheetPresenter
{
public:
    // `notifications` may be null (no notification service plugged in): the switch then stays off.
    SettingsSheetPresenter(SettingsOperations operations, NotificationManager *notifications, SettingsDataActions data);
    // Stops following a transfer that goes on without the sheet.
    ~SettingsSheetPresenter();
    SettingsSheetPresenter(const SettingsSheetPresenter &) = delete;
    SettingsSheetPresenter &operator=(const SettingsSheetPresenter &) = delete;

    // ---- Day hours
    // The day's times as its lifecycle reads them: today's plan's start (target end), or else
    // today at the default minutes, an end at or before the start an hour after it.
    QDateTime startTime() const;
    QDateTime endTime() const;
    // A time picked in the sheet, on the day shown: stores its minutes as the default, then
    // rewrites today's plan unless today is closed. The pickers then show the plan again.
    void chooseStartTime(const QTime &time);
    void chooseEndTime(const QTime &time);

    // ---- Floating panel
    static const std::array<PanelModeChoice, 2> &panelModeChoices();
    CompactPanelDisplayMode panelMode() const;
    void choosePanelMode(CompactPanelDisplayMode mode);

    // ---- Calendar
    CalendarSettingsSection calendarSection() const;
    // On connects; off turns the integration off in Lumenrake, removes the day's unstarted calendar
    // tasks and says so.
    void setCalendarIntegrationEnabled(bool enabled);
    void setCalendarChecked(const QString &id, bool checked);
    void refreshCalendar();
    void disconnectCalendar();
    void reconnectCalendar();
    void restoreCalendarTask(const QUuid &taskID);

    // ---- Notifications
    bool notificationsAvailable() const { return m_notifications != nullptr; }
    bool notificationsEnabled() const;
    std::optional<QString> notificationStatus() const;
    // Asks the manager; once it has decided and reminders are on, schedules the day-end reminder
    // for the end time shown then. The switch follows the manager, never the click.
    void setNotificationsEnabled(bool enabled);

    // ---- Data
    // A transfer on its way: what it does, how far it is, and whether it may still be cancelled.
    struct TransferProgress
    {
        QString text;             // "書き出し中… 120 / 4000件"
        QString accessible;       // the bar's accessible name: "書き出しの進行状況"
        QString cancelAccessible; // the cancel button's: "書き出しをキャンセル"
        qint64 done = 0;
        qint64 total = 0;
        bool cancellable = false;
    };
    std::optional<TransferProgress> transferProgress() const;
    // The same for any transfer (the window's block during an import shows it too).
    static TransferProgress progressOf(const TransferJob &job);
    // Stops the running transfer if it still may be stopped.
    void cancelTransfer();
    // Told whenever the running transfer moves or ends (its line is then the result line).
    void setTransferChanged(std::function<void()> changed) { m_transferChanged = std::move(changed); }
    // Whether the data buttons may start something: not while a transfer runs.
    bool dataActionsEnabled() const { return !m_job; }

    const std::optional<QString> &transferMessage() const { return m_transferMessage; }
    const std::optional<QString> &latestBackup() const { return m_latestBackup; }
    void exportData() { runDataAction(m_data.exportData); }
    void importData() { runDataAction(m_data.importData); }
    void createBackup() { runDataAction(m_data.createBackup); }

    // ---- Onboarding replay (closes the sheet)
    void showOnboarding();

private:
    void runDataAction(const SettingsDataActions::Action &action);
    void followRunningJob();
    void readLatestBackup();
    QDateTime onRootDay(const QTime &time) const;

    SettingsOperations m_operations;
    NotificationManager *m_notifications;
    SettingsDataActions m_data;
    std::optional<QString> m_transferMessage;
    std::optional<QString> m_latestBackup;
    QPointer<TransferJob> m_job;
    QMetaObject::Connection m_jobProgress;
    QMetaObject::Connection m_jobEnd;
    std::function<void()> m_transferChanged;
};
