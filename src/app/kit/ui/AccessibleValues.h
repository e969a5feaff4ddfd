#pragma once

#include <QString>

class QComboBox;
class QLabel;

// A widget that shows a value under a heading (a figure, a note, a picker's choice) is named by
// its heading, and assistive technologies get the value itself as the text to announce.
//
// Without this a label named after its heading is read as the heading alone (the name replaces
// its text), and on Linux a combo box is named by its current choice whatever its accessible name
// says, so a reader says "明日へ送る" where it should say "扱い, 明日へ送る". Call once, when the
// widget is made, before anything asks for its accessible interface.
void nameValueWidget(QLabel *label, const QString &heading);
void nameValueWidget(QComboBox *picker, const QString &heading);
