#include "ArchiveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

ArchiveFileDialog::ArchiveFileDialog(QWidget *parent)
    : m_parent(parent)
{
}

std::optional<QString> ArchiveFileDialog::chooseSaveFile(const SaveFileRequest &request)
{
    QFileDialog dialog(m_parent.data(), request.title);
    dialog.setAccessibleName(request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.nameFilter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Qt's own dialog speaks English unless told otherwise; the desktop's dialog has its own words.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("保存"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    dialog.setDirectory(folder);
    dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}
