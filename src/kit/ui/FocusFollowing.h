#pragma once

class QApplication;

// Keeps the focused control in sight: whenever the focus moves to a widget inside a scroll area
// (by Tab from outside it, by a shortcut, by code), every scroll area around it scrolls it into
// view. Qt's scroll area does so only when Tab moves the focus between two of its own children.
// Installs itself once on `app`.
void keepFocusedWidgetsInView(QApplication &app);
