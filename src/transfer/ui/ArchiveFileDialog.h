#pragma once

#include "transfer/ArchiveExport.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

// Sets the title, accessible name, name filter and the Japanese labels both archive dialogs (save
// and open) share, and has Qt's own dialog show a backup's whole name, size, type and date (its
// columns and width are fitted as it shows); `acceptLabel` names the accept button. Call it after
// setAcceptMode(), which puts Qt's own button labels back.
void prepareArchiveFileDialog(QFileDialog &dialog, const QString &title, const QString &nameFilter,
                              const QString &acceptLabel);

// The user's documents folder (their home folder when there is none), where the export's dialog
// opens.
QString archiveDocumentsFolder();

// The export's save dialog: Qt's file dialog (the desktop's own where the platform offers one),
// modal over the window, in the user's documents folder, asking before it replaces a file.
class ArchiveFileDialog final : public ArchiveSaveDialog
{
public:
    explicit ArchiveFileDialog(QWidget *parent);

    std::optional<QString> chooseSaveFile(const SaveFileRequest &request) override;

private:
    // The window may go before the root that owns this dialog.
    QPointer<QWidget> m_parent;
};
