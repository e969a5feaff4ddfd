#pragma once

#include "BackupManager.h"

#include "engine/Services.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class AppSettings;
class ArchiveExport;

// When an automatic backup is written and what the user learns of it. Start-up asks without force
// and gets at most one backup a calendar day; closing the day, an import and the settings button
// force one. Owned by the root, which hands it the archive, the settings, its displayed moment and
// its alert.
class AutomaticBackup : public BackupHooks
{
public:
    using Moment = std::function<QDateTime()>;
    using Alert = std::function<void(const QString &)>;

    // `displayedNow` is the root's `now`, which the daily rule compares with; the backup time itself
    // is read from the clock. `showAlert` sets the root's persistence alert.
    AutomaticBackup(ArchiveExport &archive, AppSettings &settings, Moment displayedNow, Alert showAlert);

    // How the backup files are touched; the shared file system unless a test makes a step fail.
    void setFileSystem(BackupFileSystem *fileSystem);

    // Unforced, a backup already written on the calendar day of `now` (the stored time of the last
    // one, forced or not) skips and returns latestBackupDescription(). Otherwise writes one: on
    // success stores its time and returns "バックアップ: " and the file name; on failure shows the
    // alert "バックアップを作成できませんでした。" with the reason, keeps the stored time (so the
    // next start tries again) and returns nothing.
    std::optional<QString> createAutomaticBackupIfNeeded(bool force) override;

    // Writes a backup now, as a forced one does, but shows no alert: on failure it sets `failure`
    // to the reason and returns nothing, and the caller decides what the user is asked.
    std::optional<QString> writeBackup(QString *failure);

    // "最新: " and the newest backup's date and time ("3/4 9:05"); nothing when there is no backup
    // or the folder cannot be read. Lists the folder anew each time.
    std::optional<QString> latestBackupDescription() const;

private:
    BackupManager manager() const;
    bool backedUpOnDayOf(const QDateTime &moment) const;

    ArchiveExport &m_archive;
    AppSettings &m_settings;
    Moment m_displayedNow;
    Alert m_showAlert;
    BackupFileSystem *m_fileSystem = &BackupFileSystem::shared();
};
