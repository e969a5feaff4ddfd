/*
 * Stacks a symbol, a bold title and a fixed description in one centred column, built once in the
 * constructor. The text accessors read from the labels themselves, so they return what is on
 * screen.
 */
#include "ClassificationEmptyState.h"

#include "analytics/ClassificationPresentation.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/TextAndColor.h"

#include <QLabel>
#include <QVBoxLayout>

ClassificationEmptyState::ClassificationEmptyState(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(new QLabel(title, this))
    , m_description(new QLabel(ClassificationPresentation::emptyStateDescription(), this))
{
    setMinimumHeight(kMinimumHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 16);
    layout->setSpacing(8);
    auto *symbol = new QLabel(this);
    setSymbol(symbol, icon, 40, AppTheme::secondaryText());
    symbol->setAlignment(Qt::AlignCenter);
    // Plain text is forced because QLabel otherwise guesses the format, and a title that looks
    // like markup would be rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(AppFonts::font(TextStyle::title3, QFont::Bold));
    setTextColor(m_title, AppTheme::primaryText());
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setFont(AppFonts::font(TextStyle::callout));
    setTextColor(m_description, AppTheme::secondaryText());
    layout->addWidget(symbol);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    // The stretch takes the spare height, so the texts stay together at the top when the area
    // grows past its minimum.
    layout->addStretch();
}

QString ClassificationEmptyState::title() const
{
    return m_title->text();
}

QString ClassificationEmptyState::description() const
{
    return m_description->text();
}
