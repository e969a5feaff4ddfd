#pragma once

#include "kit/ThemeTokens.h"

#include <QLabel>
#include <QString>

class QLayout;
class QPushButton;
class SoftPanel;

// The building blocks of the settings sheet's cards.
namespace SettingsCards {

// A text that wraps onto as many lines as it needs: as wide as its one-line text wants, at most
// as wide as it is given, and as high as its lines at that width. Plain text always.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    WrappingLabel(const QString &text, TextStyle style, ThemeColor color, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// A caption: the caption text style in the secondary text colour, wrapping.
WrappingLabel *caption(const QString &text, QWidget *parent);

// A card: a panel whose items stack at the leading edge `spacing` apart, with the title (headline,
// semibold) as its first item when one is given.
SoftPanel *card(const QString &title, int spacing, QWidget *parent);
// Adds an item to a card's stack at the leading edge.
void addItem(SoftPanel *card, QWidget *item);
void addItem(SoftPanel *card, QLayout *item);

// A push button with a symbol before its label, named by its label, that Return never presses.
QPushButton *button(const QString &title, const QString &symbol, QWidget *parent);

} // namespace SettingsCards
