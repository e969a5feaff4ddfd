#pragma once

class QAbstractAnimation;
class QObject;
class QWidget;

// The side columns of a screen (the sidebar, an inspector) slide open and shut the same way: their
// maximum width runs between nothing and `width`, and at the end the column is shown or hidden
// and its width left free again. With motion reduced, a column that moves at all fades in or out
// where it stands instead.

// Notes that `column` is to end shown (`visible`) or hidden, and says whether that is a change:
// false when the column is already heading there (or, never asked before, already is so within
// `screen`), in which case nothing is to be done.
bool headColumnFor(QWidget *column, const QWidget *screen, bool visible);

// Starts the slide of `column` over `durationMs`, the column shown while it runs; the animation,
// a child of `parent`, deletes itself when it stops.
QAbstractAnimation *slideColumn(QWidget *column, int width, bool visible, int durationMs, QObject *parent);

// Starts the fade of `column` over `durationMs`, the column shown while it runs: its opacity runs
// between nothing and whole, and at the end the column is shown or hidden, without the effect.
// The animation, a child of `parent`, deletes itself when it stops; stopped early, the caller
// takes the effect off (setGraphicsEffect(nullptr)).
QAbstractAnimation *fadeColumn(QWidget *column, bool visible, int durationMs, QObject *parent);
