#include "AccessibleNaming.h"

#include "kit/ui/AccessibleObjects.h"
#include "kit/ui/QtInternals.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {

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

void nameValueWidget(QLabel *value, QLabel *heading)
{
    linkValueToHeading(value, heading);
    markAccessibleWidget(value, AccessibleMarks::kValueWidget);
}

void nameValueWidget(QComboBox *picker, const QString &heading)
{
    picker->setAccessibleName(heading);
    markAccessibleWidget(picker, AccessibleMarks::kValueWidget);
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
