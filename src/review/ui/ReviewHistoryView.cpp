/*
 * Builds the screen of past reviews and keeps it in step with the store without reading more than
 * it must. Record signals set stale marks through noteChange, and the context's changed signal
 * then runs refresh, which reads again what is marked, and only while the view is visible. A new
 * list goes into m_model; showSelection then derives from it and m_selectedReviewID what the
 * detail shows and which row is lit. A click in the list comes back through choose, and the
 * editor's saved signal writes through m_history and refreshes. The marks must be set before
 * refresh runs, since it skips whatever is not marked.
 */
#include "review/ui/ReviewHistoryView.h"

#include "engine/DayState.h"
#include "kit/NowSignal.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/SettledAnnouncement.h"
#include "kit/ui/TextAndColor.h"
#include "learning/ui/WeeklyLearningStrip.h"
#include "model/UserCalendar.h"
#include "review/ReviewHistoryOperations.h"
#include "review/ReviewHistoryPresenter.h"
#include "review/ui/ReviewDraftEditor.h"
#include "review/ui/ReviewHistoryDetail.h"
#include "review/ui/ReviewHistoryList.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The list pane's frame: the background and a 1-pixel border line along its leading edge.
class ListPane : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::background());
        painter.fillRect(QRect(0, 0, 1, height()), AppTheme::border());
    }
};

// The count badge: the number on a subtle capsule.
class CountBadge : public QLabel
{
public:
    explicit CountBadge(QWidget *parent)
        : QLabel(parent)
    {
        setObjectName(QStringLiteral("reviewHistory.count"));
        setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption, QFont::DemiBold)));
        setTextColor(this, AppTheme::secondaryText());
        setContentsMargins(8, 2, 8, 2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::border(), 1));
        painter.setBrush(AppTheme::subtlePanel());
        // A 1-pixel pen is centred on its path, so the path lies half a pixel inside the widget;
        // on the very edge the outer half of the stroke would be cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as radius makes the ends half circles: a badge 20 high has a path 19
        // high and a radius of 9.5.
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // Ended by hand because the base class opens its own painter on this widget, and a widget
        // takes one painter at a time. The number is then drawn over the capsule.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

ReviewHistoryView::ReviewHistoryView(DayState &day, ReviewHistoryOperations &history, NowSignal &now, QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_history(history)
{
    setObjectName(QStringLiteral("destination.review"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppTheme::background());
    setPalette(p);

    auto *column = flushColumn(this, 0);
    column->addWidget(buildHeader());
    column->addWidget(makeDivider(Qt::Horizontal, this));
    m_strip = new WeeklyLearningStrip(this);
    column->addWidget(m_strip);
    column->addWidget(makeDivider(Qt::Horizontal, this));

    m_body = new QStackedWidget(this);
    m_empty = new ContentUnavailableView(QStringLiteral("book.closed"), QStringLiteral("まだふりかえりはありません"),
                                         QStringLiteral("一日を終えると、その日の見積・実績・気づきがここに残ります。"),
                                         m_body);
    m_empty->setObjectName(QStringLiteral("reviewHistory.empty"));
    // refreshList picks the page by index: the empty state must be added first (0) and the split
    // second (1).
    m_body->addWidget(m_empty);
    auto *split = new QWidget(m_body);
    auto *row = flushRow(split, 0);
    m_detail = new ReviewHistoryDetail(split);
    connect(m_detail, &ReviewHistoryDetail::editRequested, this, &ReviewHistoryView::editShownReview);
    row->addWidget(m_detail, 1);
    row->addWidget(buildListPane(split));
    m_body->addWidget(split);
    column->addWidget(m_body, 1);

    ModelContext &context = m_day.context;
    connect(&context, &ModelContext::recordInserted, this, &ReviewHistoryView::noteChange);
    connect(&context, &ModelContext::recordRemoved, this, &ReviewHistoryView::noteChange);
    // The attribute's number is dropped: what goes stale depends on the type of the record alone.
    connect(&context, &ModelContext::attributeWritten, this, [this](Record *record, int) { noteChange(record); });
    connect(&context, &ModelContext::changed, this, &ReviewHistoryView::refresh);
    connect(&now, &NowSignal::nowChanged, this, [this] {
        // The list ends with today and the weeks are whole days: only a new day changes them.
        if (m_day.index.dayOf(m_day.now()) == m_shownDay)
            return;
        // Marked before refresh, which would otherwise read nothing. If the view is hidden the
        // marks stay, and m_shownDay stays old as well, so the next showing reads both.
        m_listStale = true;
        m_weeklyStale = true;
        refresh();
    });
    // Nothing is read until the view is shown.
}

ReviewHistoryView::~ReviewHistoryView() = default;

QWidget *ReviewHistoryView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("ふりかえりの記録"), header);
    title->setFont(AppFonts::font(TextStyle::title2, QFont::DemiBold));
    auto *subtitle = new QLabel(QStringLiteral("ログからわかったことを、次の計画に戻します。"), header);
    subtitle->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(subtitle, AppTheme::secondaryText());
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch(1);
    return header;
}

