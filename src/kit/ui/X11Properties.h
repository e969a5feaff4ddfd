#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

// The X server Qt talks to, or none on another platform (Wayland, offscreen).
xcb_connection_t *x11Connection();

// The atom `name`. With `onlyIfExists` it is none when the server has not made it yet: a property
// that only a window manager sets (its workspaces, its frames) is then not there to read.
xcb_atom_t x11Atom(xcb_connection_t *connection, const char *name, bool onlyIfExists);

// The 32-bit values of `property` on `window`, read from the server now, at most `most` of them;
// none when the window has no such property of `type`.
std::optional<std::vector<uint32_t>> x11Values(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                               xcb_atom_t type, uint32_t most);

// Asks the window manager to change `type` (_NET_WM_DESKTOP, …) of the mapped `window` with a
// client message to the root window, as a window manager ignores a mapped window's own changes
// of such properties. `source` is 1 for the application's own idea, 2 for the user's request (a
// tray, a launcher).
void x11AskWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type, uint32_t value,
                         uint32_t source);
