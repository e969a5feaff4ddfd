#pragma once

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

// The layouts the screens build most: a row or a column without margins, whose items sit flush
// with the edges of the widget that holds it. `spacing` is the gap between items; a negative
// value keeps the style's.
template<typename Layout>
Layout *flushLayout(QWidget *parent, int spacing)
{
    auto *layout = new Layout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

inline QHBoxLayout *flushRow(QWidget *parent = nullptr, int spacing = -1)
{
    return flushLayout<QHBoxLayout>(parent, spacing);
}

inline QVBoxLayout *flushColumn(QWidget *parent = nullptr, int spacing = -1)
{
    return flushLayout<QVBoxLayout>(parent, spacing);
}

// Takes every item out of `layout` and disposes of its widgets, for a list rebuilt from new rows.
// The widgets are hidden at once and deleted later, so one that is sending a signal right now
// (the button whose click asked for the rebuild) outlives the call.
inline void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}
