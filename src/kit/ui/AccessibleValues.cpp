#include "AccessibleValues.h"

#include "kit/ui/QtInternals.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

constexpr char kValueWidgetProperty[] = "lumenrakeAccessibleValue";
constexpr char kNotificationProperty[] = "lumenrakeAccessibleNotification";
constexpr char kMessageLineProperty[] = "lumenrakeAccessibleMessageLine";
constexpr char kListProperty[] = "lumenrakeAccessibleList";
constexpr char kDisclosureProperty[] = "lumenrakeAccessibleDisclosure";
constexpr char kFocusHolderProperty[] = "lumenrakeAccessibleFocusHolder";
constexpr char kExpandedProperty[] = "lumenrakeAccessibleExpanded";
constexpr char kMenuDescriptionProperty[] = "lumenrakeAccessibleMenuDescription";
constexpr char kAnnouncerName[] = "lumenrake.announcer";

// The heading a value label is labelled by, held as a child of the value so that it goes with it.
class HeadingLink : public QObject
{
public:
    HeadingLink(QWidget *heading, QObject *value)
        : QObject(value)
        , heading(heading)
    {
    }
    QPointer<QWidget> heading;
};

// A widget whose shown text is readable through a read-only text interface: no caret to move, no
// selection to make. Its value text is the shown text too.
class ShownTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    ShownTextAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }
    virtual QString shownText() const = 0;

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    using QAccessibleWidget::text;
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? shownText() : QAccessibleWidget::text(t);
    }

    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = shownText();
        startOffset = qBound(0, startOffset, int(shown.size()));
        endOffset = endOffset < 0 ? int(shown.size()) : qBound(startOffset, endOffset, int(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }
};

// A label as a value under a heading: named by its text, labelled by the heading, its text
// readable through the text interface.
class ValueLabelAccessible : public ShownTextAccessible
{
public:
    explicit ValueLabelAccessible(QLabel *label)
        : ShownTextAccessible(label, QAccessible::StaticText)
    {
    }
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
    QString shownText() const override { return label()->text(); }

    using ShownTextAccessible::text;
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return ShownTextAccessible::text(t);
    }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto out = QAccessibleWidget::relations(match);
        const auto *link = label()->findChild<HeadingLink *>(QString(), Qt::FindDirectChildrenOnly);
        if ((match & QAccessible::Label) && link && link->heading)
            out.append({QAccessible::queryAccessibleInterface(link->heading), QAccessible::Label});
        return out;
    }
};

// A combo box named by its heading, with its current choice readable through the text interface;
// the list it opens stays its child, and pressing it opens the list, as for any combo box.
class ValuePickerAccessible : public ShownTextAccessible
{
public:
    explicit ValuePickerAccessible(QComboBox *picker)
        : ShownTextAccessible(picker, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }
    QComboBox *picker() const { return static_cast<QComboBox *>(widget()); }
    QString shownText() const override { return picker()->currentText(); }
    int childCount() const override { return picker()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && picker()->view() ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == picker()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = picker()->view() && picker()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override { return QStringList{showMenuAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        // As a click on it: a disabled picker (beneath an import's box, say) opens nothing.
        if (!picker()->isEnabled())
            return;
        if (name == showMenuAction() || name == pressAction()) {
            if (picker()->view() && picker()->view()->isVisible())
                picker()->hidePopup();
            else
                picker()->showPopup();
        }
    }
};

// A widget that tells the user something by itself. A message line also offers its text through
// the text interface, which lets its changes reach the bus with the texts themselves.
class NotificationAccessible : public ShownTextAccessible
{
public:
    explicit NotificationAccessible(QWidget *widget)
        : ShownTextAccessible(widget, QAccessible::Notification)
    {
    }
    bool isMessageLine() const { return widget()->property(kMessageLineProperty).toBool(); }
    QString shownText() const override
    {
        const auto *label = qobject_cast<const QLabel *>(widget());
        return label ? label->text() : QString();
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && !isMessageLine())
            return nullptr;
        return ShownTextAccessible::interface_cast(type);
    }
    using ShownTextAccessible::text;
    QString text(QAccessible::Text t) const override
    {
        const auto *label = qobject_cast<const QLabel *>(widget());
        if (t == QAccessible::Name && label && label->accessibleName().isEmpty())
            return label->text();
        if (t == QAccessible::Value && !isMessageLine())
            return QAccessibleWidget::text(t);
        return ShownTextAccessible::text(t);
    }
};

// Collects the list items a layout places, in the order it places them, nested layouts included.
void collectListItems(const QLayout *layout, QList<QAccessibleInterface *> &items)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
            if (iface && iface->role() == QAccessible::ListItem)
                items << iface;
        } else if (const QLayout *inner = item->layout()) {
            collectListItems(inner, items);
        }
    }
}

