#pragma once

#include "kit/WindowState.h"

#include <QWidget>

class CapsuleLabel;
class DayState;
class ExecutionOrder;

// `TaskInsertionTarget`: the thin zone in front of a task row (or after the last one) where a
// dragged task row can be dropped. While a drag is over it, it grows and shows a blue insertion
// line with "ここに移動". A drop hands the dragged text and the zone's position to the execution
// order's reorder operation.
//
// The highlighted zone is the window state's `activeDropTarget`, shared by all zones, so at most
// one shows its line. Qt sends no leave after a drop, so the zone clears its own highlight after
// every drop, taken or refused.
class DropZone : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRestingHeight = 12;
    static constexpr int kActiveHeight = 24;

    DropZone(DayState &day, ExecutionOrder &order, WindowState &window, const TaskDropTarget &target,
             QWidget *parent = nullptr);

    const TaskDropTarget &target() const { return m_target; }
    // Whether the window state's active drop target is this zone.
    bool isActive() const;
    // Shows or hides the insertion line after the active target changed.
    void updateHighlight();

Q_SIGNALS:
    // The active target changed through this zone; the other zones update their highlight.
    void activeTargetChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setActiveTarget(std::optional<TaskDropTarget> target);
    void placeLabel();

    DayState &m_day;
    ExecutionOrder &m_order;
    WindowState &m_window;
    TaskDropTarget m_target;
    CapsuleLabel *m_label;
    bool m_shownActive = false;
};
