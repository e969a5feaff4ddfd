#pragma once

#include <QHBoxLayout>
#include <QVBoxLayout>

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
