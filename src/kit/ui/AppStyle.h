#pragma once

#include <QProxyStyle>

// Fusion, as the application pins it, with a scroll bar handle that shows on a light track.
// Fusion fills the handle with the palette's button colour, which the light palette makes white:
// on the white and near-white tracks of the lists and sheets the handle vanished and only the
// track's rest was seen. The handle is drawn here in the palette's grey shades instead (`Mid`,
// `Dark` under the pointer, `Shadow` while dragged); the track and the arrows stay Fusion's.
class AppStyle final : public QProxyStyle
{
public:
    // Takes ownership of `base` (Fusion); without one, Qt's default style.
    explicit AppStyle(QStyle *base = nullptr);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // The colour the handle of `option`'s scroll bar is filled with.
    static QColor scrollHandleColor(const QStyleOptionComplex &option);
};
