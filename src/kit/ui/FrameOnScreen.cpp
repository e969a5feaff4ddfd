#include "FrameOnScreen.h"

#include "X11Properties.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The frame the window manager says it drew around `window` (_NET_FRAME_EXTENTS: left, right, top,
// bottom), read from the X server now. Qt's own idea of the frame is read once after each
// configure notification and kept by the widget until it next moves or is resized: when the
// window was configured before the window manager took it, that copy stays at no frame at all,
// and a window sized to the screen by it reached past the screen by its borders. None on another
// platform, or where the window manager does not say.
std::optional<QMargins> frameTheWindowManagerDrew(const QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return std::nullopt;
    const xcb_atom_t atom = x11Atom(connection, "_NET_FRAME_EXTENTS", true);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto extents = x11Values(connection, xcb_window_t(window.winId()), atom, XCB_ATOM_CARDINAL, 4);
    if (!extents || extents->size() != 4)
        return std::nullopt;
    const std::vector<uint32_t> &value = *extents;
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

// Moves `span` (its start and length) the least way into [roomStart, roomStart + roomLength); a span
// longer than the room starts where the room does.
int startWithin(int start, int length, int roomStart, int roomLength)
{
    const int last = roomStart + roomLength - length;
    return last < roomStart ? roomStart : std::clamp(start, roomStart, last);
}

// Follows one window: armed when it shows, it fits the window at the first expose that follows.
class FrameKeeper final : public QObject
{
public:
    FrameKeeper(QWidget *window, QSize preferred)
        : QObject(window)
        , m_window(window)
        , m_preferred(preferred)
    {
        window->installEventFilter(this);
        if (window->isVisible())
            arm();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show)
                arm();
            else if (event->type() == QEvent::Hide)
                m_armed = false;
        } else if (watched == m_handle && event->type() == QEvent::Expose && m_armed && m_handle->isExposed()) {
            m_armed = false;
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void arm()
    {
        m_armed = true;
        QWindow *handle = m_window->windowHandle();
        if (handle == m_handle)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (m_handle)
            m_handle->installEventFilter(this);
    }

    void fit()
    {
        const QScreen *screen = m_window->screen();
        if (!screen || m_window->isMaximized() || m_window->isFullScreen())
            return;
        const QRect client = m_window->geometry();
        const QMargins margins = FrameOnScreen::marginsOf(*m_window);
        // The size asked for at the first show, now that the frame is known; afterwards the size the
        // user left it at.
        const QSize preferred = std::exchange(m_preferred, QSize());
        const QSize wanted = preferred.isValid() ? preferred.boundedTo(m_window->maximumSize()) : client.size();
        const QRect fitted = FrameOnScreen::clientWithin(client, wanted, margins, m_window->minimumSize(),
                                                         screen->availableGeometry());
        if (fitted != client)
            m_window->setGeometry(fitted);
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    QSize m_preferred;
    bool m_armed = false;
};

} // namespace

namespace FrameOnScreen {

QMargins marginsOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    if (!handle || !handle->isExposed())
        return kFrameEstimate;
    if (const std::optional<QMargins> drawn = frameTheWindowManagerDrew(window))
        return *drawn;
    const QRect client = window.geometry();
    const QRect frame = window.frameGeometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    // While the window manager is still framing or moving the window, Qt may hold the client's new
    // place against the frame's old one; the difference is then no frame at all (negative, and a
    // room less such a "frame" wider than the screen). The estimate serves until the two agree.
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return kFrameEstimate;
    return margins;
}

QSize initialClientSize(QSize preferred, QSize minimum, const QRect &room, const QMargins &frame)
{
    return preferred.boundedTo(room.marginsRemoved(frame).size()).expandedTo(minimum);
}

QRect clientWithin(const QRect &client, QSize wanted, const QMargins &frame, QSize minimum, const QRect &room)
{
    const QSize size = wanted.boundedTo(room.marginsRemoved(frame).size()).expandedTo(minimum);
    const QSize outer = size.grownBy(frame);
    const QPoint frameTopLeft = client.topLeft() - QPoint(frame.left(), frame.top());
    const QPoint placed(startWithin(frameTopLeft.x(), outer.width(), room.left(), room.width()),
                        startWithin(frameTopLeft.y(), outer.height(), room.top(), room.height()));
    return {placed + QPoint(frame.left(), frame.top()), size};
}

void keep(QWidget *window, QSize preferred)
{
    new FrameKeeper(window, preferred);
}

} // namespace FrameOnScreen
