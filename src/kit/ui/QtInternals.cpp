#include "QtInternals.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// One reliance on Qt's internals, for its warnings: each is said once per process.
struct Reliance
{
    const char *name;
    bool versionNoted = false;
    bool warned = false;
};

// Called at each use: the first, built against another Qt than the one it was checked on, says so.
void use(Reliance &reliance)
{
    if constexpr (!QtInternals::builtAgainstCheckedQt()) {
        if (!std::exchange(reliance.versionNoted, true))
            qWarning("Lumenrake: Qt internals: %s was written for Qt %d.%d and is built against Qt %s; "
                     "QtInternalsTest tells whether it still holds",
                     reliance.name, QtInternals::kWrittenForQt >> 16, (QtInternals::kWrittenForQt >> 8) & 0xff,
                     QT_VERSION_STR);
    }
}

void warnOnce(Reliance &reliance, const char *what)
{
    if (!std::exchange(reliance.warned, true))
        qWarning("Lumenrake: Qt internals: %s: %s", reliance.name, what);
}

Reliance bridgeConnectionReliance{"the accessibility bridge's connection \"a11y\""};
Reliance bridgeRequestReliance{"the accessibility bridge's requests as call events of a QDBusVirtualObject"};
Reliance bridgeKeyCopyReliance{"the accessibility bridge's key copies without a time"};
Reliance updateHandlerReliance{"the accessibility update handler"};
Reliance popupFocusReliance{"the window focus events with Qt::PopupFocusReason"};
Reliance labelTextControlReliance{"the label's text control QWidgetTextControl"};
Reliance toolBarButtonReliance{"the tool bar's button \"qt_toolbar_ext_button\""};
Reliance forceDisabledReliance{"Qt::WA_ForceDisabled as a widget's own request to be disabled"};
Reliance spinBoxValueReliance{"the accessible spin box's value read from the properties \"value\", \"minimum\" "
                              "and \"maximum\""};

const QString kBridgeConnectionName = QStringLiteral("a11y");
const QString kBridgeObjectPath = QStringLiteral("/org/a11y/atspi/accessible");

// Holds back the focus events a window gets as a popup takes the keyboard from it and gives it
// back: the window stays the active one throughout. The widgets' own focus moves apart from them
// (QApplication moves it as the popup opens and closes); what these events add is only the
// window's activation over the accessibility bus. A window that becomes active for real (at the
// start, after a dialog, back from another application) is not yet QApplication's active window
// when its focus event comes, and is let through.
class PopupFocusQuiet : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool focusIn = event->type() == QEvent::FocusIn;
        if (!focusIn && event->type() != QEvent::FocusOut)
            return false;
        const auto *window = qobject_cast<QWindow *>(watched);
        if (!window || window->type() == Qt::Popup)
            return false;
        use(popupFocusReliance);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (!focusIn) {
            const QWidget *popup = QApplication::activePopupWidget();
            if (reason != Qt::PopupFocusReason && popup && popup->windowHandle()
                && QGuiApplication::focusWindow() == popup->windowHandle())
                warnOnce(popupFocusReliance, "a window lost the focus to a popup for another reason");
            return reason == Qt::PopupFocusReason;
        }
        const QWidget *active = QApplication::activeWindow();
        return reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && active
            && active->windowHandle() == window;
    }
};

} // namespace

namespace QtInternals {

QDBusConnection bridgeConnection()
{
    use(bridgeConnectionReliance);
    QDBusConnection connection(kBridgeConnectionName);
    if (!connection.isConnected() && QAccessible::isActive())
        warnOnce(bridgeConnectionReliance, "accessibility is active, but the connection is not there");
    return connection;
}

QString bridgeObjectPath(QAccessibleInterface *iface)
{
    return kBridgeObjectPath + u'/' + QString::number(QAccessible::uniqueId(iface));
}

bool isBridgeRequest(const QObject *receiver, const QEvent *event)
{
    return event->type() == QEvent::MetaCall && receiver->inherits("QDBusVirtualObject");
}

void checkBridgeRequestsAreSeen()
{
    use(bridgeRequestReliance);
    const QDBusConnection connection(kBridgeConnectionName);
    if (!connection.isConnected())
        return;
    const QObject *served = connection.objectRegisteredAt(kBridgeObjectPath);
    if (!served || !served->inherits("QDBusVirtualObject"))
        warnOnce(bridgeRequestReliance, "the bridge serves its objects otherwise");
}

bool isBridgeKeyCopy(const QKeyEvent *event)
{
    use(bridgeKeyCopyReliance);
    if (event->timestamp() != 0)
        return false;
    if (event->spontaneous()) {
        warnOnce(bridgeKeyCopyReliance, "a key press from the window system carries no time");
        return false;
    }
    return true;
}

QAccessible::UpdateHandler replaceAccessibilityUpdateHandler(QAccessible::UpdateHandler handler,
                                                             QAccessible::UpdateHandler expected)
{
    use(updateHandlerReliance);
    const QAccessible::UpdateHandler replaced = QAccessible::installUpdateHandler(handler);
    if (expected && replaced != expected)
        warnOnce(updateHandlerReliance, "the handler in place is not the one installed");
    return replaced;
}

void holdWindowActivationAcrossPopups()
{
    static const bool installed = [] {
        qApp->installEventFilter(new PopupFocusQuiet(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

bool quietLabelTextLayout(QLabel *label)
{
    use(labelTextControlReliance);
    bool found = false;
    for (QObject *child : label->children()) {
        if (!child->inherits("QWidgetTextControl"))
            continue;
        found = true;
        if (auto *document = child->findChild<QTextDocument *>())
            QObject::disconnect(document, &QTextDocument::contentsChange, child, nullptr);
    }
    // A label lays out its text in a control once it has a text to select.
    const bool selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
    if (!found && selectable && !label->text().isEmpty())
        warnOnce(labelTextControlReliance, "a label with selectable text has none");
    return found;
}

QToolButton *toolBarOverflowButton(const QToolBar *toolbar)
{
    use(toolBarButtonReliance);
    auto *button = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    if (!button)
        warnOnce(toolBarButtonReliance, "the tool bar has no such button");
    return button;
}

void disableAsItsContainerWould(QWidget *widget)
{
    use(forceDisabledReliance);
    widget->setEnabled(false);
    if (!widget->testAttribute(Qt::WA_ForceDisabled))
        warnOnce(forceDisabledReliance, "disabling a widget does not mark it");
    widget->setAttribute(Qt::WA_ForceDisabled, false);
}

bool disabledByItsOwnRequest(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_ForceDisabled);
}

bool spinBoxValueReadFromItsProperties(QAbstractSpinBox *box)
{
    use(spinBoxValueReliance);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    QAccessibleValueInterface *value = accessible ? accessible->valueInterface() : nullptr;
    const auto reads = [box](const QVariant &read, const char *property) {
        const QVariant declared = box->property(property);
        return declared.isValid() && read.isValid() && read.toDouble() == declared.toDouble();
    };
    const bool read = value && reads(value->currentValue(), "value") && reads(value->minimumValue(), "minimum")
        && reads(value->maximumValue(), "maximum") && reads(value->minimumStepSize(), "stepSize");
    if (!read)
        warnOnce(spinBoxValueReliance, "a spin box's accessible value is not read from its properties");
    return read;
}

} // namespace QtInternals
