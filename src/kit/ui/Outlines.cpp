/*
 * Draws dividers and outlined boxes, asking AppTheme for the border colour at each paint, so a
 * repaint picks up whatever it returns then.
 */
#include "Outlines.h"

#include "DesignSystem.h"

#include <QPainter>
#include <QWidget>

namespace {

class Divider : public QWidget
{
public:
    Divider(Qt::Orientation orientation, QWidget *parent)
        : QWidget(parent)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedWidth(1);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::border());
    }
};

} // namespace

// Opens its own painter, so call it from the widget's paintEvent while no other painter is active
// on it.
void paintOutlinedBox(QWidget *widget, const QColor &fill, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::border(), 1));
    painter.setBrush(fill);
    // The pen straddles its path: at width 100 the path runs from 0.5 to 99.5, so the line fills
    // whole pixels instead of being half clipped.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QWidget *makeDivider(Qt::Orientation orientation, QWidget *parent)
{
    return new Divider(orientation, parent);
}
