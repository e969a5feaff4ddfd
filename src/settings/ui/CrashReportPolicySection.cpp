/*
 * Lays out a fixed card of text from CrashReportPolicy: a title, an introduction, two bulleted
 * lists and a footer. Everything is created in the constructor, with no signals and no later
 * update. The two lists come from the same helper and differ in their strings, symbol, tint and
 * object names.
 */
#include "CrashReportPolicySection.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "settings/CrashReportPolicy.h"
#include "settings/ui/SettingsCards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One list block: the tinted symbol and title, then one bulleted line per item. The bullet stays
// on the first line of an item that wraps.
QWidget *policyList(const QString &title, const QString &systemImage, ThemeColor tint, const QStringList &items,
                    const QString &name, QWidget *parent)
{
    // The block is the parent of all the labels made here, so they are deleted with it. An empty
    // `items` leaves just the heading.
    auto *block = new QWidget(parent);
    block->setObjectName(name);
    auto *column = flushColumn(block, 6);

    auto *label = new QHBoxLayout;
    label->setSpacing(4);
    const QFont labelFont = AppFonts::font(TextStyle::caption, QFont::DemiBold);
    auto *symbol = new QLabel(block);
    // The symbol is drawn two pixels larger than the caption text beside it.
    setSymbol(symbol, systemImage, AppFonts::pixelSize(TextStyle::caption) + 2, AppTheme::color(tint));
    auto *heading = new QLabel(title, block);
    // Names are derived from the block's: "crashPolicy.sent" gives "crashPolicy.sent.title" here
    // and "crashPolicy.sent.item" below, the latter shared by all items of that list.
    heading->setObjectName(name + QStringLiteral(".title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(labelFont);
    setTextColor(heading, AppTheme::color(tint));
    label->addWidget(symbol);
    label->addWidget(heading);
    label->addStretch();
    column->addLayout(label);

    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *bullet = new QLabel(CrashReportPolicy::bullet(), block);
        bullet->setFont(AppFonts::font(TextStyle::body));
        setTextColor(bullet, AppTheme::secondaryText());
        auto *text = SettingsCards::caption(item, block);
        text->setObjectName(name + QStringLiteral(".item"));
        row->addWidget(bullet, 0, Qt::AlignTop);
        // The stretch hands the text all the width beside the bullet, which sets where it wraps.
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    return block;
}

} // namespace

// The order of the addWidget() calls is the order on screen, from title to footer.
CrashReportPolicySection::CrashReportPolicySection(QWidget *parent)
    : SoftPanel(parent)
{
    setObjectName(QStringLiteral("settings.crashPolicy"));
    QVBoxLayout *column = contentLayout();
    column->setSpacing(12);

    auto *title = new QLabel(CrashReportPolicy::title(), this);
    title->setObjectName(QStringLiteral("crashPolicy.title"));
    title->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    column->addWidget(title);

    auto *intro = SettingsCards::caption(CrashReportPolicy::introduction(), this);
    intro->setObjectName(QStringLiteral("crashPolicy.introduction"));
    column->addWidget(intro);
    column->addWidget(policyList(CrashReportPolicy::sentTitle(), CrashReportPolicy::sentSymbol(), ThemeColor::green,
                                 CrashReportPolicy::sentItems(), QStringLiteral("crashPolicy.sent"), this));
    column->addWidget(policyList(CrashReportPolicy::neverSentTitle(), CrashReportPolicy::neverSentSymbol(),
                                 ThemeColor::blue, CrashReportPolicy::neverSentItems(),
                                 QStringLiteral("crashPolicy.neverSent"), this));
    // Built directly instead of through SettingsCards::caption() because the footer names its own
    // text style and color.
    auto *footer = new SettingsCards::WrappingLabel(CrashReportPolicy::footer(), TextStyle::caption2,
                                                    ThemeColor::secondaryText, this);
    footer->setObjectName(QStringLiteral("crashPolicy.footer"));
    column->addWidget(footer);
}
