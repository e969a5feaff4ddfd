#pragma once

#include <QString>

#include <optional>

class QAbstractButton;
class QAccessibleInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QWidget;

// A widget that shows a value under a heading (a figure, a note, a picker's choice) reads as
// "heading, value" to a screen reader over AT-SPI, the way Orca reads it.
//
// Qt 6.4's Linux bridge carries neither a label's nor a combo box's `QAccessible::Value` text, and
// gives a label no text interface. Orca reads a label as its labelled-by relation and then its
// name, and a combo box as its labelled-by relation or name and then the text of its text
// interface. So a value label keeps its text as its name, gets the heading as the label it is
// labelled by, and offers its text through the text interface; a picker is named by its heading
// and offers its current choice through the text interface. Call once, when the widget is made,
// before anything asks for its accessible interface.
void nameValueWidget(QLabel *value, QLabel *heading);
void nameValueWidget(QComboBox *picker, const QString &heading);
// A picker made with nameValueWidget also says its new choice when it changes: Qt's bridge only
// sends a name change of the unchanged name and a selection change, which Orca reads as nothing
// new, so the choice goes out as a change of the picker's text as well, and, when the user moves
// it from the keyboard with its list closed, as its active descendant moving to the list's item of
// the new choice, which Orca speaks (it speaks no text change that no typed key caused).

// Sets the accessible name only when it differs, so that a refresh that changes nothing sends no
// event over the accessibility bus (QWidget::setAccessibleName announces every call).
void setAccessibleNameIfChanged(QWidget *widget, const QString &name);

// A field that holds its row's name (a project's, a routine's) is named after that text, as the
// row's buttons are, so that a screen reader tells one row's field from the next: 「営業」の名前 for
// the noun 名前, and the noun alone while the field is empty. The name follows every text the
// program sets while the field is not focused, and what the user typed once the focus leaves it; not
// while they type, since a screen reader speaks each new name of the focused field over the typing.
// Call once, when the field is made; the field is named at once.
void nameFieldAfterItsText(QLineEdit *field, const QString &noun);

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

// The accessible objects the functions here give (a value widget's, a notification's, a list's, a
// disclosure's, and a menu item's that reads its description), made by Qt's accessibility through
// these factories, which the application's accessibility hooks install (AccessibilityHooks.h).
QAccessibleInterface *valueWidgetAccessible(const QString &className, QObject *object);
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

// A widget that tells the user something by itself (a toast, an inline error, a banner asking a
// question) is a notification to assistive technologies, named by its accessible name or, for a
// label, by its text: Orca speaks a notification as it comes into view. Call once, when the widget
// is made.
void announceWhenShown(QWidget *widget);
// Speaks such a widget again when it says something new while it stays in view.
void announceAgain(QWidget *widget);

// A line that reports outcomes in place (an export's, a backup's or an import's result or error,
// the notifications' state): announced when shown, as above, and readable as its text.
// Call once, when the label is made.
void makeMessageLine(QLabel *line);
// Puts a message in a message line and carries it to assistive technologies each time, or, for no
// message (or an empty one), hides the line, which then says nothing. Qt 6.4's bridge announces a
// new name without the name itself, which leaves a screen reader with the text it had
// ("書き出し中…" after "書き出せませんでした: …" is on screen), so the change also goes out as a
// change of the line's text, old and new text included. A new message is spoken: the line comes
// into view, or is spoken again while in view; the same message again says nothing. While a box of
// the application holds the line's window (an import's box, which goes a few turns after the
// import's result comes), the line waits to be shown and spoken until the box has gone and its window
// is active again (a short while at most), once, with its text then: what the windows send as they settle would have a
// screen reader drop a notification that came before it.
void showMessage(QLabel *line, const std::optional<QString> &message);
// Speaks `text` at once, as a notification that comes into view, without showing anything: the
// confirmation of an action whose result a screen-reader user would otherwise not hear (a row
// that leaves the list with its task). `within` is the widget it speaks for.
void announce(QWidget *within, const QString &text);
// The same for something the user has just added by its title, a task or an item: 「title」を追加しました,
// as the other actions on a task are spoken ("「…」を開始しました"). The field it was typed into
// empties, and the list that takes it may hold it out of view.
void announceAdded(QWidget *within, const QString &title);
// The same for something deleted, which just leaves its list: 「title」を削除しました.
void announceDeleted(QWidget *within, const QString &title);
// The same for a name changed in place, whose field says nothing of the name it replaced:
// 「before」の名前を「after」に変更しました.
void announceRenamed(QWidget *within, const QString &before, const QString &after);

// A widget whose layout places the items of a list: a list to a screen reader, named by its
// accessible name. Its accessible children are the widgets of its layout whose role is a list
// item, in the layout's order, and nothing else, so that an item's index and the list's child
// count say "n of m"; anything else it holds (a drop gap, a spacer) stays out of the tree. A part
// that is not an item (a section below the list) belongs beside the list, not inside it. Call
// once, when the widget is made.
void makeAccessibleList(QWidget *list);

// A widget that holds a list and more (the sections beside it, the space below) and gives the list
// the focus on a click anywhere in it: `holder` hands the focus on to `list` (its focus proxy),
// and to a screen reader it is a grouping that neither takes nor has the focus. Qt counts a proxy's
// focus as the holder's own, so the unnamed holder would say it is focused whenever the list is,
// and a screen reader that looks for the focus from the window down (Orca as the window comes back
// from the tray) would find it before the list and say nothing. Call once, when both are made.
void passFocusToList(QWidget *holder, QWidget *list);

// A button that opens and closes the part below it (a section's header): a push button that is
// expandable, and expanded as setDisclosureExpanded says. Call makeDisclosure once, when the button
// is made. Each later change of the state goes to the accessibility bus as
// "object:state-changed:expanded", which a screen reader speaks for the focused header.
void makeDisclosure(QAbstractButton *button);
void setDisclosureExpanded(QAbstractButton *button, bool expanded);
