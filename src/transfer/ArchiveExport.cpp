#include "ArchiveExport.h"

#include "AtomicFile.h"
#include "MarkdownTransfer.h"
#include "StoreArchive.h"
#include "TransferJob.h"

#include "model/Clock.h"
#include "model/UserCalendar.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::shared_ptr<QFile> unnamedFile(const QString &folder, QString *systemError);
} // namespace

ArchiveExport::ArchiveExport(ModelContext &context, LiveLists lists)
    : m_context(context)
    , m_lists(lists)
    , m_makeWaitingFile(unnamedFile)
{
}

ArchiveExport::~ArchiveExport() = default;

void ArchiveExport::setSaveDialog(std::unique_ptr<ArchiveSaveDialog> dialog)
{
    m_dialog = std::move(dialog);
}

void ArchiveExport::setWaitingFileMaker(WaitingFileMaker maker)
{
    m_makeWaitingFile = std::move(maker);
}

// The one place the export reads whole kinds of records.
template<class T>
std::vector<T *> ArchiveExport::everyRecord(const LiveQuery<T> &fallback)
{
    if (auto fetched = m_context.fetchAll<T>())
        return std::vector<T *>(fetched->begin(), fetched->end());
    return fallback.records();
}

std::optional<QByteArray> ArchiveExport::archiveJSON(ArchiveError *error)
{
    // The records in memory stand for the whole store only once the history is in; without it an
    // archive (or a backup) would silently leave out every older task and entry.
    if (!m_context.ensureHistoryLoaded()) {
        if (error)
            *error = ArchiveError{ArchiveError::Kind::historyUnreadable, QString()};
        return std::nullopt;
    }
    const std::vector<TaskItem *> tasks = everyRecord(m_lists.tasks);
    const std::vector<TimeEntry *> entries = everyRecord(m_lists.entries);
    const std::vector<DayPlan *> plans = everyRecord(m_lists.plans);
    const std::vector<DayReview *> reviews = everyRecord(m_lists.reviews);
    const std::vector<RoutineItem *> routines = everyRecord(m_lists.routines);
    const std::vector<ProjectItem *> projects = everyRecord(m_lists.projects);
    const std::vector<TagItem *> tags = everyRecord(m_lists.tags);
    const std::vector<BacklogItem *> backlog = everyRecord(m_lists.backlog);
    return DataTransfer::exportArchive({tasks, entries, plans, reviews, routines, projects, tags, backlog}, error);
}

std::optional<QString> ArchiveExport::chooseFile()
{
    if (!m_dialog)
        return std::nullopt;
    // The date of the suggestion is read now, in the user's zone, not taken from "exportedAt".
    const QDate today = UserCalendar::current().dayOf(Clock::now());
    SaveFileRequest request;
    request.title = QStringLiteral("Lumenrakeデータを書き出す");
    request.suggestedName = QStringLiteral("Lumenrake-") + today.toString(u"yyyy-MM-dd") + QStringLiteral(".json");
    request.nameFilter = QStringLiteral("JSON (*.json)");
    request.defaultSuffix = QStringLiteral("json");
    const std::optional<QString> path = m_dialog->chooseSaveFile(request);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

namespace {

// Notes the file an export writes for as long as it lives, so that a later
// removeInterruptedWrite() knows where a write cut short left its temporary file: in the first of
// `places` that takes the whole note. A full disk under the store takes the note's name but not its
// text, and the temporary file beside the export would then be left for good after a kill: the
// spare place takes it instead. Nothing is noted without a place (a context without a file).
class NotedWrite
{
public:
    NotedWrite(const QStringList &places, const QString &target)
    {
        const QByteArray text = QFileInfo(target).absoluteFilePath().toUtf8();
        for (const QString &place : places) {
            if (place.isEmpty())
                continue;
            QFile file(place);
            const bool noted = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
                && file.flush();
            file.close();
            if (noted && file.error() == QFileDevice::NoError) {
                m_note = place;
                return;
            }
            QFile::remove(place); // a note cut short names no file
        }
    }
    ~NotedWrite()
    {
        if (!m_note.isEmpty())
            QFile::remove(m_note);
    }
    NotedWrite(const NotedWrite &) = delete;
    NotedWrite &operator=(const NotedWrite &) = delete;

private:
    QString m_note;
};

const QString kExportFailed = QStringLiteral("書き出せませんでした: ");

// How much of the archive one step of its copy moves.
constexpr qint64 kCopyBlockBytes = qint64(1) << 20;

// A file without a name in `folder`, for the archive until the user has chosen where it goes:
// nothing of it is left behind however the process ends. Null when none can be made.
std::shared_ptr<QFile> unnamedFile(const QString &folder, QString *systemError)
{
    const QByteArray folderName = QFile::encodeName(folder);
    int fd = ::open(folderName.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // A file system without unnamed files: a named one whose name goes at once.
        QByteArray name = folderName + "/Lumenrake-Export-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    if (fd < 0) {
        *systemError = qt_error_string(errno);
        return nullptr;
    }
    auto file = std::make_shared<QFile>();
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *systemError = file->errorString();
        ::close(fd);
        return nullptr;
    }
    return file;
}

// Copies the whole of `from` into `to`; false when a read or a write fails or `control` is
// cancelled.
bool copyAll(QFile &from, QIODevice &to, const TransferControl &control)
{
    if (!from.seek(0))
        return false;
    QByteArray block(kCopyBlockBytes, Qt::Uninitialized);
    for (;;) {
        if (control.cancelRequested())
            return false;
        const qint64 read = from.read(block.data(), block.size());
        if (read <= 0)
            return read == 0;
        if (!writeWhole(to, QByteArrayView(block.constData(), read)))
            return false;
    }
}

} // namespace

