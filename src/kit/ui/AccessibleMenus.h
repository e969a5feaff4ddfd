#pragma once

class QAccessibleInterface;
class QMenu;
class QObject;
class QString;
class QWidget;

// Lets a screen reader read the application's menus as they open (the name of a row's menu,
// "「経費精算」の操作", then its first item), through two mends of Qt 6.4's accessibility:
// - The open menus are listed among the application's windows. Qt leaves popups out of the
//   application's children, so a menu's parent (the application) does not count it among them, and
//   Orca takes it for a dead object: it speaks the focused item and never the menu's name.
// - A window that hands the keyboard to a popup and takes it back tells nothing. Qt reports every
//   focus change of a window as a change of its active state, and its AT-SPI bridge sends the
//   window's activation again (the window stays active meanwhile), which Orca speaks
//   ("Lumenrake フレーム") over the menu and again as it closes.
// One of the application's accessibility hooks (AccessibilityHooks.h), installed before the first
// window is shown; a later call makes the application's accessible object again.
void readMenusAsTheyOpen();

// The accessible object of a menu item that reads its description (describeFirstItemByTheMenu),
// made by Qt's accessibility through this factory, which the application's accessibility hooks
// install (AccessibilityHooks.h).
QAccessibleInterface *describedMenuItemAccessible(const QString &className, QObject *object);

// Gives the first item of `menu` (the one a menu opened from the keyboard starts on) the menu's
// accessible name as its description, so that a screen reader says what the menu is for as it
// opens: Orca speaks the focused item's description, never the name of the menu around it. The
// other items keep none, so that it is not said again on each of them. Nothing shows on screen.
// Call once the menu is filled and named, before it is shown.
void describeFirstItemByTheMenu(QMenu *menu);

// Once `menu` has closed, its items (those describeFirstItemByTheMenu marked) name `row`, the row
// it was opened on, as their parent, and a screen reader is told so; `row` null hands them back to
// the menu, as showing it again must. The menu itself hangs from the application, so a screen
// reader that moves from its item back to the row, or to a control in it, finds nothing in common
// but the application and speaks the window and every pane around the row before it; from an item
// within the row it speaks the row (or the control) alone. A closed menu is listed nowhere, so the
// item is read through no other path.
void leadMenuItemsToRow(QMenu *menu, QWidget *row);
