#pragma once

class QWidget;

// The desktop's workspaces (virtual desktops), as an X11 window manager keeps them (EWMH): a window
// left on another workspace is unmapped there, and Qt defers activating a window that is not
// mapped until it is, so asking Qt to bring it forward does nothing the user can see. The window
// is brought to the workspace the user is on instead, as the desktop's own activation from a tray
// or a launcher brings a window to the user (xfwm4's and mutter's default): the user stays among
// the windows they were working with, and the tray item, the launcher and the window meet where
// the click was.
//
// Asks the window manager to move `window` to the current workspace when it is on another one
// (not on every workspace). True when it asked; false where there is nothing to ask (another
// platform, no window manager that keeps workspaces, the window already there or not made yet).
bool moveToCurrentWorkspace(QWidget &window);
