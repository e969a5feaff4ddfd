/*
 * Lays out a symbol label and a title label in a row and paints a tinted capsule behind them. The
 * setters store their value and push it into the labels; a colour change also redraws the symbol,
 * because its pixmap has the colour painted in. The labels draw the content as child widgets, so
 * the paint handler fills only the background.
 */
#include "StatusPill.h"

#include "DesignSystem.h"
#include "SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

StatusPill::StatusPill(QWidget *parent)
    : StatusPill(QString(), AppTheme::secondaryText(), QString(), parent)
{
}

StatusPill::StatusPill(const QString &title, const QColor &color, const QString &systemImage, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_symbolLabel(new QLabel(this))
    , m_titleLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("statusPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_symbolLabel->setObjectName(QStringLiteral("statusPill.symbol"));
    m_symbolLabel->setFixedSize(kSymbolSize, kSymbolSize);
    m_symbolLabel->setAlignment(Qt::AlignCenter);
    m_symbolLabel->setFont(AppFonts::font(TextStyle::caption2, QFont::DemiBold));

    m_titleLabel->setObjectName(QStringLiteral("statusPill.title"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(AppFonts::font(TextStyle::caption, QFont::DemiBold));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_symbolLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_titleLabel, 0, Qt::AlignVCenter);

    setTitle(title);
    setSystemImage(systemImage);
    // setColor() would return early here, since m_color already holds this colour, so the palette
    // is filled directly.
    updateColor();
}

void StatusPill::setTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

void StatusPill::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    updateColor();
}

void StatusPill::setSystemImage(const QString &systemImage)
{
    m_systemImage = systemImage;
    updateSymbol();
}

QColor StatusPill::fillColor() const
{
    QColor fill = m_color;
    // An opaque colour gives alpha 1.0 * 0.13 = 0.13, a half-transparent one 0.5 * 0.13 = 0.065.
    fill.setAlphaF(float(m_color.alphaF() * kFillOpacity));
    return fill;
}

void StatusPill::updateSymbol()
{
    // A hidden part takes no room and no spacing in the layout.
    m_symbolLabel->setVisible(!m_systemImage.isEmpty());
    if (m_systemImage.isEmpty()) {
        m_symbolLabel->clear();
        return;
    }
    // A name without a mapping yields a null pixmap: the label stays visible and keeps its
    // 11-pixel square empty.
    m_symbolLabel->setPixmap(symbolPixmap(m_systemImage, kSymbolSize, m_color, devicePixelRatioF()));
}

void StatusPill::updateColor()
{
    QPalette palette = m_titleLabel->palette();
    // All three groups are set so that the title keeps its colour in an inactive window or a
    // disabled pill.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, m_color);
    m_titleLabel->setPalette(palette);
    updateSymbol();
    update();
}

void StatusPill::showEvent(QShowEvent *event)
{
    // The screen (and with it the device pixel ratio) is known once the pill is shown.
    updateSymbol();
    QWidget::showEvent(event);
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = rect();
    // Half the height makes each end a semicircle: a height of 24 gives radius 12.
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, fillColor());
}
