/*
 * Stands between the settings sheet and the subsystems it controls, reading their state on request
 * and passing the user's choices on. Most methods forward one call; the data section also keeps
 * state, namely the job being followed, the last message and the latest backup's description.
 * `runDataAction` starts a transfer, `followRunningJob` connects to the job it left running, and
 * the job's end refreshes that state before the sheet is notified. The operations are held by
 * reference and must outlive the presenter.
 */
#include "SettingsSheetPresenter.h"

#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "integration/CalendarControls.h"
#include "integration/CalendarIntegration.h"
#include "integration/CalendarManager.h"
#include "integration/CompactPanelSetting.h"
#include "integration/NotificationManager.h"
#include "model/DateHelpers.h"
#include "settings/OnboardingFlow.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImportFlow.h"
#include "transfer/AutomaticBackup.h"
#include "transfer/TransferJob.h"

#include <QPointer>

SettingsDataActions SettingsDataActions::of(ArchiveExport &archiveExport, ArchiveImportFlow &archiveImport,
                                            AutomaticBackup &backup)
{
    // The lambdas capture the three objects by reference, so these must outlive the returned
    // actions.
    return {
        [&archiveExport] { return archiveExport.exportData(); },
        [&archiveImport] { return archiveImport.importData(); },
        [&backup]() -> std::optional<QString> {
            // In the background when the store can be read on its own; its line comes with the job.
            if (backup.startBackup(true, nullptr))
                return std::nullopt;
            // Reached only when no background job could be started; the message then comes back
            // from this call instead of from a job.
            return backup.createAutomaticBackupIfNeeded(true);
        },
        [&backup] { return backup.latestBackupDescription(); },
        [&archiveExport, &archiveImport, &backup]() -> TransferJob * {
            // The first job found wins, in the order export, import, backup. The result is null
            // when none of them has one.
            if (TransferJob *job = archiveExport.job())
                return job;
            if (TransferJob *job = archiveImport.job())
                return job;
            return backup.job();
        },
    };
}

SettingsSheetPresenter::SettingsSheetPresenter(SettingsOperations operations, NotificationManager *notifications,
                                               SettingsDataActions data)
    : m_operations(operations)
    , m_notifications(notifications)
    , m_data(std::move(data))
{
    // Both calls use `m_data`, so they belong in the body, after the members are initialised.
    readLatestBackup();
    // A transfer already on its way (the day's backup, an export begun in an earlier sheet) shows.
    followRunningJob();
}

SettingsSheetPresenter::~SettingsSheetPresenter()
{
    // The handlers capture `this` but are connected with the job as their context, so Qt would
    // keep calling them after the presenter is gone. They have to be disconnected by hand.
    QObject::disconnect(m_jobProgress);
    QObject::disconnect(m_jobEnd);
}

QDateTime SettingsSheetPresenter::startTime() const
{
    return m_operations.lifecycle.dayStartTime();
}

QDateTime SettingsSheetPresenter::endTime() const
{
    return m_operations.lifecycle.dayEndTime();
}

QDateTime SettingsSheetPresenter::onRootDay(const QTime &time) const
{
    // Puts the picked time on the day of the root's `now`. Only hour and minute are passed on, so
    // seconds are dropped.
    return settingTime(m_operations.day.now(), time.hour(), time.minute());
}

void SettingsSheetPresenter::chooseStartTime(const QTime &time)
{
    // An invalid QTime reports -1 for its hour and minute, which must not get into a stored
    // setting.
    if (time.isValid())
        m_operations.lifecycle.setDayStartTime(onRootDay(time));
}

void SettingsSheetPresenter::chooseEndTime(const QTime &time)
{
    if (time.isValid())
        m_operations.lifecycle.setDayEndTime(onRootDay(time));
}

const std::array<PanelModeChoice, 2> &SettingsSheetPresenter::panelModeChoices()
{
    static const std::array<PanelModeChoice, 2> choices{{
        {CompactPanelDisplayMode::off, QStringLiteral("表示しない")},
        {CompactPanelDisplayMode::runningOnly, QStringLiteral("実行中のみ表示")},
    }};
    return choices;
}

CompactPanelDisplayMode SettingsSheetPresenter::panelMode() const
{
    return m_operations.panelSetting.compactPanelDisplayMode();
}

void SettingsSheetPresenter::choosePanelMode(CompactPanelDisplayMode mode)
{
    m_operations.panelSetting.setCompactPanelDisplayMode(mode);
}

CalendarSettingsSection SettingsSheetPresenter::calendarSection() const
{
    CalendarManager &manager = m_operations.calendarManager;
    CalendarControls &controls = m_operations.calendar.controls();
    // Events hidden on any day are listed: every task is read, the history's too.
    const bool readable = m_operations.day.context.ensureHistoryLoaded();
    // The values are matched to the fields of `CalendarSettingsInputs` by position, so a field
    // added or moved there has to be added or moved here too. When the history cannot be read, no
    // rows are passed, and the last value makes the card show a note instead.
    return CalendarSettings::section({
        controls.integrationEnabled(),
        manager.permissionState(),
        manager.isRequestingAccess(),
        CalendarSettings::leftOutNotOnToday(manager.leftOutEvents(), m_operations.day.todayTasks()),
        manager.availableCalendars(),
        controls.selectedCalendarIDs(),
        readable ? CalendarSettings::hiddenCalendarTasks(m_operations.day.context.records<TaskItem>())
                 : std::vector<HiddenCalendarTaskRow>(),
        !readable,
    });
}

void SettingsSheetPresenter::setCalendarIntegrationEnabled(bool enabled)
{
    m_operations.calendar.controls().setIntegrationEnabled(enabled);
}

