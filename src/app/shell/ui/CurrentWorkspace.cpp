#include "CurrentWorkspace.h"

#include "kit/ui/X11Properties.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <optional>

namespace {

std::optional<uint32_t> workspaceCardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const auto values = x11Values(connection, window, property, XCB_ATOM_CARDINAL, 1);
    if (!values || values->empty())
        return std::nullopt;
    return values->front();
}

} // namespace

bool moveToCurrentWorkspace(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window.windowHandle())
        return false;
    // Only existing atoms: a window manager that keeps workspaces has made them.
    const xcb_atom_t current = x11Atom(connection, "_NET_CURRENT_DESKTOP", true);
    const xcb_atom_t onWorkspace = x11Atom(connection, "_NET_WM_DESKTOP", true);
    if (current == XCB_ATOM_NONE || onWorkspace == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t id = xcb_window_t(window.winId());
    const std::optional<uint32_t> here = workspaceCardinal(connection, root, current);
    const std::optional<uint32_t> there = workspaceCardinal(connection, id, onWorkspace);
    // 0xFFFFFFFF: on every workspace.
    if (!here || !there || *there == *here || *there == 0xFFFFFFFFu)
        return false;
    // Asked on the user's request (a tray, a launcher), not as the application's own idea.
    x11AskWindowManager(connection, id, onWorkspace, *here, 2);
    return true;
}
