#pragma once

// The reverse-DNS application id, the one name by which the desktop links the window, its
// notifications and its menu entry: the window's desktop file name, the notifications'
// "desktop-entry" hint, and (read from this line by the build) the names of the installed desktop
// entry, AppStream metadata and icon.
inline constexpr const char kApplicationId[] = "app.lumenrake.Lumenrake";
