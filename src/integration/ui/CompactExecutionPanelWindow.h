#pragma once

#include "integration/CompactExecutionPanelController.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class CompactExecutionPanelView;

// The floating panel's window: a frameless tool window of fixed size that stays above other
// windows, on every workspace where the window manager allows it, out of taskbars and pagers, and
// never takes the focus or activates Lumenrake, neither when it shows nor when its buttons are
// clicked (activating the application would hide the panel under the user's click). Dragging its
// background moves it; where the user leaves it is kept in the settings file under
// "Lumenrake.CompactExecutionPanel" and restored when the window is next created. On Wayland the
// compositor places and stacks it. While it is hidden, its content waits until it shows.
class CompactExecutionPanelWindow : public QWidget, public CompactPanelSurface
{
    Q_OBJECT
public:
    static constexpr const char *kGeometryKey = "Lumenrake.CompactExecutionPanel";

    // `settingsFile`: the settings file that keeps the panel's frame (the user's own settings).
    explicit CompactExecutionPanelWindow(QString settingsFile, QWidget *parent = nullptr);

    void setContent(const CompactExecutionPanelState &state, const CompactExecutionPanelActions &actions) override;
    void orderFront() override;
    void orderOut() override;

    CompactExecutionPanelView *view() const { return m_view; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void place();
    void keepOutOfTaskbarAndPager();
    void showOnAllWorkspaces();

    QString m_settingsFile;
    CompactExecutionPanelView *m_view = nullptr;
    // Set by a press on the background: the moves that follow are the user's and are kept.
    bool m_userMoving = false;
    // Where a drag the window system could not take over grabbed the window, for moving it here.
    std::optional<QPoint> m_manualGrab;
    // The content given while the window was hidden, shown as it next shows.
    std::optional<std::pair<CompactExecutionPanelState, CompactExecutionPanelActions>> m_waitingContent;
};
