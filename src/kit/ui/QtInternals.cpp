#include "QtInternals.h"

#include "AccessibilityEventChain.h"
#include "TrayItemForwarder.h"

#include <QAbstractSpinBox>
#include <QAccessibleObject>
#include <QAction>
#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaClassInfo>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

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
Reliance bridgeRootReliance{"the accessibility bridge's root object"};
Reliance bridgeEventReliance{"the accessibility bridge's events"};
Reliance applicationReliance{"the application's accessible object QAccessibleApplication"};
Reliance menuItemReliance{"the accessible menu asking for its item's object again"};
Reliance focusRectangleReliance{"Fusion's focus rectangles drawn through its proxy"};
Reliance bridgeKeyCopyReliance{"the accessibility bridge's key copies without a time"};
Reliance updateHandlerReliance{"the accessibility update handler"};
Reliance popupFocusReliance{"the window focus events with Qt::PopupFocusReason"};
Reliance labelTextControlReliance{"the label's text control QWidgetTextControl"};
Reliance toolBarButtonReliance{"the tool bar's button \"qt_toolbar_ext_button\""};
Reliance forceDisabledReliance{"Qt::WA_ForceDisabled as a widget's own request to be disabled"};
Reliance trayItemAdaptorReliance{"the tray icon's StatusNotifierItem adaptor on its own connection"};
Reliance focusEventOrderReliance{"the focus event that follows a widget's focus-in event"};
Reliance spinBoxValueReliance{"the accessible spin box's value read from the properties \"value\", \"minimum\", "
                              "\"maximum\" and \"stepSize\""};

const QString kBridgeConnectionName = QStringLiteral("a11y");
const QString kBridgeObjectPath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kBridgeRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kBridgeEventInterface = QStringLiteral("org.a11y.atspi.Event.Object");
// The registry's own object, the desktop, whose children are the applications it knows.
const QString kRegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryDesktopPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// An object of the accessibility bus as AT-SPI refers to one: the bus name of its application and
// its object path, marshalled as the structure "(so)".
struct BusObjectReference
{
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const BusObjectReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BusObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(BusObjectReference)

namespace {

void registerBusTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<BusObjectReference>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The application as the accessibility registry lists it: the path it reaches it at, from its
// answer to the list of its applications; empty when it does not list it.
QString registryPathOf(const QDBusMessage &answer, const QString &service)
{
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return {};
    const auto list = answer.arguments().constFirst().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(so)"))
        return {};
    QString path;
    list.beginArray();
    while (!list.atEnd()) {
        BusObjectReference application;
        list >> application;
        if (application.service == service)
            path = application.path.path();
    }
    list.endArray();
    return path;
}

// Qt's object for the application with the shown popups that name it as their parent after the
// windows Qt lists.
class ApplicationWithPopups : public QAccessibleApplication
{
public:
    QList<QAccessibleInterface *> popups() const
    {
        QList<QAccessibleInterface *> out;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() != Qt::Popup || !window->isVisible())
                continue;
            QAccessibleInterface *popup = window->accessibleRoot();
            QAccessibleInterface *parent = popup ? popup->parent() : nullptr;
            if (!popup || !parent || parent->object() != qApp)
                continue;
            if (QAccessibleApplication::indexOfChild(popup) >= 0) {
                warnOnce(applicationReliance, "Qt lists a popup among the application's windows itself");
                continue;
            }
            out << popup;
        }
        return out;
    }
    int childCount() const override { return QAccessibleApplication::childCount() + int(popups().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QAccessibleInterface *> shown = popups();
        return index - windows < shown.size() ? shown[index - windows] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0)
            return window;
        const qsizetype popup = popups().indexOf(const_cast<QAccessibleInterface *>(child));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + int(popup);
    }
};

QAccessibleInterface *applicationWithPopupsFactory(const QString &, QObject *object)
{
    return object && object == qApp ? new ApplicationWithPopups : nullptr;
}

// Notes whether the style it wraps asks it for a focus rectangle.
class FocusRectangleNoter : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    mutable bool asked = false;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        asked = asked || element == PE_FrameFocusRect;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Whether a new style of `styleName` asks its proxy for the focus rectangle of a focused check box.
bool asksItsProxyForFocusRectangles(const QString &styleName)
{
    QStyle *style = QStyleFactory::create(styleName);
    if (!style)
        return false;
    FocusRectangleNoter noter(style);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 40, 20);
    option.state = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    style->drawControl(QStyle::CE_CheckBox, &option, &painter);
    return noter.asked;
}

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

// The caret and selection events held back until the focus event of the widget that took the
// focus has gone out (see focusBeforeTheCaret).
class FocusBeforeCaret : public AccessibilityEventFilter
{
public:
    void take(QAccessibleEvent *event, const AccessibilityEventRoute &route) override
    {
        const QAccessible::Event type = event->type();
        if (type == QAccessible::Focus) {
            m_told = QApplication::focusWidget();
            route.passOn(event);
            release(route.chain());
            return;
        }
        if (!m_releasing && (type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged)
            && holdable(event)) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus != m_told) {
                hold(static_cast<QAccessibleTextCursorEvent *>(event), focus, route.chain());
                return;
            }
        }
        route.passOn(event);
    }

