#pragma once

class QWidget;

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
