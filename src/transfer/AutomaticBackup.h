#pragma once

#include "BackupManager.h"

#include "engine/Services.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class ArchiveExport;
class DayState;
class ModelContext;
class TransferJob;

// When an automatic backup is written and what the user learns of it. Start-up asks without force
// and gets at most one backup a calendar day; closing the day, an import and the settings button
// force one. Owned by the root, which hands it the archive and the day's state (its settings, its
// displayed moment and its alert).
class AutomaticBackup : public BackupHooks
{
public:
    // The daily rule compares with the day's `now`; the backup time itself is read from the clock.
    // A failure sets the day's persistence alert. The settings keep the last backup's time.
    AutomaticBackup(ArchiveExport &archive, DayState &day);
    // Waits for a backup still being written in the background (see below) and stores its time
    // when it was written.
    ~AutomaticBackup() override;

    // How the backup files are touched; the shared file system unless a test makes a step fail.
    void setFileSystem(BackupFileSystem *fileSystem);

    // Unforced, a backup already written on the calendar day of `now` (the stored time of the last
    // one, forced or not) skips and returns latestBackupDescription(). Otherwise writes one: on
    // success stores its time and returns "バックアップ: " and the file name; on failure shows the
    // alert "バックアップを作成できませんでした。" with the reason, keeps the stored time (so the
    // next start tries again) and returns nothing.
    //
    // With backgroundStartUp() set, an unforced backup that is due saves `context` and, when that
    // worked, is written on a thread of its own from the store itself (so the start-up, and the
    // window's first frame, never wait for the whole history): it returns
    // latestBackupDescription() at once, and storing the time or showing the alert happen on this
    // thread once it is done (finishBackgroundBackup()). While it runs, a further unforced call
    // skips. When the save fails the backup is written at once from the records in memory, which
    // then hold more than the store.
    std::optional<QString> createAutomaticBackupIfNeeded(bool force) override;
    // Closing the day: with backgroundStartUp() set and the context saved, the backup is written
    // from the store on a worker thread like startBackup(true) (the close does not wait for the
    // whole history, and a failure shows the alert once known). Otherwise, or while another backup
    // runs in the background, it is written at once as a forced one, from the records in memory
    // when the save failed, so that the closed day is on disk either way.
    void backUpClosedDay() override;

    // Lets the backups be written from the store of `context` (after saving it) instead of from the
    // records in memory, and the unforced one and startBackup() in the background.
    void setBackgroundStartUp(ModelContext *context) { m_backgroundContext = context; }
    // Whether a backup is being written in the background.
    bool isBackgroundBackupRunning() const { return bool(m_background); }
    // The backup being written in the background, if any (for its progress).
    TransferJob *job() const { return m_background.get(); }

    // A forced backup written in the background, as "今すぐバックアップ" asks for it: saves the
    // context first and writes the saved store on a worker thread. Its job's message is what
    // createAutomaticBackupIfNeeded(true) returns; a failure shows the alert only when
    // `alertOnFailure`. `then` (may be empty) runs once it is done with whether it was written and
    // why not. Without a store to read, or when the save fails, nothing is started and the result
    // is null: the caller writes it at once instead. While one runs, it is returned (and `then` is
    // not kept).
    using BackupDone = std::function<void(bool written, const QString &failure)>;
    TransferJob *startBackup(bool alertOnFailure, BackupDone then);
    // Waits for a backup written in the background, if any, and applies its result: its time is
    // stored, or the alert shown. Runs by itself on this thread's event loop when the backup is done,
    // and before any other backup is written.
    void finishBackgroundBackup();

    // How a backup of the store at `storePath` is written on a worker thread, as the background
    // ones are (the import writes its own before it changes the store): the snapshot, or nothing
    // with the reason. noteBackup() then stores its time, on this thread.
    using StoreBackupWriter = std::function<std::optional<BackupSnapshot>(QString *failure)>;
    StoreBackupWriter storeBackupWriter(const QString &storePath) const;
    void noteBackup(const BackupSnapshot &snapshot) { storeTime(snapshot); }

    // Writes a backup now, as a forced one does, but shows no alert: on failure it sets `failure`
    // to the reason and returns nothing, and the caller decides what the user is asked.
    std::optional<QString> writeBackup(QString *failure);

    // "最新: " and the newest backup's date and time ("3/4 9:05"); nothing when there is no backup
    // or the folder cannot be read. Lists the folder anew each time.
    std::optional<QString> latestBackupDescription() const;

    // The folder the backups are written to.
    QString folder() const;

private:
    BackupManager manager() const;
    bool backedUpOnDayOf(const QDateTime &moment) const;
    TransferJob *startInBackground(bool alertOnFailure, BackupDone then);
    std::optional<BackupSnapshot> writeFromStore(QString *failure);
    void finishJob(TransferJob *job);
    void storeTime(const BackupSnapshot &snapshot);

    ArchiveExport &m_archive;
    DayState &m_day;
    AppSettings &m_settings;
    BackupFileSystem *m_fileSystem = &BackupFileSystem::shared();
    ModelContext *m_backgroundContext = nullptr;
    std::unique_ptr<TransferJob> m_background;
    // Set while the owner goes: a result still coming is stored, but no one is alerted any more.
    bool m_closing = false;
};
