/*
 * Shows or hides a column by animating its maximum width or its opacity. headColumnFor keeps the
 * wanted end state in a dynamic property on the column and reports a change, after which the
 * caller starts one animation. The animations do not touch that property themselves.
 */
#include "ColumnSlide.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVariant>
#include <QWidget>

bool headColumnFor(QWidget *column, const QWidget *screen, bool visible)
{
    const QVariant current = column->property("targetVisible");
    // The noted target outranks the real visibility, because a column that is closing is still
    // visible until its animation ends.
    if (current.isValid() ? current.toBool() == visible : column->isVisibleTo(screen) == visible)
        return false;
    column->setProperty("targetVisible", visible);
    return true;
}

QAbstractAnimation *slideColumn(QWidget *column, int width, bool visible, int durationMs, QObject *parent)
{
    column->setVisible(true);
    auto *slide = new QPropertyAnimation(column, "maximumWidth", parent);
    slide->setDuration(durationMs);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    slide->setStartValue(visible ? 0 : width);
    slide->setEndValue(visible ? width : 0);
    // An early stop() emits no finished signal, so the width limit then stays where the slide left
    // it.
    QObject::connect(slide, &QPropertyAnimation::finished, column, [column, visible] {
        column->setVisible(visible);
        column->setMaximumWidth(QWIDGETSIZE_MAX);
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    return slide;
}

QAbstractAnimation *fadeColumn(QWidget *column, bool visible, int durationMs, QObject *parent)
{
    column->setVisible(true);
    auto *effect = new QGraphicsOpacityEffect(column);
    column->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", parent);
    fade->setDuration(durationMs);
    fade->setStartValue(visible ? 0.0 : 1.0);
    fade->setEndValue(visible ? 1.0 : 0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, column, [column, visible] {
        column->setGraphicsEffect(nullptr);
        column->setVisible(visible);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}
