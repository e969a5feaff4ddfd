/*
 * Talks to an X server over a private xcb connection, looking up atoms, reading window properties
 * and exchanging pings with windows. The constructor connects, selects events on the root window
 * and interns the two atoms the ping needs; ping() sends a numbered message built from them, and
 * pingAnswered() recognises the reply among the events the caller reads from the connection.
 * Requests that need a reply block until it comes.
 */
#include "DisplayConnection.h"

#include <cstdlib>
#include <cstring>

namespace bench {

DisplayConnection::DisplayConnection(const QString &display, uint32_t rootEvents)
    : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
{
    // xcb_connect returns an object even on failure, so the destructor can disconnect it either
    // way. Leaving early keeps m_root at XCB_NONE, which isOpen() reports as closed.
    if (xcb_connection_has_error(m_connection))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const uint32_t mask = rootEvents | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    m_protocols = atom("WM_PROTOCOLS");
    m_ping = atom("_NET_WM_PING");
    xcb_flush(m_connection);
}

DisplayConnection::~DisplayConnection()
{
    xcb_disconnect(m_connection);
}

bool DisplayConnection::isOpen() const
{
    return m_root != XCB_NONE && !xcb_connection_has_error(m_connection);
}

xcb_atom_t DisplayConnection::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

QByteArray DisplayConnection::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, longs), nullptr);
    if (!reply)
        return {};
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    // xcb replies are malloc'ed and belong to the caller; the bytes were copied into `value`
    // first.
    std::free(reply);
    return value;
}

void DisplayConnection::ping(xcb_window_t window, uint32_t number)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_protocols;
    message.data.data32[0] = m_ping;
    message.data.data32[1] = number;
    message.data.data32[2] = window;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);
}

std::optional<uint32_t> DisplayConnection::pingAnswered(const xcb_generic_event_t *event) const
{
    // The top bit marks an event sent by another client, as a ping's answer is, so it is masked
    // off before the type is compared.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return std::nullopt;
    const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
    if (message->type != m_protocols || message->data.data32[0] != m_ping)
        return std::nullopt;
    return message->data.data32[1];
}

} // namespace bench
