#include "SummaryBar.h"

#include "TaskRow.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/ControlColors.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The text laid out in lines of `width`, cut after `lines` lines with an ellipsis at the end of the
// last one, the way a label limited to a number of lines shows a long message. A line that would
// end inside a phrase of Japanese text (which may break between any two characters, "ありませ／ん")
// ends instead after the last comma, full stop or "・" (between the items of what was achieved)
// in its second half, so a cut message still reads whole up to there. A message that fits its lines is broken where it fits.
QString linesOf(const QString &text, const QFont &font, int width, int lines, bool atPhrases, bool *cut)
{
    static const QString kPhraseEnds = QStringLiteral("、。・，．！？!?");
    *cut = false;
    QStringList kept;
    QString rest = text;
    for (int i = 0; i < lines && !rest.isEmpty(); ++i) {
        if (i == lines - 1) {
            kept << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            *cut = kept.back() != rest;
            break;
        }
        QTextLayout layout(rest, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        qsizetype length = std::max(1, line.textLength());
        layout.endLayout();
        if (atPhrases && length < rest.size() && !kPhraseEnds.contains(rest.at(length - 1))) {
            for (qsizetype at = length - 2; at >= length / 2; --at) {
                if (kPhraseEnds.contains(rest.at(at))) {
                    length = at + 1;
                    break;
                }
            }
        }
        kept << rest.left(length);
        rest = rest.mid(length);
    }
    return kept.join(u'\n');
}

QString elidedToLines(const QString &text, const QFont &font, int width, int lines)
{
    bool cut = false;
    const QString plain = linesOf(text, font, width, lines, false, &cut);
    return cut ? linesOf(text, font, width, lines, true, &cut) : plain;
}

// A label that shows at most a number of lines of its text, the last one ending in an ellipsis when
// the text is longer. Its size hint comes from the whole text (as wide as its one-line form, at most
// the label's maximum width), never from the cut text it shows: a hint from the cut text would
// shrink the label further at every layout pass.
class LineLimitedLabel : public QLabel
{
public:
    LineLimitedLabel(int lines, QWidget *parent)
        : QLabel(parent)
        , m_lines(lines)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setFullText(const QString &text)
    {
        if (text == m_full)
            return;
        m_full = text;
        setToolTip(text);
        relayout();
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const QMargins margins = contentsMargins();
        const int natural = metrics.horizontalAdvance(m_full) + 1 + margins.left() + margins.right();
        // As tall as the lines are drawn: Japanese text comes from a fallback font whose lines are
        // taller than the label's own font reports, and a height from lineSpacing() cut the last
        // line in half.
        const QString sample = QStringList(m_lines, QStringLiteral("Ag国あ")).join(u'\n');
        const int lines = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, sample)
                              .height();
        return {std::min(natural, maximumWidth()), lines + margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    void relayout()
    {
        const QString shown = elidedToLines(m_full, font(), std::max(1, contentsRect().width()), m_lines);
        if (shown != text())
            setText(shown);
    }
    QString m_full;
    int m_lines;
};

// The calendar-access link: where its column is narrower than its text, the text is cut with an
// ellipsis (never clipped mid-character); the whole text stays its tool tip and accessible name.
class ElidingLink : public QPushButton
{
public:
    using QPushButton::QPushButton;
    void setFullText(const QString &text)
    {
        if (text == m_full)
            return;
        m_full = text;
        setToolTip(text);
        setAccessibleNameIfChanged(this, text);
        updateGeometry();
        relayout();
    }
    QSize sizeHint() const override { return hintFor(m_full); }
    QSize minimumSizeHint() const override { return {hintFor(QString()).width(), sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        relayout();
    }

private:
    QSize hintFor(const QString &text) const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = text;
        const QFontMetrics metrics(font());
        QSize content(metrics.horizontalAdvance(text), metrics.height());
        if (!option.icon.isNull()) {
            content.rwidth() += option.iconSize.width() + 4;
            content.setHeight(std::max(content.height(), option.iconSize.height()));
        }
        return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
    }
    void relayout()
    {
        const QFontMetrics metrics(font());
        const int needed = hintFor(m_full).width();
        const int chrome = needed - metrics.horizontalAdvance(m_full);
        const QString shown = width() >= needed
            ? m_full
            : metrics.elidedText(m_full, Qt::ElideRight, std::max(0, width() - chrome));
        if (shown != text())
            setText(shown);
    }
    QString m_full;
};

} // namespace

namespace {

QLabel *plainLabel(QWidget *parent, const QFont &font, const QColor &color, const QString &objectName = {})
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QString dayActionName(DayAction action)
{
    switch (action) {
    case DayAction::closeDay: return QStringLiteral("summary.closeDay");
    case DayAction::reviewPlan: return QStringLiteral("summary.reviewPlan");
    case DayAction::startDay: return QStringLiteral("summary.startDay");
    }
    return {};
}

} // namespace

SummaryBar::SummaryBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("summaryBar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::background());
    setPalette(pal);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(kGroupSpacing);

    // 1. The date group: it yields width to the others, down to the least of the title that stays
    // (fitDateAndAchievement()).
    m_dateGroup = new QWidget(this);
    auto *dateGroup = m_dateGroup;
    dateGroup->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *dateLayout = flushRow(dateGroup, kDateSpacing);
    m_calendarSymbol = new QLabel(dateGroup);
    setSymbol(m_calendarSymbol, QStringLiteral("calendar"), 16, AppTheme::primaryText());
    dateLayout->addWidget(m_calendarSymbol, 0, Qt::AlignVCenter);
    auto *dateColumn = new QWidget(dateGroup);
    auto *dateColumnLayout = flushColumn(dateColumn, 3);
    m_title = new ElidedLabel(dateColumn);
    m_title->setObjectName(QStringLiteral("summary.title"));
    m_title->setFont(AppFonts::systemFont(17, QFont::DemiBold));
    m_title->setMinimumScaleFactor(0.85);
    setTextColor(m_title, AppTheme::primaryText());
    m_calendarLink = new ElidingLink(dateColumn);
    m_calendarLink->setObjectName(QStringLiteral("summary.calendarLink"));
    m_calendarLink->setCursor(Qt::PointingHandCursor);
    styleButton(m_calendarLink, ButtonLook::link, ControlSize::regular);
    m_calendarLink->setFont(AppFonts::font(TextStyle::caption));
    connect(m_calendarLink, &QPushButton::clicked, this, &SummaryBar::calendarAccessRequested);
    m_calendarStatus = new ElidedLabel(dateColumn);
    m_calendarStatus->setObjectName(QStringLiteral("summary.calendarStatus"));
    m_calendarStatus->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_calendarStatus, AppTheme::secondaryText());
    m_calendarStatus->hide();
    dateColumnLayout->addWidget(m_title);
    dateColumnLayout->addWidget(m_calendarLink, 0, Qt::AlignLeft);
    dateColumnLayout->addWidget(m_calendarStatus);
    dateLayout->addWidget(dateColumn, 1);
    layout->addWidget(dateGroup, 1);

    // 2. The counters.
    auto *metrics = new QWidget(this);
    m_metrics = metrics;
    auto *metricsLayout = flushRow(metrics, 12);
    for (size_t i = 0; i < m_metricValues.size(); ++i) {
        auto *metric = new QWidget(metrics);
        auto *metricLayout = flushColumn(metric, 2);
        m_metricTitles[i] = plainLabel(metric, AppFonts::font(TextStyle::caption2), AppTheme::secondaryText(),
                                       QStringLiteral("summary.metric.%1.title").arg(i));
        // A huge value is cut with an ellipsis when the bar runs out of room.
        auto *value = new ElidedLabel(metric);
        value->setObjectName(QStringLiteral("summary.metric.%1.value").arg(i));
        value->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption, QFont::DemiBold)));
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setTextColor(value, AppTheme::secondaryText());
        m_metricValues[i] = value;
        metricLayout->addWidget(m_metricTitles[i]);
        metricLayout->addWidget(m_metricValues[i]);
        metric->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        metricsLayout->addWidget(metric, 0, Qt::AlignVCenter);
    }
    metrics->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(metrics);

    // 3. What was achieved.
    auto *achievement = new QWidget(this);
    m_achievementGroup = achievement;
    auto *achievementLayout = flushColumn(achievement, 3);
    auto *achievementHeader = new QWidget(achievement);
    auto *achievementHeaderLayout = flushRow(achievementHeader, 3);
    auto *sparkles = new QLabel(achievementHeader);
    setSymbol(sparkles, QStringLiteral("sparkles"), 10, AppTheme::secondaryText());
    achievementHeaderLayout->addWidget(sparkles);
    auto *achievementTitle = plainLabel(achievementHeader, AppFonts::font(TextStyle::caption2),
                                        AppTheme::secondaryText());
    achievementTitle->setText(QStringLiteral("できたこと"));
    achievementHeaderLayout->addWidget(achievementTitle);
    achievementHeaderLayout->addStretch();
    m_achievement = new LineLimitedLabel(2, achievement);
    m_achievement->setObjectName(QStringLiteral("summary.achievement"));
    m_achievement->setFont(AppFonts::font(TextStyle::caption, QFont::DemiBold));
    setTextColor(m_achievement, AppTheme::secondaryText());
    m_achievement->setMaximumWidth(kAchievementWidth);
    achievementLayout->addWidget(achievementHeader);
    achievementLayout->addWidget(m_achievement);
    achievement->setMaximumWidth(kAchievementWidth);
    layout->addWidget(achievement, 0, Qt::AlignVCenter);

    // 4. The projected end.
    auto *projected = new QWidget(this);
    m_projected = projected;
    projected->setFixedWidth(kProjectedWidth);
    auto *projectedLayout = flushColumn(projected, 1);
    auto *projectedTitle = plainLabel(projected, AppFonts::font(TextStyle::caption2), AppTheme::secondaryText());
    projectedTitle->setText(QStringLiteral("終了予定時刻"));
    m_projectedEnd = plainLabel(projected, AppFonts::monospacedDigits(AppFonts::systemFont(23, QFont::Bold)),
                                AppTheme::primaryText(), QStringLiteral("summary.projectedEnd"));
    m_projectedEndCaption = plainLabel(projected, AppFonts::font(TextStyle::caption2), AppTheme::secondaryText(),
                                       QStringLiteral("summary.projectedEndCaption"));
    for (QLabel *label : {projectedTitle, m_projectedEnd, m_projectedEndCaption}) {
        label->setAlignment(Qt::AlignHCenter);
        projectedLayout->addWidget(label);
    }
    layout->addWidget(projected, 0, Qt::AlignVCenter);

    // 5. The day buttons.
    m_dayButtons = new QWidget(this);
    m_dayButtons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_dayButtonsLayout = flushRow(m_dayButtons, 8);
    layout->addWidget(m_dayButtons, 0, Qt::AlignVCenter);
}

