#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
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
