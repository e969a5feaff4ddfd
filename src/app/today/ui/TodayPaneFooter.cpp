/*
 * Builds one row of three caption texts: the day's counts, then its minutes, then a fixed hint
 * about reordering. The constructor makes the labels once and gives them the same font, colour and
 * shrinking limit; after that setTexts() changes the first two, and the hint keeps its wording.
 */
#include "TodayPaneFooter.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>

#include <utility>

TodayPaneFooter::TodayPaneFooter(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("today.footer"));
    auto *footerLayout = new QHBoxLayout(this);
    footerLayout->setContentsMargins(18, 10, 18, 10);
    m_count = new ElidedLabel(this);
    m_count->setObjectName(QStringLiteral("today.footer.count"));
    m_minutes = new ElidedLabel(this);
    m_minutes->setObjectName(QStringLiteral("today.footer.minutes"));
    // Neither the hint nor its labels are kept in members: nothing changes them later, and the Qt
    // parent chain from the footer deletes them.
    auto *hint = new QWidget(this);
    auto *hintLayout = flushRow(hint, 4);
    auto *hintSymbol = new QLabel(hint);
    setSymbol(hintSymbol, QStringLiteral("arrow.up.arrow.down"), 10, AppTheme::secondaryText());
    auto *hintText = new ElidedLabel(hint);
    hintText->setText(QStringLiteral("ドラッグで並べ替え"));
    hintLayout->addWidget(hintSymbol);
    hintLayout->addWidget(hintText);
    for (ElidedLabel *label : {m_count, m_minutes, hintText}) {
        label->setFont(AppFonts::font(TextStyle::caption));
        label->setMinimumScaleFactor(0.82);
        setTextColor(label, AppTheme::secondaryText());
        // Natural width while there is room; narrower windows shrink the texts, never wrap them.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    footerLayout->addWidget(m_count);
    // This stretch and the one after the minutes share the spare width equally, so the gaps match,
    // and the minutes sit in the exact middle only when the count and the hint are equally wide.
    footerLayout->addStretch();
    footerLayout->addWidget(m_minutes);
    footerLayout->addStretch();
    footerLayout->addWidget(hint);
}

void TodayPaneFooter::setTexts(const QString &count, const QString &minutes)
{
    for (const auto &[label, text] : {std::pair{m_count, count}, std::pair{m_minutes, minutes}}) {
        if (label->text() != text) {
            label->setText(text);
            label->update();
        }
    }
}
