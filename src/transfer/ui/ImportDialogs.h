#pragma once

#include "transfer/ArchiveImportFlow.h"

#include <QPointer>
#include <QWidget>

// The import's dialogs: Qt's file dialog for one existing JSON file, and application-modal message
// boxes for the questions, each over the window.
class ImportDialogs final : public ArchiveImportDialogs
{
public:
    explicit ImportDialogs(QWidget *parent);

    std::optional<QString> chooseOpenFile(const OpenFileRequest &request) override;
    std::optional<int> ask(const ImportQuestion &question) override;

private:
    // The window may go before the root that owns these dialogs.
    QPointer<QWidget> m_parent;
};
