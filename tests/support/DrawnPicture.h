#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

// Whether `image`, a grab of a widget, shows something drawn in `area` (in that widget's
// coordinates): more than one colour in it, not a bare background, and the area inside the
// picture. For screenshot tests, so that they check the picture they save and not only that one
// was made.
inline bool drawsSomethingIn(const QImage &image, const QRect &area)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect rect(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)),
                     QSize(qRound(area.width() * ratio), qRound(area.height() * ratio)));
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

// The same where `part` (a widget inside `top`, of which `image` is a grab) lies.
inline bool drawsSomethingAt(const QImage &image, const QWidget *top, const QWidget *part)
{
    return drawsSomethingIn(image, QRect(part->mapTo(top, QPoint(0, 0)), part->size()));
}