void SummaryBar::setAvailableActions(bool reviewPlan, bool requestCalendarAccess)
{
    m_reviewPlanAvailable = reviewPlan;
    m_calendarRequestAvailable = requestCalendarAccess;
    if (m_hasPresentation) {
        const TodaySummaryPresentation p = m_presentation;
        m_hasPresentation = false;
        setPresentation(p);
    }
}

void SummaryBar::keepTheKeyboardWithTheCalendarLink(bool linkHeldTheKeyboard)
{
    // While the calendar is asked, the link is disabled, and Qt hands the window's focus on to the
    // next control, the first day button: the window would come back from the question (and from
    // the error box after a refusal) on 一日を終える. The keyboard goes back to the link once the
    // question is over, unless the user has taken it elsewhere meanwhile; after an allowance the
    // link is gone, and the keyboard goes where the events now show (calendarLinkWentAway).
    if (linkHeldTheKeyboard && m_presentation.calendarLink.showsProgress && window()->focusWidget() != m_calendarLink) {
        m_keyboardAwayFromTheCalendarLink = true;
        m_keyboardLeftTheCalendarLinkFor = window()->focusWidget();
    }
    if (!m_keyboardAwayFromTheCalendarLink || m_presentation.calendarLink.showsProgress)
        return;
    m_keyboardAwayFromTheCalendarLink = false;
    const bool untouched = window()->focusWidget() == m_keyboardLeftTheCalendarLinkFor.data();
    if (!untouched)
        return;
    if (!m_calendarLink->isHidden() && m_calendarLink->isEnabled())
        m_calendarLink->setFocus(Qt::OtherFocusReason);
    else
        Q_EMIT calendarLinkWentAway();
}