private:
    struct Held
    {
        QPointer<QObject> object;
        QAccessible::Event type;
        int cursor;
        int selectionStart;
        int selectionEnd;
    };

    // Whether the event can be made again from its object alone, as it is held by that.
    static bool holdable(QAccessibleEvent *event)
    {
        return event->object() && event->child() < 0
            && QAccessible::queryAccessibleInterface(event->object()) == event->accessibleInterface();
    }

    void hold(QAccessibleTextCursorEvent *event, QWidget *focus, const AccessibilityEventChain &chain)
    {
        Held held{event->object(), event->type(), event->cursorPosition(), -1, -1};
        if (event->type() == QAccessible::TextSelectionChanged) {
            const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
            held.selectionStart = selection->selectionStart();
            held.selectionEnd = selection->selectionEnd();
        }
        if (m_held.empty()) {
            m_heldFor = focus;
            // Where no focus event comes, the events go out as the turn ends all the same.
            QTimer::singleShot(0, &m_timers, [this, &chain] {
                if (m_held.empty())
                    return;
                use(focusEventOrderReliance);
                QWidget *focus = QApplication::focusWidget();
                if (focus && focus == m_heldFor && !focus->inherits("QMenu") && !focus->inherits("QMenuBar"))
                    warnOnce(focusEventOrderReliance, "no focus event came for the widget that took the focus");
                m_told = focus;
                release(chain);
            });
        }
        m_held.push_back(std::move(held));
    }

    // Sends the held events from the top of the chain, in their order; passed on by this one.
    void release(const AccessibilityEventChain &chain)
    {
        const std::vector<Held> held = std::exchange(m_held, {});
        m_releasing = true;
        for (const Held &h : held) {
            if (!h.object)
                continue;
            if (h.type == QAccessible::TextSelectionChanged) {
                QAccessibleTextSelectionEvent event(h.object, h.selectionStart, h.selectionEnd);
                event.setCursorPosition(h.cursor);
                chain.sendFromTop(&event);
            } else {
                QAccessibleTextCursorEvent event(h.object, h.cursor);
                chain.sendFromTop(&event);
            }
        }
        m_releasing = false;
    }

    // The focus widget whose focus event went out last.
    QPointer<QWidget> m_told;
    QPointer<QWidget> m_heldFor;
    std::vector<Held> m_held;
    bool m_releasing = false;
    // The context of the release at the end of the turn, which goes with the filter.
    QObject m_timers;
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
    if (iface->role() == QAccessible::Application)
        return kBridgeRootPath;
    return kBridgeObjectPath + u'/' + QString::number(QAccessible::uniqueId(iface));
}

QString bridgeRootPath()
{
    return kBridgeRootPath;
}

QVariant bridgeObjectReference(QAccessibleInterface *iface)
{
    registerBusTypes();
    return QVariant::fromValue(
        BusObjectReference{bridgeConnection().baseService(), QDBusObjectPath(bridgeObjectPath(iface))});
}

bool sendBridgeObjectEvent(QAccessibleInterface *iface, const QString &member, const QString &detail, int detail1,
                           const QVariant &data)
{
    use(bridgeEventReliance);
    QDBusConnection bus = bridgeConnection();
    if (!bus.isConnected() || !iface)
        return false;
    registerBusTypes();
    static const bool rootChecked = [] {
        checkBridgeRoot();
        return true;
    }();
    Q_UNUSED(rootChecked);
    const BusObjectReference root{bus.baseService(), QDBusObjectPath(kBridgeRootPath)};
    QDBusMessage signal = QDBusMessage::createSignal(bridgeObjectPath(iface), kBridgeEventInterface, member);
    signal.setArguments({detail, detail1, 0, QVariant::fromValue(QDBusVariant(data)), QVariant::fromValue(root)});
    const bool sent = bus.send(signal);
    if (!sent)
        warnOnce(bridgeEventReliance, "the bridge's connection would not send an event");
    return sent;
}

