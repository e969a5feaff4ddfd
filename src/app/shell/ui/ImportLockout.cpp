#include "ImportLockout.h"

#include "app/shell/ui/ImportBlockDialog.h"
#include "app/shell/ui/ImportTold.h"
#include "kit/ui/QtInternals.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <utility>
#include <vector>

bool ImportLockout::isControl(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
        || qobject_cast<const QTabBar *>(widget);
}

namespace {

// What a control lets the user change, as one value: its user property (a field's text, a spin
// box's number or time), for a picker the chosen row (two rows may read the same), and for a text
// box of plain text that text (its user property is the text as HTML).
QVariant editedValue(const QWidget *control)
{
    if (const auto *picker = qobject_cast<const QComboBox *>(control))
        return QVariantList{picker->currentIndex(), picker->currentText()};
    if (const auto *box = qobject_cast<const QTextEdit *>(control); box && !box->acceptRichText())
        return box->toPlainText();
    const QMetaProperty property = control->metaObject()->userProperty();
    return property.isValid() ? property.read(control) : QVariant();
}

void setEditedValue(QWidget *control, const QVariant &value)
{
    if (auto *picker = qobject_cast<QComboBox *>(control)) {
        const QVariantList chosen = value.toList();
        picker->setCurrentIndex(chosen.value(0).toInt());
        if (picker->isEditable())
            picker->setEditText(chosen.value(1).toString());
        return;
    }
    if (auto *box = qobject_cast<QTextEdit *>(control); box && !box->acceptRichText()) {
        box->setPlainText(value.toString());
        return;
    }
    const QMetaProperty property = control->metaObject()->userProperty();
    if (property.isValid())
        property.write(control, value);
}

// What an assistive technology's bridge can change in a control without the control's consent:
// text (a field, a text box), a value (a spin box, a slider), a choice (a picker). A button's press
// through the bridge asks the button, which refuses while disabled.
bool takesTheBridgesEdits(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QTextEdit *>(control)
        || qobject_cast<const QPlainTextEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control)
        || qobject_cast<const QAbstractSlider *>(control) || qobject_cast<const QComboBox *>(control);
}

} // namespace

ImportLockout::ImportLockout(QWidget &window, std::function<TransferJob *()> job)
    : QObject(&window)
    , m_window(window)
    , m_job(std::move(job))
{
}

ImportLockout::~ImportLockout()
{
    ImportTold::stop();
}

void ImportLockout::hold()
{
    if (m_block)
        return;
    auto *block = new ImportBlockDialog(m_job, &m_window);
    m_block = block;
    ImportTold::begin();
    disableForImport();
    QtInternals::checkBridgeRequestsAreSeen();
    qApp->installEventFilter(this);
    block->show();
}

bool ImportLockout::release()
{
    if (m_block) {
        m_block->hide();
        m_block->deleteLater();
    }
    m_block = nullptr;
    qApp->removeEventFilter(this);
    const bool refocused = enableAfterImport();
    ImportTold::endWhenSettled();
    return refocused;
}

void ImportLockout::holdBack(QWidget *widget)
{
    if (!m_block)
        return;
    disableControlsIn(widget);
    guardControlsIn(widget);
}

bool ImportLockout::eventFilter(QObject *watched, QEvent *event)
{
    // Each request of a screen reader is delivered to the bridge on this thread, and answered there.
    if (!QtInternals::isBridgeRequest(watched, event))
        return false;
    const std::vector<HeldValue> held = keepHeldValues();
    watched->event(event);
    putBackHeldValues(held);
    return true;
}

std::vector<ImportLockout::HeldValue> ImportLockout::keepHeldValues() const
{
    std::vector<HeldValue> values;
    for (const QPointer<QWidget> &control : m_guarded) {
        if (control)
            values.push_back({control, editedValue(control), control->blockSignals(true)});
    }
    return values;
}

void ImportLockout::putBackHeldValues(const std::vector<HeldValue> &values)
{
    for (const HeldValue &held : values) {
        if (!held.control)
            continue;
        if (editedValue(held.control) != held.value)
            setEditedValue(held.control, held.value);
        held.control->blockSignals(held.signalsWereBlocked);
    }
}

void ImportLockout::guardControlsIn(QWidget *widget)
{
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        // Disabled by the lock-out or by the window (a form that turns itself off while the store
        // is the import's), a control takes the bridge's edits all the same. What a control holds
        // is its own (a spin box's line edit).
        if (takesTheBridgesEdits(child))
            m_guarded.emplace_back(child);
        else if (!isControl(child))
            guardControlsIn(child);
    }
}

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
            QtInternals::disableAsItsContainerWould(child);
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
    guardControlsIn(&m_window);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == &m_window || window == m_block || !window->isVisible() || window->windowType() == Qt::Popup
            || window->windowType() == Qt::ToolTip)
            continue;
        m_windowFocus.push_back({window, clearFocusOf(window)});
        disableControlsIn(window);
        guardControlsIn(window);
    }
}

bool ImportLockout::enableAfterImport()
{
    m_guarded.clear();
    for (const QPointer<QWidget> &widget : std::exchange(m_disabledForImport, {})) {
        if (widget && !QtInternals::disabledByItsOwnRequest(widget))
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
