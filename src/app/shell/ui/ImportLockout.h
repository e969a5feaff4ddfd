#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;
class TransferJob;

// The window's lock-out while an import holds the store: from the import's confirmation until its
// result the store is the import's, and what an edit made meanwhile would change is overwritten or
// lost, so every window is blocked, visibly, behind the import's box (ImportBlockDialog).
//
// The box is application-modal, which keeps the mouse and the keyboard from every other window. An
// assistive technology reaches controls beneath a modal box all the same, so while it holds every
// control of the application's windows (each button, field, picker and item view) is disabled: a
// screen reader reads them as unavailable and cannot press them. Only the controls: a disabled
// container disables everything inside it, and each widget whose state changes tells a screen
// reader so, hundreds of labels and frames at once in a full day, for nothing they could do. What
// the window makes or enables itself meanwhile (the rows the import brings, once the store is given
// back) is left as the window wants it: the store refuses every edit until the import has ended.
// Released, the controls come back as the window last asked for them, each window with its focus
// where it was.
//
// A disabled control refuses the keyboard and the mouse, but not an assistive technology's bridge:
// it sets a field's text, a spin box's value or a picker's choice all the same, and the screen
// behind it would take that as the user's edit, held in its record until the store is given back.
// So while it holds, every request that comes over the bridge is answered with the change signals
// of the windows' fields, text boxes, spin boxes and pickers blocked (disabled by the lock-out or
// by their window), and whatever the request changed in them is put back before anything else
// runs: the bridge reads them, but nothing it writes reaches a screen or a record.
//
// From the hold until the window has settled after the release (ImportTold), the windows tell an
// assistive technology only what it needs (the focus, windows, notifications, what changed of the
// widgets it may know): not the enabled states flipped back and forth, the making of the rows a
// screen builds from the records taken in, nor names set again unchanged. A screen reader that
// hears a flood as the import's result comes into view drops the result with it.
class ImportLockout : public QObject
{
public:
    // `window` is the main window: it holds the box (and the keys that quit). `job` is asked for the
    // import's part running now, if any, for the box's progress and its cancel.
    ImportLockout(QWidget &window, std::function<TransferJob *()> job);
    ~ImportLockout() override;

    // Shows the box and disables the controls, unless it holds already.
    void hold();
    // Takes the box away and enables what holding disabled. True when the focus went back to the
    // control that had it before; otherwise the window places it.
    bool release();
    bool isHolding() const { return m_block; }
    // The box while the lock-out holds.
    QDialog *block() const { return m_block.data(); }
    // A window that comes while the lock-out holds (a sheet) waits with the rest; otherwise nothing.
    void holdBack(QWidget *widget);

    // What a press, a key or an assistive technology's action could change something through: a
    // button, a field, a picker, a stepper or slider, an item view, a tab. A scroll bar only moves
    // what is shown.
    static bool isControl(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a held control shows, taken before a request of the bridge and put back after it.
    struct HeldValue
    {
        QPointer<QWidget> control;
        QVariant value;
        bool signalsWereBlocked = false;
    };
    std::vector<HeldValue> keepHeldValues() const;
    static void putBackHeldValues(const std::vector<HeldValue> &values);

    void disableForImport();
    void disableControlsIn(QWidget *widget);
    void guardControlsIn(QWidget *widget);
    bool enableAfterImport();

    QWidget &m_window;
    std::function<TransferJob *()> m_job;
    QPointer<QDialog> m_block;
    // What the import disabled.
    std::vector<QPointer<QWidget>> m_disabledForImport;
    // What the bridge could write into meanwhile: each window's fields, text boxes, spin boxes and
    // pickers, disabled by the lock-out or by the window itself.
    std::vector<QPointer<QWidget>> m_guarded;
    // Where the focus was in each window besides this one (a sheet, the floating panel).
    struct WindowFocus
    {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    };
    std::vector<WindowFocus> m_windowFocus;
    QPointer<QWidget> m_focusBeforeImport;
};
