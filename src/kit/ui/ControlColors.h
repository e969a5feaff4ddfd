#pragma once

#include <QColor>

// The theme's colours of the controls themselves (buttons, fields, switches, overlays): the shades
// the platform's controls use, beside the named colours of `DesignSystem.h`. Widgets take every
// colour from one of the two, never a literal of their own.
namespace AppTheme {

const QColor &onAccent();          // text and symbols on an accent fill: white
const QColor &controlBorder();     // a bordered button's edge: black at opacity 0.20
const QColor &controlPressed();    // a bordered button while pressed: #E8E8E8
const QColor &accentPressed();     // a prominent button while pressed: #1565C0
const QColor &disabledText();      // black at opacity 0.25
const QColor &disabledFill();      // a disabled prominent button: black at opacity 0.20
const QColor &link();              // a text link: #0068DA
const QColor &textSelection();     // selected text in a field: #B3D7FF
const QColor &disabledFieldFill(); // a disabled field: #F6F6F6
const QColor &segmentBorder();     // the chosen segment's edge: black at opacity 0.12
const QColor &toastFill();         // the toast's capsule: white at opacity 0.92
const QColor &cardShadow();        // the drop shadow of a raised card: black at opacity 0.10
const QColor &switchTrackOff();    // a switch's track while off: black at opacity 0.16
// The keyboard focus mark: #00286E, at least 3:1 against white, the light tints and the accent
// fill of a prominent button alike.
const QColor &focusRing();

} // namespace AppTheme
