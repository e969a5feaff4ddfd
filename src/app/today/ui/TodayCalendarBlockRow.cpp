/*
 * Draws one violet band and keeps what a screen reader says of it in step with what shows. The
 * constructor builds the child labels once; setPresentation() stores the presentation and copies
 * its texts into them, and paintEvent() fills the ground beneath them. The accessible object holds
 * no text of its own: it works out the name from the stored presentation when asked, so
 * setPresentation() only has to report that the name changed.
 */
#include "TodayCalendarBlockRow.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The band as a screen reader meets it: an item of the list it stands in, named by what it shows.
class CalendarBlockRowAccessible : public QAccessibleWidget
{
public:
    explicit CalendarBlockRowAccessible(TodayCalendarBlockRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }
    // The name alone is the band's own; other texts come from QAccessibleWidget.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return calendarBlockRowAccessibleName(static_cast<TodayCalendarBlockRow *>(widget())->presentation());
        return QAccessibleWidget::text(t);
    }
};

} // namespace

QAccessibleInterface *TodayCalendarBlockRow::accessibleFactory(const QString &className, QObject *object)
{
    // The class name is checked before the cast, and a null answer leaves other objects to other
    // factories.
    if (className == QLatin1String("TodayCalendarBlockRow") && object && object->isWidgetType())
        return new CalendarBlockRowAccessible(static_cast<TodayCalendarBlockRow *>(object));
    return nullptr;
}

TodayCalendarBlockRow::TodayCalendarBlockRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("row.calendar"));
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->setSpacing(0);

    auto *symbol = new QLabel(this);
    symbol->setFixedWidth(56);
    symbol->setAlignment(Qt::AlignCenter);
    setSymbol(symbol, QStringLiteral("calendar"), 16, AppTheme::violet());
    layout->addWidget(symbol);

    auto *inner = new QWidget(this);
    auto *innerLayout = flushRow(inner, 14);
    m_timeRange = new QLabel(inner);
    // Plain text keeps QLabel from reading a text with tags in it as rich text.
    m_timeRange->setTextFormat(Qt::PlainText);
    m_timeRange->setFixedWidth(92);
    m_timeRange->setFont(AppFonts::monospacedDigits(AppFonts::systemFont(14, QFont::DemiBold)));
    innerLayout->addWidget(m_timeRange);

    auto *texts = new QWidget(inner);
    // With its width hint ignored, a long title can't widen the band; the column takes the width
    // left over, through its stretch of 1.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *textLayout = flushColumn(texts, 4);
    m_title = new ElidedLabel(texts);
    m_title->setFont(AppFonts::systemFont(14, QFont::DemiBold));
    m_length = new QLabel(texts);
    m_length->setTextFormat(Qt::PlainText);
    m_length->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_length, AppTheme::secondaryText());
    textLayout->addWidget(m_title);
    textLayout->addWidget(m_length);
    innerLayout->addWidget(texts, 1);

    m_calendarName = new QLabel(inner);
    m_calendarName->setTextFormat(Qt::PlainText);
    m_calendarName->setFont(AppFonts::font(TextStyle::caption, QFont::Medium));
    setTextColor(m_calendarName, AppTheme::secondaryText());
    innerLayout->addWidget(m_calendarName);
    layout->addWidget(inner, 1);
}

void TodayCalendarBlockRow::setPresentation(const CalendarBlockRowPresentation &p)
{
    // Compared before the old presentation is overwritten, but reported after, since a listener
    // may ask for the name during the event and text() reads m_presentation.
    const bool renamed = calendarBlockRowAccessibleName(p) != calendarBlockRowAccessibleName(m_presentation);
    m_presentation = p;
    if (renamed && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    m_timeRange->setText(p.timeRangeText);
    m_title->setText(p.title);
    m_title->update();
    m_length->setText(p.lengthText);
    m_calendarName->setText(p.calendarName);
}

void TodayCalendarBlockRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The order matters: the tint lies over the background, and the bottom line comes last, so it
    // also crosses the strip on the left. At a height of 66 it fills y = 65.
    painter.fillRect(rect(), AppTheme::background());
    painter.fillRect(rect(), themeColor(ThemeColor::violet, 0.085));
    painter.fillRect(QRect(0, 0, 3, height()), AppTheme::violet());
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::border());
}
