/*
 * Gives the focus mark in two forms, painted and as style-sheet text, both coloured by
 * AppTheme::focusRing().
 */
#include "FocusRing.h"

#include "ControlColors.h"
#include "DesignSystem.h"

#include <QPainter>
#include <QRect>

void paintFocusRing(QPainter &painter, const QRect &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::focusRing(), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen reaches 1 pixel to each side of its path, so this inset keeps the line inside
    // `rect`.
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

QString focusBorderRule(const QString &selectors, const QString &padding)
{
    return QStringLiteral(" %1 { border: 2px solid %2; padding: %3; outline: none; }")
        .arg(selectors, AppTheme::styleSheetColor(AppTheme::focusRing()), padding);
}
