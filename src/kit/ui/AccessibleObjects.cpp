#include "AccessibleObjects.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>

namespace {

using namespace AccessibleMarks;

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
    bool isMessageLine() const { return widget()->property(kMessageLine).toBool(); }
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
        s.expanded = button()->property(kExpanded).toBool();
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
} // namespace

QAccessibleInterface *valueWidgetAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Asked first for the widget's own class.
    const bool ownClass = className == QLatin1String(object->metaObject()->className());
    if (object->property(kNotification).toBool() && ownClass)
        return new NotificationAccessible(static_cast<QWidget *>(object));
    if (object->property(kList).toBool() && ownClass)
        return new ListAccessible(static_cast<QWidget *>(object));
    if (object->property(kDisclosure).toBool() && ownClass)
        return new DisclosureAccessible(static_cast<QAbstractButton *>(object));
    if (object->property(kFocusHolder).toBool() && ownClass)
        return new FocusHolderAccessible(static_cast<QWidget *>(object));
    if (!object->property(kValueWidget).toBool())
        return nullptr;
    if (className == QLatin1String("QLabel"))
        return new ValueLabelAccessible(static_cast<QLabel *>(object));
    if (className == QLatin1String("QComboBox"))
        return new ValuePickerAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

void markAccessibleWidget(QWidget *widget, const char *mark)
{
    widget->setProperty(mark, true);
    // An interface made before the mark (filling a combo box already asks for one) is made again,
    // now through the factory above.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<ValueLabelAccessible *>(existing) && !dynamic_cast<ValuePickerAccessible *>(existing)
        && !dynamic_cast<NotificationAccessible *>(existing) && !dynamic_cast<ListAccessible *>(existing)
        && !dynamic_cast<DisclosureAccessible *>(existing) && !dynamic_cast<FocusHolderAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

void linkValueToHeading(QLabel *value, QLabel *heading)
{
    new HeadingLink(heading, value);
}
