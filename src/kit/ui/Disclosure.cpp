#include "Disclosure.h"

#include "kit/ui/AccessibleObjects.h"
#include "kit/ui/QtInternals.h"

#include <QAbstractButton>
#include <QAccessible>

namespace {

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

} // namespace

void makeDisclosure(QAbstractButton *button)
{
    markAccessibleWidget(button, AccessibleMarks::kDisclosure);
}

void setDisclosureExpanded(QAbstractButton *button, bool expanded)
{
    const QVariant before = button->property(AccessibleMarks::kExpanded);
    button->setProperty(AccessibleMarks::kExpanded, expanded);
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