QWidget *ReviewHistoryView::buildListPane(QWidget *parent)
{
    auto *pane = new ListPane(parent);
    pane->setObjectName(QStringLiteral("reviewHistory.listPane"));
    pane->setAccessibleName(QStringLiteral("過去のふりかえり記録"));
    pane->setFixedWidth(kListWidth);
    auto *column = new QVBoxLayout(pane);
    // The left margin of 1 leaves free the pixel column where ListPane paints its border line;
    // with 0 the children would cover it.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);

    auto *titleBar = new QWidget(pane);
    titleBar->setFixedHeight(44);
    auto *bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(14, 0, 12, 0);
    bar->setSpacing(6);
    auto *symbol = new QLabel(titleBar);
    setSymbol(symbol, QStringLiteral("clock.arrow.circlepath"), 13, AppTheme::primaryText());
    auto *title = new QLabel(QStringLiteral("過去の記録"), titleBar);
    title->setFont(AppFonts::font(TextStyle::subheadline, QFont::DemiBold));
    setTextColor(title, AppTheme::primaryText());
    m_count = new CountBadge(titleBar);
    bar->addWidget(symbol);
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(m_count, 0, Qt::AlignVCenter);
    column->addWidget(titleBar);
    auto *line = new QWidget(pane);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, AppTheme::border());
    line->setPalette(linePalette);
    column->addWidget(line);

    m_model = new ReviewHistoryModel(this);
    m_list = new ReviewHistoryListView(pane);
    m_list->setModel(m_model);
    // The list reports only rows the user picks: highlightRow holds the signal back, so
    // showSelection can light a row without coming round to choose again.
    connect(m_list, &ReviewHistoryListView::chosen, this, &ReviewHistoryView::choose);
    column->addWidget(m_list, 1);
    return pane;
}

// Only marks and reads nothing, so a run of many writes costs a few assignments until one refresh
// follows. The record must not be null.
void ReviewHistoryView::noteChange(Record *record)
{
    switch (record->recordType()) {
    case RecordType::DayReview:
        m_listStale = true;
        m_weeklyStale = true;
        break;
    case RecordType::TaskItem:
    case RecordType::TimeEntry: m_weeklyStale = true; break;
    default: break;
    }
}

void ReviewHistoryView::refresh()
{
    // A hidden history reads nothing; its next showing catches up.
    if (!isVisible())
        return;
    // Kept for the tick to compare with. It is set past the visibility check, so a day that ends
    // while the view is hidden still counts as new.
    m_shownDay = m_day.index.dayOf(m_day.now());
    if (m_weeklyStale)
        refreshWeekly();
    if (m_listStale)
        refreshList();
}

