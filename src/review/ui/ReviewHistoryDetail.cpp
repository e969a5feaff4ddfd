/*
 * Shows one closed review in a scrolling pane: its day, a row of tiles and the two notes. The
 * constructor builds the widgets once and leaves the review's values empty; setReview() remembers
 * a review and refresh() writes its values into the same labels. A change to the shown review
 * therefore appears at the next refresh(). Nothing is edited here: the button only passes its
 * click on as editRequested.
 */
#include "review/ui/ReviewHistoryDetail.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/SoftPanel.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "review/ReviewHistoryPresenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaximumColumnWidth = 760;
// Has to match the number of metrics detailMetrics() returns. refresh() stops at the shorter of
// the two lists, so an extra metric would not show and an extra tile would stay empty.
constexpr int kTileCount = 4;

// The note block: a rounded rectangle on the subtle panel colour with a 1-pixel border.
class NoteBlock : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintOutlinedBox(this, AppTheme::subtlePanel(), 8); }
};

} // namespace

ReviewHistoryDetail::ReviewHistoryDetail(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("reviewHistory.detail"));
    setFocusPolicy(Qt::NoFocus); // its button takes the focus itself
    setMinimumWidth(kMinimumWidth);
    setFrameShape(QFrame::NoFrame);
    // The canvas follows the width of the viewport, which is what makes the notes wrap. With the
    // horizontal bar off, there would be no bar to reach content that is wider.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *canvas = new QWidget(this);
    // A child widget does not paint its own background by default, so the palette colour below
    // shows only with this on.
    canvas->setAutoFillBackground(true);
    QPalette p = canvas->palette();
    p.setColor(QPalette::Window, AppTheme::background());
    canvas->setPalette(p);
    auto *outer = new QHBoxLayout(canvas);
    outer->setContentsMargins(24, 24, 24, 24);
    m_column = new QWidget(canvas);
    m_column->setMaximumWidth(kMaximumColumnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes the width up to its maximum; what is left stays empty on the trailing side.
    outer->addWidget(m_column, 1);
    outer->addStretch(0);
    auto *column = flushColumn(m_column, 20);

    auto *header = new QHBoxLayout();
    m_day = new QLabel(m_column);
    m_day->setObjectName(QStringLiteral("reviewHistory.detail.day"));
    m_day->setTextFormat(Qt::PlainText);
    m_day->setFont(AppFonts::font(TextStyle::title3, QFont::DemiBold));
    m_edit = new QPushButton(symbolIcon(QStringLiteral("pencil")), QStringLiteral("編集"), m_column);
    m_edit->setObjectName(QStringLiteral("reviewHistory.edit"));
    m_edit->setAccessibleName(QStringLiteral("編集"));
    styleButton(m_edit, ButtonLook::bordered, ControlSize::regular);
    connect(m_edit, &QPushButton::clicked, this, &ReviewHistoryDetail::editRequested);
    header->addWidget(m_day, 0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(m_edit);
    column->addLayout(header);

    auto *tiles = new QHBoxLayout();
    tiles->setSpacing(10);
    for (int i = 0; i < kTileCount; ++i) {
        auto *tile = new SoftPanel(10, nullptr, m_column);
        // The names run from reviewHistory.metric.0 to reviewHistory.metric.3, with the same index
        // as the metric shown in the tile.
        tile->setObjectName(QStringLiteral("reviewHistory.metric.%1").arg(i));
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *title = new QLabel(tile);
        title->setFont(AppFonts::font(TextStyle::caption));
        setTextColor(title, AppTheme::secondaryText());
        auto *value = new QLabel(tile);
        // Digits of equal width keep a value from changing width merely because its digits differ.
        value->setFont(AppFonts::monospacedDigits(AppFonts::systemFont(15, QFont::Bold)));
        tile->contentLayout()->setSpacing(5);
        tile->contentLayout()->addWidget(title);
        tile->contentLayout()->addWidget(value);
        tiles->addWidget(tile, 1);
        // Title and value are added in pairs, so one index means the same tile in both vectors.
        // refresh() checks its index against the values only and relies on this.
        m_tileTitles.push_back(title);
        m_tileValues.push_back(value);
    }
    column->addLayout(tiles);

    // The sections go to the end of the column in call order, so these calls stay after the tiles
    // and before the closing stretch.
    m_reviewText = addTextSection(QStringLiteral("この日にわかったこと"), QStringLiteral("text.bubble"),
                                  QStringLiteral("reviewHistory.reviewText"));
    m_varianceSummary = addTextSection(QStringLiteral("見積と実績の差"),
                                       QStringLiteral("clock.arrow.trianglehead.counterclockwise.rotate.90"),
                                       QStringLiteral("reviewHistory.varianceSummary"));
    // Takes up the spare height, so a short review stays at the top instead of being spread over
    // the pane.
    column->addStretch(1);
    // Called once the canvas has its layout, as QScrollArea requires for the widget to show; it
    // also hands the canvas over to the scroll area.
    setWidget(canvas);
}

QLabel *ReviewHistoryDetail::addTextSection(const QString &title, const QString &symbol, const QString &name)
{
    auto *section = new QVBoxLayout();
    section->setSpacing(8);
    auto *heading = new QHBoxLayout();
    heading->setSpacing(6);
    auto *icon = new QLabel(m_column);
    setSymbol(icon, symbol, 14, AppTheme::primaryText());
    auto *label = new QLabel(title, m_column);
    label->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    heading->addWidget(icon);
    heading->addWidget(label);
    heading->addStretch(1);
    section->addLayout(heading);

    auto *block = new NoteBlock(m_column);
    block->setMinimumHeight(54);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(12, 12, 12, 12);
    auto *note = new QLabel(block);
    note->setObjectName(name);
    // Read as the section title, then the note.
    nameValueWidget(note, label);
    // QLabel guesses the format by default, and a note that looks like HTML would be rendered
    // instead of shown as typed.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(AppFonts::font(TextStyle::body));
    note->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The note cannot be edited here, but its text can still be selected and copied.
    note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    blockLayout->addWidget(note);
    section->addWidget(block);
    // The cast is unchecked and relies on m_column having a vertical box layout, set up in the
    // constructor before the first section is added.
    static_cast<QVBoxLayout *>(m_column->layout())->addLayout(section);
    return note;
}

void ReviewHistoryDetail::showNote(QLabel *label, const QString &text, const QString &emptyText)
{
    // Decides only between note and placeholder: a note of spaces alone gives the placeholder,
    // while one with spaces around a word is shown with them.
    const bool blank = ReviewHistoryPresenter::isBlankNote(text);
    label->setText(blank ? emptyText : text);
    // Tells a placeholder apart from a real note that happens to use the same words.
    label->setProperty("placeholder", blank);
    setTextColor(label, blank ? AppTheme::secondaryText() : AppTheme::primaryText());
}

void ReviewHistoryDetail::setReview(DayReview *review)
{
    m_review = review;
    refresh();
}

void ReviewHistoryDetail::refresh()
{
    // Without a review nothing is written, so the labels keep what they last held.
    if (!m_review)
        return;
    // The calendar is asked for on each refresh rather than kept, so the day follows the one
    // current at that time.
    m_day->setText(ReviewHistoryPresenter::longDayText(m_review->date(), UserCalendar::current()));
    // The scrolling pane is named after the day it shows.
    setAccessibleName(m_day->text());
    const std::vector<ReviewPresenter::Metric> metrics = ReviewHistoryPresenter::detailMetrics(*m_review);
    for (size_t i = 0; i < metrics.size() && i < m_tileValues.size(); ++i) {
        m_tileTitles[i]->setText(metrics[i].title);
        m_tileValues[i]->setText(metrics[i].value);
        m_tileValues[i]->setProperty("highlight", metrics[i].highlight);
        // Both colours are set explicitly because the labels are reused: after a review with a
        // highlighted difference, the next one without has to turn the red back.
        setTextColor(m_tileValues[i], metrics[i].highlight ? AppTheme::red() : AppTheme::primaryText());
    }
    showNote(m_reviewText, m_review->reviewText(), QStringLiteral("ふりかえりメモはありません。"));
    showNote(m_varianceSummary, m_review->varianceSummary(), QStringLiteral("差異についてのメモはありません。"));
}