void SettingsSheetPresenter::setCalendarChecked(const QString &id, bool checked)
{
    CalendarControls &controls = m_operations.calendar.controls();
    // Each write stores the selection and reloads, so leaving the empty selection reloads twice.
    for (const QSet<QString> &selection : CalendarSettings::selectionWrites(
             controls.selectedCalendarIDs(), m_operations.calendarManager.availableCalendars(), id, checked))
        controls.setSelectedCalendarIDs(selection);
}

void SettingsSheetPresenter::refreshCalendar()
{
    m_operations.calendar.controls().refreshCalendarFromSettings();
}

void SettingsSheetPresenter::disconnectCalendar()
{
    m_operations.calendar.controls().disconnectCalendar();
}

void SettingsSheetPresenter::reconnectCalendar()
{
    m_operations.calendar.controls().reconnectCalendar();
}

void SettingsSheetPresenter::restoreCalendarTask(const QUuid &taskID)
{
    // Looks the task up again by id among the hidden ones, so an id that is unknown or already
    // restored does nothing. The loop ends right after the restore.
    for (TaskItem *task : CalendarSettings::hiddenCalendarTaskItems(m_operations.day.context.records<TaskItem>())) {
        if (task->id() == taskID) {
            m_operations.calendar.mirror().restoreCalendarTask(task);
            return;
        }
    }
}

bool SettingsSheetPresenter::notificationsEnabled() const
{
    // Without a notification manager the switch simply reads as off.
    return m_notifications && m_notifications->isEnabled();
}

std::optional<QString> SettingsSheetPresenter::notificationStatus() const
{
    return m_notifications ? m_notifications->statusMessage() : std::nullopt;
}

void SettingsSheetPresenter::setNotificationsEnabled(bool enabled)
{
    if (!m_notifications)
        return;
    // The answer may come after the sheet has closed; the day and the manager outlive it.
    DailyLifecycle *lifecycle = &m_operations.lifecycle;
    QPointer<NotificationManager> manager = m_notifications;
    // The callback captures no `this`, and the QPointer turns null if the manager is destroyed
    // first. It asks `isEnabled` again because the request may not have been granted, and reads
    // the end time only then, so a time changed while waiting is the one scheduled.
    m_notifications->setEnabled(enabled, [lifecycle, manager] {
        if (manager && manager->isEnabled())
            manager->scheduleDayEnd(lifecycle->dayEndTime());
    });
}

void SettingsSheetPresenter::runDataAction(const SettingsDataActions::Action &action)
{
    // One transfer at a time: while a job is followed, further actions are ignored and the current
    // message stays.
    if (m_job)
        return;
    // An action that returns nothing clears the previous message. If it left a job running, that
    // job's own message replaces this one at the end, which is why `followRunningJob` comes after
    // the action.
    m_transferMessage = action ? action() : std::nullopt;
    readLatestBackup();
    followRunningJob();
}

void SettingsSheetPresenter::followRunningJob()
{
    TransferJob *job = m_data.runningJob ? m_data.runningJob() : nullptr;
    // Skipping the job already followed prevents a second pair of connections, which would notify
    // the sheet twice for each step.
    if (!job || job->isDone() || job == m_job)
        return;
    m_job = job;
    m_jobProgress = QObject::connect(job, &TransferJob::progressed, job, [this] {
        if (m_transferChanged)
            m_transferChanged();
    });
    m_jobEnd = QObject::connect(job, &TransferJob::finished, job, [this, job] {
        // Ignores the end of a job that is no longer the followed one, so it cannot overwrite the
        // newer job's state.
        if (m_job != job)
            return;
        // Cleared before looking for the next job, so that `transferProgress` returns nothing when
        // no other job follows. The sheet is notified last and therefore reads the new message,
        // backup line and job together.
        m_job = nullptr;
        m_transferMessage = job->message();
        readLatestBackup();
        // An import goes on with a second job after its question.
        followRunningJob();
        if (m_transferChanged)
            m_transferChanged();
    });
}

std::optional<SettingsSheetPresenter::TransferProgress> SettingsSheetPresenter::transferProgress() const
{
    if (!m_job)
        return std::nullopt;
    return progressOf(*m_job);
}

SettingsSheetPresenter::TransferProgress SettingsSheetPresenter::progressOf(const TransferJob &job)
{
    TransferProgress progress;
    QString doing;
    // The noun chosen here starts all three texts. An export at 120 of 500 reads "書き出し中… 120 /
    // 500件".
    switch (job.kind()) {
    case TransferJob::Kind::exportArchive: doing = QStringLiteral("書き出し"); break;
    case TransferJob::Kind::backup: doing = QStringLiteral("バックアップ"); break;
    case TransferJob::Kind::importArchive: doing = QStringLiteral("読み込み"); break;
    }
    progress.done = job.done();
    progress.total = job.total();
    progress.text = doing + QStringLiteral("中… %1 / %2件").arg(progress.done).arg(progress.total);
    progress.accessible = doing + QStringLiteral("の進行状況");
    progress.cancelAccessible = doing + QStringLiteral("をキャンセル");
    progress.cancellable = job.canCancel();
    return progress;
}

void SettingsSheetPresenter::cancelTransfer()
{
    // Only passes the request on. The job stays followed until it reports `finished`, which then
    // supplies the closing message.
    if (m_job)
        m_job->cancel();
}

void SettingsSheetPresenter::readLatestBackup()
{
    // A missing action counts as no backup, so a presenter can be built with only some of the data
    // actions set.
    m_latestBackup = m_data.latestBackup ? m_data.latestBackup() : std::nullopt;
}

void SettingsSheetPresenter::showOnboarding()
{
    m_operations.onboarding.presentOnboardingFromSettings();
}