void ReviewHistoryView::refreshWeekly()
{
    // Lowered before the read, so that a change reported during the read marks the figures again
    // instead of being wiped out afterwards.
    m_weeklyStale = false;
    m_strip->setComparison(m_history.weeklyComparison());
}

void ReviewHistoryView::refreshList()
{
    m_listStale = false;
    std::vector<DayReview *> reviews = m_history.closedReviews();
    // Compares pointers and their order, not contents. A corrected note leaves the pointers equal
    // and only redraws the rows, which keeps the selection and the scroll position; a newly closed
    // day adds a pointer and resets the model.
    if (reviews == m_model->reviews())
        m_model->refreshRows(); // the same reviews; a text or a number may have changed
    else
        m_model->setReviews(std::move(reviews));
    m_count->setText(QString::number(m_model->reviews().size()));
    m_body->setCurrentIndex(m_model->reviews().empty() ? 0 : 1);
    // Comes last: a model reset drops the view's selection, and the detail has to read its review
    // again even when the list stayed the same.
    showSelection();
}

void ReviewHistoryView::showSelection()
{
    const ReviewHistoryPresenter::Selection selection = ReviewHistoryPresenter::selection(m_model->reviews(),
                                                                                          m_selectedReviewID);
    // With nothing to show the detail keeps the review it had, which is why shownReview asks the
    // list first.
    if (selection.shown)
        m_detail->setReview(m_model->reviews()[*selection.shown]);
    m_list->highlightRow(selection.highlighted ? int(*selection.highlighted) : -1);
}

DayReview *ReviewHistoryView::shownReview() const
{
    return m_model->reviews().empty() ? nullptr : m_detail->review();
}

ReviewDraftEditor *ReviewHistoryView::editor() const
{
    // Becomes null by itself once the closed dialog has been deleted.
    return m_editor.data();
}

void ReviewHistoryView::choose(int row)
{
    if (row < 0 || size_t(row) >= m_model->reviews().size())
        return;
    // The id is kept, not the row: if row 2 is chosen and a newer review joins at the top, the
    // review moves to row 3 and the id still names it.
    m_selectedReviewID = m_model->reviews()[size_t(row)]->id();
    showSelection();
}

void ReviewHistoryView::editShownReview()
{
    DayReview *review = shownReview();
    // One editor at a time; a second request while one is open does nothing.
    if (!review || m_editor)
        return;
    auto *editor = new ReviewDraftEditor(*review, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The review is the context's record for as long as the context lives; the editor saves to the
    // review it was opened for, whatever the list shows meanwhile.
    connect(editor, &ReviewDraftEditor::saved, this, [this, review](const QString &text, const QString &variance) {
        const bool saved = m_history.saveReview(review, text, variance);
        refresh(); // show the new notes at once, before the coalesced change arrives
        // The sheet closes onto 編集, which says nothing of the save: it is told, with the day the
        // notes are of, once the window is back. A failed save says so in its alert instead.
        if (saved)
            announceOnceSettled(this,
                                u'「' + ReviewHistoryPresenter::longDayText(review->date(), UserCalendar::current())
                                    + QStringLiteral("」のふりかえりを保存しました"));
    });
    m_editor = editor;
    // Returns at once with the event loop running, so the result comes through the saved signal
    // and not as a return value.
    editor->open();
}

void ReviewHistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a window restored after being
    // minimised; the destination was not left, so nothing starts over.
    if (event->spontaneous())
        return;
    refresh();
    // Each showing starts on the newest review.
    if (!m_selectedReviewID && !m_model->reviews().empty()) {
        // Taken from the model, so refresh has to run first. An id already kept is left alone.
        m_selectedReviewID = m_model->reviews().front()->id();
        showSelection();
    }
}

void ReviewHistoryView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the destination drops the editor with what was typed; a minimised window keeps it.
    if (!event->spontaneous() && m_editor)
        m_editor->reject();
}
