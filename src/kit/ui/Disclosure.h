#pragma once

class QAbstractButton;

// A button that opens and closes the part below it (a section's header): a push button that is
// expandable, and expanded as setDisclosureExpanded says. Call makeDisclosure once, when the button
// is made. Each later change of the state goes to the accessibility bus as
// "object:state-changed:expanded", which a screen reader speaks for the focused header.
void makeDisclosure(QAbstractButton *button);
void setDisclosureExpanded(QAbstractButton *button, bool expanded);
