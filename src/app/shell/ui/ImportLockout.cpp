#include "ImportLockout.h"

#include "app/shell/ui/ImportBlockDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <utility>

ImportLockout::ImportLockout(QWidget &window, std::function<TransferJob *()> job)
    : QObject(&window)
    , m_window(window)
    , m_job(std::move(job))
{
}

ImportLockout::~ImportLockout() = default;

void ImportLockout::hold()
{
    if (m_block)
        return;
    auto *block = new ImportBlockDialog(m_job, &m_window);
    m_block = block;
    disableForImport();
    block->show();
}

bool ImportLockout::release()
{
    if (m_block) {
        m_block->hide();
        m_block->deleteLater();
    }
    m_block = nullptr;
    return enableAfterImport();
}

void ImportLockout::holdBack(QWidget *widget)
{
    if (!m_block)
        return;
    disableControlsIn(widget);
}

namespace {

// What a press, a key or an assistive technology's action could change something through: a
// button, a field, a picker, a stepper or slider, an item view, a tab. A scroll bar only moves
// what is shown.
bool isControl(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
        || qobject_cast<const QTabBar *>(widget);
}

} // namespace

void ImportLockout::disableControlsIn(QWidget *widget)
{
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // One disabled before stays so afterwards, with what it holds; windows are walked apart.
        if (!child || child->isWindow() || child->testAttribute(Qt::WA_Disabled))
            continue;
        if (isControl(child)) {
            m_disabledForImport.emplace_back(child);
            // Disabled as a disabled container disables what it holds: its own flag keeps what the
            // window last asked of it, so that the window may still disable it meanwhile (a button
            // its screen turns off as the day comes back) and it then stays so.
            child->setEnabled(false);
            child->setAttribute(Qt::WA_ForceDisabled, false);
        } else {
            disableControlsIn(child);
        }
    }
}

void ImportLockout::disableForImport()
{
    // Each window's focus leaves first: a control that loses it by being disabled hands it on to
    // the next widget that takes it (a list, a scroll area), which a screen reader would announce
    // beneath the box.
    const auto clearFocusOf = [](QWidget *window) {
        QWidget *focus = window->focusWidget();
        if (focus)
            focus->clearFocus();
        return focus;
    };
    m_focusBeforeImport = clearFocusOf(&m_window);
    // This window's parts, then the windows shown beside it: its sheets and alerts, the floating
    // panel. Menus and tool tips come and go.
    disableControlsIn(&m_window);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == &m_window || window == m_block || !window->isVisible() || window->windowType() == Qt::Popup
            || window->windowType() == Qt::ToolTip)
            continue;
        m_windowFocus.push_back({window, clearFocusOf(window)});
        disableControlsIn(window);
    }
}

bool ImportLockout::enableAfterImport()
{
    for (const QPointer<QWidget> &widget : std::exchange(m_disabledForImport, {})) {
        if (widget && !widget->testAttribute(Qt::WA_ForceDisabled))
            widget->setEnabled(true);
    }
    // Disabling took the focus off the controls; each window gets it back where it was.
    for (const WindowFocus &window : std::exchange(m_windowFocus, {})) {
        if (window.window && window.focus && window.focus->isEnabled() && window.focus->isVisibleTo(window.window))
            window.focus->setFocus(Qt::OtherFocusReason);
    }
    if (const QPointer<QWidget> focus = std::exchange(m_focusBeforeImport, nullptr);
        focus && focus->isVisibleTo(&m_window) && focus->isEnabled()) {
        focus->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}