void SummaryBar::setPresentation(const TodaySummaryPresentation &p)
{
    // The pane hands the bar its presentation every second; most seconds change nothing in it.
    if (m_hasPresentation && p == m_presentation)
        return;
    const bool first = !m_hasPresentation;
    const TodaySummaryPresentation old = m_presentation;
    m_presentation = p;
    m_hasPresentation = true;

    m_title->setText(p.titleText);
    m_title->update();
    const bool linkHeldTheKeyboard = window()->focusWidget() == m_calendarLink;
    m_calendarLink->setVisible(p.calendarLink.visible);
    static_cast<ElidingLink *>(m_calendarLink)->setFullText(p.calendarLink.text);
    if (first || p.calendarLink.showsProgress != old.calendarLink.showsProgress)
        m_calendarLink->setIcon(p.calendarLink.showsProgress ? symbolIcon(QStringLiteral("arrow.triangle.2.circlepath"))
                                                             : QIcon());
    m_calendarLink->setEnabled(p.calendarLink.enabled && m_calendarRequestAvailable);
    keepTheKeyboardWithTheCalendarLink(linkHeldTheKeyboard);
    m_calendarStatus->setText(p.calendarStatusText);
    setAccessibleNameIfChanged(m_calendarStatus, p.calendarStatusText);
    m_calendarStatus->setVisible(!p.calendarStatusText.isEmpty());

    for (size_t i = 0; i < p.metrics.size(); ++i) {
        m_metricTitles[i]->setText(p.metrics[i].title);
        m_metricValues[i]->setText(p.metrics[i].value);
        if (first || p.metrics[i].color != old.metrics[i].color)
            setTextColor(m_metricValues[i], AppTheme::color(p.metrics[i].color));
    }

    static_cast<LineLimitedLabel *>(m_achievement)->setFullText(p.achievementMessage);
    setAccessibleNameIfChanged(m_achievement, p.achievementAccessibleName);
    if (first || p.achievementColor != old.achievementColor)
        setTextColor(m_achievement, AppTheme::color(p.achievementColor));

    m_projectedEnd->setText(p.projectedEndText);
    m_projectedEndCaption->setText(p.projectedEndCaption);

    if (first || p.dayButtons != old.dayButtons || p.showsSavedLabel != old.showsSavedLabel)
        rebuildDayButtons();
    // The title, the counters' values and the day buttons all decide the room left to share.
    fitDateAndAchievement();
}

