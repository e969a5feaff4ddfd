#pragma once

#include <QAccessible>
#include <QDBusConnection>
#include <QString>

class QAbstractSpinBox;
class QEvent;
class QKeyEvent;
class QLabel;
class QObject;
class QToolBar;
class QToolButton;
class QWidget;

// Every place where the application counts on what Qt does without promising it: private class and
// object names, the accessibility bridge's own connection, objects and key copies, events Qt sends
// of its own accord. Each was written for one Qt (Debian 12's 6.4, kWrittenForQt); built against
// another, each warns once at its first use that it was not checked there, and each warns once at
// run time when what it counts on is not there (the warnings begin "Lumenrake: Qt internals:").
// Each has a test that fails when a Qt update breaks it: tests/kit/ui/QtInternalsTest.cpp, and for
// the bridge's, which need a real accessibility bus, tests/app/shell/desktop/QtBridgeTest.cpp (the
// screen reader's tests beside it read what each brings about through the bridge).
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

// The path the bridge serves `iface` at on its connection, as a screen reader names the object.
QString bridgeObjectPath(QAccessibleInterface *iface);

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

// A label whose text can be selected lays its text out in a text control of its own (Qt's private
// QWidgetTextControl), which reports each change of its document to the bridge as a text change
// of the label: every new layout of the same text as well. Cuts those reports off; returns whether
// the label had such a control. Warns once when a label with selectable text has none.
bool quietLabelTextLayout(QLabel *label);

// The button a tool bar shows for the actions it has no room for (Qt's "qt_toolbar_ext_button");
// nullptr, with a warning once, when the tool bar has none.
QToolButton *toolBarOverflowButton(const QToolBar *toolbar);

// Disables `widget` as a disabled container disables what it holds. Qt keeps a widget's own
// request (setEnabled(false)) apart from its container's, as Qt::WA_ForceDisabled; this leaves
// that clear, so that a later request of its own still shows (disabledByItsOwnRequest). Warns once
// when setEnabled(false) does not mark the request.
void disableAsItsContainerWould(QWidget *widget);

// Whether `widget` was disabled by a request of its own rather than by a container's.
bool disabledByItsOwnRequest(const QWidget *widget);

// Qt's accessible object of a spin box (its private QAccessibleAbstractSpinBox) reads the box's
// value, range and step by name, from the box's properties "value", "minimum", "maximum" and
// "stepSize", and writes an assistive technology's new value to "value". A box without them (a time
// edit, whose value is its "time") reads as 0 in 0…0 whatever it shows, and a screen reader, which
// speaks a new value only when it differs from the last, says its first step and nothing after. A
// box that declares those properties (TimeField) is read through them: this says whether `box`'s
// accessible object reads them, and warns once when it does not.
bool spinBoxValueReadFromItsProperties(QAbstractSpinBox *box);

} // namespace QtInternals
