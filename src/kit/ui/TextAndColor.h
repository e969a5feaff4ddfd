#pragma once

#include "kit/ThemeTokens.h"

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The colours and texts of plain widgets: a theme colour at an opacity, a widget's text colour, a
// user's text on a button or menu entry, a symbol in a label and a stored value in a field.

// A theme colour at an opacity (the opacity multiplies the colour's own).
QColor themeColor(ThemeColor token, double opacity = 1.0);

// Draws a widget's text (QLabel and the like) in a colour.
void setTextColor(QWidget *widget, const QColor &color);

// A user's text (a tag's or a calendar's name) as the text of a button or a menu entry: there a
// single "&" marks a mnemonic (and makes a shortcut of it), so each is doubled to show as typed.
QString plainMnemonicText(const QString &text);

// A symbol drawn in one colour, `size` pixels square, into a label; an empty name clears it.
void setSymbol(QLabel *label, const QString &symbolName, int size, const QColor &color);

// Shows a stored value (a title, a name) in a one-line field from its beginning. QLineEdit puts
// the cursor after a text it is given, and scrolls a text longer than the field to its end: the
// field then showed the end of a long name and hid its start. Only for a value set from outside;
// what the user types keeps its cursor. A field that already shows the value is left alone, so
// that a refresh while the user types does not move the cursor (a value longer than the field's
// maximum length counts as shown when the field holds its beginning).
void showStoredText(QLineEdit *field, const QString &text);