SummaryBar::Room SummaryBar::measureRoom() const
{
    Room room;
    const QFontMetrics smallest(m_title->smallestFont());
    const int symbol = m_calendarSymbol->sizeHint().width() + kDateSpacing;
    room.keptTitle = symbol + smallest.horizontalAdvance(m_presentation.titleKeptText + QChar(0x2026)) + 1;
    room.wholeTitle = symbol + smallest.horizontalAdvance(m_presentation.titleText) + 1;
    const auto *row = static_cast<const QHBoxLayout *>(layout());
    const QMargins margins = row->contentsMargins();
    // Measured from the parts rather than from the row of day buttons, whose hint lags while its
    // freshly built or just hidden parts wait for the next layout pass.
    int buttons = 0;
    for (int i = 0; i < m_dayButtonsLayout->count(); ++i) {
        const QWidget *part = m_dayButtonsLayout->itemAt(i)->widget();
        buttons += (i > 0 ? m_dayButtonsLayout->spacing() : 0)
            + (part == m_saved ? m_savedCheck->sizeHint().width() : part->sizeHint().width());
    }
    room.fixed = margins.left() + margins.right() + m_metrics->sizeHint().width() + buttons;
    room.savedText = m_saved ? kSavedSpacing + m_savedText->sizeHint().width() : 0;
    room.achievement = m_achievementGroup->minimumSizeHint().width();
    room.projectedLeast = std::min(kProjectedWidth, m_projected->layout()->sizeHint().width());
    return room;
}

