#pragma once

class AccessibilityEventFilter;
class QAccessibleEvent;

// What the windows tell the accessibility bridge while an import holds the store and as they take
// its records in. A screen reader that hears more than it can read at once drops what it cannot
// read in time (Orca prunes its queue on a flood), and the import's result, spoken once the
// windows have settled, went with the rest. Three kinds of change were most of it:
//
// - Enabled states. The lock-out flips every control of the windows (and what a disabled scroll
//   area holds: its viewport and scroll bars; and the parts a control is made of, a spin box's
//   field, which a screen reader meets as objects of their own), and the screens flip their own
//   panels and buttons while the store is held; each flips back when the import ends, two events
//   per widget each way. From the hold until the window has settled after the release, a change
//   of a widget's enabled state is not told, and once settled each control whose state then
//   differs from before the hold is told once; a control made meanwhile is read as it is (below).
// - What the screens make of the records taken in: every new row of a screen (each of its labels,
//   fields and buttons named, described and shown), more than a thousand events on the project
//   screen over years of records. No screen reader knows those widgets yet, so nothing it holds
//   goes stale if their making goes untold: a widget made from the hold until the window has
//   settled tells nothing until it has come into view once (a row made in the last turn shows in
//   the next), and is read as it is when the screen reader comes to it. The focus, windows and
//   notifications are told all the same.
// - The screens' refreshes of what was there: each sets the names and descriptions of its rows
//   again, and Qt tells every set, changed or not (hundreds on the routine and tag screens). From
//   the hold until the window has settled, a name or description set on a widget that was there is
//   told only when it differs from the last one told.
//
// Whoever asks meanwhile reads everything as it is. Every other change (focus, what shows or goes
// of the widgets that were there, a label's new text) is told as it comes.
//
// Its filter sits in the chain of the accessibility events, above the one that holds a field's
// caret until its focus is told (installAccessibilityHooks, AccessibilityHooks.h), and passes
// every event on but from begin() until the window has settled. ImportLockout begins it as it
// holds and ends it as it releases.
class ImportTold
{
public:
    // Its filter, one for the process, which the application's hooks put in the chain.
    static AccessibilityEventFilter &filter();
    // From now on: notes what each control of the windows shown reads as, and which widgets are
    // there, and keeps from the bridge what it need not be told.
    static void begin();
    // Once the event loop has nothing left to do (the window's refresh after the release done), or
    // two turns later in a loop that never waits (one that only processes what is there, as a
    // test's does): tells what changed, and tells everything again as it comes but the widgets made
    // meanwhile that are still to show.
    static void endWhenSettled();
    // The same at once.
    static void end();
    // Tells everything as it comes from now on, whatever was held.
    static void stop();
    // Whether `event` goes on to the bridge now; a name or description it lets pass is noted as the
    // last told.
    static bool passesOn(QAccessibleEvent *event);
};