// A widget whose children are a list's items. Its accessible children are those items alone, in
// the order they are drawn: a screen reader says "3 of 7" from an item's index in its parent and
// the parent's child count, so whatever else the widget holds (the gaps a dragged row drops into)
// must not count. Those other widgets stay out of the tree, as the widgets inside Qt's own item
// views do.
class ListAccessible : public QAccessibleWidget
{
public:
    explicit ListAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::List)
    {
    }
    QList<QAccessibleInterface *> items() const
    {
        QList<QAccessibleInterface *> out;
        if (const QLayout *layout = widget()->layout())
            collectListItems(layout, out);
        return out;
    }
    int childCount() const override { return int(items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> all = items();
        return index >= 0 && index < all.size() ? all[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(items().indexOf(const_cast<QAccessibleInterface *>(child)));
    }
    // The item the keyboard is on, while the list has it: where a screen reader puts the focus back
    // after a menu of the list's.
    QAccessibleInterface *focusChild() const override
    {
        if (!widget()->hasFocus())
            return QAccessibleWidget::focusChild();
        for (QAccessibleInterface *item : items()) {
            if (item->state().focused)
                return item;
        }
        return QAccessibleWidget::focusChild();
    }
};

// A widget that hands its focus on to the list it holds: neither focusable nor focused itself, and
// the focus within it is the list's.
class FocusHolderAccessible : public QAccessibleWidget
{
public:
    explicit FocusHolderAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        s.focused = false;
        return s;
    }
    QAccessibleInterface *focusChild() const override
    {
        QWidget *list = widget()->focusProxy();
        if (!list || !list->hasFocus())
            return QAccessibleWidget::focusChild();
        QAccessibleInterface *listObject = QAccessible::queryAccessibleInterface(list);
        QAccessibleInterface *within = listObject ? listObject->focusChild() : nullptr;
        return within ? within : listObject;
    }
};

// A button that opens and closes what lies below it; pressing it does what a click does.
class DisclosureAccessible : public QAccessibleWidget
{
public:
    explicit DisclosureAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::PushButton)
    {
    }
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = button()->property(kExpandedProperty).toBool();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Sends "object:state-changed:expanded" for `widget`. Qt 6.4's bridge drops the expanded state's
// changes: AtSpiAdaptor::notify, on a QAccessibleStateChangeEvent, passes on `checked`, `active`
// and `disabled` alone.
void sendExpandedStateToBus(QWidget *widget, bool expanded)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return;
    QtInternals::sendBridgeObjectEvent(iface, QStringLiteral("StateChanged"), QStringLiteral("expanded"),
                                       expanded ? 1 : 0, QtInternals::bridgeObjectReference(iface));
}

// Sends "object:active-descendant-changed" for a focused picker whose choice moved while its list
// is closed, naming the list's item of the new choice. That is what a screen reader follows to a
// combo box's new choice (Orca moves its point of focus to the item and speaks it); the events Qt's
// bridge sends for it, a name change of the unchanged name and a selection change without a
// selection interface, it reads as nothing new, and a change of the picker's text without a key
// that types it, as no cause to speak.
void sendChosenItemToBus(QComboBox *picker)
{
    QAbstractItemView *view = picker->view();
    QAccessibleInterface *list = view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    const int row = picker->currentIndex();
    QAccessibleInterface *item = table && row >= 0 ? table->cellAt(row, picker->modelColumn()) : nullptr;
    if (!item)
        return;
    QtInternals::sendBridgeObjectEvent(QAccessible::queryAccessibleInterface(picker),
                                       QStringLiteral("ActiveDescendantChanged"), QString(), 0,
                                       QtInternals::bridgeObjectReference(item));
}

} // namespace

QAccessibleInterface *valueWidgetAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Asked first for the widget's own class.
    const bool ownClass = className == QLatin1String(object->metaObject()->className());
    if (object->property(kNotificationProperty).toBool() && ownClass)
        return new NotificationAccessible(static_cast<QWidget *>(object));
    if (object->property(kListProperty).toBool() && ownClass)
        return new ListAccessible(static_cast<QWidget *>(object));
    if (object->property(kDisclosureProperty).toBool() && ownClass)
        return new DisclosureAccessible(static_cast<QAbstractButton *>(object));
    if (object->property(kFocusHolderProperty).toBool() && ownClass)
        return new FocusHolderAccessible(static_cast<QWidget *>(object));
    if (!object->property(kValueWidgetProperty).toBool())
        return nullptr;
    if (className == QLatin1String("QLabel"))
        return new ValueLabelAccessible(static_cast<QLabel *>(object));
    if (className == QLatin1String("QComboBox"))
        return new ValuePickerAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

