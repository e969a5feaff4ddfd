#pragma once

#include "transfer/ArchiveExport.h"

#include <QPointer>
#include <QWidget>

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
