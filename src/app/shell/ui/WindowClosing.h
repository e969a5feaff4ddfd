#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

class ArchiveImportFlow;
class ModelContext;
class QWidget;
class SheetHost;

// How the main window closes and quits. With a way back (the tray) closing only hides the window
// and the day goes on in the background; otherwise, and when quitting, what is pending is written
// first, and when it cannot be, the quit question lets the user try again, quit without the
// changes or keep working. A sheet or question that waits over the window keeps it open. The user's
// quit waits for an import under way.
class WindowClosing : public QObject
{
    Q_OBJECT
public:
    // Closes `window`, whose changes `context` writes and whose sheets `sheets` holds; `import` is
    // the user's import of an archive, which the user's quit waits for.
    WindowClosing(QWidget &window, ModelContext &context, SheetHost &sheets, const ArchiveImportFlow &import);

    // Decides a close of the window as it comes (its close button, Ctrl+W, the desktop's close,
    // quitting): true when the window may close now; otherwise it stays, hidden in the background
    // or with the quit question.
    bool allowsClose();
    // See MainWindow::quitApplication() and quitDiscardingChanges().
    bool quitApplication();
    // The user's quit (Ctrl+Q in any window, the tray's "Lumenrakeを終了"): quitApplication(), but
    // while an import is under way, from the file the user chose to its result, when it is refused
    // with a beep and importRefusal() said to a screen reader where the user is (the import's box,
    // its question, the settings sheet). Quitting then would drop the import the user is in the
    // middle of without a word, or roll back the one being written; the user ends or cancels it
    // first. A termination signal does not ask: it still ends the import at once.
    bool quitAsked();
    static QString importRefusal();
    void quitDiscardingChanges();

    // See MainWindow::setKeepsRunningWhenClosed().
    void setKeepsRunningWhenClosed(std::function<bool()> keepsRunning)
    {
        m_keepsRunningWhenClosed = std::move(keepsRunning);
    }
    bool isClosedToBackground() const { return m_closedToBackground; }
    // As the window shows: true when it had been closed to the background, which ends now.
    bool endBackground();

    // The question shown when the window is closed with changes that cannot be saved.
    QMessageBox *quitQuestion() const
    {
        return m_quitQuestion && m_quitQuestion->isVisible() ? m_quitQuestion.data() : nullptr;
    }
    // A sheet, question or other dialog of the window that waits for the user, if one shows.
    QWidget *waitingDialog() const;
    // Puts the waiting dialog in front with the activation and the keys, where Qt draws it; false
    // when there is none, or the desktop draws it itself.
    bool activateWaitingDialog();

private:
    void closeToBackground();
    void askBeforeDiscarding(const QString &error);
    bool closeAndQuitIfAsked();

    QWidget &m_window;
    ModelContext &m_context;
    SheetHost &m_sheets;
    const ArchiveImportFlow &m_import;
    QPointer<QMessageBox> m_quitQuestion;
    bool m_discardOnClose = false;
    bool m_quitWhenClosed = false;
    std::function<bool()> m_keepsRunningWhenClosed;
    bool m_closedToBackground = false;
};
