#include "ContentUnavailableView.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kEmptyStateSymbolSize = 40;
constexpr int kTextWidth = 320;

QLabel *centredText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

ContentUnavailableView::ContentUnavailableView(const QString &symbol, const QString &title, const QString &description,
                                               QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    if (!symbol.isEmpty()) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("contentUnavailable.symbol"));
        icon->setPixmap(symbolPixmap(symbol, kEmptyStateSymbolSize, AppTheme::secondaryText(), devicePixelRatioF()));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addSpacing(4);
    }
    // The texts fill a column of at most kTextWidth, centred between two stretches, and centre
    // themselves inside it. A word-wrapped label placed by the layout's own alignment would be
    // given its size hint's width (a guess of a quarter of its maximum) but the height of its text
    // at the full width, which cuts the text after a few characters.
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("contentUnavailable.texts"));
    column->setMaximumWidth(kTextWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(layout->spacing());
    m_title = centredText(title, AppFonts::systemFont(17, QFont::DemiBold), AppTheme::primaryText(), column);
    m_title->setObjectName(QStringLiteral("contentUnavailable.title"));
    texts->addWidget(m_title);
    m_description = centredText(description, AppFonts::font(TextStyle::callout), AppTheme::secondaryText(), column);
    m_description->setObjectName(QStringLiteral("contentUnavailable.description"));
    m_description->setVisible(!description.isEmpty());
    texts->addWidget(m_description);
    auto *centred = new QHBoxLayout;
    centred->setSpacing(0);
    centred->addStretch(1);
    centred->addWidget(column, 1000);
    centred->addStretch(1);
    layout->addLayout(centred);
    layout->addStretch(1);
}

void ContentUnavailableView::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}
