#include "AutomaticBackup.h"

#include "ArchiveExport.h"

#include "engine/AppSettings.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/UserCalendar.h"

#include <cmath>

namespace {

// 9999-12-31T23:59:59Z: a stored time beyond it was not written by a backup.
constexpr double kLatestStoredSeconds = 253402300799.0;

} // namespace

AutomaticBackup::AutomaticBackup(ArchiveExport &archive, AppSettings &settings, Moment displayedNow, Alert showAlert)
    : m_archive(archive)
    , m_settings(settings)
    , m_displayedNow(std::move(displayedNow))
    , m_showAlert(std::move(showAlert))
{
}

void AutomaticBackup::setFileSystem(BackupFileSystem *fileSystem)
{
    m_fileSystem = fileSystem ? fileSystem : &BackupFileSystem::shared();
}

BackupManager AutomaticBackup::manager() const
{
    return BackupManager(*m_fileSystem);
}

bool AutomaticBackup::backedUpOnDayOf(const QDateTime &moment) const
{
    const double stored = m_settings.lastAutomaticBackupTimestamp();
    // 0 means never; a negative, non-finite or far too large value (a settings file edited by hand)
    // names no backup either, so the start writes one rather than trusting it.
    if (!(stored > 0) || !(stored <= kLatestStoredSeconds))
        return false;
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(std::llround(stored * 1000), Qt::UTC);
    return UserCalendar::current().isSameDay(last, moment);
}

std::optional<QString> AutomaticBackup::createAutomaticBackupIfNeeded(bool force)
{
    if (!force && backedUpOnDayOf(m_displayedNow()))
        return latestBackupDescription();
    QString failure;
    std::optional<QString> written = writeBackup(&failure);
    if (!written)
        m_showAlert(QStringLiteral("バックアップを作成できませんでした。\n") + failure);
    return written;
}

std::optional<QString> AutomaticBackup::writeBackup(QString *failure)
{
    ArchiveError archiveError;
    const std::optional<QByteArray> json = m_archive.archiveJSON(&archiveError);
    if (!json) {
        *failure = archiveError.description();
        return std::nullopt;
    }
    // The backup's own moment, not the displayed one, which may be up to a tick old.
    BackupError error;
    const std::optional<BackupSnapshot> snapshot = manager().createBackup(*json, Clock::now(), &error);
    if (!snapshot) {
        *failure = error.description();
        return std::nullopt;
    }
    m_settings.setLastAutomaticBackupTimestamp(double(snapshot->createdAt.toMSecsSinceEpoch()) / 1000.0);
    return QStringLiteral("バックアップ: ") + snapshot->fileName();
}

std::optional<QString> AutomaticBackup::latestBackupDescription() const
{
    const std::optional<std::vector<BackupSnapshot>> snapshots = manager().backupSnapshots();
    if (!snapshots || snapshots->empty())
        return std::nullopt;
    const QDateTime &newest = snapshots->front().createdAt;
    return QStringLiteral("最新: ") + DateFormatter::monthDay().string(newest) + u' '
        + DateFormatter::timeOnly().string(newest);
}
