#include "ArchiveImportFlow.h"

#include "ArchiveImport.h"
#include "AutomaticBackup.h"
#include "MarkdownTransfer.h"
#include "TransferJob.h"

#include "engine/DailyLifecycle.h"
#include "model/ModelContext.h"
#include "model/SqliteStore.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

const QString kImportButton = QStringLiteral("読み込む");
const QString kCancelButton = QStringLiteral("キャンセル");
const QString kCancelled = QStringLiteral("読み込みをキャンセルしました。");
const QString kFailed = QStringLiteral("読み込めませんでした: ");

// Closes the descriptor on every way out.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - p < more || *p < low || *p > high)
            return false;
        for (++p, --more; more > 0; --more, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

QString tooLarge(const QString &name, qint64 limit)
{
    return QStringLiteral("%1 は大きすぎます（上限 %2 MB）。").arg(name).arg(limit / (1024 * 1024));
}

} // namespace

ArchiveImportFlow::ArchiveImportFlow(ModelContext &context, AutomaticBackup &backup, DailyLifecycle &lifecycle)
    : m_context(context)
    , m_backup(backup)
    , m_lifecycle(lifecycle)
{
}

ArchiveImportFlow::~ArchiveImportFlow()
{
    // An import still writing is stopped (or waited for) before the context could go.
    endImportNow();
}

void ArchiveImportFlow::setDialogs(std::unique_ptr<ArchiveImportDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

std::variant<QByteArray, QString> ArchiveImportFlow::readArchiveFile(const QString &path, qint64 limit)
{
    const QString name = QFileInfo(path).fileName();
    // Not blocking: opening a named pipe for reading would otherwise wait for a writer.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return QStringLiteral("%1 を開けません（%2）").arg(name, qt_error_string(errno));
    struct stat status
    {
    };
    if (::fstat(fd.get(), &status) != 0)
        return QStringLiteral("%1 を開けません（%2）").arg(name, qt_error_string(errno));
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("%1 は通常のファイルではありません。").arg(name);
    if (status.st_size > limit)
        return tooLarge(name, limit);

    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QStringLiteral("%1 を読めません（%2）").arg(name, qt_error_string(errno));
        if (n == 0)
            break;
        if (bytes.size() + n > limit)
            return tooLarge(name, limit);
        bytes.append(buffer, qsizetype(n));
    }
    if (!isValidUtf8(bytes))
        return QStringLiteral("%1 はUTF-8のテキストではありません。").arg(name);
    return bytes;
}

std::optional<QString> ArchiveImportFlow::openArchiveFile(const QString &path, QFile &file, qint64 limit)
{
    const QString name = QFileInfo(path).fileName();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("%1 を開けません（%2）").arg(name, qt_error_string(errno));
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        const int number = errno;
        ::close(fd);
        return QStringLiteral("%1 を開けません（%2）").arg(name, qt_error_string(number));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return QStringLiteral("%1 は通常のファイルではありません。").arg(name);
    }
    if (status.st_size > limit) {
        ::close(fd);
        return tooLarge(name, limit);
    }
    // From here on the descriptor is the file's, and closes with it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("%1 を開けません（%2）").arg(name, file.errorString());
    }
    // Read through once in blocks: the size limit and the UTF-8 check see every byte, and a
    // sequence cut by a block's end is checked with the next block.
    QByteArray block;
    QByteArray carried;
    qint64 total = 0;
    for (;;) {
        block = file.read(qint64(1) << 16);
        if (file.error() != QFileDevice::NoError)
            return QStringLiteral("%1 を読めません（%2）").arg(name, file.errorString());
        if (block.isEmpty())
            break;
        total += block.size();
        if (total > limit)
            return tooLarge(name, limit);
        block.prepend(carried);
        // The last lead byte and its followers may belong to the next block.
        qsizetype cut = block.size();
        for (qsizetype back = 1; back <= 3 && back <= block.size(); ++back) {
            const unsigned char c = static_cast<unsigned char>(block[block.size() - back]);
            if ((c & 0xC0) == 0x80)
                continue;
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (length > back)
                cut = block.size() - back;
            break;
        }
        carried = block.mid(cut);
        if (!isValidUtf8(QByteArrayView(block).first(cut)))
            return QStringLiteral("%1 はUTF-8のテキストではありません。").arg(name);
    }
    if (!carried.isEmpty())
        return QStringLiteral("%1 はUTF-8のテキストではありません。").arg(name);
    file.seek(0);
    return std::nullopt;
}

bool ArchiveImportFlow::backUpOrAsk(QString *declined)
{
    QString failure;
    if (m_backup.writeBackup(&failure))
        return true;
    // The confirmation promised a backup: without one, the user decides again, and the safe answer
    // is the default.
    ImportQuestion question;
    question.text = QStringLiteral("自動バックアップを作成できませんでした。バックアップなしで読み込みますか？");
    question.informativeText = failure;
    question.buttons = {kCancelButton, kImportButton};
    question.defaultButton = 0;
    question.cancelButton = 0;
    if (m_dialogs->ask(question) == 1)
        return true;
    *declined = kCancelled;
    return false;
}

