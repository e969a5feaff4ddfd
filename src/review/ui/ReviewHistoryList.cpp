#include "review/ui/ReviewHistoryList.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "review/ReviewHistoryPresenter.h"

#include <QAccessible>
#include <QColor>
#include <QItemSelectionModel>
#include <QPainter>

void ReviewHistoryModel::setReviews(std::vector<DayReview *> reviews)
{
    beginResetModel();
    m_reviews = std::move(reviews);
    endResetModel();
}

void ReviewHistoryModel::refreshRows()
{
    if (!m_reviews.empty())
        Q_EMIT dataChanged(index(0), index(int(m_reviews.size()) - 1));
}

int ReviewHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_reviews.size());
}

QVariant ReviewHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_reviews.size())
        return {};
    const DayReview &review = *m_reviews[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return ReviewHistoryPresenter::longDayText(review.date(), UserCalendar::current());
    case ActualRole: return ReviewHistoryPresenter::actualText(review);
    case VarianceRole: return ReviewHistoryPresenter::varianceText(review);
    case Qt::AccessibleTextRole:
        return ReviewHistoryPresenter::longDayText(review.date(), UserCalendar::current()) + u'、'
            + ReviewHistoryPresenter::actualText(review) + u'、' + ReviewHistoryPresenter::varianceText(review);
    default: return {};
    }
}

void ReviewHistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect r = option.rect;
    const bool highlighted = option.state & QStyle::State_Selected;
    painter->fillRect(r, AppTheme::background());
    if (highlighted) {
        QColor tint = option.palette.color(QPalette::Active, QPalette::Highlight);
        tint.setAlphaF(0.08f);
        painter->fillRect(r, tint);
        painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), AppTheme::hairline());
    }
    const QRect text = r.adjusted(14, 8, -12, -8);
    const QFont dayFont = AppFonts::font(TextStyle::subheadline, QFont::DemiBold);
    const QFont lineFont = AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption));
    const int dayHeight = QFontMetrics(dayFont).height();
    painter->setFont(dayFont);
    painter->setPen(AppTheme::primaryText());
    const QRect dayRect(text.left(), text.top(), text.width(), dayHeight);
    painter->drawText(dayRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(dayFont).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->setFont(lineFont);
    painter->setPen(AppTheme::secondaryText());
    const QFontMetrics lineMetrics(lineFont);
    const QRect lineRect(text.left(), dayRect.bottom() + 4, text.width(), lineMetrics.height());
    const QString line = index.data(ReviewHistoryModel::ActualRole).toString() + QStringLiteral("   ")
        + index.data(ReviewHistoryModel::VarianceRole).toString();
    painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                      lineMetrics.elidedText(line, Qt::ElideRight, lineRect.width()));
    // The keyboard's place while the list has the focus.
    if (option.state & QStyle::State_HasFocus)
        paintFocusRing(*painter, r, 4);
    painter->restore();
}

QSize ReviewHistoryDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {0, kRowHeight};
}

ReviewHistoryListView::ReviewHistoryListView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("reviewHistory.list"));
    setAccessibleName(QStringLiteral("過去の記録"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new ReviewHistoryDelegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, AppTheme::background());
    setPalette(p);
}

void ReviewHistoryListView::highlightRow(int row)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return;
    m_highlighting = true;
    if (row < 0 || row >= model()->rowCount()) {
        selection->clear();
    } else if (hasFocus()) {
        selection->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    } else {
        // The current row is the keyboard's place, which Qt's accessible rows report as focused
        // whether or not the list has the focus: it waits for the focus (focusInEvent).
        selection->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    m_highlighting = false;
}

void ReviewHistoryListView::focusInEvent(QFocusEvent *event)
{
    // The keyboard starts on the highlighted row, and the list's focus event names it.
    QItemSelectionModel *selection = selectionModel();
    const int row = highlightedRow();
    if (selection && model() && row >= 0 && !currentIndex().isValid())
        selection->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
    // The row's focus, told as the current row is set, comes before the list's own, which the
    // window tells once this event is handled and which takes it back: a screen reader would then
    // say the list alone ("List with N items") and not which record is chosen. The row is told
    // again from the event loop, after the list, as the keyboard's place within it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QModelIndex current = currentIndex();
            if (!hasFocus() || !current.isValid() || !QAccessible::isActive())
                return;
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(current.row());
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}

void ReviewHistoryListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    // Without the focus no row is the keyboard's, so none reads as focused to a screen reader while
    // the focus is elsewhere (a sidebar button, another window). The highlight stays.
    if (QItemSelectionModel *selection = selectionModel(); selection && !hasFocus())
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void ReviewHistoryListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (m_highlighting || selected.indexes().isEmpty())
        return;
    Q_EMIT chosen(selected.indexes().first().row());
}

int ReviewHistoryListView::highlightedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}
