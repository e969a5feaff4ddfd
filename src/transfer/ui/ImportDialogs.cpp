#include "ImportDialogs.h"

#include "transfer/ui/ArchiveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

ImportDialogs::ImportDialogs(QWidget *parent)
    : m_parent(parent)
{
}

std::optional<QString> ImportDialogs::chooseOpenFile(const OpenFileRequest &request)
{
    QFileDialog dialog(m_parent.data());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareArchiveFileDialog(dialog, request.title, request.nameFilter, QStringLiteral("開く"));
    // Restoring a backup is the usual reason to import, and its folder is a hidden one: start
    // there while it exists, else where an export starts.
    dialog.setDirectory(QDir(request.folder).exists() && !request.folder.isEmpty() ? request.folder
                                                                                   : archiveDocumentsFolder());
    const int result = dialog.exec();
    // The desktop's own file dialog hands the activation back to no window of Lumenrake's: the
    // window it was asked from takes it again.
    if (QWidget *parent = m_parent.data())
        parent->window()->activateWindow();
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

std::optional<int> ImportDialogs::ask(const ImportQuestion &question)
{
    QMessageBox box(m_parent.data());
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(question.text);
    box.setAccessibleName(question.text);
    box.setText(question.text);
    box.setInformativeText(question.informativeText);
    std::vector<QPushButton *> buttons;
    for (const QString &label : question.buttons) {
        // The roles only place the buttons; which one was pressed is told by the button itself.
        QPushButton *button = box.addButton(label, QMessageBox::ActionRole);
        button->setAccessibleName(label);
        buttons.push_back(button);
    }
    if (question.defaultButton >= 0 && size_t(question.defaultButton) < buttons.size())
        box.setDefaultButton(buttons[size_t(question.defaultButton)]);
    if (question.cancelButton >= 0 && size_t(question.cancelButton) < buttons.size())
        box.setEscapeButton(buttons[size_t(question.cancelButton)]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return int(i);
    }
    return std::nullopt;
}