void ArchiveImportFlow::adopt(TransferJob *job)
{
    job->setParent(&m_jobs);
    m_job = job;
    // A finished job goes once its end was delivered; the next one may already run by then.
    QObject::connect(job, &TransferJob::finished, job, [this, job] {
        if (m_job == job)
            m_job = nullptr;
        job->deleteLater();
    });
    job->start();
}

void ArchiveImportFlow::endImportNow()
{
    if (!m_job)
        return;
    TransferJob *job = m_job;
    job->cancel();
    job->waitForFinished();
}

void ArchiveImportFlow::startPreview(const QString &path)
{
    const QString storePath = m_context.path();
    adopt(new TransferJob(
        TransferJob::Kind::importArchive, true,
        [this, path, storePath, gate = m_beforeAsking](TransferControl &control) -> TransferJob::Completion {
            QFile file;
            if (const std::optional<QString> refusal = openArchiveFile(path, file))
                return [reason = *refusal]() -> std::optional<QString> { return kFailed + reason; };
            QString detail;
            std::unique_ptr<SqliteStore> store = SqliteStore::connectForReading(storePath, &detail);
            if (!store) {
                qWarning("Lumenrake: the store could not be read for the import: %s", qUtf8Printable(detail));
                return [] { return std::optional<QString>(kFailed + ModelContext::historyUnreadableText()); };
            }
            const std::variant<DataTransfer::StreamPreview, ImportFailure> preview = DataTransfer::previewImport(
                file, *store);
            if (const auto *failure = std::get_if<ImportFailure>(&preview))
                return [reason = failure->description] { return std::optional<QString>(kFailed + reason); };
            if (gate)
                gate();
            if (control.cancelRequested())
                return [] { return std::optional<QString>(kCancelled); };
            // The question is asked on the window's thread, once this job has ended.
            return [this, path, counted = std::get<DataTransfer::StreamPreview>(preview)] {
                return confirm(path, counted);
            };
        }));
}

std::optional<QString> ArchiveImportFlow::confirm(const QString &path, const DataTransfer::StreamPreview &preview)
{
    ImportQuestion question;
    question.text = QStringLiteral("このバックアップを読み込みますか？");
    question.informativeText = QStringLiteral("新しく追加される記録 %1件、同じIDで更新される記録 %2件です。"
                                              "現在のデータは事前に自動バックアップされます。")
                                   .arg(preview.preview.newRecordCount())
                                   .arg(preview.preview.updatedRecordCount());
    question.buttons = {kImportButton, kCancelButton};
    question.defaultButton = 0;
    question.cancelButton = 1;
    if (m_dialogs->ask(question) != 0)
        return kCancelled;
    startImport(path, preview.records, true);
    return std::nullopt;
}

