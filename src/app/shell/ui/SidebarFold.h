#pragma once

#include <QMetaObject>

#include <functional>

class QWidget;
class WindowState;

// Where the window is too narrow for the sidebar, the Today screen and the open inspector side by
// side, with everything of the Today screen whole (the day's date at its full size, what was
// achieved uncut, every row's controls), the sidebar folds away while the inspector is open rather
// than squeezing the Today screen, and the sidebar is one click away (its toolbar button closes
// the inspector again). Whether there is room is decided as the inspector opens on Today (or the
// sidebar or Today comes back beside it); a narrower window or a fuller summary folds it then too.
// Widening the window leaves it folded: coming back, it would take its width from the titles and
// cut again what the wider window showed whole. Folded, the sidebar shows over the screen while
// it has the keys (F6), and goes again once they go elsewhere in the window.
class SidebarFold
{
public:
    // The sidebar's `column`, first in the row of `central` in `window`, shown as `state` says
    // beside an inspector `inspectorWidth` wide; `wholeScreenWidth` is the width the Today screen
    // needs to show whole.
    SidebarFold(QWidget &window, WindowState &state, QWidget &central, QWidget *column, int inspectorWidth,
                std::function<int()> wholeScreenWidth);
    ~SidebarFold();
    SidebarFold(const SidebarFold &) = delete;
    SidebarFold &operator=(const SidebarFold &) = delete;

    // Whether the sidebar gives its room to the Today screen beside the open inspector.
    bool isFolded() const { return m_folded; }
    // Whether the folded sidebar shows over the screen, for the keyboard focus it has.
    bool isOverScreen() const { return m_overScreen; }

    // Folds, unfolds, shows or hides the column as the state and the window's width say.
    void sync();
    // The same, as the window's width or the Today screen's needs change: true when the sidebar
    // folded or unfolded.
    bool refold();
    // Brings a sidebar out of view back for the keys: a hidden one as its toolbar button does, a
    // folded one over the screen. True when it was hidden and the state now shows it.
    bool showForTheKeys();

    // Slides a side column of `window` (the sidebar, an inspector) open to `target` or shut, or
    // shows or hides it at once where motion is reduced or the window does not show.
    static void animateWidth(QWidget *column, int target, bool visible, QWidget &window);

private:
    // Puts the folded sidebar over the screen, or back in its place.
    void setOverScreen(bool over);
    void placeOverScreen();

    QWidget &m_window;
    WindowState &m_state;
    QWidget &m_central;
    QWidget *m_column;
    int m_inspectorWidth;
    std::function<int()> m_wholeScreenWidth;
    bool m_folded = false;
    bool m_overScreen = false;
    // Whether the last sync() found the inspector open on Today beside a shown sidebar, so that
    // the next one knows whether the inspector has just opened there.
    bool m_besideTheInspector = false;
    QMetaObject::Connection m_followFocus;
};
