#pragma once

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

// A laptop's screen under a window manager, for the desktop tests: the private screen (1366 × 800)
// less a panel's 32 px at the bottom, which startPrivateWindowManager(kLaptopPanel) keeps free,
// leaves the common 1366 × 768 free for windows.
constexpr QMargins kLaptopPanel(0, 0, 0, 32);
constexpr QRect kLaptopFreeArea(0, 0, 1366, 768);

template<typename T>
using FrameXcbReply = std::unique_ptr<T, decltype(&std::free)>;

// Where the X server shows a window: its own rectangle and that of the frame the window manager
// put around it (the window's ancestor just below the root), both on the root window.
struct PlacedOnTheServer
{
    QRect client;
    QRect frame;
};

inline std::optional<PlacedOnTheServer> placedOnTheServer(const QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t *connection = x11->connection();
    const auto own = xcb_window_t(window->winId());
    xcb_window_t top = own;
    xcb_window_t root = XCB_NONE;
    for (;;) {
        const FrameXcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr), &std::free);
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == tree->root)
            break;
        top = tree->parent;
    }
    const FrameXcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, own, root, 0, 0), nullptr),
        &std::free);
    const FrameXcbReply<xcb_get_geometry_reply_t> client(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, own), nullptr), &std::free);
    const FrameXcbReply<xcb_get_geometry_reply_t> frame(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, top), nullptr), &std::free);
    if (!origin || !client || !frame)
        return std::nullopt;
    const int border = frame->border_width;
    return PlacedOnTheServer{QRect(origin->dst_x, origin->dst_y, client->width, client->height),
                             QRect(frame->x, frame->y, frame->width + 2 * border, frame->height + 2 * border)};
}