void ArchiveImportFlow::startImport(const QString &path, qint64 records, bool backUp)
{
    // What the user changed since the preview is saved on its own, before the store is held.
    QString saveError;
    if (!m_context.save(&saveError)) {
        adopt(new TransferJob(TransferJob::Kind::importArchive, false, [saveError](TransferControl &) {
            return [saveError] { return std::optional<QString>(kFailed + saveError); };
        }));
        return;
    }
    m_backup.finishBackgroundBackup();
    const QString storePath = m_context.path();
    AutomaticBackup::StoreBackupWriter writeBackup;
    if (backUp)
        writeBackup = m_backup.storeBackupWriter(storePath);
    m_context.holdSaves([this] { endImportNow(); });
    // What memory holds now: once the archive is in the store, the worker reads what memory lacks.
    auto plan = std::make_shared<const ModelContext::MergePlan>(m_context.planMerge());
    adopt(new TransferJob(
        TransferJob::Kind::importArchive, true,
        [this, path, storePath, records, writeBackup, plan,
         gate = m_beforeWriting](TransferControl &control) mutable -> TransferJob::Completion {
            control.setTotal(records);
            std::optional<BackupSnapshot> snapshot;
            if (writeBackup) {
                QString failure;
                snapshot = writeBackup(&failure);
                if (!snapshot) {
                    return [this, path, records, failure]() -> std::optional<QString> {
                        m_context.releaseSaves();
                        // The confirmation promised a backup: without one, the user decides again.
                        ImportQuestion question;
                        question.text = QStringLiteral(
                            "自動バックアップを作成できませんでした。バックアップなしで読み込みますか？");
                        question.informativeText = failure;
                        question.buttons = {kCancelButton, kImportButton};
                        if (m_dialogs->ask(question) != 1)
                            return kCancelled;
                        startImport(path, records, false);
                        return std::nullopt;
                    };
                }
            }
            if (gate)
                gate();
            auto imported = std::make_shared<DataTransfer::StoreImport>();
            QFile file;
            QString detail;
            std::unique_ptr<SqliteStore> store;
            // A stop asked for by now is met at the first batch's end and rolled back with it.
            if (const std::optional<QString> refusal = openArchiveFile(path, file)) {
                imported->result = ImportFailure{*refusal};
            } else if (!(store = SqliteStore::connectForWriting(storePath, &detail))) {
                imported->result = ImportFailure{detail};
            } else {
                *imported = DataTransfer::importIntoStore(file, *store, control);
            }
            // Committed: the rows memory is to take in are read here, not on the window's thread.
            auto rows = std::make_shared<ModelContext::MergeRows>();
            bool read = false;
            if (!imported->cancelled && std::holds_alternative<DataTransferResult>(imported->result)) {
                QString error;
                read = ModelContext::readMerge(*store, *plan, imported->updated, rows.get(), &error);
                if (!read)
                    qWarning("Lumenrake: the imported rows could not be read on the worker: %s", qUtf8Printable(error));
            }
            store.reset();
            // The plan goes to the completion alone, which lets go of it with the rows.
            return [this, snapshot, imported, plan = std::move(plan), rows, read]() mutable -> std::optional<QString> {
                if (snapshot)
                    m_backup.noteBackup(*snapshot);
                if (imported->cancelled) {
                    m_context.releaseSaves();
                    return kCancelled;
                }
                if (const auto *failure = std::get_if<ImportFailure>(&imported->result)) {
                    m_context.releaseSaves();
                    return kFailed + failure->description;
                }
                // The store holds the import: memory takes it in before anything else is saved.
                QString error;
                const bool merged = read ? m_context.applyMerge(*plan, *rows, imported->updated, &error)
                                         : m_context.mergeStoreWrites(imported->updated, &error);
                // Memory has copied what it needs of the rows read back (a text it took shares its
                // data with its row), and nothing points into them or the keys any more: they are
                // freed off the window's thread, where freeing them took about 100 ms at ten years.
                m_leftovers.release(std::make_tuple(std::move(*rows), std::move(imported->updated), std::move(plan)));
                m_context.releaseSaves();
                if (!merged) {
                    qWarning("Lumenrake: the imported rows could not be read back: %s", qUtf8Printable(error));
                    return kFailed + ModelContext::historyUnreadableText();
                }
                m_lifecycle.repairAfterImport();
                return QStringLiteral("読み込みました: ") + std::get<DataTransferResult>(imported->result).summary();
            };
        }));
}

std::optional<QString> ArchiveImportFlow::importData()
{
    if (!m_dialogs)
        return std::nullopt;
    const std::optional<QString> path = m_dialogs->chooseOpenFile(
        {QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), m_backup.folder()});
    if (!path || path->isEmpty())
        return std::nullopt;
    if (!m_inBackground) {
        const QScopedValueRollback underWay(m_inMemoryUnderWay, true);
        return importInMemory(*path);
    }
    if (m_job)
        return std::nullopt;
    // The preview counts against the store, which must hold what the user changed.
    QString saveError;
    if (!m_context.save(&saveError))
        return kFailed + saveError;
    startPreview(*path);
    return std::nullopt;
}

std::optional<QString> ArchiveImportFlow::importInMemory(const QString &chosen)
{
    const std::optional<QString> path = chosen;
    const QString failed = kFailed;
    const std::variant<QByteArray, QString> file = readArchiveFile(*path);
    if (const auto *reason = std::get_if<QString>(&file))
        return failed + *reason;
    // Read once: the preview and the import work on the same records.
    const DataTransfer::ReadResult read = DataTransfer::readArchive(std::get<QByteArray>(file));
    const auto *archive = std::get_if<Archive>(&read);
    if (!archive)
        return failed + DataTransfer::errorDescription(read);

    // The preview counts the records the archive would add or update by id, over every stored
    // record: over part of them it would call updates new.
    if (!m_context.ensureHistoryLoaded())
        return failed + ModelContext::historyUnreadableText();
    const DataTransferPreview preview = DataTransfer::previewImport(*archive,
                                                                    DataTransferIdentitySnapshot::of(m_context));
    ImportQuestion question;
    question.text = QStringLiteral("このバックアップを読み込みますか？");
    question.informativeText = QStringLiteral("新しく追加される記録 %1件、同じIDで更新される記録 %2件です。"
                                              "現在のデータは事前に自動バックアップされます。")
                                   .arg(preview.newRecordCount())
                                   .arg(preview.updatedRecordCount());
    question.buttons = {kImportButton, kCancelButton};
    question.defaultButton = 0;
    question.cancelButton = 1;
    if (m_dialogs->ask(question) != 0)
        return kCancelled;

    QString declined;
    if (!backUpOrAsk(&declined))
        return declined;

    const std::variant<DataTransferResult, ImportFailure> imported = DataTransfer::importArchive(*archive, m_context);
    if (const auto *failure = std::get_if<ImportFailure>(&imported))
        return failed + failure->description;
    m_lifecycle.repairAfterImport();
    return QStringLiteral("読み込みました: ") + std::get<DataTransferResult>(imported).summary();
}