QSize SummaryBar::minimumSizeHint() const
{
    const Room room = measureRoom();
    return {room.fixed + kGroupGaps * kLeastGroupSpacing + room.achievement + room.projectedLeast + room.keptTitle,
            QWidget::minimumSizeHint().height()};
}

int SummaryBar::wholeTitleWidth() const
{
    const Room room = measureRoom();
    return room.fixed + kGroupGaps * kGroupSpacing + room.achievement + room.projectedLeast + room.wholeTitle;
}

int SummaryBar::wholeWidth() const
{
    const Room room = measureRoom();
    const int symbol = m_calendarSymbol->sizeHint().width() + kDateSpacing;
    int date = QFontMetrics(m_title->font()).horizontalAdvance(m_presentation.titleText) + 1;
    if (!m_calendarLink->isHidden())
        date = std::max(date, m_calendarLink->sizeHint().width());
    if (!m_calendarStatus->isHidden())
        date = std::max(date, QFontMetrics(m_calendarStatus->font()).horizontalAdvance(m_calendarStatus->text()) + 1);
    const QMargins margins = m_achievement->contentsMargins();
    const int message = QFontMetrics(m_achievement->font()).horizontalAdvance(m_presentation.achievementMessage) + 1
        + margins.left() + margins.right();
    const int achievement = std::max(room.achievement, std::min(message, kAchievementWidth));
    return room.fixed + room.savedText + kGroupGaps * kGroupSpacing + achievement + kProjectedWidth + symbol + date;
}

void SummaryBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitDateAndAchievement();
}

// The day's title is the last to give way. Where the bar is short of room, first the achievement
// group gives up its width (its message taking a second line, then ending in "…", whole in its
// tool tip and accessible name) down to its heading's; then "保存済み" keeps only its check mark,
// the word as its tool tip and accessible name; then the projected end narrows to its texts, and
// the gaps between the groups narrow. Only then does the title shrink and lose its weekday, never
// what tells the day (titleKeptText); the calendar symbol before it always shows whole.
void SummaryBar::fitDateAndAchievement()
{
    const Room room = measureRoom();
    if (m_dateGroup->minimumWidth() != room.keptTitle)
        m_dateGroup->setMinimumWidth(room.keptTitle);

    const int shortBy = room.fixed + kGroupGaps * kGroupSpacing + room.achievement + room.projectedLeast
        + room.wholeTitle - width();
    const int spacing = std::clamp(kGroupSpacing - (shortBy + kGroupGaps - 1) / kGroupGaps, kLeastGroupSpacing,
                                   kGroupSpacing);
    if (layout()->spacing() != spacing)
        layout()->setSpacing(spacing);
    const int beside = room.fixed + kGroupGaps * spacing + room.achievement + room.wholeTitle;
    if (m_saved) {
        const bool fits = width() >= beside + room.savedText + kProjectedWidth;
        if (m_savedText->isHidden() == fits) {
            m_savedText->setHidden(!fits);
            // The rows around it measure again now, not at their next pass.
            for (QLayout *around : {m_saved->layout(), static_cast<QLayout *>(m_dayButtonsLayout), layout()})
                around->invalidate();
            m_saved->layout()->activate();
            m_dayButtonsLayout->activate();
        }
        // The check mark alone says it to a pointer and a screen reader.
        m_savedCheck->setToolTip(fits ? QString() : m_savedText->text());
        setAccessibleNameIfChanged(m_savedCheck, fits ? QString() : m_savedText->text());
    }
    const int saved = m_savedText && !m_savedText->isHidden() ? room.savedText : 0;
    const int projected = std::clamp(width() - beside - saved, room.projectedLeast, kProjectedWidth);
    if (m_projected->width() != projected || m_projected->minimumWidth() != projected)
        m_projected->setFixedWidth(projected);
    const int achievement = std::clamp(width() - room.fixed - kGroupGaps * spacing - saved - projected
                                           - room.wholeTitle,
                                       room.achievement, std::max(room.achievement, kAchievementWidth));
    if (m_achievementGroup->maximumWidth() != achievement) {
        m_achievementGroup->setMaximumWidth(achievement);
        m_achievement->setMaximumWidth(achievement);
    }
    // Laid out again at once: a pass left for later would draw one frame with the day button
    // squeezed by what was just taken away.
    if (isVisible())
        layout()->activate();
}