std::optional<QString> ArchiveExport::savePanel(const QByteArray &json, QString *failure)
{
    const std::optional<QString> path = chooseFile();
    if (!path)
        return std::nullopt;
    QString systemError;
    const NotedWrite noted({interruptedWriteNote(), spareWriteNote()}, *path);
    if (!writeFileAtomically(*path, json, &systemError)) {
        *failure = QStringLiteral("%1 に書き込めません（%2）").arg(QFileInfo(*path).fileName(), systemError);
        return std::nullopt;
    }
    return path;
}

QString ArchiveExport::interruptedWriteNote() const
{
    const QString storePath = m_context.path();
    if (storePath.isEmpty())
        return QString();
    return QFileInfo(storePath).dir().filePath(QStringLiteral("Lumenrake-Export.pending"));
}

QString ArchiveExport::spareWriteNote() const
{
    const QString storePath = m_context.path();
    if (storePath.isEmpty())
        return QString();
    // Only a runtime folder the session made: one made up in its absence would not be in memory.
    const QString folder = m_spareNoteFolder.isEmpty() ? qEnvironmentVariable("XDG_RUNTIME_DIR") : m_spareNoteFolder;
    if (folder.isEmpty())
        return QString();
    // One note per store, so that two stores' exports never take each other's.
    const QByteArray store = QFileInfo(storePath).absoluteFilePath().toUtf8();
    const QByteArray key = QCryptographicHash::hash(store, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("Lumenrake-Export-%1.pending").arg(QString::fromLatin1(key)));
}

void ArchiveExport::removeInterruptedWrite() const
{
    removeWriteNotedIn(interruptedWriteNote());
    removeWriteNotedIn(spareWriteNote());
}

