#pragma once

// A connection of the harness's own to an X server, for the measures that watch the application's
// windows from outside: the atoms and properties they read, and the window manager's ping
// (_NET_WM_PING), which a window answers on the thread that draws it when that thread next turns
// its event loop, so that the time to an answer is how long the window could not answer its user.
// Internal to the harness.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

namespace bench {

class DisplayConnection
{
public:
    // Listens on the root window for `rootEvents` besides its structure, which is where a window's
    // answers to a ping go (to whoever listens there, the window manager when there is one).
    explicit DisplayConnection(const QString &display, uint32_t rootEvents = 0);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection &) = delete;
    DisplayConnection &operator=(const DisplayConnection &) = delete;

    bool isOpen() const;
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    int descriptor() const { return xcb_get_file_descriptor(m_connection); }

    xcb_atom_t atom(const char *name);
    // Up to `longs` 32-bit units of a window's property of `type`; empty when it has none.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs = 1024);

    // Asks `window` whether it is there, the answer numbered `number`.
    void ping(xcb_window_t window, uint32_t number);
    // The number of the ping `event` answers, when it is such an answer. Does not free the event.
    std::optional<uint32_t> pingAnswered(const xcb_generic_event_t *event) const;

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_ping = XCB_NONE;
};

} // namespace bench
