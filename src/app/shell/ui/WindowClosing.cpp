#include "WindowClosing.h"

#include "app/shell/ui/SheetHost.h"
#include "engine/DayState.h"
#include "kit/ui/Announcements.h"
#include "model/ModelContext.h"
#include "transfer/ArchiveImportFlow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QWidget>

#include <utility>

WindowClosing::WindowClosing(QWidget &window, ModelContext &context, SheetHost &sheets, const ArchiveImportFlow &import)
    : QObject(&window)
    , m_window(window)
    , m_context(context)
    , m_sheets(sheets)
    , m_import(import)
{
}

bool WindowClosing::allowsClose()
{
    // With a way back (the tray), closing the window is not quitting: the day goes on without it.
    if (!m_quitWhenClosed && m_keepsRunningWhenClosed && m_keepsRunningWhenClosed()) {
        closeToBackground();
        return false;
    }
    // Pending changes are written before the window goes. When they cannot be, the user decides:
    // try again, quit without them, or keep working.
    QString error;
    if (std::exchange(m_discardOnClose, false) || m_context.save(&error))
        return true;
    askBeforeDiscarding(error);
    return false;
}

bool WindowClosing::activateWaitingDialog()
{
    // A dialog that the desktop draws itself is not on the screen as Qt's widget: it takes the
    // activation as the desktop decides.
    QWidget *waiting = waitingDialog();
    if (!waiting || waiting->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    waiting->raise();
    waiting->activateWindow();
    return true;
}

QWidget *WindowClosing::waitingDialog() const
{
    if (QDialog *sheet = m_sheets.sheet(); sheet && sheet->isVisible())
        return sheet;
    const QList<QDialog *> dialogs = m_window.findChildren<QDialog *>();
    for (QDialog *dialog : dialogs) {
        if (dialog->isWindow() && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            return dialog;
    }
    return nullptr;
}

void WindowClosing::closeToBackground()
{
    // A sheet or a question holds work or a decision of the user's: the window stays, with it in
    // front, until it is finished or cancelled (the desktop's close does not even reach a window
    // that such a dialog blocks; this covers every other way of closing).
    if (QWidget *waiting = waitingDialog()) {
        waiting->raise();
        waiting->activateWindow();
        return;
    }
    // What is pending is written now rather than at the autosave's next turn. Should that fail,
    // nothing is lost: the changes stay in memory, the autosave tries again, and quitting asks.
    m_context.save();
    m_closedToBackground = true;
    // No window of Lumenrake's that closes while this one is away (a message, the floating panel)
    // may end the application: only quitting does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_window.hide();
}

bool WindowClosing::endBackground()
{
    if (!m_closedToBackground)
        return false;
    m_closedToBackground = false;
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return true;
}

bool WindowClosing::quitApplication()
{
    m_quitWhenClosed = true;
    return closeAndQuitIfAsked();
}

QString WindowClosing::importRefusal()
{
    return QStringLiteral("読み込み中は終了できません。読み込みが終わるか、キャンセルしてから終了してください。");
}

bool WindowClosing::quitAsked()
{
    if (!m_import.isUnderWay())
        return quitApplication();
    // A beep alone is every refusal's: it is said why, once, in the window the user is in (the
    // import's box or its question, which hold every other window meanwhile, or the sheet the
    // import runs from).
    QApplication::beep();
    QWidget *where = QApplication::activeModalWidget();
    if (!where)
        where = waitingDialog();
    announce(where ? where : &m_window, importRefusal());
    return false;
}

void WindowClosing::quitDiscardingChanges()
{
    m_quitWhenClosed = true;
    m_discardOnClose = true;
    closeAndQuitIfAsked();
}

bool WindowClosing::closeAndQuitIfAsked()
{
    if (!m_window.close())
        return false;
    // Closing succeeded, so the application's own quit finds no window left that refuses.
    if (std::exchange(m_quitWhenClosed, false))
        QCoreApplication::quit();
    return true;
}

void WindowClosing::askBeforeDiscarding(const QString &error)
{
    // Quitting from the tray or on a signal while the window is away: the question needs the
    // window it belongs to.
    if (m_closedToBackground) {
        m_window.show();
        m_window.raise();
        m_window.activateWindow();
    }
    const QString text = DayState::saveFailureText(QStringLiteral("変更内容"), error)
        + QStringLiteral("\n\n保存せずに終了すると、保存されていない変更は失われます。");
    if (m_quitQuestion && m_quitQuestion->isVisible()) {
        m_quitQuestion->setText(text);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("保存できませんでした"), text,
                                QMessageBox::NoButton, &m_window);
    box->setObjectName(QStringLiteral("alert.unsavedQuit"));
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *retry = box->addButton(QStringLiteral("もう一度保存"), QMessageBox::AcceptRole);
    retry->setObjectName(QStringLiteral("alert.retrySave"));
    QPushButton *discard = box->addButton(QStringLiteral("保存せずに終了"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("alert.discardChanges"));
    QPushButton *keep = box->addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("alert.keepWorking"));
    box->setDefaultButton(retry);
    box->setEscapeButton(keep);
    // However the question goes away (a button, Escape, its own close button), it ends here.
    connect(box, &QDialog::finished, this, [this, box, retry, discard] {
        QAbstractButton *button = box->clickedButton();
        if (button == discard)
            m_discardOnClose = true;
        // Closing again tries the save again (or skips it after "保存せずに終了"), and quits when
        // quitting was asked for; "キャンセル" keeps the window and forgets that request.
        if (button == retry || button == discard)
            QMetaObject::invokeMethod(this, &WindowClosing::closeAndQuitIfAsked, Qt::QueuedConnection);
        else
            m_quitWhenClosed = false;
    });
    m_quitQuestion = box;
    box->open();
}
