#pragma once

#include <QString>

class QWidget;

// Speaks `text` as announce() does (Announcements.h), once the window of `within` has settled
// after a box of the application that held it (a sheet closed by the action being confirmed): no
// box holds it any more and it is the active window again, its focus given back. A screen reader
// speaks the window and its focus as they come back, cutting off whatever it was saying, and drops
// a notification that waits in its queue behind them; said after them, the confirmation is heard
// in full after the control the keyboard is back on. When the window does not become active
// (another application has the keyboard), it is said after a short while all the same.
void announceOnceSettled(QWidget *within, const QString &text);