namespace {

void markWidget(QWidget *widget, const char *property)
{
    widget->setProperty(property, true);
    // An interface made before the mark (filling a combo box already asks for one) is made again,
    // now through the factory above.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<ValueLabelAccessible *>(existing) && !dynamic_cast<ValuePickerAccessible *>(existing)
        && !dynamic_cast<NotificationAccessible *>(existing) && !dynamic_cast<ListAccessible *>(existing)
        && !dynamic_cast<DisclosureAccessible *>(existing) && !dynamic_cast<FocusHolderAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace

void nameValueWidget(QLabel *value, QLabel *heading)
{
    new HeadingLink(heading, value);
    markWidget(value, kValueWidgetProperty);
}

void nameValueWidget(QComboBox *picker, const QString &heading)
{
    picker->setAccessibleName(heading);
    markWidget(picker, kValueWidgetProperty);
    // The text last said, to say what a change replaced. A choice the program sets with the
    // picker's signals blocked (to show a stored value without acting on it) goes by unseen, so the
    // text said last may be stale: each change is said all the same, which the signal only reports
    // when the text did change.
    auto shown = std::make_shared<QString>(picker->currentText());
    QObject::connect(picker, &QComboBox::currentTextChanged, picker, [picker, shown](const QString &text) {
        QAccessibleTextUpdateEvent event(picker, 0, *shown, text);
        *shown = text;
        QAccessible::updateAccessibility(&event);
        // The user's own change (from the keyboard while the list is closed) is spoken as the
        // list's item of the new choice; the list says its items itself while it is open.
        if (picker->hasFocus() && !(picker->view() && picker->view()->isVisible()))
            sendChosenItemToBus(picker);
    });
}

void setAccessibleNameIfChanged(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

namespace {

// Names its field after the field's text whenever the field is not focused, and as the focus leaves.
class FieldNamer : public QObject
{
public:
    FieldNamer(QLineEdit *field, const QString &noun)
        : QObject(field)
        , m_field(field)
        , m_noun(noun)
    {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (!m_field->hasFocus())
                name();
        });
        name();
    }
    void name()
    {
        const QString text = m_field->text();
        setAccessibleNameIfChanged(m_field, text.isEmpty() ? m_noun : u'「' + text + QStringLiteral("」の") + m_noun);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::FocusOut)
            name();
        return false;
    }

private:
    QLineEdit *m_field;
    QString m_noun;
};

} // namespace

void nameFieldAfterItsText(QLineEdit *field, const QString &noun)
{
    new FieldNamer(field, noun);
}

void readMenusAsTheyOpen()
{
    QtInternals::listShownPopupsAmongTheApplicationsChildren();
    QtInternals::holdWindowActivationAcrossPopups();
}

namespace {

// A menu's item that carries a description, which Qt's own menu items never answer. Otherwise it
// reads as Qt's: named by its text without the mnemonic's ampersand, its shortcut as accelerator,
// pressed or opened (a submenu) through the action interface, focused while it is the menu's
// active action.
class DescribedMenuItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    DescribedMenuItem(QMenu *menu, QAction *action)
        : m_menu(menu)
        , m_action(action)
    {
    }