void SummaryBar::rebuildDayButtons()
{
    m_saved = nullptr;
    m_savedCheck = nullptr;
    m_savedText = nullptr;
    // A keyboard user who pressed one of the buttons keeps the focus on the buttons that replace it.
    const QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && m_dayButtons->isAncestorOf(focused);
    const QString focusedName = hadFocus ? focused->objectName() : QString();
    while (QLayoutItem *item = m_dayButtonsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_presentation.showsSavedLabel) {
        auto *saved = new QWidget(m_dayButtons);
        saved->setObjectName(QStringLiteral("summary.saved"));
        auto *savedLayout = flushRow(saved, kSavedSpacing);
        auto *check = new QLabel(saved);
        setSymbol(check, QStringLiteral("checkmark.circle.fill"), 12, AppTheme::green());
        auto *text = plainLabel(saved, AppFonts::font(TextStyle::caption, QFont::DemiBold), AppTheme::green(),
                                QStringLiteral("summary.saved.text"));
        text->setText(QStringLiteral("保存済み"));
        m_saved = saved;
        m_savedCheck = check;
        m_savedText = text;
        savedLayout->addWidget(check);
        savedLayout->addWidget(text);
        m_dayButtonsLayout->addWidget(saved, 0, Qt::AlignVCenter);
    }
    QWidget *previous = m_calendarLink;
    QPushButton *refocus = nullptr;
    for (const DayButton &wanted : m_presentation.dayButtons) {
        auto *button = new QPushButton(wanted.title, m_dayButtons);
        button->setObjectName(dayActionName(wanted.action));
        if (!wanted.symbol.isEmpty()) {
            button->setIcon(
                QIcon(symbolPixmap(wanted.symbol, 14, wanted.prominent ? AppTheme::onAccent() : AppTheme::primaryText(),
                                   devicePixelRatioF())));
            button->setIconSize(QSize(14, 14));
        }
        styleButton(button, wanted.prominent ? ButtonLook::prominent : ButtonLook::bordered, ControlSize::large);
        if (wanted.action == DayAction::reviewPlan)
            button->setEnabled(m_reviewPlanAvailable);
        const DayAction action = wanted.action;
        connect(button, &QPushButton::clicked, this, [this, action] { Q_EMIT dayActionRequested(action); });
        m_dayButtonsLayout->addWidget(button, 0, Qt::AlignVCenter);
        // New widgets join the end of the Tab chain; these belong where they are drawn, after the
        // calendar link and before the list below.
        QWidget::setTabOrder(previous, button);
        previous = button;
        if (!refocus || button->objectName() == focusedName)
            refocus = button;
    }
    if (hadFocus && refocus && refocus->isEnabled())
        refocus->setFocus(Qt::OtherFocusReason);
}

// ---- Table header

TodayTableHeader::TodayTableHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("todayTableHeader"));
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->setSpacing(0);
    const auto &columns = todayTableHeaderColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        auto *label = plainLabel(this, AppFonts::font(TextStyle::caption, QFont::DemiBold), AppTheme::secondaryText(),
                                 QStringLiteral("todayTableHeader.%1").arg(i));
        label->setText(columns[i].title);
        label->setAlignment((columns[i].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        if (columns[i].width > 0) {
            label->setFixedWidth(columns[i].width);
            layout->addWidget(label);
        } else {
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            layout->addWidget(label, 1);
        }
    }
}

int TodayTableHeader::minimumTitleWidth()
{
    // A full-width character is the widest a title's characters get; Latin letters take about half.
    const QFontMetrics metrics(TaskRow::titleFont());
    return kMinimumTitleCharacters * metrics.horizontalAdvance(QChar(0x56FD)) + TaskRow::kTitleGap;
}

int TodayTableHeader::minimumRowWidth()
{
    int width = 2 * 18;
    for (const TableHeaderColumn &column : todayTableHeaderColumns())
        width += column.width > 0 ? column.width : minimumTitleWidth();
    return width;
}

void TodayTableHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::background());
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::border());
}
