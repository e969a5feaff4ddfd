#include "CurrentWorkspace.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using WorkspaceReply = std::unique_ptr<void, decltype(&std::free)>;

xcb_atom_t workspaceAtom(xcb_connection_t *connection, const char *name)
{
    // Only existing atoms: a window manager that keeps workspaces has made them.
    const WorkspaceReply reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? static_cast<xcb_intern_atom_reply_t *>(reply.get())->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<uint32_t> workspaceCardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const WorkspaceReply reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    auto *value = static_cast<xcb_get_property_reply_t *>(reply.get());
    if (!value || value->format != 32 || xcb_get_property_value_length(value) < int(sizeof(uint32_t)))
        return std::nullopt;
    return *static_cast<const uint32_t *>(xcb_get_property_value(value));
}

} // namespace

bool moveToCurrentWorkspace(QWidget &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window.windowHandle())
        return false;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t current = workspaceAtom(connection, "_NET_CURRENT_DESKTOP");
    const xcb_atom_t onWorkspace = workspaceAtom(connection, "_NET_WM_DESKTOP");
    if (current == XCB_ATOM_NONE || onWorkspace == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t id = xcb_window_t(window.winId());
    const std::optional<uint32_t> here = workspaceCardinal(connection, root, current);
    const std::optional<uint32_t> there = workspaceCardinal(connection, id, onWorkspace);
    // 0xFFFFFFFF: on every workspace.
    if (!here || !there || *there == *here || *there == 0xFFFFFFFFu)
        return false;
    // A mapped window asks by a client message to the root (a window manager ignores changes of
    // the property itself); source 2: on the user's request (a tray, a launcher), not the
    // application's own idea.
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = onWorkspace;
    message.data.data32[0] = *here;
    message.data.data32[1] = 2;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    return true;
}
