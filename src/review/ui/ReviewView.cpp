/*
 * Runs the sheet that ends the day: it shows the day's figures and logs, lets the user decide what
 * becomes of the remaining tasks, takes two notes, and saves. The answers live in m_session; the
 * controls write each finished edit to it, and the task rows are filled from it again. A model
 * change runs refresh, which reads today's tasks once and hands them to one method per part; these
 * compare with what was last shown and touch widgets only where needed, so focus and typed text
 * survive. The clock runs the cheaper refreshTick. The session is seeded at the first showing, and
 * save closes the sheet only when the session accepts.
 */
#include "ReviewView.h"

#include "engine/DayState.h"
#include "kit/NowSignal.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/SoftPanel.h"
#include "kit/ui/StatusPill.h"
#include "kit/ui/TabStops.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/TextHelpers.h"
#include "review/ui/DisclosureSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace ReviewPresenter;

namespace {

QLabel *plainLabel(const QString &text, TextStyle style, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    // A QLabel guesses the format by default, so a title such as "<b>x</b>" would lose its tags
    // and turn bold. Plain text shows what the user typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFonts::font(style, weight));
    return label;
}

QLabel *secondaryLabel(const QString &text, TextStyle style, QWidget *parent)
{
    QLabel *label = plainLabel(text, style, parent);
    setTextColor(label, AppTheme::secondaryText());
    return label;
}

QString dispositionTitle(ReviewDisposition disposition)
{
    // Whatever is not tomorrow gets the closing text, so a further disposition would need a branch
    // of its own here.
    return disposition == ReviewDisposition::tomorrow ? QStringLiteral("明日へ送る")
                                                      : QStringLiteral("今日の記録として閉じる");
}

// The metric tiles: one row of equal tiles where the column is wide enough for all of them, else
// as few rows as the widest tile allows, with the tiles spread evenly over them (six tiles go
// three and three, never four and two). A tile never gets less width than its text needs; the
// height follows the width.
class MetricTileGrid : public QWidget
{
public:
    // The gap between tiles, both across and down. The hints and arrange must use the same value,
    // or the height promised to the layout differs from the height drawn.
    static constexpr int kSpacing = 10;