void ArchiveExport::removeWriteNotedIn(const QString &note)
{
    QFile file(note);
    if (note.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QFileInfo target(QString::fromUtf8(file.readAll()));
    file.close();
    if (!target.fileName().isEmpty()) {
        const QRegularExpression leftover(QStringLiteral("^") + QRegularExpression::escape(target.fileName())
                                          + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
        const QDir folder = target.dir();
        // Only regular files of exactly that name: never a folder, a link or anything else.
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            if (leftover.match(name).hasMatch())
                QFile::remove(folder.filePath(name));
        }
    }
    QFile::remove(note);
}

void ArchiveExport::follow(std::unique_ptr<TransferJob> job)
{
    TransferJob *raw = job.get();
    // A job goes once its end was delivered to whoever follows it.
    QObject::connect(raw, &TransferJob::finished, raw, [this, raw] {
        QMetaObject::invokeMethod(
            raw,
            [this, raw] {
                if (m_job.get() == raw)
                    m_job.reset();
                else if (m_doneJob.get() == raw)
                    m_doneJob.reset();
            },
            Qt::QueuedConnection);
    });
    if (m_job) {
        // The archive's job hands over to the copy from its own end: it lives on until then.
        m_doneJob = std::move(m_job);
    }
    m_job = std::move(job);
    raw->start();
}

void ArchiveExport::startArchive(const QString &storePath)
{
    const QString folder = QFileInfo(storePath).absolutePath();
    auto work = [this, storePath, folder, makeWaitingFile = m_makeWaitingFile](TransferControl &control) {
        QString systemError;
        std::shared_ptr<QFile> archive = makeWaitingFile(folder, &systemError);
        StoreArchive::Outcome outcome;
        if (archive) {
            outcome = StoreArchive::write(storePath, *archive, &control);
            if (!outcome.written)
                archive.reset(); // what it held goes with it
        }
        return TransferJob::Completion([this, storePath, archive, outcome, &control]() -> std::optional<QString> {
            // Cancelled, by the user or by quitting: no dialog, nothing written.
            if (control.cancelRequested() || outcome.cancelled)
                return std::nullopt;
            if (!outcome.failure.isEmpty())
                return kExportFailed + outcome.failure;
            const std::optional<QString> path = chooseFile();
            if (!path)
                return std::nullopt;
            if (archive)
                startCopy(*path, archive, control.total());
            else
                startDirect(*path, storePath); // no room beside the store
            return std::nullopt;
        });
    };
    follow(std::make_unique<TransferJob>(TransferJob::Kind::exportArchive, true, std::move(work)));
}

void ArchiveExport::startDirect(const QString &path, const QString &storePath)
{
    follow(std::make_unique<TransferJob>(
        TransferJob::Kind::exportArchive, true,
        [path, storePath, notes = QStringList{interruptedWriteNote(), spareWriteNote()}](
            TransferControl &control) -> TransferJob::Completion {
            QString systemError;
            StoreArchive::Outcome outcome;
            bool written = false;
            {
                const NotedWrite noted(notes, path);
                written = writeFileAtomically(
                    path,
                    [&](QIODevice &device) {
                        outcome = StoreArchive::write(storePath, device, &control);
                        return outcome.written;
                    },
                    &systemError);
            }
            const bool cancelled = control.cancelRequested() || outcome.cancelled;
            return [path, written, cancelled, outcome, systemError]() -> std::optional<QString> {
                const QString name = QFileInfo(path).fileName();
                if (written)
                    return name + QStringLiteral(" に書き出しました。");
                if (cancelled)
                    return std::nullopt;
                if (!outcome.failure.isEmpty())
                    return kExportFailed + outcome.failure;
                return kExportFailed + QStringLiteral("%1 に書き込めません（%2）").arg(name, systemError);
            };
        }));
}

void ArchiveExport::startCopy(const QString &path, std::shared_ptr<QFile> archive, qint64 records)
{
    follow(std::make_unique<TransferJob>(
        TransferJob::Kind::exportArchive, true,
        [path, archive, records, notes = QStringList{interruptedWriteNote(), spareWriteNote()}](
            TransferControl &control) -> TransferJob::Completion {
            // Every record is in the archive already; what is left is where it goes.
            control.setTotal(records);
            control.advance(records);
            QString systemError;
            bool written = false;
            {
                const NotedWrite noted(notes, path);
                written = writeFileAtomically(
                    path, [&](QIODevice &device) { return copyAll(*archive, device, control); }, &systemError);
            }
            const bool cancelled = control.cancelRequested();
            return [path, written, cancelled, systemError]() -> std::optional<QString> {
                const QString name = QFileInfo(path).fileName();
                if (written)
                    return name + QStringLiteral(" に書き出しました。");
                if (cancelled)
                    return std::nullopt;
                return kExportFailed + QStringLiteral("%1 に書き込めません（%2）").arg(name, systemError);
            };
        }));
}

std::optional<QString> ArchiveExport::exportData()
{
    if (m_job)
        return std::nullopt;
    removeInterruptedWrite();
    QString saveError;
    const QString storePath = m_context.path();
    if (m_inBackground && !storePath.isEmpty() && m_context.save(&saveError)) {
        startArchive(storePath);
        return std::nullopt;
    }
    const QString failed = kExportFailed;
    ArchiveError error;
    const std::optional<QByteArray> json = archiveJSON(&error);
    if (!json)
        return failed + error.description();
    QString failure;
    const std::optional<QString> path = savePanel(*json, &failure);
    if (!failure.isEmpty())
        return failed + failure;
    if (!path)
        return std::nullopt;
    return QFileInfo(*path).fileName() + QStringLiteral(" に書き出しました。");
}
