#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

// Whether `image`, a grab of `top`, shows something drawn where `part` (a widget inside `top`)
// lies: more than one colour in the part's rectangle, not a bare background, and the rectangle
// inside the picture. For screenshot tests, so that they check the picture they save and not only
// that one was made.
inline bool drawsSomethingAt(const QImage &image, const QWidget *top, const QWidget *part)
{
    const qreal ratio = image.devicePixelRatio();
    const QPoint origin = part->mapTo(top, QPoint(0, 0));
    const QRect rect(QPoint(qRound(origin.x() * ratio), qRound(origin.y() * ratio)),
                     QSize(qRound(part->width() * ratio), qRound(part->height() * ratio)));
    if (rect.isEmpty() || !image.rect().contains(rect))
        return false;
    const QRgb first = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}
