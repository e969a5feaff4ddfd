/*
 * Builds the small widgets of a figures-and-sections screen: a painted rounded box, a
 * title-over-value tile on top of it, a section title row and a wrapping note. The box owns a
 * vertical layout, and the tile puts its two labels there, so the painted shape and the inset come
 * from the base class alone. Fonts, colours and symbols come from the shared design helpers and
 * are set at construction. After that, setContent() changes the tile's texts, and title() and
 * value() read them back from the labels.
 */
#include "ClassificationWidgets.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

RoundedBox::RoundedBox(const QColor &fill, qreal radius, int padding, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole outline lies inside the widget: Qt draws nothing outside it.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, m_radius, m_radius);
    painter.fillPath(path, m_fill);
    painter.setPen(QPen(AppTheme::border(), 1.0));
    painter.drawPath(path);
}

OverviewValue::OverviewValue(QWidget *parent)
    : RoundedBox(AppTheme::panel(), 7, 10, parent)
    , m_title(new QLabel(this))
    , m_value(new ElidedLabel(this))
{
    // Replaces the zero spacing that the RoundedBox constructor set, so title and value stand 3
    // apart.
    contentLayout()->setSpacing(3);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_title, AppTheme::secondaryText());
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::body, QFont::DemiBold)));
    setTextColor(m_value, AppTheme::primaryText());
    contentLayout()->addWidget(m_title);
    contentLayout()->addWidget(m_value);
    // The five tiles of a row share its width equally.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void OverviewValue::setContent(const QString &title, const QString &value)
{
    m_title->setText(title);
    m_value->setText(value);
    // Set on every refresh of the screen, and each set is told over the accessibility bus.
    setAccessibleNameIfChanged(this, title);
    if (accessibleDescription() != value)
        setAccessibleDescription(value);
}

QString OverviewValue::title() const
{
    return m_title->text();
}

QString OverviewValue::value() const
{
    return m_value->text();
}

QWidget *classificationSectionTitle(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = flushRow(row, 6);
    const QFont font = AppFonts::font(TextStyle::headline);
    auto *icon = new QLabel(row);
    // The symbol is sized by the line height of the headline font, so it scales with the text
    // beside it.
    setSymbol(icon, symbol, QFontMetrics(font).height(), AppTheme::primaryText());
    auto *label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, AppTheme::primaryText());
    layout->addWidget(icon);
    layout->addWidget(label);
    layout->addStretch();
    return row;
}

CaptionNote::CaptionNote(const QString &text, const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(text, this))
{
    auto *layout = flushRow(this, 4);
    const QFont font = AppFonts::font(TextStyle::caption);
    // With an empty symbol no icon label is made, so the text starts at the leading edge with no
    // gap before it.
    if (!symbol.isEmpty()) {
        auto *icon = new QLabel(this);
        setSymbol(icon, symbol, QFontMetrics(font).height(), AppTheme::secondaryText());
        // Aligned to the top, the symbol stays beside the first line when the text wraps onto
        // several.
        layout->addWidget(icon, 0, Qt::AlignTop);
    }
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(font);
    setTextColor(m_label, AppTheme::secondaryText());
    layout->addWidget(m_label, 1);
}
