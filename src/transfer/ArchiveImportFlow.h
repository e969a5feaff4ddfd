#pragma once

#include "BackgroundRelease.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AutomaticBackup;
class DailyLifecycle;
class ModelContext;
class QFile;
class TransferJob;
namespace DataTransfer {
struct StreamPreview;
}

// What the import's open dialog is asked to show: one existing file, no folders.
struct OpenFileRequest
{
    QString title;
    QString nameFilter;
    QString folder; // where the dialog opens: the automatic backups', hidden under the data folder
};

// An application-modal question with its buttons in order.
struct ImportQuestion
{
    QString text;
    QString informativeText;
    QStringList buttons;
    int defaultButton = 0;
    // The button that Escape presses.
    int cancelButton = 0;
};

// The dialogs of the import: the widgets supply the real ones; tests script them.
class ArchiveImportDialogs
{
public:
    virtual ~ArchiveImportDialogs() = default;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> chooseOpenFile(const OpenFileRequest &request) = 0;
    // The index of the button the user pressed, or nothing when the question was closed otherwise.
    virtual std::optional<int> ask(const ImportQuestion &question) = 0;
};

// The user's import of an archive file, as the settings sheet runs it: pick a file, read it,
// preview what it adds and overwrites, ask, back up the current data, import all or nothing, then
// bring the day back into shape. Owned by the root, which hands it the context, the backups and
// the day's lifecycle, whose repairs after an import also reset the selection.
class ArchiveImportFlow
{
public:
    // Far above the archive of ten years of daily use (about 60 MB), and low enough that the text,
    // its records and the store all fit in memory together.
    static constexpr qint64 kMaxArchiveBytes = qint64(512) * 1024 * 1024;

    // After an import the day is brought back into shape through the lifecycle's repairs.
    ArchiveImportFlow(ModelContext &context, AutomaticBackup &backup, DailyLifecycle &lifecycle);
    ~ArchiveImportFlow();

    void setDialogs(std::unique_ptr<ArchiveImportDialogs> dialogs);

    // Lets importData() read the file and write the store on a worker thread, in a stream (the
    // application does; the tests of the flow's rules need not).
    void setInBackground(bool inBackground) { m_inBackground = inBackground; }
    // The part of an import running on a worker thread, if any.
    TransferJob *job() const { return m_job; }
    // From the file the user chose to the import's result (reading it, the question, the backup,
    // the writing, a second question after a failed backup): the import is the user's business
    // until it ends or is cancelled.
    bool isUnderWay() const { return m_job || m_inMemoryUnderWay; }
    // What frees the rows an import read back, off the window's thread (tests wait for it).
    BackgroundRelease &leftovers() { return m_leftovers; }
    // Called on the worker after the backup, before the archive is written into the store: tests
    // hold the worker there to act at a known point.
    void setBeforeWriting(std::function<void()> gate) { m_beforeWriting = std::move(gate); }
    // Called on the worker once the preview is counted, before the question is asked: tests hold
    // the worker there to cancel it at a known point.
    void setBeforeAsking(std::function<void()> gate) { m_beforeAsking = std::move(gate); }

    // Returns nothing when the user closed the file dialog, "読み込みをキャンセルしました。" when
    // they declined, "読み込みました: " and the summary after an import, and otherwise
    // "読み込めませんでした: " and the reason. Nothing is backed up before the user confirmed, and
    // a failed import leaves the store and memory as they were. When the backup cannot be written,
    // the user is asked whether to import without one. A history that cannot be read fails it
    // before the confirmation, which would count over part of the store.
    //
    // In the background, what is pending is saved, and the rest runs as two jobs whose last one's
    // message is the line: the first checks and reads the file in a stream and counts the preview
    // against the store over a connection of its own; after the question the second writes the
    // backup from the store and then the archive into the store, in batches within one write
    // transaction, cancellable until it commits. While it writes, the context's saves wait (see
    // ModelContext::holdSaves); once it has committed it reads the rows the context is to take in
    // (ModelContext::readMerge), and the context takes them in (ModelContext::applyMerge) before the
    // day is repaired. The history never comes into
    // memory, and neither does the file's text.
    std::optional<QString> importData();

    // The whole file as bytes: a regular file (a link to one is followed) of at most `limit` bytes,
    // in valid UTF-8. A named pipe, a device or a folder is refused without being read, and a file
    // that grows past the limit while it is read stops being read there. Fails with the reason.
    static std::variant<QByteArray, QString> readArchiveFile(const QString &path, qint64 limit = kMaxArchiveBytes);
    // The same checks without keeping the bytes: opens `file` on the path and reads it through
    // once; afterwards it stands at its start. Returns the reason of a refusal, or nothing.
    static std::optional<QString> openArchiveFile(const QString &path, QFile &file, qint64 limit = kMaxArchiveBytes);

private:
    bool backUpOrAsk(QString *declined);
    std::optional<QString> importInMemory(const QString &path);
    void startPreview(const QString &path);
    std::optional<QString> confirm(const QString &path, const DataTransfer::StreamPreview &preview);
    void startImport(const QString &path, qint64 records, bool backUp);
    void adopt(TransferJob *job);
    void endImportNow();

    ModelContext &m_context;
    AutomaticBackup &m_backup;
    DailyLifecycle &m_lifecycle;
    std::unique_ptr<ArchiveImportDialogs> m_dialogs;
    bool m_inBackground = false;
    bool m_inMemoryUnderWay = false;
    std::function<void()> m_beforeWriting;
    std::function<void()> m_beforeAsking;
    // Owns the jobs: the one running, and finished ones until their end was delivered.
    QObject m_jobs;
    TransferJob *m_job = nullptr;
    // Frees the rows an import read back once memory has taken them in.
    BackgroundRelease m_leftovers;
};