    explicit MetricTileGrid(QWidget *parent)
        : QWidget(parent)
    {
        // Expanding takes the whole width of the column. The height depends on that width, which
        // the flag and hasHeightForWidth both tell the layout.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    const QList<QWidget *> &tiles() const { return m_tiles; }
    void setTiles(QList<QWidget *> tiles)
    {
        // The grid owns its tiles and deletes the old ones at once: the new list must hold none of
        // them, and pointers taken from tiles() earlier are dead after this.
        qDeleteAll(m_tiles);
        m_tiles = std::move(tiles);
        for (QWidget *tile : std::as_const(m_tiles)) {
            tile->setParent(this);
            // A child added to a parent already on screen stays hidden until it is shown. A
            // QLayout would see to that, but this grid places its tiles by hand.
            tile->show();
        }
        relayout();
    }
    // The tiles' texts changed: their widths may have too.
    void relayout()
    {
        // Tells the surrounding layout to ask for the hints again. If that ends in the same size
        // no resize event comes, so the tiles are also arranged right here.
        updateGeometry();
        arrange(width(), true);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override
    {
        // Room for all tiles in one row, with one gap more than needed: six tiles of 100 ask for
        // 660 and take 650. At this width arrange finds a single row, and its height becomes the
        // hint.
        const int width = int(m_tiles.size()) * (widestTile() + kSpacing);
        return {width, heightForWidth(width)};
    }
    // The least width is one tile's; the least height is that of a single row, since the layout
    // asks heightForWidth() for the height at the width it gives (the height of one tile per row
    // here made the column scroll by the difference whatever its width).
    QSize minimumSizeHint() const override { return {widestTile(), heightForWidth(sizeHint().width())}; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

private:
    int widestTile() const
    {
        int widest = 0;
        // The minimum hint is the width a tile's text needs. Without tiles the result is 0.
        for (const QWidget *tile : m_tiles)
            widest = std::max(widest, tile->minimumSizeHint().width());
        return widest;
    }
    // Lays the tiles out at a width (moving them when `move`); returns the height taken.
    int arrange(int width, bool move) const
    {
        const int count = int(m_tiles.size());
        // Besides saving work, this keeps the clamp below valid: its upper bound, the count, may
        // not be less than 1.
        if (count == 0)
            return 0;
        // n tiles need only n - 1 gaps, so one gap is added to the width before dividing. Take six
        // tiles, the widest 100, in a width of 450: 460 / 110 lets 4 fit, which needs 2 rows, and
        // 6 tiles over 2 rows make 3 columns. Each cell is then (450 - 20) / 3 = 143 wide.
        // Starting from the rows and not from the 4 that fit is what spreads the tiles evenly.
        const int fitting = std::clamp((width + kSpacing) / (widestTile() + kSpacing), 1, count);
        const int rows = (count + fitting - 1) / fitting;
        const int columns = (count + rows - 1) / rows;
        // At least 1, since the width can be 0 or smaller than the gaps before the first real
        // layout.
        const int cell = std::max(1, (width - kSpacing * (columns - 1)) / columns);
        // All rows share the height of the tallest tile at this cell width. heightForWidth gives
        // -1 for a tile whose height does not depend on its width, and then its size hint counts.
        int rowHeight = 0;
        for (const QWidget *tile : m_tiles)
            rowHeight = std::max(
                rowHeight, tile->heightForWidth(cell) > 0 ? tile->heightForWidth(cell) : tile->sizeHint().height());
        // A mere question about the height must not move anything, as the layout asks while it is
        // still working. In the example above tile 4 goes to column 1 of row 1, at x = 153 and one
        // row height plus 10 down.
        for (int i = 0; move && i < count; ++i)
            m_tiles[i]->setGeometry((i % columns) * (cell + kSpacing), (i / columns) * (rowHeight + kSpacing), cell,
                                    rowHeight);
        return rows * rowHeight + (rows - 1) * kSpacing;
    }

    QList<QWidget *> m_tiles;
};

void clearLayout(QVBoxLayout *layout)
{
    // takeAt hands the item over, so it is deleted here; the item does not own its widget, which
    // goes separately. The widget is deleted from the event loop, so one whose signal is still
    // being handled outlives the handler. A nested layout would leave its widgets behind, so the
    // lists cleared with this hold widgets directly.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

ReviewView::ReviewView(DayState &day, DailyLifecycle &lifecycle, NowSignal &now, QWidget *parent)
    : QDialog(parent)
    , m_day(day)
    , m_session(lifecycle)
{
    setObjectName(QStringLiteral("review"));
    setWindowTitle(QStringLiteral("一日を終える"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(980, 680);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);

    auto *layout = flushColumn(this, 0);
    layout->addWidget(buildHeader());
    m_refusal = plainLabel(QString(), TextStyle::callout, this, QFont::DemiBold);
    m_refusal->setObjectName(QStringLiteral("review.refusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setContentsMargins(20, 0, 20, 12);
    setTextColor(m_refusal, AppTheme::red());
    m_refusal->hide();
    layout->addWidget(m_refusal);
    layout->addWidget(makeDivider(Qt::Horizontal, this));
    layout->addWidget(buildBody(), 1);

    // Buttons of a dialog would take Return by default; the sheet has no Return shortcut.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // findChildren sees only what exists by now, so this loop has to stand after the header
        // and the body are built. The rows made later contain no push buttons.
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // A change in the store may touch any part of the sheet, while the clock moves only the date
    // line and the length of an open entry; hence two paths.
    connect(&m_day.context, &ModelContext::changed, this, &ReviewView::refresh);
    connect(&now, &NowSignal::nowChanged, this, &ReviewView::refreshTick);
    // Fills the sheet before it is seeded. showEvent fills it again once the session has its
    // actions.
    refresh();
}

QWidget *ReviewView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(plainLabel(QStringLiteral("一日を終える"), TextStyle::title2, header, QFont::DemiBold));
    m_dateLine = secondaryLabel(QString(), TextStyle::caption, header);
    m_dateLine->setObjectName(QStringLiteral("review.date"));
    titles->addWidget(m_dateLine);
    row->addLayout(titles);
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), header);
    m_cancel->setObjectName(QStringLiteral("review.cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    styleButton(m_cancel, ButtonLook::bordered, ControlSize::regular);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(QStringLiteral("今日の記録を保存"), header);
    m_save->setObjectName(QStringLiteral("review.save"));
    m_save->setAccessibleName(m_save->text());
    styleButton(m_save, ButtonLook::prominent, ControlSize::regular);
    connect(m_save, &QPushButton::clicked, this, &ReviewView::save);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    return header;
}

QWidget *ReviewView::buildBody()
{
    auto *body = new QWidget(this);
    auto *row = flushRow(body, 0);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("review.scroll"));
    scroll->setFocusPolicy(Qt::NoFocus); // its controls take the focus themselves
    // The column takes the width of the viewport, which is the width the metric tiles are arranged
    // for. With the horizontal bar off, what is too wide cannot be reached, so long texts in here
    // wrap or are elided.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(430);
    auto *column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("review.column"));
    QPalette palette = column->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    column->setPalette(palette);
    column->setAutoFillBackground(true);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    m_tiles = new MetricTileGrid(column);
    m_tiles->setObjectName(QStringLiteral("review.metrics"));
    stack->addWidget(m_tiles);

    auto *summary = new SoftPanel(12, nullptr, column);
    summary->setObjectName(QStringLiteral("review.summary"));
    auto *summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(12);
    m_summarySymbol = new QLabel(summary);
    m_summarySymbol->setObjectName(QStringLiteral("review.summary.symbol"));
    // A fixed width keeps the text beside the symbol in place when a refresh swaps the symbol for
    // a wider or narrower one.
    m_summarySymbol->setFixedWidth(30);
    m_summarySymbol->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *summaryText = new QVBoxLayout;
    summaryText->setSpacing(5);
    m_summaryTitle = plainLabel(QString(), TextStyle::headline, summary, QFont::DemiBold);
    m_summaryTitle->setObjectName(QStringLiteral("review.summary.title"));
    m_summaryMessage = secondaryLabel(QString(), TextStyle::callout, summary);
    m_summaryMessage->setObjectName(QStringLiteral("review.summary.message"));
    m_summaryMessage->setWordWrap(true);
    summaryText->addWidget(m_summaryTitle);
    summaryText->addWidget(m_summaryMessage);
    summaryRow->addWidget(m_summarySymbol, 0, Qt::AlignTop);
    summaryRow->addLayout(summaryText, 1);
    summary->contentLayout()->addLayout(summaryRow);
    stack->addWidget(summary);

    m_taskHandling = new DisclosureSection(QStringLiteral("残ったものを調整"), QStringLiteral("slider.horizontal.3"),
                                           column);
    m_taskHandling->setObjectName(QStringLiteral("review.taskHandling"));
    // Made without a parent, like the logs below, and handed to its section by setBody once it is
    // filled.
    auto *actions = new QWidget;
    auto *actionsStack = new QVBoxLayout(actions);
    actionsStack->setContentsMargins(0, 8, 0, 0);
    actionsStack->setSpacing(10);
    actionsStack->addWidget(
        plainLabel(QStringLiteral("残ったものの扱い"), TextStyle::headline, actions, QFont::DemiBold));
    QLabel *hint = secondaryLabel(
        QStringLiteral("標準では明日に送ります。今日の記録として閉じたいものだけ変更してください。"),
        TextStyle::caption, actions);
    hint->setWordWrap(true);
    actionsStack->addWidget(hint);
    // A layout of its own, apart from the heading and the hint, so that row i of refreshRemaining
    // sits at index i.
    m_remainingList = new QVBoxLayout;
    m_remainingList->setSpacing(8);
    actionsStack->addLayout(m_remainingList);
    m_taskHandling->setBody(actions);
    stack->addWidget(m_taskHandling);

    m_detailedLogs = new DisclosureSection(QStringLiteral("詳しいログを見る"), QStringLiteral("list.bullet.rectangle"),
                                           column);
    m_detailedLogs->setObjectName(QStringLiteral("review.detailedLogs"));
    auto *logs = new QWidget;
    auto *logsStack = new QVBoxLayout(logs);
    logsStack->setContentsMargins(0, 8, 0, 0);
    logsStack->setSpacing(16);
    auto *taskLog = new QVBoxLayout;
    taskLog->setSpacing(10);
    taskLog->addWidget(plainLabel(QStringLiteral("今日の記録"), TextStyle::headline, logs, QFont::DemiBold));
    // Holds the cards and nothing else, because refreshTaskLog empties the whole layout; the
    // heading above must stay outside it. The same goes for m_entryLogList, whose heading and "no
    // entries" line stand beside it.
    m_taskLogList = new QVBoxLayout;
    m_taskLogList->setSpacing(8);
    taskLog->addLayout(m_taskLogList);
    logsStack->addLayout(taskLog);
    auto *entryLog = new QVBoxLayout;
    entryLog->setSpacing(10);
    entryLog->addWidget(plainLabel(QStringLiteral("今日の実行ログ"), TextStyle::headline, logs, QFont::DemiBold));
    m_noEntries = secondaryLabel(QStringLiteral("開始・停止のログはまだありません。"), TextStyle::caption, logs);
    m_noEntries->setObjectName(QStringLiteral("review.entries.empty"));
    m_noEntries->setContentsMargins(0, 8, 0, 8);
    entryLog->addWidget(m_noEntries);
    m_entryLogList = new QVBoxLayout;
    m_entryLogList->setSpacing(6);
    entryLog->addLayout(m_entryLogList);
    logsStack->addLayout(entryLog);
    m_detailedLogs->setBody(logs);
    stack->addWidget(m_detailedLogs);
    // Takes up the spare height, so that closed sections stay at the top and do not spread over
    // the column.
    stack->addStretch(1);

    scroll->setWidget(column);
    row->addWidget(scroll, 1);
    row->addWidget(makeDivider(Qt::Vertical, body));
    row->addWidget(buildNotes());
    return body;
}

QWidget *ReviewView::buildNotes()
{
    auto *notes = new QWidget(this);
    notes->setObjectName(QStringLiteral("review.notes"));
    notes->setFixedWidth(360);
    auto *stack = new QVBoxLayout(notes);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    stack->addWidget(buildNoteBlock(QStringLiteral("任意メモ"),
                                    QStringLiteral("書かなくても一日を終えられます。残したい気づきだけで十分です。"),
                                    QStringLiteral("review.reviewText"), 100, &m_reviewText));
    stack->addWidget(buildNoteBlock(QStringLiteral("見積の気づき"),
                                    QStringLiteral("明日の見積に戻したいことがある時だけ使います。"),
                                    QStringLiteral("review.varianceSummary"), 110, &m_varianceSummary));
    stack->addStretch(1);
    // The session follows every keystroke, so save needs no look at the editors. Nothing in
    // refresh writes the notes back, which leaves the cursor and the undo steps alone while the
    // user types. The blocks must exist first: buildNoteBlock sets both pointers.
    connect(m_reviewText, &QPlainTextEdit::textChanged, this,
            [this] { m_session.setReviewText(m_reviewText->toPlainText()); });
    connect(m_varianceSummary, &QPlainTextEdit::textChanged, this,
            [this] { m_session.setVarianceSummary(m_varianceSummary->toPlainText()); });
    return notes;
}

// Builds a heading, a caption and a framed text field, and hands the field back through `editor`,
// which must not be null. The title doubles as the field's accessible name. `height` is the room
// for the text alone.
QWidget *ReviewView::buildNoteBlock(const QString &title, const QString &caption, const QString &name, int height,
                                    QPlainTextEdit **editor)
{
    auto *block = new QWidget(this);
    auto *stack = flushColumn(block, 8);
    stack->addWidget(plainLabel(title, TextStyle::headline, block, QFont::DemiBold));
    QLabel *captionLabel = secondaryLabel(caption, TextStyle::caption, block);
    captionLabel->setWordWrap(true);
    stack->addWidget(captionLabel);
    auto *frame = new FilledShape(AppTheme::subtlePanel(), 8, true, block);
    // 20 more for the inset of 10 above and 10 below: a text height of 100 gives a frame of 120.
    frame->setFixedHeight(height + 20);
    frame->setMarksFocusWithin(true); // the field inside draws no edge of its own
    auto *inset = new QVBoxLayout(frame);
    inset->setContentsMargins(10, 10, 10, 10);
    auto *edit = new QPlainTextEdit(frame);
    edit->setObjectName(name);
    edit->setAccessibleName(title);
    edit->setFrameShape(QFrame::NoFrame);
    // Otherwise Tab would type a tab character and the keyboard could not leave the field.
    edit->setTabChangesFocus(true);
    // Lets the rounded fill of the frame show through; the field's own background would cover it
    // with a square.
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    inset->addWidget(edit);
    stack->addWidget(frame);
    *editor = edit;
    return block;
}

void ReviewView::showEvent(QShowEvent *event)
{
    // The decisions are made at the first showing only: a window restored later keeps the edits.
    if (!m_session.isSeeded()) {
        // Seeded from the tasks as they stand when the sheet opens. The rows are made from the
        // session's actions, so the refresh has to come after.
        m_session.seed(m_day.todayTasks());
        refresh();
    }
    QDialog::showEvent(event);
}

void ReviewView::keyPressEvent(QKeyEvent *event)
{
    // No Return shortcut: Return commits the estimate field (or an input method's text) and
    // nothing else.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line edit handles Return itself and then lets it travel up to the dialog. Accepting it
        // here ends the journey before QDialog looks for a button to press.
        event->accept();
        return;
    }
    // The other keys keep their meaning in a dialog; Escape, for one, still rejects the sheet.
    QDialog::keyPressEvent(event);
}

void ReviewView::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        // The estimate fields follow the locale's integer format.
        for (auto it = m_remainingRows.begin(); it != m_remainingRows.end(); ++it) {
            // The text is made from the minutes in the session, so nothing has to be parsed that
            // was written in the former locale's digits.
            if (const ReviewTaskAction *action = m_session.action(it.key()))
                it->estimate->setText(estimateText(action->nextEstimateMinutes));
        }
    }
}

void ReviewView::refresh()
{
    // Read once and passed to every part, so that the figures, the rows and the logs describe the
    // same moment.
    const std::vector<TaskItem *> todayTasks = m_day.todayTasks();
    const Figures figures = ReviewPresenter::figures(todayTasks);
    refreshTiles(figures);
    const ClosingSummary summary = closingSummary(figures);
    setSymbol(m_summarySymbol, summary.symbol, 24, themeColor(summary.symbolColor));
    m_summarySymbol->setProperty("symbol", summary.symbol);
    m_summaryTitle->setText(summary.title);
    m_summaryMessage->setText(summary.message);
    refreshRemaining(todayTasks);
    m_detailedLogs->setCount(countText(qint64(nonCalendarTasks(todayTasks).size())));
    refreshTaskLog(todayTasks);
    refreshEntryLog(todayTasks);
    // The rows are made after the notes beside them; the Tab order goes through the left column
    // first, as it is drawn.
    keepLastInTabOrder(this, {m_reviewText, m_varianceSummary});
    // The rows come right after their section's header, before "詳しいログを見る" drawn below them.
    placeTabStopsAfter(m_taskHandling->header(), m_taskHandling->body());
    // Comes after the entry log, because it looks for an open entry in m_shownEntries. With an
    // open entry the log is compared a second time, which changes nothing unless a text moved on.
    refreshTick();
}

void ReviewView::refreshTick()
{
    m_dateLine->setText(DateFormatter::monthDay().string(Clock::now())
                        + QStringLiteral(" ・ メモなしでも保存できます"));
    // Only an open entry's length moves with the clock.
    const bool anyOpen = std::any_of(m_shownEntries.begin(), m_shownEntries.end(),
                                     [](const EntryLogRow &row) { return row.isOpen; });
    // The entries are the same as before, so this changes texts in place and rebuilds no row. With
    // every entry closed a tick reads no tasks at all.
    if (anyOpen)
        refreshEntryLog(m_day.todayTasks());
}

// Works in three steps of rising cost: equal metrics change nothing, an equal number of metrics
// changes only the labels, and another number builds all tiles anew. On the first run
// m_shownMetrics is empty, so the tiles are built then.
void ReviewView::refreshTiles(const Figures &figures)
{
    const std::vector<Metric> metrics = ReviewPresenter::metrics(figures);
    if (metrics == m_shownMetrics)
        return;
    // buildBody puts a MetricTileGrid into m_tiles, and this cast relies on that.
    auto *grid = static_cast<MetricTileGrid *>(m_tiles);
    if (metrics.size() != m_shownMetrics.size()) {
        QList<QWidget *> tiles;
        for (size_t i = 0; i < metrics.size(); ++i) {
            auto *tile = new SoftPanel(10, nullptr, grid);
            tile->setObjectName(QStringLiteral("review.metric.%1").arg(i));
            QLabel *title = secondaryLabel(QString(), TextStyle::caption, tile);
            title->setObjectName(QStringLiteral("metric.title"));
            QLabel *value = plainLabel(QString(), TextStyle::body, tile);
            value->setObjectName(QStringLiteral("metric.value"));
            value->setFont(AppFonts::monospacedDigits(AppFonts::systemFont(15, QFont::Bold)));
            tile->contentLayout()->setSpacing(5);
            tile->contentLayout()->addWidget(title);
            tile->contentLayout()->addWidget(value);
            tiles << tile;
        }
        grid->setTiles(std::move(tiles));
    }
    for (size_t i = 0; i < metrics.size(); ++i) {
        QWidget *tile = grid->tiles().at(qsizetype(i));
        // The labels are found by the object names given above, so a name has to change in both
        // places.
        auto *title = tile->findChild<QLabel *>(QStringLiteral("metric.title"));
        auto *value = tile->findChild<QLabel *>(QStringLiteral("metric.value"));
        title->setText(metrics[i].title);
        value->setText(metrics[i].value);
        value->setProperty("highlight", metrics[i].highlight);
        setTextColor(value, metrics[i].highlight ? AppTheme::red() : AppTheme::primaryText());
    }
    // New tiles were arranged while their labels were still empty, and a longer value can widen
    // any tile so that fewer fit in a row. The grid must measure again now that the texts are in.
    grid->relayout();
    m_shownMetrics = metrics;
}

// Brings the rows in line with the session in two stages: first which rows exist and in what
// order, then what each one shows. Widgets are kept by task id and reused, so a field keeps its
// focus and its half-typed text when other rows come, go or move.
void ReviewView::refreshRemaining(const std::vector<TaskItem *> &todayTasks)
{
    m_taskHandling->setCount(countText(qint64(m_session.actions().size())));
    const std::vector<RemainingRow> rows = remainingRows(todayTasks, m_session.actions());
    std::vector<QUuid> order;
    for (const RemainingRow &row : rows)
        order.push_back(row.taskID);
    // Skipped when the same tasks stand in the same order, as after a choice that changes only
    // what a row displays. The widgets then stay where they are in the layout.
    if (order != m_remainingOrder) {
        // Rows are kept by task id; only their order and membership change here.
        for (auto it = m_remainingRows.begin(); it != m_remainingRows.end();) {
            if (std::find(order.begin(), order.end(), it.key()) == order.end()) {
                m_remainingList->removeWidget(it->row);
                // This method also runs from the signal of a row's own combo box. Deleting the row
                // at once could destroy the box while it is still emitting, so the deletion waits
                // for the event loop.
                it->row->deleteLater();
                it = m_remainingRows.erase(it);
            } else {
                ++it;
            }
        }
        for (const RemainingRow &row : rows) {
            if (!m_remainingRows.contains(row.taskID))
                m_remainingRows.insert(row.taskID, makeRemainingRow(row));
        }
        // Taking each widget out and putting it back at i sorts the list from the front, with the
        // places before i already final. From A, B, C to C, A: B is gone, C goes to 0, and A is
        // put back at 1. removeWidget only takes the widget out of the layout and deletes nothing.
        for (size_t i = 0; i < rows.size(); ++i) {
            QWidget *w = m_remainingRows[rows[i].taskID].row;
            m_remainingList->removeWidget(w);
            m_remainingList->insertWidget(int(i), w);
        }
        m_remainingOrder = order;
    }
    // Each row is filled, moved or not, since a choice can change its fields without changing the
    // order.
    for (const RemainingRow &row : rows)
        showRemainingRow(m_remainingRows[row.taskID], row);
}

// Creates the controls of one row and connects them. Their current values are left to
// showRemainingRow, which fills new and old rows alike.
ReviewView::RemainingRowWidgets ReviewView::makeRemainingRow(const RemainingRow &row)
{
    RemainingRowWidgets w;
    // The handlers capture the id by value: `row` belongs to a list of the caller that is gone by
    // the time they run.
    const QUuid id = row.taskID;
    // Has no parent yet; inserting it into the layout of the list gives it one.
    auto *box = new FilledShape(AppTheme::subtlePanel(), 8, false);
    box->setObjectName(QStringLiteral("review.row.") + uuidText(id));
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(8);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    w.title = sheetTitle(row.title, TextStyle::subheadline, QFont::DemiBold, box);
    w.title->setObjectName(QStringLiteral("review.row.title"));
    w.disposition = new QComboBox(box);
    // Named after the task's "扱い" (showRemainingRow), with the choice readable as its text.
    nameValueWidget(w.disposition, QStringLiteral("扱い"));
    w.disposition->setObjectName(QStringLiteral("review.row.disposition"));
    w.disposition->setFixedWidth(190);
    // The raw value travels as the item's data: the handler below turns it back into a
    // disposition, and showRemainingRow finds the item by it.
    for (const ReviewDisposition d : row.choices)
        w.disposition->addItem(dispositionTitle(d), rawValue(d));
    first->addWidget(w.title, 1);
    first->addWidget(w.disposition);
    lines->addLayout(first);

    w.estimateLine = new QWidget(box);
    auto *second = flushRow(w.estimateLine, 6);
    second->addWidget(secondaryLabel(QStringLiteral("明日の見積"), TextStyle::caption, w.estimateLine));
    w.estimate = new QLineEdit(w.estimateLine);
    w.estimate->setObjectName(QStringLiteral("review.row.estimate"));
    w.estimate->setFixedWidth(62);
    w.estimate->setPlaceholderText(QStringLiteral("分"));
    second->addWidget(w.estimate);
    second->addWidget(plainLabel(QStringLiteral("分"), TextStyle::caption, w.estimateLine));
    w.routine = new QCheckBox(QStringLiteral("ルーチンにも反映"), w.estimateLine);
    w.routine->setObjectName(QStringLiteral("review.row.routine"));
    w.routine->setFont(AppFonts::font(TextStyle::caption));
    second->addWidget(w.routine);
    second->addStretch(1);
    lines->addWidget(w.estimateLine);

    // Connected only after the items are in. The first item added to an empty combo box becomes
    // the current one and emits this signal, which would be stored as a choice nobody made.
    connect(w.disposition, &QComboBox::currentIndexChanged, this, [this, id, combo = w.disposition] {
        if (const auto d = fromRawValue<ReviewDisposition>(combo->currentData().toString()))
            m_session.setDisposition(id, *d);
        // The choice decides whether the estimate line is shown, so the rows are filled again at
        // once.
        refreshRemaining(m_day.todayTasks());
    });
    // Return and leaving the field both finish the edit.
    connect(w.estimate, &QLineEdit::editingFinished, this, [this, id] { commitEstimate(id); });
    connect(w.routine, &QCheckBox::toggled, this, [this, id](bool on) { m_session.setUpdateRoutine(id, on); });
    w.row = box;
    return w;
}

void ReviewView::showRemainingRow(RemainingRowWidgets &w, const RemainingRow &row)
{
    w.title->setText(row.title);
    // Cuts the title for the tooltip and the spoken names, so that a very long one does not flood
    // either of them.
    const QString shownTitle = row.title.left(ElidedLabel::kLongestShownText);
    w.title->setToolTip(shownTitle);
    // Every row has the same three controls: their names say whose they are.
    setAccessibleNameIfChanged(w.disposition, shownTitle + QStringLiteral("の扱い"));
    setAccessibleNameIfChanged(w.estimate, shownTitle + QStringLiteral("の明日の見積"));
    setAccessibleNameIfChanged(w.routine, shownTitle + QStringLiteral("のルーチンにも反映"));
    {
        // Without the blocker, setting the index would emit the signal, store the shown value as
        // if the user had picked it, and call refreshRemaining again from within itself. The
        // braces end the blocking before the rest of the row is filled.
        const QSignalBlocker block(w.disposition);
        // A disposition that is not among the row's choices gives -1, which leaves the box with
        // nothing selected.
        w.disposition->setCurrentIndex(w.disposition->findData(rawValue(row.disposition)));
    }
    w.estimateLine->setVisible(row.showsEstimate);
    // A field being typed in keeps its text until the user finishes. An unchanged text is not set
    // again: each setting goes to a screen reader as the text deleted and inserted anew, from every
    // row at each change of one row's choice.
    if (!w.estimate->hasFocus())
        showStoredText(w.estimate, estimateText(row.nextEstimateMinutes));
    // The check box lies inside the estimate line, so it can be seen only when both flags are set.
    w.routine->setVisible(row.showsRoutineToggle);
    // Keeps setChecked from reaching the toggled handler, which would store the shown state as an
    // answer of the user.
    const QSignalBlocker block(w.routine);
    w.routine->setChecked(row.updateRoutine);
}

// Takes over the text of one estimate field and then writes back what the session holds. It runs
// when editing finishes and from save, and can run twice for the same text without harm: the same
// number is just set again.
void ReviewView::commitEstimate(const QUuid &taskID)
{
    auto it = m_remainingRows.find(taskID);
    // The row may have been taken away since the signal was connected.
    if (it == m_remainingRows.end())
        return;
    if (const auto minutes = parseEstimate(it->estimate->text()))
        m_session.setNextEstimateMinutes(taskID, *minutes);
    // A text that is not a number gives the kept value back.
    if (const ReviewTaskAction *action = m_session.action(taskID)) {
        // Read back from the session and not from the parsed text. With 30 stored, typing "abc"
        // parses to nothing, the action still says 30, and the field returns to it.
        const QString kept = estimateText(action->nextEstimateMinutes);
        if (it->estimate->text() != kept)
            it->estimate->setText(kept);
    }
}

void ReviewView::refreshTaskLog(const std::vector<TaskItem *> &todayTasks)
{
    std::vector<TaskLogCard> cards = taskLog(todayTasks);
    // Any change in the store leads here, most of them without effect on the cards. Comparing
    // first spares the screen a rebuild.
    if (cards == m_shownCards)
        return;
    // The cards take no input, so they can be thrown away and built again as a whole; no focus or
    // typed text is lost, unlike in the remaining rows.
    clearLayout(m_taskLogList);
    for (const TaskLogCard &card : cards) {
        auto *panel = new FilledShape(AppTheme::panel(), 8, true);
        panel->setObjectName(QStringLiteral("review.card.") + uuidText(card.taskID));
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        auto *pillColumn = new QWidget(panel);
        // The same width for every pill column, so that the titles line up whatever the length of
        // the status text.
        pillColumn->setFixedWidth(92);
        auto *pillLayout = flushColumn(pillColumn);
        auto *pill = new StatusPill(card.statusText, themeColor(card.statusColor), QString(), pillColumn);
        pill->setObjectName(QStringLiteral("review.card.status"));
        pillLayout->addWidget(pill, 0, Qt::AlignLeft | Qt::AlignTop);
        pillLayout->addStretch(1);
        row->addWidget(pillColumn);
        auto *text = new QVBoxLayout;
        text->setSpacing(5);
        ElidedLabel *title = sheetTitle(card.title, TextStyle::subheadline, QFont::DemiBold, panel);
        title->setObjectName(QStringLiteral("review.card.title"));
        text->addWidget(title);
        QLabel *metrics = secondaryLabel(card.metricsLine, TextStyle::caption, panel);
        metrics->setObjectName(QStringLiteral("review.card.metrics"));
        metrics->setFont(AppFonts::monospacedDigits(metrics->font()));
        text->addWidget(metrics);
        // A task without a comment gets no box at all, rather than an empty one.
        if (card.comment) {
            auto *commentBox = new FilledShape(AppTheme::subtlePanel(), 6, false, panel);
            auto *inset = new QVBoxLayout(commentBox);
            inset->setContentsMargins(8, 8, 8, 8);
            QLabel *comment = plainLabel(*card.comment, TextStyle::caption, commentBox);
            comment->setObjectName(QStringLiteral("review.card.comment"));
            comment->setWordWrap(true);
            inset->addWidget(comment);
            text->addWidget(commentBox);
        }
        row->addLayout(text, 1);
        m_taskLogList->addWidget(panel);
    }
    // Moved only here, after the loop has read the cards; the next call compares with them.
    m_shownCards = std::move(cards);
}

// Shows the day's entries with the length of an open one measured up to now. Equal rows change
// nothing; the same entries with other texts are updated in place, as when a tick moves an open
// entry's length on; any other set or order of entries rebuilds the list.
void ReviewView::refreshEntryLog(const std::vector<TaskItem *> &todayTasks)
{
    std::vector<EntryLogRow> rows = entryLog(todayTasks, m_day.todayEntries(), m_day.now());
    // A first run without entries ends here too. The "no entries" line has not been hidden by
    // then, so it shows as it should.
    if (rows == m_shownEntries)
        return;
    // The sizes are compared first because std::equal is given no end for the second range: with
    // more new rows than old ones it would read past the end of m_shownEntries.
    const bool sameEntries = rows.size() == m_shownEntries.size()
        && std::equal(rows.begin(), rows.end(), m_shownEntries.begin(),
                      [](const EntryLogRow &a, const EntryLogRow &b) { return a.entryID == b.entryID; });
    if (!sameEntries) {
        clearLayout(m_entryLogList);
        // Cleared together with the layout, since its pointers lead to the widgets that were just
        // given up for deletion.
        m_entryRows.clear();
        for (const EntryLogRow &row : rows) {
            auto *box = new FilledShape(AppTheme::subtlePanel(), 6, false);
            box->setObjectName(QStringLiteral("review.entry.") + uuidText(row.entryID));
            auto *line = new QHBoxLayout(box);
            line->setContentsMargins(8, 8, 8, 8);
            line->setSpacing(10);
            EntryRowWidgets w;
            w.title = sheetTitle(QString(), TextStyle::subheadline, QFont::Medium, box);
            w.title->setObjectName(QStringLiteral("review.entry.title"));
            w.start = plainLabel(QString(), TextStyle::caption, box);
            w.start->setFont(AppFonts::monospacedDigits(w.start->font()));
            w.start->setObjectName(QStringLiteral("review.entry.start"));
            auto *arrow = new QLabel(box);
            setSymbol(arrow, QStringLiteral("arrow.right"), 10, AppTheme::secondaryText());
            w.end = plainLabel(QString(), TextStyle::caption, box);
            w.end->setFont(AppFonts::monospacedDigits(w.end->font()));
            w.end->setObjectName(QStringLiteral("review.entry.end"));
            w.duration = plainLabel(QString(), TextStyle::caption, box, QFont::DemiBold);
            w.duration->setFont(AppFonts::monospacedDigits(w.duration->font()));
            w.duration->setObjectName(QStringLiteral("review.entry.duration"));
            // A fixed width with the text set to the right keeps the lengths in one column and
            // stops the row from shifting as the digits change.
            w.duration->setFixedWidth(50);
            w.duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(w.title, 1);
            line->addWidget(w.start);
            line->addWidget(arrow);
            line->addWidget(w.end);
            line->addWidget(w.duration);
            m_entryLogList->addWidget(box);
            m_entryRows.push_back(w);
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // The index holds for both lists: the widgets were either built just now from these rows
        // or belong to the same entries in the same order.
        EntryRowWidgets &w = m_entryRows[i];
        w.title->setText(rows[i].title);
        w.start->setText(rows[i].startText);
        w.end->setText(rows[i].endText);
        setTextColor(w.end, rows[i].isOpen ? AppTheme::blue() : AppTheme::secondaryText());
        w.duration->setText(rows[i].durationText);
    }
    m_noEntries->setVisible(rows.empty());
    m_shownEntries = std::move(rows);
}

// Hands the answers to the session and closes the sheet only on success. After a refusal it stays
// open with everything the user entered, and the reason appears below the header.
void ReviewView::save()
{
    // A field still being typed in counts as finished when the day is saved.
    for (auto it = m_remainingRows.begin(); it != m_remainingRows.end(); ++it) {
        // Pressing the save button need not take the focus from the field; on macOS a click does
        // not by default. editingFinished has then not been emitted, and the typed number would be
        // missing from the saved day.
        if (it->estimate->hasFocus())
            commitEstimate(it.key());
    }
    if (m_session.save()) {
        accept();
        return;
    }
    m_refusal->setText(m_session.refusal().value_or(QString()));
    m_refusal->show();
}
