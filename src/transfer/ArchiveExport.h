#pragma once

#include "ArchiveError.h"

#include "model/LiveQuery.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the export's save dialog is asked to show.
struct SaveFileRequest
{
    QString title;
    QString suggestedName; // a file name without folder
    QString nameFilter;
    QString defaultSuffix;
};

// The dialog that asks where to save: the chosen path, or nothing when the user cancelled. The
// widgets supply the real one; tests script it.
class TransferJob;

class ArchiveSaveDialog
{
public:
    virtual ~ArchiveSaveDialog() = default;
    virtual std::optional<QString> chooseSaveFile(const SaveFileRequest &request) = 0;
};

// The user's export of all data, and the archive text that the backups share with it. Owned by the
// root, which hands it the model context and its live queries.
class ArchiveExport
{
public:
    // The root's live queries; the export falls back on one when the context cannot fetch its kind.
    struct LiveLists
    {
        const LiveQuery<TaskItem> &tasks;
        const LiveQuery<TimeEntry> &entries;
        const LiveQuery<DayPlan> &plans;
        const LiveQuery<DayReview> &reviews;
        const LiveQuery<RoutineItem> &routines;
        const LiveQuery<ProjectItem> &projects;
        const LiveQuery<TagItem> &tags;
        const LiveQuery<BacklogItem> &backlog;
    };

    ArchiveExport(ModelContext &context, LiveLists lists);
    ~ArchiveExport();

    void setSaveDialog(std::unique_ptr<ArchiveSaveDialog> dialog);

    // Lets exportData() write the file on a worker thread straight from the saved store (the
    // application does; tests of the text itself need not).
    void setInBackground(bool inBackground) { m_inBackground = inBackground; }
    // The step of the export under way in the background, if any: the archive, then, once a file
    // was chosen, its copy into that file.
    TransferJob *job() const { return m_job.get(); }

    // Removes what an export cut short (a kill, a crash) left beside the file it was writing,
    // where the file system has no unnamed temporary files: regular files named as that file
    // followed by "." and six letters or digits. Each export does it first; so does the start.
    void removeInterruptedWrite() const;

    // The archive of every record in the context, unsaved changes included, each kind in the
    // context's order (the live query's order for a kind whose fetch failed).
    std::optional<QByteArray> archiveJSON(ArchiveError *error = nullptr);

    // Asks for a file, suggesting "Lumenrake-<today's local date>.json", and writes the text to it
    // atomically, so a failed write leaves a file already there unchanged. Returns the path written,
    // or nothing when the user cancelled (or no dialog is plugged in); a failure sets `failure`.
    std::optional<QString> savePanel(const QByteArray &json, QString *failure);

    // The export as the settings sheet runs it: the archive, complete before the dialog opens, then
    // the dialog and the write. Returns "<file name> に書き出しました。", nothing when cancelled, or
    // "書き出せませんでした: " and the reason; a failure of the archive ends the export before any
    // dialog.
    //
    // In the background, what is pending is saved first, and the archive is streamed from the store
    // into a file of its own without a name on a worker thread (the file holds the store as it is
    // then); once it is complete the dialog asks, and it is copied into the chosen file atomically
    // on a worker thread again. The call returns nothing and the line comes as the last job's
    // message. When the save fails it is done at once from memory, as above.
    //
    // When the store's folder cannot hold that file (a full disk, any write refused there), the
    // dialog asks at once and the archive is streamed from the store straight into the chosen file,
    // atomically as above: an export to another disk does not depend on room beside the store, and
    // nothing is left behind beside the store or the chosen file however the process ends.
    std::optional<QString> exportData();

    // Makes the file the archive waits in, without a name, in a folder: an open file, or null with
    // the system's reason. Tests put a full disk in its place.
    using WaitingFileMaker = std::function<std::shared_ptr<QFile>(const QString &folder, QString *systemError)>;
    void setWaitingFileMaker(WaitingFileMaker maker);

    // Where an export notes the file it writes when the store's folder cannot take the note (its
    // disk full): by default the session's runtime folder ($XDG_RUNTIME_DIR), which lives in memory
    // and so has room. Tests give a folder of their own.
    void setSpareNoteFolder(const QString &folder) { m_spareNoteFolder = folder; }

private:
    template<class T>
    std::vector<T *> everyRecord(const LiveQuery<T> &fallback);

    std::optional<QString> chooseFile();
    // Where an export notes the file it is writing while it writes it: beside the store, else in
    // the spare folder.
    QString interruptedWriteNote() const;
    QString spareWriteNote() const;
    static void removeWriteNotedIn(const QString &note);
    void startArchive(const QString &storePath);
    void startCopy(const QString &path, std::shared_ptr<QFile> archive, qint64 records);
    void startDirect(const QString &path, const QString &storePath);
    void follow(std::unique_ptr<TransferJob> job);

    ModelContext &m_context;
    LiveLists m_lists;
    std::unique_ptr<ArchiveSaveDialog> m_dialog;
    WaitingFileMaker m_makeWaitingFile;
    QString m_spareNoteFolder;
    bool m_inBackground = false;
    std::unique_ptr<TransferJob> m_job;
    // The archive's job, kept until its end has been delivered once the copy has taken its place.
    std::unique_ptr<TransferJob> m_doneJob;
};
