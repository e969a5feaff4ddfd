#pragma once

class QWidget;

// Where the keyboard goes when the control that has it leaves with its part of a screen (a row's
// button as the row goes, a confirmation as it ends), so that Qt does not pass it on by itself to
// whatever comes next in the window, which may be a button that ends a sheet.

// The Tab stop nearest after `leaving` in its window's Tab order that shows, is enabled, lies
// within `scope` (a column of sections, not the footer beside it) and outside `leaving`; the
// nearest before it when none follows; null when `scope` holds none.
QWidget *showingTabStopBeside(QWidget *leaving, QWidget *scope);