void checkBridgeRoot(std::function<void(const QString &)> answered)
{
    use(bridgeRootReliance);
    const QDBusConnection bus(kBridgeConnectionName);
    if (!bus.isConnected()) {
        if (answered)
            answered({});
        return;
    }
    registerBusTypes();
    const QDBusMessage call = QDBusMessage::createMethodCall(kRegistryService, kRegistryDesktopPath,
                                                             QStringLiteral("org.a11y.atspi.Accessible"),
                                                             QStringLiteral("GetChildren"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, service = bus.baseService(), answered = std::move(answered)] {
                         watcher->deleteLater();
                         const QString path = registryPathOf(watcher->reply(), service);
                         if (!path.isEmpty() && path != kBridgeRootPath)
                             warnOnce(bridgeRootReliance, "the registry reaches the application at another path");
                         if (answered)
                             answered(path);
                     });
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

void listShownPopupsAmongTheApplicationsChildren()
{
    use(applicationReliance);
    static const bool installed = [] {
        QAccessible::installFactory(applicationWithPopupsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    if (application && !dynamic_cast<ApplicationWithPopups *>(application)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(application));
        application = QAccessible::queryAccessibleInterface(qApp);
    }
    if (!dynamic_cast<ApplicationWithPopups *>(application))
        warnOnce(applicationReliance, "the application's accessible object is made elsewhere");
}

void makeMenuItemObjectAgain(QMenu *menu, QAction *action)
{
    use(menuItemReliance);
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(action))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessibleInterface *menuObject = QAccessible::queryAccessibleInterface(menu);
    const qsizetype index = menu->actions().indexOf(action);
    QAccessibleInterface *item = menuObject && index >= 0 ? menuObject->child(int(index)) : nullptr;
    if (!item || item != QAccessible::queryAccessibleInterface(action))
        warnOnce(menuItemReliance, "the menu's object keeps an item's object of its own");
}

bool drawsFocusRectanglesThrough(const QStyle *style, const QStyle *proxy)
{
    use(focusRectangleReliance);
    // The chain a part's drawing goes down, from the style Fusion asks to Fusion itself.
    bool onTheChain = false;
    for (const QStyle *link = style->proxy(); link && link != style;) {
        onTheChain = onTheChain || link == proxy;
        const auto *wrapper = qobject_cast<const QProxyStyle *>(link);
        link = wrapper ? wrapper->baseStyle() : nullptr;
    }
    static const bool asks = asksItsProxyForFocusRectangles(style->name());
    if (!asks)
        warnOnce(focusRectangleReliance, "the style draws a focus rectangle without asking its proxy");
    else if (!onTheChain)
        warnOnce(focusRectangleReliance, "the style's proxy does not pass its parts on to the proxy given");
    return asks && onTheChain;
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

std::unique_ptr<AccessibilityEventFilter> focusBeforeTheCaret()
{
    use(focusEventOrderReliance);
    return std::make_unique<FocusBeforeCaret>();
}

bool disabledByItsOwnRequest(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_ForceDisabled);
}

namespace {

// Serves the item's StatusNotifierItem through a TrayItemForwarder that answers IconThemePath, as
// Get and GetAll alike. Qt's D-Bus takes an object's adaptors from its children when told to
// ("polish", queued by each new adaptor), and a later adaptor of an interface takes the place of
// the earlier one, its signals with it. False when the item has no such adaptor.
bool answerIconThemePathOf(QObject *item, const QString &folder)
{
    QDBusAbstractAdaptor *qtAdaptor = nullptr;
    for (QObject *child : item->children()) {
        if (auto *forwarder = qobject_cast<TrayItemForwarder *>(child)) {
            forwarder->setIconThemePath(folder);
            return true;
        }
        auto *adaptor = qobject_cast<QDBusAbstractAdaptor *>(child);
        if (!adaptor)
            continue;
        const QMetaObject *meta = adaptor->metaObject();
        const int info = meta->indexOfClassInfo("D-Bus Interface");
        if (info >= 0 && qstrcmp(meta->classInfo(info).value(), "org.kde.StatusNotifierItem") == 0)
            qtAdaptor = adaptor;
    }
    if (!qtAdaptor)
        return false;
    // A declared property would be Qt's own answer: leave it.
    if (qtAdaptor->metaObject()->indexOfProperty("IconThemePath") >= 0)
        return true;
    auto forwarder = std::make_unique<TrayItemForwarder>(item, qtAdaptor);
    QObject *connector = nullptr;
    for (QObject *child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QDBusAdaptorConnector") == 0)
            connector = child;
    }
    // Taken in at once, before a host's first question; and never one that leaves out something
    // Qt's adaptor serves.
    if (!forwarder->coversItsAdaptor() || !connector
        || !QMetaObject::invokeMethod(connector, "polish", Qt::DirectConnection)) {
        warnOnce(trayItemAdaptorReliance, "the tray icon's item could not be served with its theme folder");
        forwarder.reset();
        // Get at least still answers it.
        qtAdaptor->setProperty("IconThemePath", folder);
        return true;
    }
    forwarder.release()->setIconThemePath(folder); // owned by the item
    return true;
}

} // namespace

int answerStatusNotifierIconThemePath(const QString &folder)
{
    use(trayItemAdaptorReliance);
    const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    int answered = 0;
    for (int n = 1; n <= 1024; ++n) {
        const QDBusConnection connection(prefix + QString::number(n));
        if (!connection.isConnected())
            continue;
        const QObject *item = connection.objectRegisteredAt(QStringLiteral("/StatusNotifierItem"));
        if (!item)
            continue;
        if (answerIconThemePathOf(const_cast<QObject *>(item), folder))
            ++answered;
    }
    if (answered == 0)
        warnOnce(trayItemAdaptorReliance, "no tray icon's item was found on a connection of its own");
    return answered;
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
