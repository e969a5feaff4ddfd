#include "ImportLockout.h"

#include "app/shell/ui/ImportBlockDialog.h"
#include "kit/ui/QtInternals.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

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

// Whether a widget must be told even while it is new: what a screen reader speaks by itself (the
// focus moving, a window coming or going, a notification or an alert such as the import's result)
// rather than what it reads when the user asks.
bool toldEvenWhenNew(QAccessibleEvent *event, const QWidget *widget)
{
    switch (event->type()) {
    case QAccessible::Focus:
    case QAccessible::Alert:
    case QAccessible::DialogStart:
    case QAccessible::DialogEnd:
    case QAccessible::PopupMenuStart:
    case QAccessible::PopupMenuEnd: return true;
    case QAccessible::StateChanged: {
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        if (changed.focused || changed.active)
            return true;
        break;
    }
    default: break;
    }
    // A window coming or going; one made meanwhile and not shown (a row's menu) tells nothing yet.
    if (widget->isWindow() && (widget->isVisible() || event->type() == QAccessible::ObjectShow))
        return true;
    const QAccessibleInterface *accessible = event->accessibleInterface();
    return accessible
        && (accessible->role() == QAccessible::Notification || accessible->role() == QAccessible::AlertMessage);
}

// What the windows tell the accessibility bridge while an import holds the store and as they take
// its records in. A screen reader that hears more than it can read at once drops what it cannot
// read in time (Orca prunes its queue on a flood), and the import's result, spoken once the
// windows have settled, went with the rest. Three kinds of change were most of it:
//
// - Enabled states. The lock-out flips every control of the windows (and what a disabled scroll
//   area holds: its viewport and scroll bars), and the screens flip their own panels and buttons
//   while the store is held; each flips back when the import ends, two events per widget each
//   way. From the hold until the window has settled after the release, a change of a widget's
//   enabled state is not told, and once settled each control whose state then differs from before
//   the hold is told once; a control made meanwhile is read as it is (below).
// - What the screens make of the records taken in: every new row of a screen (each of its labels,
//   fields and buttons named, described and shown), more than a thousand events on the project
//   screen over years of records. No screen reader knows those widgets yet, so nothing it holds
//   goes stale if their making goes untold: a widget made from the hold until the window has
//   settled tells nothing until it has come into view once (a row made in the last turn shows in
//   the next), and is read as it is when the screen reader comes to it. The focus, windows and
//   notifications are told all the same.
// - The screens' refreshes of what was there: each sets the names and descriptions of its rows
//   again, and Qt tells every set, changed or not (hundreds on the routine and tag screens). From
//   the hold until the window has settled, a name or description set on a widget that was there is
//   told only when it differs from the last one told.
//
// Whoever asks meanwhile reads everything as it is. Every other change (focus, what shows or goes
// of the widgets that were there, a label's new text) is told as it comes.
class ImportTold
{
    struct ToldTexts
    {
        QString name;
        QString description;
    };

public:
    // From now on: notes what each control of the windows shown reads as, and which widgets are
    // there.
    static void begin()
    {
        ++s_generation;
        s_before.clear();
        s_noted.clear();
        s_madeBefore.clear();
        s_holding = true;
        s_notYetShown.clear();
        for (QWidget *widget : QApplication::allWidgets())
            s_madeBefore.insert(widget, {widget->accessibleName(), widget->accessibleDescription()});
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                note(window);
        }
        install();
    }

    // Once the event loop has nothing left to do (the window's refresh after the release done), or
    // two turns later in a loop that never waits (one that only processes what is there, as a
    // test's does): tells what changed, and tells everything again as it comes but the widgets made
    // meanwhile that are still to show.
    static void endWhenSettled()
    {
        auto *dispatcher = QAbstractEventDispatcher::instance();
        if (!s_installed || !dispatcher)
            return end();
        const int generation = s_generation;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [connection, generation] {
            QObject::disconnect(*connection);
            if (generation == s_generation)
                end();
        });
        QTimer::singleShot(0, qApp, [generation] {
            QTimer::singleShot(0, qApp, [generation] {
                if (generation == s_generation)
                    end();
            });
        });
    }

    static void end()
    {
        if (!s_holding)
            return;
        s_holding = false;
        // Told without this handler: a state told here goes to the bridge.
        uninstall();
        for (const auto &[widget, enabled] : std::exchange(s_before, {})) {
            if (!widget || widget->isEnabled() == enabled)
                continue;
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(widget, changed);
            QAccessible::updateAccessibility(&event);
        }
        s_noted.clear();
        // A widget made meanwhile that its parent is still to show (laid out in the last turn, shown
        // in the next) stays untold until it has shown; one on a screen not shown (a page of the
        // window's stack) or kept hidden is told as it comes, whenever it does.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (!s_madeBefore.contains(widget) && !widget->isWindow() && !widget->isVisible()
                && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                s_notYetShown.insert(widget);
        }
        s_madeBefore.clear();
        if (s_notYetShown.isEmpty())
            return;
        install();
        // Those shown at all show within the turns right after; whatever has not by then (a
        // parent that stays hidden) is told as it comes.
        const int generation = s_generation;
        QTimer::singleShot(0, qApp, [generation] {
            QTimer::singleShot(0, qApp, [generation] {
                if (generation == s_generation && !s_holding)
                    stopWaitingForShows();
            });
        });
    }

    // Tells everything as it comes from now on, whatever was held.
    static void stop()
    {
        end();
        stopWaitingForShows();
    }

