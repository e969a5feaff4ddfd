/*
 * Looks up atoms, reads window properties and posts client messages over Qt's own XCB connection.
 * The two lookups each wait for the server's answer, so a caller pays a round trip per call, while
 * the message is sent without waiting for a result.
 */
#include "X11Properties.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XCB hands over replies allocated with malloc, so they are released with free, also on an early
// return.
template<typename T>
using ServerReply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t x11Atom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    const ServerReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<std::vector<uint32_t>> x11Values(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                               xcb_atom_t type, uint32_t most)
{
    const ServerReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, most), nullptr),
        &std::free);
    // A missing property comes back as a reply of type none and format 0, so it fails here too. A
    // property that exists but is empty passes and gives an empty vector.
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / int(sizeof(uint32_t)));
}

void x11AskWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type, uint32_t value,
                         uint32_t source)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = value;
    message.data.data32[1] = source;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    // Requests wait in XCB's output buffer until it is flushed.
    xcb_flush(connection);
}
