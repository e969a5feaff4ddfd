#include "ArchiveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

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
