#include "AccessibleValues.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

namespace {

constexpr char kValueWidgetProperty[] = "lumenrakeAccessibleValue";

// A label as a named value: its accessible name is the heading, its value the text it shows.
class ValueLabelAccessible : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(QLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A combo box named by its accessible name, with its current choice as its value; the list it
// opens stays its child, and pressing it opens the list, as for any combo box.
class ValuePickerAccessible : public QAccessibleWidget
{
public:
    explicit ValuePickerAccessible(QComboBox *picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }
    QComboBox *picker() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return picker()->currentText();
        return QAccessibleWidget::text(t);
    }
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
        if (name == showMenuAction() || name == pressAction()) {
            if (picker()->view() && picker()->view()->isVisible())
                picker()->hidePopup();
            else
                picker()->showPopup();
        }
    }
};

QAccessibleInterface *valueWidgetFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || !object->property(kValueWidgetProperty).toBool())
        return nullptr;
    if (className == QLatin1String("QLabel"))
        return new ValueLabelAccessible(static_cast<QLabel *>(object));
    if (className == QLatin1String("QComboBox"))
        return new ValuePickerAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

void markAsValueWidget(QWidget *widget, const QString &heading)
{
    static const bool installed = [] {
        QAccessible::installFactory(valueWidgetFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kValueWidgetProperty, true);
    widget->setAccessibleName(heading);
    // An interface made before the mark (filling a combo box already asks for one) is made again,
    // now through the factory above.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<ValueLabelAccessible *>(existing) && !dynamic_cast<ValuePickerAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace

void nameValueWidget(QLabel *label, const QString &heading)
{
    markAsValueWidget(label, heading);
}

void nameValueWidget(QComboBox *picker, const QString &heading)
{
    markAsValueWidget(picker, heading);
}
