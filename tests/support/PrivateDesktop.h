#pragma once

#include <QMargins>
#include <QString>

// Desktop services of the test process's own, so tests never reach the user's session and run the
// same on a machine without one (CI runs as root with no display and no session bus). Each is
// started once per process, lives as long as the process (and dies with it, even when the process
// crashes) and is found through the usual environment variable.

// A session bus from a dbus-daemon of its own, with a configuration that starts no services of
// the machine: a service exists on it only when a test registers one. Sets
// DBUS_SESSION_BUS_ADDRESS, so it must run before the process first uses the session bus. Returns
// the address, or an empty text when the daemon could not start.
QString startPrivateSessionBus();

// A virtual X server (Xvfb) on a display number it chooses itself, so parallel test processes
// never collide. Sets DISPLAY and returns it (":<n>"), or an empty text when it could not start.
QString startPrivateDisplay();

// The accessibility bus of the private session bus (Debian's at-spi2-core), for tests that read
// the window as a screen reader does. Starts the launcher and returns once it owns org.a11y.Bus on
// the session bus (the bus is ready then). Returns false when it could not start or never came up.
bool startPrivateAccessibilityBus();

// A window manager on the private display (Debian's openbox), for tests of what a user's desktop
// adds to a window: it frames each window with a title bar and borders, and keeps `reserved` of
// the screen's edges free of windows, as a desktop's panels do, so that the screen's available
// geometry is the screen less `reserved`. Starts it and returns at once: it is ready when the root
// window's work area (_NET_WORKAREA) is the screen less `reserved`, which the caller waits for.
// Returns false when it could not start. Once per process.
bool startPrivateWindowManager(const QMargins &reserved);
