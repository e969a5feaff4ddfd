/*
 * Takes a dragged task row dropped at one position of the list and marks that position while the
 * drag is over it. The lit position lives in the shared window state, while m_shownActive records
 * what this widget currently draws. The drag handlers change only the shared state, through
 * setActiveTarget and its signal. None of them calls updateHighlight, so whoever handles the
 * signal has to call it for this zone as well as for the others.
 */
#include "DropZone.h"

#include "app/today/TodayDropTargeting.h"
#include "engine/DayState.h"
#include "engine/ExecutionOrder.h"
#include "kit/WindowState.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "model/TextHelpers.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>

DropZone::DropZone(DayState &day, ExecutionOrder &order, WindowState &window, const TaskDropTarget &target,
                   QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_order(order)
    , m_window(window)
    , m_target(target)
    , m_label(new CapsuleLabel(7, 3, this))
{
    // The end zone stands in front of no task, so it has a fixed name; the others are told apart
    // by their task's id.
    setObjectName(target.kind == TaskDropTarget::Kind::end ? QStringLiteral("dropZone.end")
                                                           : QStringLiteral("dropZone.") + uuidText(target.taskID));
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kRestingHeight);
    m_label->setContent(QStringLiteral("ここに移動"), {}, AppTheme::blue(), themeColor(ThemeColor::blue, 0.12),
                        AppFonts::font(TextStyle::caption2, QFont::DemiBold));
    m_label->hide();
}

bool DropZone::isActive() const
{
    return m_window.activeDropTarget() == m_target;
}

void DropZone::updateHighlight()
{
    const bool active = isActive();
    // Called for zones whose state did not change too; stopping here spares them a new height and
    // a repaint.
    if (active == m_shownActive)
        return;
    // Set before the height changes, because the resize calls placeLabel, which does nothing while
    // this is false.
    m_shownActive = active;
    setFixedHeight(active ? kActiveHeight : kRestingHeight);
    m_label->setVisible(active);
    placeLabel();
    update();
}

void DropZone::placeLabel()
{
    if (!m_shownActive)
        return;
    // The label is in no layout, so it has to be sized and placed by hand. In a zone 400 wide and
    // 24 high, a label of 80 by 18 goes to x = 400 - 18 - 80 = 302 and y = 3.
    m_label->adjustSize();
    m_label->move(width() - 18 - m_label->width(), (height() - m_label->height()) / 2);
}

void DropZone::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabel();
}

void DropZone::setActiveTarget(std::optional<TaskDropTarget> target)
{
    // The signal goes out only for a real change, so a repeated enter or a leave that alters
    // nothing costs the other zones no update.
    if (m_window.activeDropTarget() == target)
        return;
    m_window.setActiveDropTarget(std::move(target));
    Q_EMIT activeTargetChanged();
}

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // The zone lights up under a drag even on a closed day; the drop is refused then.
    event->acceptProposedAction();
    setActiveTarget(TodayDropTargeting::afterEnter(m_target));
}

void DropZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText() && m_day.canModifyToday())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The helper gets the shared target along with this zone's own, since the highlight may belong
    // to another zone by now.
    setActiveTarget(TodayDropTargeting::afterLeave(m_window.activeDropTarget(), m_target));
    event->accept();
}

void DropZone::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    const std::optional<QString> text = mime && mime->hasText() ? std::optional<QString>(mime->text()) : std::nullopt;
    // acceptsDrop has to refuse a missing text, because the branch dereferences it. The day is
    // asked again here, as it may have closed since the last move.
    if (TodayDropTargeting::acceptsDrop(m_day.canModifyToday(), text)) {
        m_order.reorder(*text, m_target);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    setActiveTarget(TodayDropTargeting::afterDrop(m_window.activeDropTarget(), m_target));
}

void DropZone::paintEvent(QPaintEvent *)
{
    if (!m_shownActive)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = AppTheme::blue();
    // At the active height of 24 the middle is 12: the dot spans x 18 to 25, and the line starts
    // at 33 and covers y 11 to 13. With the label at x = 302 the line ends at 294.
    const qreal mid = height() / 2.0;
    const qreal left = 18;
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawEllipse(QRectF(left, mid - 3.5, 7, 7));
    const qreal lineStart = left + 7 + 8;
    const qreal lineEnd = m_label->geometry().left() - 8;
    // In a very narrow zone the label reaches back over the start of the line, which is then left
    // out.
    if (lineEnd > lineStart)
        painter.fillRect(QRectF(lineStart, mid - 1, lineEnd - lineStart, 2), blue);
}
