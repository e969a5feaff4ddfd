#include "CompactExecutionPanelWindow.h"

#include "integration/ui/CompactExecutionPanelView.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/X11Properties.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

CompactExecutionPanelWindow::CompactExecutionPanelWindow(QString settingsFile, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_settingsFile(std::move(settingsFile))
{
    setObjectName(QStringLiteral("compactPanelWindow"));
    setWindowTitle(QStringLiteral("実行中のタスク"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the main window quits Lumenrake even while the panel is up.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The panel shows only while Lumenrake is inactive, and Qt shows no tool tips for inactive
    // windows unless told to: without this the help texts of its buttons never appear.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = flushColumn(this);
    m_view = new CompactExecutionPanelView(this);
    layout->addWidget(m_view);
    setFixedSize(CompactExecutionPanelView::kWidth, CompactExecutionPanelView::kHeight);
    place();
}

void CompactExecutionPanelWindow::place()
{
    const QRect stored = QSettings(m_settingsFile, QSettings::NativeFormat).value(QLatin1String(kGeometryKey)).toRect();
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    const std::optional<QPoint> origin = compactPanelOrigin(
        stored.isValid() ? std::optional<QRect>(stored) : std::nullopt, areas,
        primary ? std::optional<QRect>(primary->availableGeometry()) : std::nullopt);
    if (origin) {
        move(*origin);
    } else if (const QScreen *own = screen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(own->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CompactExecutionPanelWindow::setContent(const CompactExecutionPanelState &state,
                                             const CompactExecutionPanelActions &actions)
{
    // The elapsed time changes every second, and each new text goes out to a screen reader: while
    // the panel is away, the newest content waits for it to show.
    if (!isVisible()) {
        m_waitingContent = {state, actions};
        return;
    }
    m_waitingContent.reset();
    m_view->setContent(state, actions);
}

void CompactExecutionPanelWindow::orderFront()
{
    if (!isVisible()) {
        if (m_waitingContent) {
            m_view->setContent(m_waitingContent->first, m_waitingContent->second);
            m_waitingContent.reset();
        }
        keepOutOfTaskbarAndPager();
        show();
        showOnAllWorkspaces();
    }
    raise();
}

void CompactExecutionPanelWindow::orderOut()
{
    m_userMoving = false;
    m_manualGrab.reset();
    hide();
}

void CompactExecutionPanelWindow::keepOutOfTaskbarAndPager()
{
    // The panel is a part of Lumenrake's, not a window to switch to: a taskbar or a pager that
    // listed it would show "実行中のタスク" as a second application window whenever the main
    // window is away. Qt has no flag for it on X11, so the hints go into the window's state
    // while it is unmapped, where the window manager reads them as it maps the window (and from
    // where Qt's own states, "above" among them, are added to them). A window manager clears the
    // state when the window is withdrawn, so this runs before every showing.
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t window = xcb_window_t(winId());
    const xcb_atom_t state = x11Atom(connection, "_NET_WM_STATE", false);
    const xcb_atom_t hints[] = {x11Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR", false),
                                x11Atom(connection, "_NET_WM_STATE_SKIP_PAGER", false)};
    if (state == XCB_ATOM_NONE || hints[0] == XCB_ATOM_NONE || hints[1] == XCB_ATOM_NONE)
        return;
    // Whatever the state holds already stays.
    std::vector<xcb_atom_t> atoms = x11Values(connection, window, state, XCB_ATOM_ATOM, 1024)
                                        .value_or(std::vector<uint32_t>{});
    for (const xcb_atom_t hint : hints) {
        if (std::find(atoms.begin(), atoms.end(), hint) == atoms.end())
            atoms.push_back(hint);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.data());
    xcb_flush(connection);
}

void CompactExecutionPanelWindow::showOnAllWorkspaces()
{
    // Qt has no flag for it: on X11 the window asks the window manager for every desktop
    // (_NET_WM_DESKTOP 0xFFFFFFFF, by a client message since the window is mapped). Elsewhere the
    // compositor decides.
    xcb_connection_t *connection = x11Connection();
    if (!connection || !windowHandle())
        return;
    const xcb_atom_t desktop = x11Atom(connection, "_NET_WM_DESKTOP", false);
    if (desktop == XCB_ATOM_NONE)
        return;
    // 0xFFFFFFFF: every desktop; asked as the application's own idea.
    x11AskWindowManager(connection, xcb_window_t(winId()), desktop, 0xFFFFFFFFu, 1);
}

void CompactExecutionPanelWindow::mousePressEvent(QMouseEvent *event)
{
    // Presses on the buttons never reach here; a press on the background starts a move.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_userMoving = true;
    if (!windowHandle() || !windowHandle()->startSystemMove())
        m_manualGrab = event->position().toPoint();
    event->accept();
}

void CompactExecutionPanelWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_manualGrab)
        return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *m_manualGrab);
    event->accept();
}

void CompactExecutionPanelWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_manualGrab.reset();
    QWidget::mouseReleaseEvent(event);
}

void CompactExecutionPanelWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!m_userMoving || !isVisible())
        return;
    QSettings(m_settingsFile, QSettings::NativeFormat).setValue(QLatin1String(kGeometryKey), QRect(pos(), size()));
}
