#pragma once

class QAccessibleInterface;
class QLabel;
class QObject;
class QString;
class QWidget;

// The accessible objects the kit gives the widgets it marks (a value under a heading, a
// notification, a message line, a list, a holder that passes the focus to its list, a
// disclosure), made by Qt's accessibility through valueWidgetAccessible, which the application's
// accessibility hooks install (AccessibilityHooks.h). The helpers that mark a widget are in the
// header of their concern: AccessibleNaming.h, Announcements.h, AccessibleLists.h, Disclosure.h.

// The marks, as properties of the widget marked.
namespace AccessibleMarks {
inline constexpr char kValueWidget[] = "lumenrakeAccessibleValue";
inline constexpr char kNotification[] = "lumenrakeAccessibleNotification";
inline constexpr char kMessageLine[] = "lumenrakeAccessibleMessageLine";
inline constexpr char kList[] = "lumenrakeAccessibleList";
inline constexpr char kDisclosure[] = "lumenrakeAccessibleDisclosure";
inline constexpr char kFocusHolder[] = "lumenrakeAccessibleFocusHolder";
// A disclosure's state, which its object reads.
inline constexpr char kExpanded[] = "lumenrakeAccessibleExpanded";
} // namespace AccessibleMarks

QAccessibleInterface *valueWidgetAccessible(const QString &className, QObject *object);

// Marks `widget` with `mark` (one of AccessibleMarks); an object made for it before is made
// again, now through valueWidgetAccessible.
void markAccessibleWidget(QWidget *widget, const char *mark);

// Gives `value` the heading it is labelled by, which goes with it.
void linkValueToHeading(QLabel *value, QLabel *heading);
