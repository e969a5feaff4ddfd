#include "DisclosureSection.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/Disclosure.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDisclosureSymbolSize = 15;

// A label inside the header button: clicks go to the button.
QLabel *headerLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

DisclosureSection::DisclosureSection(const QString &title, const QString &symbol, QWidget *parent)
    : SoftPanel(12, nullptr, parent)
{
    m_header = new QPushButton(this);
    m_header->setObjectName(QStringLiteral("disclosure.header"));
    m_header->setFlat(true);
    // In a dialog every push button would otherwise take Return.
    m_header->setAutoDefault(false);
    m_header->setAccessibleName(title);
    // It opens and closes the part below, as a section header of the Today list does: a button
    // that is expandable, not a check box that is checked.
    makeDisclosure(m_header);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    auto *row = flushRow(m_header, 6);
    // Clear of the focus ring the header draws along its edge (2 px): flush, the ring cut through
    // the chevron and the count.
    row->setContentsMargins(4, 2, 4, 2);
    m_chevron = headerLabel(m_header);
    m_chevron->setFixedWidth(12);
    auto *icon = headerLabel(m_header);
    setSymbol(icon, symbol, kDisclosureSymbolSize, AppTheme::primaryText());
    auto *titleLabel = headerLabel(m_header);
    titleLabel->setText(title);
    titleLabel->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    m_count = headerLabel(m_header);
    m_count->setObjectName(QStringLiteral("disclosure.count"));
    m_count->setFont(AppFonts::font(TextStyle::caption, QFont::DemiBold));
    setTextColor(m_count, AppTheme::secondaryText());
    row->addWidget(m_chevron);
    row->addWidget(icon);
    row->addWidget(titleLabel);
    row->addStretch(1);
    row->addWidget(m_count);
    m_header->setMinimumHeight(row->sizeHint().height());
    contentLayout()->setSpacing(8);
    contentLayout()->addWidget(m_header);
    connect(m_header, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    syncExpanded();
}

void DisclosureSection::setBody(QWidget *body)
{
    delete m_body;
    m_body = body;
    if (m_body) {
        m_body->setParent(this);
        contentLayout()->addWidget(m_body);
    }
    syncExpanded();
}

bool DisclosureSection::isExpanded() const
{
    return m_expanded;
}

void DisclosureSection::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    syncExpanded();
}

void DisclosureSection::setCount(const QString &text)
{
    m_count->setText(text);
    m_header->setAccessibleDescription(text);
}

QString DisclosureSection::countText() const
{
    return m_count->text();
}

void DisclosureSection::syncExpanded()
{
    const bool open = m_expanded;
    setDisclosureExpanded(m_header, open);
    setSymbol(m_chevron, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 11,
              AppTheme::secondaryText());
    if (m_body)
        m_body->setVisible(open);
}
