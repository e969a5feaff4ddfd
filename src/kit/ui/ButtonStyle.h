#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

// The button styles of the screens: bordered, bordered and filled with the accent ("prominent"),
// and a text link. `large` and `small` stand for the platform's control sizes. An icon-only button
// (`iconOnly`) drops the padding, which would leave no room for a symbol in a small fixed size.
enum class ButtonLook { bordered, prominent, link };
enum class ControlSize { small, regular, large };
void styleButton(QWidget *button, ButtonLook look, ControlSize size, bool iconOnly = false);

// The style sheet of the one button style that `styleButton` applies, for buttons that change
// their look in place (a chip that is chosen, a day that is switched on). A bordered button is
// white with a thin edge, or, given a `tint`, takes that colour for its text and a light fill and
// edge of it; a prominent one is filled with the accent (or the tint) with white text; a link is
// text only. The size gives the padding; `styleButton` also sets the font and the height.
QString buttonStyleSheet(ButtonLook look, ControlSize size, const std::optional<QColor> &tint = std::nullopt);
