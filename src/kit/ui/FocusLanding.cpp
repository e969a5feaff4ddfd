/*
 * Walks the window's focus chain from the leaving widget, first forward and then backward, and
 * returns the first widget that passes one shared test, so a following stop wins over a nearer
 * preceding one.
 */
#include "FocusLanding.h"

#include <QWidget>

namespace {

bool landsHere(QWidget *candidate, QWidget *leaving, QWidget *scope)
{
    QWidget *window = leaving->window();
    // Visibility is asked relative to the window, so the answer holds even while the window itself
    // is hidden.
    return candidate != window && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()
        && candidate->isEnabled() && scope->isAncestorOf(candidate) && !leaving->isAncestorOf(candidate)
        && candidate != leaving && candidate->isVisibleTo(window);
}

} // namespace

QWidget *showingTabStopBeside(QWidget *leaving, QWidget *scope)
{
    if (!leaving || !scope)
        return nullptr;
    for (QWidget *w = leaving->nextInFocusChain(); w && w != leaving; w = w->nextInFocusChain()) {
        // Once round the window's chain and back to its start: nothing follows within the scope.
        if (w == leaving->window())
            break;
        if (landsHere(w, leaving, scope))
            return w;
    }
    for (QWidget *w = leaving->previousInFocusChain(); w && w != leaving; w = w->previousInFocusChain()) {
        if (w == leaving->window())
            break;
        if (landsHere(w, leaving, scope))
            return w;
    }
    return nullptr;
}