    bool isValid() const override { return m_menu && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        if (m_closedParent && (!m_menu || !m_menu->isVisible()))
            return QAccessible::queryAccessibleInterface(m_closedParent.data());
        return m_menu ? QAccessible::queryAccessibleInterface(m_menu.data()) : nullptr;
    }
    QWidget *closedParent() const { return m_closedParent; }
    void setClosedParent(QWidget *row) { m_closedParent = row; }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && childCount() == 1 && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            // "&&" stands for an ampersand, a lone "&" marks the mnemonic.
            QString name = m_action->text();
            for (qsizetype i = 0; i < name.size(); ++i) {
                if (name[i] == u'&')
                    name.remove(i, 1);
            }
            return name;
        }
        case QAccessible::Description: return m_action->property(kMenuDescriptionProperty).toString();
        case QAccessible::Accelerator:
            return m_action->shortcut().isEmpty() ? QKeySequence::mnemonic(m_action->text()).toString()
                                                  : m_action->shortcut().toString();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect geometry = m_menu->actionGeometry(m_action);
        return geometry.isValid() ? QRect(m_menu->mapToGlobal(geometry.topLeft()), geometry.size()) : QRect();
    }
    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.focused = m_menu->activeAction() == m_action;
        s.hotTracked = m_menu->style()->styleHint(QStyle::SH_Menu_MouseTracking, nullptr, m_menu);
        s.disabled = m_action->isSeparator() || !m_action->isEnabled();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!isValid() || !m_action->isEnabled())
            return;
        if (name == pressAction()) {
            // As a click does: the menus close, then the item acts. From the event loop, so that the
            // screen reader (or voice control) that pressed it has its answer first and is not kept
            // waiting by what the item opens (a box asking to confirm).
            QTimer::singleShot(0, m_action.data(), [menu = m_menu, action = m_action] {
                if (!menu || !action || !action->isEnabled() || !menu->isVisible())
                    return;
                while (QWidget *popup = QApplication::activePopupWidget()) {
                    popup->close();
                    if (popup == QApplication::activePopupWidget())
                        break;
                }
                menu->hide();
                action->trigger();
            });
        } else if (name == showMenuAction() && m_menu->actionGeometry(m_action).isValid()) {
            m_menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
    // The row the menu was opened on, the parent while the menu is closed (leadMenuItemsToRow).
    QPointer<QWidget> m_closedParent;
};

} // namespace

QAccessibleInterface *describedMenuItemAccessible(const QString &, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    if (!action || !action->property(kMenuDescriptionProperty).isValid())
        return nullptr;
    for (QObject *associated : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(associated))
            return new DescribedMenuItem(menu, action);
    }
    return nullptr;
}

void describeFirstItemByTheMenu(QMenu *menu)
{
    // The first item as a menu opened from the keyboard picks it: no separator, nothing disabled
    // or hidden.
    // Every item reads through DescribedMenuItem, the others with no description: pressed by a
    // screen reader, each closes the menu as a click does (Qt's own item leaves it open).
    bool described = false;
    for (QAction *action : menu->actions()) {
        const bool first = !described && !action->isSeparator() && action->isEnabled() && action->isVisible();
        action->setProperty(kMenuDescriptionProperty, first ? menu->accessibleName() : QString());
        described = described || first;
        // An item read before it was marked keeps Qt's own object unless it is made again (with no
        // screen reader listening, none was read).
        if (!QAccessible::isActive())
            continue;
        QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(action);
        if (existing && !dynamic_cast<DescribedMenuItem *>(existing))
            QtInternals::makeMenuItemObjectAgain(menu, action);
    }
}

void leadMenuItemsToRow(QMenu *menu, QWidget *row)
{
    if (!QAccessible::isActive())
        return;
    for (QAction *action : menu->actions()) {
        auto *item = dynamic_cast<DescribedMenuItem *>(QAccessible::queryAccessibleInterface(action));
        if (!item || item->closedParent() == row)
            continue;
        item->setClosedParent(row);
        // Qt's bridge sends nothing for a new parent, and a screen reader keeps the parent it was
        // told first.
        if (QAccessibleInterface *parent = item->parent())
            QtInternals::sendBridgeObjectEvent(item, QStringLiteral("PropertyChange"),
                                               QStringLiteral("accessible-parent"), 0,
                                               QtInternals::bridgeObjectReference(parent));
    }
}

void announceWhenShown(QWidget *widget)
{
    markWidget(widget, kNotificationProperty);
}

void makeMessageLine(QLabel *line)
{
    line->setProperty(kMessageLineProperty, true);
    markWidget(line, kNotificationProperty);
}

namespace {

// Whether a box of the application holds the window of `widget`: an import's box, say, which keeps
// every window from the user until a few turns after the import's result has come.
bool heldByABox(const QWidget *widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != widget->window();
}

void speakMessageLine(QLabel *line)
{
    // Shown, it comes into view, which is what a screen reader speaks; in view, it is spoken again.
    if (line->isHidden())
        line->show();
    else
        announceAgain(line);
}

// Shows and speaks a message line once its window has settled: no box of the application holds it
// any more, and it is the active window again, which it becomes once the box has gone (after the
// window beneath the box, which the box hands the activation to first). What the application does as it settles (its controls coming back, the focus and the
// activation going back to a window) sends a screen reader events that come before any
// notification in its queue: Orca, finding many events waiting as an activation or a focus comes,
// drops the notifications among them, and would drop a result spoken before them. When no window
// becomes active (another application has the keyboard), the line is spoken after a short while all
// the same. What it says is the line's text then, once however often it changed meanwhile.
class SettledSpeaker : public QObject
{
public:
    static constexpr int kPollMs = 50;
    // How many polls the line's window, free of any box, is given to become active.
    static constexpr int kActivationPolls = 40;