private:
    static void install()
    {
        if (s_installed)
            return;
        s_installed = true;
        s_previous = QtInternals::replaceAccessibilityUpdateHandler(&untold);
    }
    static void uninstall()
    {
        if (!s_installed)
            return;
        s_installed = false;
        QtInternals::replaceAccessibilityUpdateHandler(s_previous, &untold);
    }
    static void stopWaitingForShows()
    {
        s_notYetShown.clear();
        uninstall();
    }

    static void note(QWidget *widget)
    {
        for (QObject *object : widget->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (!child || child->isWindow())
                continue;
            if (isControl(child)) {
                s_before.emplace_back(child, child->isEnabled());
                s_noted.insert(child);
            } else {
                note(child);
            }
        }
    }

    // Whether the update is one the bridge is not told.
    static bool isUntold(QAccessibleEvent *event)
    {
        const auto *widget = qobject_cast<const QWidget *>(event->object());
        if (!widget)
            return false;
        if (s_holding && event->type() == QAccessible::StateChanged) {
            QAccessible::State enabledOnly;
            enabledOnly.disabled = true;
            if (static_cast<QAccessibleStateChangeEvent *>(event)->changedStates() == enabledOnly
                && (!isControl(widget) || s_noted.contains(widget)))
                return true;
        }
        const auto before = s_holding ? s_madeBefore.find(widget) : s_madeBefore.end();
        if (before != s_madeBefore.end())
            return isToldAlready(event, widget, *before);
        const bool made = s_holding || s_notYetShown.contains(widget);
        if (!made || toldEvenWhenNew(event, widget))
            return false;
        // Its own coming into view is the last of its making.
        if (!s_holding && event->type() == QAccessible::ObjectShow) {
            s_notYetShown.remove(widget);
            if (s_notYetShown.isEmpty())
                QTimer::singleShot(0, qApp, [generation = s_generation] {
                    if (generation == s_generation && !s_holding && s_notYetShown.isEmpty())
                        stopWaitingForShows();
                });
        }
        return true;
    }

    // Whether a name or a description set on a widget that was there is the one last told, which
    // it then becomes. A name Qt takes from the widget's text (a label's) changes only with it.
    static bool isToldAlready(QAccessibleEvent *event, const QWidget *widget, ToldTexts &told)
    {
        const bool name = event->type() == QAccessible::NameChanged;
        if (!name && event->type() != QAccessible::DescriptionChanged)
            return false;
        const QString now = name ? widget->accessibleName() : widget->accessibleDescription();
        QString &last = name ? told.name : told.description;
        if (!now.isEmpty() && now == last)
            return true;
        last = now;
        return false;
    }

    static void untold(QAccessibleEvent *event)
    {
        if (isUntold(event))
            return;
        QtInternals::replaceAccessibilityUpdateHandler(s_previous, &untold);
        QAccessible::updateAccessibility(event);
        QtInternals::replaceAccessibilityUpdateHandler(&untold);
    }

    static inline bool s_installed = false;
    // From begin() to end().
    static inline bool s_holding = false;
    static inline int s_generation = 0;
    static inline QAccessible::UpdateHandler s_previous = nullptr;
    static inline std::vector<std::pair<QPointer<QWidget>, bool>> s_before;
    static inline QSet<const QObject *> s_noted;
    // The widgets there at begin(), with the name and description last told of each.
    static inline QHash<const QObject *, ToldTexts> s_madeBefore;
    // After end(): the widgets made meanwhile that are still to show.
    static inline QSet<const QObject *> s_notYetShown;
};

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
