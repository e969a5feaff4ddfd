#include "ButtonStyle.h"

#include "ControlColors.h"
#include "DesignSystem.h"
#include "FocusRing.h"

#include <QWidget>

#include <algorithm>

namespace {

// The keyboard focus on a bordered or prominent button: a 2-pixel edge in the focus colour, its
// extra pixel taken from the padding so that the label stays where it is.
QString focusRule(int vertical, int horizontal)
{
    return focusBorderRule(QStringLiteral("QPushButton:focus, QToolButton:focus"),
                           QStringLiteral("%1px %2px").arg(std::max(vertical - 1, 0)).arg(horizontal - 1));
}

} // namespace

QString buttonStyleSheet(ButtonLook look, ControlSize size, const std::optional<QColor> &tint)
{
    const int horizontal = size == ControlSize::small ? 8 : 12;
    const int vertical = size == ControlSize::small ? 3 : 0;
    switch (look) {
    case ButtonLook::bordered: {
        const QColor text = tint ? *tint : AppTheme::primaryText();
        const QColor fill = tint ? AppTheme::withAlpha(*tint, 0.16f) : AppTheme::panel();
        const QColor edge = tint ? AppTheme::withAlpha(*tint, 0.30f) : AppTheme::controlBorder();
        const QColor pressed = tint ? AppTheme::withAlpha(*tint, 0.26f) : AppTheme::controlPressed();
        return QStringLiteral("QPushButton, QToolButton { background: %1; color: %2; border: 1px solid %3;"
                              " border-radius: 5px; padding: %4px %5px; }"
                              " QPushButton:pressed, QToolButton:pressed { background: %6; }"
                              " QPushButton:disabled, QToolButton:disabled { color: %7; }")
                   .arg(AppTheme::styleSheetColor(fill), AppTheme::styleSheetColor(text),
                        AppTheme::styleSheetColor(edge))
                   .arg(vertical)
                   .arg(horizontal)
                   .arg(AppTheme::styleSheetColor(pressed), AppTheme::styleSheetColor(AppTheme::disabledText()))
            + focusRule(vertical, horizontal);
    }
    case ButtonLook::prominent: {
        const QColor fill = tint ? *tint : AppTheme::blue();
        const QColor pressed = tint ? tint->darker(115) : AppTheme::accentPressed();
        return QStringLiteral("QPushButton, QToolButton { background: %1; color: %2; border: 1px solid %1;"
                              " border-radius: 5px; padding: %3px %4px; font-weight: 600; }"
                              " QPushButton:pressed, QToolButton:pressed { background: %5; }"
                              " QPushButton:disabled, QToolButton:disabled { background: %6;"
                              " border-color: transparent; }")
                   .arg(AppTheme::styleSheetColor(fill), AppTheme::styleSheetColor(AppTheme::onAccent()))
                   .arg(vertical)
                   .arg(horizontal)
                   .arg(AppTheme::styleSheetColor(pressed), AppTheme::styleSheetColor(AppTheme::disabledFill()))
            + focusRule(vertical, horizontal);
    }
    case ButtonLook::link:
        // The padding keeps the text clear of the focus ring drawn on the button's edge, 2 px wide:
        // with less, the ring ran into the first and last characters and the descenders.
        return QStringLiteral("QPushButton, QToolButton { background: transparent; color: %1; border: none;"
                              " padding: 2px 4px; text-align: left; }"
                              " QPushButton:disabled, QToolButton:disabled { color: %2; }")
            .arg(AppTheme::styleSheetColor(tint ? *tint : AppTheme::link()),
                 AppTheme::styleSheetColor(AppTheme::disabledText()));
    }
    return {};
}

void styleButton(QWidget *button, ButtonLook look, ControlSize size, bool iconOnly)
{
    const int fontSize = size == ControlSize::small ? 11 : 13;
    const int height = size == ControlSize::small ? 22 : size == ControlSize::large ? 30 : 26;
    button->setFont(AppFonts::systemFont(fontSize, QFont::Normal));
    if (look != ButtonLook::link)
        button->setMinimumHeight(height);
    // One style sheet, set once: each one set makes the button polish itself again.
    button->setStyleSheet(buttonStyleSheet(look, size)
                          + (iconOnly ? QStringLiteral(" QToolButton { padding: 0; }") : QString()));
}
