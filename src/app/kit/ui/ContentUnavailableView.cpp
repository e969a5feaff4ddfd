#include "ContentUnavailableView.h"

#include "app/kit/ui/DesignSystem.h"
#include "app/kit/ui/SymbolIcons.h"
#include "app/kit/ui/Widgets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kSymbolSize = 40;
constexpr int kTextWidth = 320;

QLabel *centredText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setMaximumWidth(kTextWidth);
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
        icon->setPixmap(symbolPixmap(symbol, kSymbolSize, AppTheme::secondaryText(), devicePixelRatioF()));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addSpacing(4);
    }
    m_title = centredText(title, AppFonts::systemFont(17, QFont::DemiBold), AppTheme::primaryText(), this);
    m_title->setObjectName(QStringLiteral("contentUnavailable.title"));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_description = centredText(description, AppFonts::font(TextStyle::callout), AppTheme::secondaryText(), this);
    m_description->setObjectName(QStringLiteral("contentUnavailable.description"));
    m_description->setVisible(!description.isEmpty());
    layout->addWidget(m_description, 0, Qt::AlignHCenter);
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
