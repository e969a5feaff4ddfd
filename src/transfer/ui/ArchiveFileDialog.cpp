#include "ArchiveFileDialog.h"

#include "transfer/BackupManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <initializer_list>

namespace {

// Qt's own dialog sizes its detail view's columns for short Latin texts ("128.88 GB",
// "mp3Folder"): a backup's name was cut in its middle, where the backups differ, and the Japanese
// sizes and types were cut too. Once the dialog's layout is known, as it shows, the columns get
// the width of the longest texts a folder of backups shows, and the dialog grows by what its list
// then lacks, within the screen. The desktop's own dialog has no such view and is left alone.
class BackupColumnsFit final : public QObject
{
public:
    explicit BackupColumnsFit(QFileDialog &dialog)
        : QObject(&dialog)
        , m_dialog(dialog)
    {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show) {
            m_dialog.removeEventFilter(this);
            fit();
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        auto *list = m_dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!list || list->header()->count() < 4)
            return;
        const QFontMetrics metrics(list->font());
        const QLocale locale = QLocale::system();
        const auto widest = [&metrics](std::initializer_list<QString> texts) {
            int width = 0;
            for (const QString &text : texts)
                width = std::max(width, metrics.horizontalAdvance(text));
            return width;
        };
        // A cell's margins on both sides, and for the name the file's icon before it.
        const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
        const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        const QDateTime longDate(QDate(2026, 12, 28), QTime(23, 59));
        const int widths[4] = {
            icon + padding
                + widest({BackupManager::baseName(longDate) + QStringLiteral("-99.json"),
                          QStringLiteral("Lumenrake-2026-12-28.json")}),
            padding
                + widest({locale.formattedDataSize(1023), locale.formattedDataSize(1023 * 1024 + 1000),
                          locale.formattedDataSize(qint64(1023) * 1024 * 1024 + 1000 * 1024)}),
            padding
                + widest({QMimeDatabase().mimeTypeForName(QStringLiteral("application/json")).comment(),
                          QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms")}),
            padding + widest({locale.toString(longDate, QLocale::ShortFormat)}),
        };
        int needed = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        for (int column = 0; column < 4; ++column) {
            list->header()->resizeSection(column, widths[column]);
            needed += widths[column];
        }
        const int missing = needed - list->viewport()->width();
        if (missing <= 0)
            return;
        const QScreen *screen = m_dialog.screen();
        const int room = screen ? screen->availableGeometry().width() : m_dialog.width() + missing;
        m_dialog.resize(std::max(m_dialog.width(), std::min(m_dialog.width() + missing, room)), m_dialog.height());
    }

    QFileDialog &m_dialog;
};

} // namespace

void prepareArchiveFileDialog(QFileDialog &dialog, const QString &title, const QString &nameFilter,
                              const QString &acceptLabel)
{
    dialog.setWindowTitle(title);
    dialog.setAccessibleName(title);
    dialog.setNameFilter(nameFilter);
    // Qt's own dialog speaks English unless told otherwise; the desktop's dialog has its own words.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    new BackupColumnsFit(dialog);
}

QString archiveDocumentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder;
}

ArchiveFileDialog::ArchiveFileDialog(QWidget *parent)
    : m_parent(parent)
{
}

std::optional<QString> ArchiveFileDialog::chooseSaveFile(const SaveFileRequest &request)
{
    QFileDialog dialog(m_parent.data());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    prepareArchiveFileDialog(dialog, request.title, request.nameFilter, QStringLiteral("保存"));
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setDirectory(archiveDocumentsFolder());
    dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}
