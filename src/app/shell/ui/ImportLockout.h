#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QDialog;
class QWidget;
class TransferJob;

// The window's lock-out while an import holds the store: from the import's confirmation until its
// result the store is the import's, and what an edit made meanwhile would change is overwritten or
// lost, so every window is blocked, visibly, behind the import's box (ImportBlockDialog).
//
// While it holds, every part of the window but the box is disabled, so that an assistive
// technology, which reaches controls beneath a modal box, reads them as unavailable and cannot
// press them; the application's other windows too. Released, they come back as they were, each
// window with its focus where it was.
class ImportLockout : public QObject
{
public:
    // `window` is the main window: it holds the box (and the keys that quit), so it stays enabled
    // itself while its parts and the application's other windows are disabled. `job` is asked for
    // the import's part running now, if any, for the box's progress and its cancel.
    ImportLockout(QWidget &window, std::function<TransferJob *()> job);
    ~ImportLockout() override;

    // Shows the box and disables the rest, unless it holds already.
    void hold();
    // Takes the box away and enables what holding disabled. True when the focus went back to the
    // control that had it before; otherwise the window places it.
    bool release();
    bool isHolding() const { return m_block; }
    // The box while the lock-out holds.
    QDialog *block() const { return m_block.data(); }
    // A window that comes while the lock-out holds (a sheet) waits with the rest; otherwise nothing.
    void holdBack(QWidget *widget);

private:
    void disableForImport();
    bool enableAfterImport();

    QWidget &m_window;
    std::function<TransferJob *()> m_job;
    QPointer<QDialog> m_block;
    // What the import disabled, and for a window (a sheet, the floating panel) where its focus was.
    struct DisabledForImport
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> focus;
    };
    std::vector<DisabledForImport> m_disabledForImport;
    QPointer<QWidget> m_focusBeforeImport;
};
