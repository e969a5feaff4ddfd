#pragma once

#include <QProxyStyle>

// The one keyboard focus mark of the controls Fusion draws: the kit's 2-pixel ring in the focus
// colour (`paintFocusRing`), the mark the kit's own widgets and style sheets draw too. Fusion marks
// the focus with a 1-pixel line in a pale tint of the selection blue (under 3:1 on white), and
// only around the label of a check box, the text of a combo box or the inside of a button; here
// push buttons, tool buttons, combo boxes, spin boxes, line edits and framed text boxes get the ring
// on their own edge, and everything else Fusion marks with a focus rectangle (check boxes, radio buttons,
// flat buttons styled by a sheet, item views) gets the ring on that rectangle.
//
// The ring on a focus rectangle depends on how Fusion draws one, which Qt does not promise: Fusion
// asks its proxy for it (QStyle::proxy(), the outermost style of the chain wrapped around it)
// rather than painting it in place, and each style of that chain passes it on to the style it
// wraps, down to this one. So this style may lie anywhere on that chain, as long as what wraps it
// passes the focus rectangle on. QtInternals::drawsFocusRectanglesThrough checks it for the
// application's style (applyLightPalette).
class FocusStyle final : public QProxyStyle
{
public:
    // Takes ownership of `base` (Fusion); without one, Qt's default style.
    explicit FocusStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};
