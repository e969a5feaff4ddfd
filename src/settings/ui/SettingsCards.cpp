/*
 * Supplies the parts from which settings cards are put together. card() makes the panel and places
 * its heading, then addItem() appends to the same content layout, so the order of the calls is the
 * order on screen. Captions are labels that report their unwrapped width and let the layout narrow
 * them.
 */
#include "SettingsCards.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/SoftPanel.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace SettingsCards {

WrappingLabel::WrappingLabel(const QString &text, TextStyle style, ThemeColor color, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(AppFonts::font(style));
    setTextColor(this, AppTheme::color(color));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

QSize WrappingLabel::sizeHint() const
{
    // The widest line of the text unwrapped; the layout narrows it to what it has, and the height
    // follows from heightForWidth.
    const QMargins m = contentsMargins();
    int width = 0;
    const QStringList lines = text().split(u'\n');
    for (const QString &line : lines)
        width = std::max(width, fontMetrics().horizontalAdvance(line));
    // Lines of 80 and 120 pixels without margins give 120 + 2 = 122; an empty text still counts as
    // one line of width 0 and gives 2.
    width += m.left() + m.right() + 2;
    return {width, heightForWidth(width)};
}

// Four average characters by one line: small enough for a layout to squeeze the label and make it
// wrap.
QSize WrappingLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()};
}

WrappingLabel *caption(const QString &text, QWidget *parent)
{
    return new WrappingLabel(text, TextStyle::caption, ThemeColor::secondaryText, parent);
}

SoftPanel *card(const QString &title, int spacing, QWidget *parent)
{
    auto *panel = new SoftPanel(parent);
    panel->contentLayout()->setSpacing(spacing);
    // Without a title no empty label is added, so the first item starts at the top.
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, panel);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
        panel->contentLayout()->addWidget(heading, 0, Qt::AlignLeft);
    }
    return panel;
}

void addItem(SoftPanel *card, QWidget *item)
{
    card->contentLayout()->addWidget(item, 0, Qt::AlignLeft);
}

void addItem(SoftPanel *card, QLayout *item)
{
    // QBoxLayout::addLayout() takes no alignment, unlike addWidget(), so it is set on the item
    // itself.
    item->setAlignment(Qt::AlignLeft);
    card->contentLayout()->addLayout(item);
}

QPushButton *button(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *b = new QPushButton(symbolIcon(symbol), title, parent);
    b->setAutoDefault(false);
    b->setAccessibleName(title);
    return b;
}

} // namespace SettingsCards
