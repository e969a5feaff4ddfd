#include "ArchiveImportFlow.h"

#include "ArchiveImport.h"
#include "AutomaticBackup.h"
#include "MarkdownTransfer.h"

#include "engine/DailyLifecycle.h"
#include "model/ModelContext.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kImportButton = QStringLiteral("読み込む");
const QString kCancelButton = QStringLiteral("キャンセル");
const QString kCancelled = QStringLiteral("読み込みをキャンセルしました。");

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

ArchiveImportFlow::~ArchiveImportFlow() = default;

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

std::optional<QString> ArchiveImportFlow::importData()
{
    if (!m_dialogs)
        return std::nullopt;
    const std::optional<QString> path = m_dialogs->chooseOpenFile(
        {QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), m_backup.folder()});
    if (!path || path->isEmpty())
        return std::nullopt;

    const QString failed = QStringLiteral("読み込めませんでした: ");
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
