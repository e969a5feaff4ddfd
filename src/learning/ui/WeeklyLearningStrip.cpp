/*
 * Builds a band once, a row of titled figures above an icon with two wrapping texts, and
 * afterwards only swaps the texts. setComparison() has WeeklyStripPresenter turn the comparison
 * into finished content and touches the labels only when that content differs from what was last
 * drawn. The background is painted by the widget itself, beneath its child labels.
 */
#include "learning/ui/WeeklyLearningStrip.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Plain text keeps Qt from guessing at rich text, so a "<b>" in a message shows as typed. The
// label starts empty; the caller sets its text.
QLabel *textLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

} // namespace

WeeklyLearningStrip::WeeklyLearningStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("weeklyLearningStrip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(10);

    // The row and its layout must be in place before the first addMetric() call, which parents its
    // labels to the row and appends to that layout.
    m_metricRow = new QWidget(this);
    auto *metrics = flushRow(m_metricRow, 18);
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(5);
    auto *symbol = new QLabel(m_metricRow);
    setSymbol(symbol, QStringLiteral("calendar.badge.clock"), 14, AppTheme::primaryText());
    QLabel *title = textLabel(AppFonts::font(TextStyle::subheadline, QFont::DemiBold), AppTheme::primaryText(),
                              m_metricRow);
    title->setText(QStringLiteral("週次ふりかえり"));
    titleRow->addWidget(symbol);
    titleRow->addWidget(title);
    metrics->addLayout(titleRow);
    m_startRate = addMetric(QStringLiteral("着手"), QStringLiteral("weekly.startRate"));
    m_estimateError = addMetric(QStringLiteral("見積誤差"), QStringLiteral("weekly.estimateError"));
    m_interruption = addMetric(QStringLiteral("割り込み"), QStringLiteral("weekly.interruption"));
    m_reviewDays = addMetric(QStringLiteral("ふりかえり"), QStringLiteral("weekly.reviewDays"));
    // Comes after the figures because addMetric() appends: a figure added later would land to the
    // right of this stretch, at the far edge.
    metrics->addStretch(1);
    column->addWidget(m_metricRow);

    auto *messageRow = new QHBoxLayout();
    messageRow->setSpacing(8);
    auto *leaf = new QLabel(this);
    setSymbol(leaf, QStringLiteral("leaf"), 14, AppTheme::green());
    // Top alignment keeps the leaf beside the first line when the messages wrap.
    messageRow->addWidget(leaf, 0, Qt::AlignTop);
    auto *messages = new QVBoxLayout();
    messages->setSpacing(3);
    m_learningMessage = textLabel(AppFonts::font(TextStyle::caption, QFont::DemiBold), AppTheme::primaryText(), this);
    m_learningMessage->setObjectName(QStringLiteral("weekly.learningMessage"));
    m_learningMessage->setWordWrap(true);
    m_nextWeekAdjustment = textLabel(AppFonts::font(TextStyle::caption), AppTheme::secondaryText(), this);
    m_nextWeekAdjustment->setObjectName(QStringLiteral("weekly.nextWeekAdjustment"));
    m_nextWeekAdjustment->setWordWrap(true);
    messages->addWidget(m_learningMessage);
    messages->addWidget(m_nextWeekAdjustment);
    // The stretch factor gives the messages all the width the leaf leaves, so they wrap only at
    // the band's edge.
    messageRow->addLayout(messages, 1);
    column->addLayout(messageRow);

    // Stands until the first differing comparison brings a name that includes its content.
    setAccessibleName(QStringLiteral("週次ふりかえり"));
}

// Stacks a fixed title over an empty value and returns only the value label, the part that
// setComparison() changes. Figures appear from left to right in the order of the calls.
QLabel *WeeklyLearningStrip::addMetric(const QString &title, const QString &name)
{
    auto *column = new QVBoxLayout();
    column->setSpacing(2);
    QLabel *titleLabel = textLabel(AppFonts::font(TextStyle::caption2), AppTheme::secondaryText(), m_metricRow);
    titleLabel->setText(title);
    QLabel *value = textLabel(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption, QFont::DemiBold)),
                              AppTheme::primaryText(), m_metricRow);
    value->setObjectName(name);
    column->addWidget(titleLabel);
    column->addWidget(value);
    // The cast is unchecked and relies on the constructor having given the row a horizontal box
    // layout through flushRow().
    static_cast<QHBoxLayout *>(m_metricRow->layout())->addLayout(column);
    return value;
}

void WeeklyLearningStrip::setComparison(const LearningInsights::WeeklyComparison &comparison)
{
    WeeklyStripPresenter::Content content = WeeklyStripPresenter::present(comparison);
    // Compares what would be shown, not the figures behind it, so two comparisons that read the
    // same cause no label updates.
    if (content == m_content)
        return;
    m_content = std::move(content);
    m_startRate->setText(m_content.startRate);
    m_estimateError->setText(m_content.estimateError);
    m_interruption->setText(m_content.interruption);
    m_reviewDays->setText(m_content.reviewDays);
    m_learningMessage->setText(m_content.learningMessage);
    m_nextWeekAdjustment->setText(m_content.nextWeekAdjustment);
    setAccessibleNameIfChanged(this, m_content.accessibleName);
}

void WeeklyLearningStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole widget, margins included. The colour is fetched at each paint, so a changed
    // theme shows with the next repaint.
    painter.fillRect(rect(), AppTheme::subtlePanel());
}
