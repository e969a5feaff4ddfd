/*
 * Paints a rounded, bordered panel and lays out a single content widget inside it. Both
 * constructors end in setContent, which swaps the widget in the layout, while setPadding changes
 * only the margins around it.
 */
#include "SoftPanel.h"

#include "DesignSystem.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SoftPanel::SoftPanel(QWidget *parent)
    : SoftPanel(kDefaultPadding, nullptr, parent)
{
}

SoftPanel::SoftPanel(int padding, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_padding(qMax(0, padding))
{
    m_layout->setContentsMargins(m_padding, m_padding, m_padding, m_padding);
    m_layout->setSpacing(0);
    setContent(content);
}

// Negative padding counts as none: -4 gives margins of 0.
void SoftPanel::setPadding(int padding)
{
    m_padding = qMax(0, padding);
    m_layout->setContentsMargins(m_padding, m_padding, m_padding, m_padding);
}

void SoftPanel::setContent(QWidget *content)
{
    // Without this check, passing the current content again would delete it and then add the dead
    // pointer.
    if (content == m_content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deleted at once, so callers must not keep using the replaced widget.
        delete m_content;
    }
    m_content = content;
    if (m_content)
        m_layout->addWidget(m_content);
}

void SoftPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the outline moves inward to keep the border from being
    // clipped.
    const qreal inset = kBorderWidth / 2;
    const QRectF outline = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(outline, kCornerRadius, kCornerRadius);
    painter.fillPath(path, AppTheme::panel());
    painter.setPen(QPen(AppTheme::border(), kBorderWidth));
    painter.drawPath(path);
}