    explicit SettledSpeaker(QLabel *line)
        : QObject(line)
        , m_line(line)
    {
        m_timer.setInterval(kPollMs);
        connect(&m_timer, &QTimer::timeout, this, &SettledSpeaker::poll);
    }
    bool isWaiting() const { return m_timer.isActive(); }
    void request()
    {
        m_polls = 0;
        m_timer.start();
    }
    void cancel() { m_timer.stop(); }

private:
    void poll()
    {
        if (heldByABox(m_line))
            return;
        if (QApplication::activeWindow() != m_line->window() && ++m_polls < kActivationPolls)
            return;
        m_timer.stop();
        speakMessageLine(m_line);
    }

    QLabel *m_line;
    QTimer m_timer;
    int m_polls = 0;
};

} // namespace

void showMessage(QLabel *line, const std::optional<QString> &message)
{
    SettledSpeaker *speaker = nullptr;
    for (QObject *child : line->children())
        speaker = speaker ? speaker : dynamic_cast<SettledSpeaker *>(child);
    const QString text = message.value_or(QString());
    const QString old = line->text();
    const bool changed = old != text;
    if (changed) {
        // A message line tells its change itself, once, below: the reports its label's own text
        // layout sends of the old text and of each new layout of the new one are cut off (the
        // layout is made with the first text, and made again as the text changes).
        QtInternals::quietLabelTextLayout(line);
        line->setText(text);
        QtInternals::quietLabelTextLayout(line);
        setAccessibleNameIfChanged(line, text);
        if (QAccessible::isActive()) {
            QAccessibleTextUpdateEvent event(line, 0, old, text);
            QAccessible::updateAccessibility(&event);
        }
    }
    // No message: the line goes, and says nothing (spoken, it would be a notification without a
    // text).
    if (!message || text.isEmpty()) {
        if (speaker)
            speaker->cancel();
        line->hide();
        return;
    }
    if (!changed && !line->isHidden())
        return;
    if (heldByABox(line) || (speaker && speaker->isWaiting())) {
        if (!speaker)
            speaker = new SettledSpeaker(line);
        speaker->request();
        return;
    }
    speakMessageLine(line);
}

void announce(QWidget *within, const QString &text)
{
    auto *announcer = within->findChild<QLabel *>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly);
    if (!announcer) {
        // Never shown: it only lends the notification a place in the window's tree.
        announcer = new QLabel(within);
        announcer->setObjectName(QLatin1String(kAnnouncerName));
        announcer->hide();
        announceWhenShown(announcer);
    }
    announcer->setText(text);
    QAccessibleEvent event(announcer, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void makeAccessibleList(QWidget *list)
{
    markWidget(list, kListProperty);
}

void passFocusToList(QWidget *holder, QWidget *list)
{
    holder->setFocusPolicy(Qt::ClickFocus);
    holder->setFocusProxy(list);
    markWidget(holder, kFocusHolderProperty);
}

void makeDisclosure(QAbstractButton *button)
{
    markWidget(button, kDisclosureProperty);
}

void setDisclosureExpanded(QAbstractButton *button, bool expanded)
{
    const QVariant before = button->property(kExpandedProperty);
    button->setProperty(kExpandedProperty, expanded);
    // The state it is made with is no change.
    if (!before.isValid() || before.toBool() == expanded || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
    sendExpandedStateToBus(button, expanded);
}

void announceAdded(QWidget *within, const QString &title)
{
    announce(within, u'「' + title + QStringLiteral("」を追加しました"));
}

void announceDeleted(QWidget *within, const QString &title)
{
    announce(within, u'「' + title + QStringLiteral("」を削除しました"));
}

void announceRenamed(QWidget *within, const QString &before, const QString &after)
{
    announce(within, u'「' + before + QStringLiteral("」の名前を「") + after + QStringLiteral("」に変更しました"));
}

void announceAgain(QWidget *widget)
{
    // What the bridge sends as a widget comes into view, which is what a screen reader speaks.
    if (widget->isVisible()) {
        QAccessibleEvent event(widget, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
}
