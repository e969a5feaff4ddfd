#pragma once

#include <QAccessible>
#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class AccessibilityEventFilter;
class QAbstractSpinBox;
class QAction;
class QEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QObject;
class QStyle;
class QToolBar;
class QToolButton;
class QWidget;

// Every place where the application counts on what Qt does without promising it: private class and
// object names, the accessibility bridge's own connection, objects, root, events and key copies,
// the class Qt makes the application's accessible object of, the way its menus make their items'
// objects, events Qt sends of its own accord, and the way Fusion draws a control's focus (which
// FocusStyle's ring depends on). Each was written for one Qt (Debian 12's 6.4, kWrittenForQt);
// built against another, each warns once at its first use that it was not checked there, and each
// warns once at run time when what it counts on is not there (the warnings begin "Lumenrake: Qt
// internals:"). Each has a test that fails when a Qt update breaks it:
// tests/kit/ui/QtInternalsTest.cpp, and for the bridge's, which need a real accessibility bus,
// tests/app/shell/desktop/QtBridgeTest.cpp (the screen reader's tests beside it read what each
// brings about through the bridge).
// A new reliance on Qt's internals goes here, with the same three.
namespace QtInternals {

// The Qt every reliance below was written for and checked on.
inline constexpr int kWrittenForQt = QT_VERSION_CHECK(6, 4, 0);

// Whether the Qt built against is the one the reliances were checked on (same major and minor).
constexpr bool builtAgainstCheckedQt()
{
    return (QT_VERSION >> 8) == (kWrittenForQt >> 8);
}

// The accessibility bridge's own connection to the accessibility bus (Qt names it "a11y"), which
// carries the application's bus name: an event sent over it reaches a screen reader as one the
// bridge sent. Not connected while no screen reader listens; when accessibility is active and it
// is not there, warns once (what is sent in the bridge's name is then lost).
QDBusConnection bridgeConnection();

// The path the bridge serves `iface` at on its connection, as a screen reader names the object; the
// application's own object is at the bridge's root (bridgeRootPath).
QString bridgeObjectPath(QAccessibleInterface *iface);

// The path of the application's own object on the bridge's connection: the root the accessibility
// registry reaches the application by, which every event the bridge sends names as the application
// that sent it.
QString bridgeRootPath();

// `iface` as AT-SPI refers to an object in an event's data (an active descendant, say): the
// structure "(so)" of the bus name of the bridge's connection and the object's path.
QVariant bridgeObjectReference(QAccessibleInterface *iface);

// Sends an event of `iface` that Qt's bridge leaves out, as the bridge sends its own: the signal
// `member` of org.a11y.atspi.Event.Object (a screen reader hears "StateChanged" with the detail
// "expanded" as "object:state-changed:expanded") from the object's path over the bridge's
// connection, with `detail`, `detail1`, `data` as its any_data and the bridge's root as the
// application that sent it, so that a screen reader takes it for the object it reads. Sends
// nothing, and returns false, while the connection is not there (no screen reader listens). The
// first event sent has the registry asked where it reaches the application (checkBridgeRoot).
bool sendBridgeObjectEvent(QAccessibleInterface *iface, const QString &member, const QString &detail, int detail1,
                           const QVariant &data);

// Asks the accessibility registry, without waiting for its answer, at which path it reaches the
// application (its list of the applications it knows), and warns once when that is not
// bridgeRootPath(): the events sent in the bridge's name would name a root the bridge does not
// serve. `answered`, when given, gets that path, or an empty one while the registry does not list
// the application or cannot be asked.
void checkBridgeRoot(std::function<void(const QString &)> answered = {});

// Whether `event`, sent to `receiver`, is a screen reader's request to the bridge: the bridge
// answers from D-Bus objects of its own (QDBusVirtualObject), each request delivered to one of
// them as a call event on the main thread, and nothing else of the application is such an object.
bool isBridgeRequest(const QObject *receiver, const QEvent *event);

// Warns once when the bridge serves a screen reader but not from such an object, so that
// isBridgeRequest would miss its requests.
void checkBridgeRequestsAreSeen();

// Whether a key event is the bridge's copy of a press: while a screen reader listens, the bridge
// holds each key press no shortcut took, asks the accessibility registry whether the screen reader
// wants it, and delivers a copy afterwards, which carries no time of its own (a window system's
// press always has one). Warns once on a press from the window system without a time, which this
// would take for a copy.
bool isBridgeKeyCopy(const QKeyEvent *event);

// Puts `handler` in the place that every accessibility update passes through on its way to the
// bridge, and returns the handler it replaces (nullptr: the bridge itself), to put back later.
// When `expected` is given and is not what was there, warns once: someone else took the place
// meanwhile, or Qt no longer keeps it.
QAccessible::UpdateHandler replaceAccessibilityUpdateHandler(QAccessible::UpdateHandler handler,
                                                             QAccessible::UpdateHandler expected = nullptr);

// Keeps a window's activation steady while a popup (a menu, a picker's list) has the keyboard:
// Qt tells the bridge a window's activation from the focus events of its window, and sends it a
// pair of them (reason Qt::PopupFocusReason) each time a popup opens and closes. Holds those back,
// application-wide (a popup may open over any window). Warns once when a window loses the focus
// to an open popup for another reason.
void holdWindowActivationAcrossPopups();

// Lists the shown popups (menus) among the application's accessible children, after the windows
// Qt lists there. Qt's object for the application (QAccessibleApplication, which Qt does not
// document; a class of its own derives from it) lists the application's windows but leaves popups
// out, while a menu without a parent widget, and a picker's list, name the application as their
// parent: a screen reader finds such a popup nowhere among its parent's children and takes it for
// a dead object (Orca speaks a menu's focused item and never its name). Every shown popup that
// names the application is listed; one that names another object (a submenu its menu) is left to
// that. Makes the application's object anew when one was made before. Warns once when the
// application's object is not this one after all (another's factory takes its place), or when Qt
// lists a popup among the windows itself (it is then not listed twice).
void listShownPopupsAmongTheApplicationsChildren();

// Qt's accessible object of a menu (its private QAccessibleMenu) makes the object of an item the
// first time it is asked for it, by asking for the action's own object (through the factories
// installed) and making one of its own (QAccessibleMenuItem) only when none answers; the object
// made is kept for the action from then on, so an item read before a factory would answer for it
// (one marked since) keeps Qt's. Deletes the object `action` has, so that `menu`'s object asks
// again and takes what the factories now make; warns once when it does not (it then keeps an
// object of its own).
void makeMenuItemObjectAgain(QMenu *menu, QAction *action);

// Whether the focus rectangles `style` (Fusion) draws reach `proxy`, a proxy style wrapped around
// it, directly or not: the only way a focus mark of `proxy`'s own (FocusStyle's ring) reaches a
// check box, a radio button, an item view's item or a push button a style sheet draws. Fusion asks
// for a focused control's focus rectangle through its proxy (QStyle::proxy(): the outermost style
// of the chain wrapped around it, each of which passes the part on to the style it wraps) rather
// than painting it in place, and the style a style sheet puts around the application's asks that
// one likewise. Checks that `proxy` lies on that chain, and, once, that a new style of the same
// kind asks its proxy for a focused check box's focus rectangle; warns once when either does not
// hold.
bool drawsFocusRectanglesThrough(const QStyle *style, const QStyle *proxy);

// A label whose text can be selected lays its text out in a text control of its own (Qt's private
// QWidgetTextControl), which reports each change of its document to the bridge as a text change
// of the label: every new layout of the same text as well. Cuts those reports off; returns whether
// the label had such a control. Warns once when a label with selectable text has none.
bool quietLabelTextLayout(QLabel *label);

// The button a tool bar shows for the actions it has no room for (Qt's "qt_toolbar_ext_button");
// nullptr, with a warning once, when the tool bar has none.
QToolButton *toolBarOverflowButton(const QToolBar *toolbar);

// Qt tells the bridge that a widget took the keyboard focus only once the widget has handled its
// focus-in event, and a text field handles it by moving its caret and selecting its text (while
// the field it leaves drops its selection): those caret and selection events reach a screen reader
// before the focus does. Orca takes such an event of a focused object as the focus having moved
// there already and then says nothing of the focus event, so a field reached by Tab is heard as
// "Text unselected" at most, never by its name. The filter made here, in the chain of the
// accessibility events: every caret and selection event sent while the focus has moved without
// its focus event having gone out is held back, and sent again from the top of the chain right
// after that focus event (or at the next turn of the event loop when none comes, which warns once
// while a widget that Qt gives focus events to has the focus).
std::unique_ptr<AccessibilityEventFilter> focusBeforeTheCaret();

// Disables `widget` as a disabled container disables what it holds. Qt keeps a widget's own
// request (setEnabled(false)) apart from its container's, as Qt::WA_ForceDisabled; this leaves
// that clear, so that a later request of its own still shows (disabledByItsOwnRequest). Warns once
// when setEnabled(false) does not mark the request.
void disableAsItsContainerWould(QWidget *widget);

// Whether `widget` was disabled by a request of its own rather than by a container's.
bool disabledByItsOwnRequest(const QWidget *widget);

// Gives the StatusNotifierItem of every shown tray icon of the process the property IconThemePath
// (the folder of the icon themes that hold its IconName), which Qt's item does not declare, so
// that a host that asks for it (lxqt-panel), alone or with every property at once, gets it rather
// than an error. Qt serves each item on a connection of its own, named
// "org.kde.StatusNotifierItem-<pid>-<n>" (n counting the tray icons made, the first 1024 looked
// at), at "/StatusNotifierItem", through an adaptor, a child of the item's object, which a later
// adaptor of the same interface replaces once Qt's connector of the object's adaptors is told to
// "polish"; a TrayItemForwarder takes its place and hands everything on to it. Returns how many
// items took it; warns once when a shown tray icon's item is not found so, or cannot be replaced
// (Get alone then answers the folder). Its test needs a session bus and a tray:
// tests/integration/desktop/MenuBarStatusItemTest.cpp reads the property as a host does.
int answerStatusNotifierIconThemePath(const QString &folder);

// Qt's accessible object of a spin box (its private QAccessibleAbstractSpinBox) reads the box's
// value, range and step by name, from the box's properties "value", "minimum", "maximum" and
// "stepSize", and writes an assistive technology's new value to "value". A box without them (a time
// edit, whose value is its "time") reads as 0 in 0…0 whatever it shows, and a screen reader, which
// speaks a new value only when it differs from the last, says its first step and nothing after. A
// box that declares those properties (TimeField) is read through them: this says whether `box`'s
// accessible object reads them, and warns once when it does not.
bool spinBoxValueReadFromItsProperties(QAbstractSpinBox *box);

} // namespace QtInternals
