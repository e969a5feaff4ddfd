#include "AutomaticBackup.h"

#include "ArchiveExport.h"
#include "MarkdownTransfer.h"
#include "StoreArchive.h"
#include "TransferJob.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/ModelContext.h"
#include "model/SqliteStore.h"
#include "model/UserCalendar.h"

#include <cmath>

namespace {

// 9999-12-31T23:59:59Z: a stored time beyond it was not written by a backup.
constexpr double kLatestStoredSeconds = 253402300799.0;

const QString kFailedAlert = QStringLiteral("バックアップを作成できませんでした。\n");

// A backup of everything saved in the store at `storePath`, streamed from the store into the file;
// runs on any thread and touches nothing but its arguments.
std::optional<BackupSnapshot> backupFromStore(const QString &storePath, BackupFileSystem &fileSystem,
                                              TransferControl *control, QString *failure)
{
    QString archiveFailure;
    const FileContent content = [&](QIODevice &device) {
        const StoreArchive::Outcome outcome = StoreArchive::write(storePath, device, control);
        archiveFailure = outcome.failure;
        return outcome.written;
    };
    BackupError error;
    std::optional<BackupSnapshot> snapshot = BackupManager(fileSystem).createBackup(content, Clock::now(), &error);
    if (!snapshot)
        *failure = archiveFailure.isEmpty() ? error.description() : archiveFailure;
    return snapshot;
}

} // namespace

AutomaticBackup::AutomaticBackup(ArchiveExport &archive, DayState &day)
    : m_archive(archive)
    , m_day(day)
    , m_settings(day.settings)
{
}

AutomaticBackup::~AutomaticBackup()
{
    // Quitting while the backup was written: a file on disk still counts as the day's backup, so
    // the next start does not write another. A failure has no one left to tell.
    m_closing = true;
    finishBackgroundBackup();
}

void AutomaticBackup::storeTime(const BackupSnapshot &snapshot)
{
    m_settings.setLastAutomaticBackupTimestamp(double(snapshot.createdAt.toMSecsSinceEpoch()) / 1000.0);
}

void AutomaticBackup::setFileSystem(BackupFileSystem *fileSystem)
{
    m_fileSystem = fileSystem ? fileSystem : &BackupFileSystem::shared();
}

QString AutomaticBackup::folder() const
{
    return manager().folder();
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
    if (!force && (m_background || backedUpOnDayOf(m_day.now())))
        return latestBackupDescription();
    if (!force && m_backgroundContext) {
        QString saveError;
        if (m_backgroundContext->save(&saveError)) {
            startInBackground(true, nullptr);
            return latestBackupDescription();
        }
    }
    QString failure;
    std::optional<QString> written = writeBackup(&failure);
    if (!written)
        m_day.presentation.setPersistenceErrorMessage(kFailedAlert + failure);
    return written;
}

void AutomaticBackup::backUpClosedDay()
{
    // A backup already running may have read the store before the day was closed, so it cannot
    // stand for this one.
    if (!m_background && startBackup(true, nullptr))
        return;
    createAutomaticBackupIfNeeded(true);
}

TransferJob *AutomaticBackup::startBackup(bool alertOnFailure, BackupDone then)
{
    if (m_background)
        return m_background.get();
    QString saveError;
    if (m_backgroundContext && m_backgroundContext->save(&saveError))
        return startInBackground(alertOnFailure, std::move(then));
    return nullptr;
}

TransferJob *AutomaticBackup::startInBackground(bool alertOnFailure, BackupDone then)
{
    const QString storePath = m_backgroundContext->path();
    BackupFileSystem *fileSystem = m_fileSystem;
    m_background = std::make_unique<TransferJob>(
        TransferJob::Kind::backup, false,
        [this, storePath, fileSystem, alertOnFailure, then](TransferControl &control) -> TransferJob::Completion {
            QString failure;
            std::optional<BackupSnapshot> snapshot = backupFromStore(storePath, *fileSystem, &control, &failure);
            // Runs on this object's thread once the worker is done.
            return [this, snapshot, failure, alertOnFailure, then]() -> std::optional<QString> {
                std::optional<QString> message;
                if (snapshot) {
                    storeTime(*snapshot);
                    message = QStringLiteral("バックアップ: ") + snapshot->fileName();
                } else if (alertOnFailure && !m_closing) {
                    m_day.presentation.setPersistenceErrorMessage(kFailedAlert + failure);
                }
                if (then && !m_closing)
                    then(snapshot.has_value(), failure);
                return message;
            };
        });
    TransferJob *job = m_background.get();
    // The job goes once its end was delivered; whoever follows it has heard finished() by then.
    QObject::connect(job, &TransferJob::finished, job, [this, job] {
        if (m_background.get() == job)
            QMetaObject::invokeMethod(
                job, [this, job] { finishJob(job); }, Qt::QueuedConnection);
    });
    job->start();
    return job;
}

void AutomaticBackup::finishJob(TransferJob *job)
{
    if (m_background.get() == job)
        m_background.reset();
}

void AutomaticBackup::finishBackgroundBackup()
{
    if (!m_background)
        return;
    const std::unique_ptr<TransferJob> done = std::move(m_background);
    done->waitForFinished();
}

AutomaticBackup::StoreBackupWriter AutomaticBackup::storeBackupWriter(const QString &storePath) const
{
    BackupFileSystem *fileSystem = m_fileSystem;
    return
        [storePath, fileSystem](QString *failure) { return backupFromStore(storePath, *fileSystem, nullptr, failure); };
}

std::optional<BackupSnapshot> AutomaticBackup::writeFromStore(QString *failure)
{
    return backupFromStore(m_backgroundContext->path(), *m_fileSystem, nullptr, failure);
}

std::optional<QString> AutomaticBackup::writeBackup(QString *failure)
{
    // One backup at a time, and the one in the background counts first.
    finishBackgroundBackup();
    std::optional<BackupSnapshot> snapshot;
    QString saveError;
    if (m_backgroundContext && m_backgroundContext->save(&saveError)) {
        // Everything is saved: the store itself is the archive's source, and the history stays
        // where it is.
        snapshot = writeFromStore(failure);
    } else {
        ArchiveError archiveError;
        const std::optional<QByteArray> json = m_archive.archiveJSON(&archiveError);
        if (!json) {
            *failure = archiveError.description();
            return std::nullopt;
        }
        // The backup's own moment, not the displayed one, which may be up to a tick old.
        BackupError error;
        snapshot = manager().createBackup(*json, Clock::now(), &error);
        if (!snapshot)
            *failure = error.description();
    }
    if (!snapshot)
        return std::nullopt;
    storeTime(*snapshot);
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
