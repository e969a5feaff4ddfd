#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// A window manager adds a frame (title bar and borders) around a window once it shows, so a window
// sized to the screen's free area reaches past it by the frame: the title bar pushes its bottom off
// screen. The frame is known only after the window manager has taken the window, so a window is
// sized first for a frame of about this size, and fitted again once its real frame is known.
namespace FrameOnScreen {

// About the frame of a common desktop's window manager: a title bar with a thin border all round.
inline constexpr QMargins kFrameEstimate{4, 40, 4, 8};

// The frame around `window`: its real one once the window has been exposed (the window manager has
// framed it by then; none without a window manager), the estimate before. The real one is the frame
// the window manager says it drew, read from the X server, where it says so; elsewhere Qt's client
// and frame geometries, with the estimate while they disagree (a margin below zero).
QMargins marginsOf(const QWidget &window);

// The client size a window asks for before it shows: `preferred`, within `room` (the screen's free
// area) less the estimated frame, and never below `minimum`.
QSize initialClientSize(QSize preferred, QSize minimum, const QRect &room, const QMargins &frame = kFrameEstimate);

// The client geometry that puts a window's whole frame within `room`. The client size is `wanted`
// (its size now where the window asks for no other) within the room less `frame`, and never below
// `minimum`; the frame is then moved the least way into the room, and where it is larger than the
// room its top left corner (the title bar, by which it is moved) stays in the room.
QRect clientWithin(const QRect &client, QSize wanted, const QMargins &frame, QSize minimum, const QRect &room);

// Keeps the whole of `window`'s frame on its screen's free area each time it shows: once it is
// exposed (the window manager has framed it by then, so its frame is known) it is made smaller, not
// below its minimum size, and moved where its frame would reach past that area. A window that shows
// for the first time is given `preferred` (where not empty) within that area, now that the real
// frame is known, rather than a size reckoned from the estimate. Lives as long as `window`.
void keep(QWidget *window, QSize preferred = {});

} // namespace FrameOnScreen
