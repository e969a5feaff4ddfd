#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

class DayReview;

// The closed reviews of the history as a list model, newest first. Rows are texts made when they
// are drawn, so ten years of reviews cost one pointer each; no widget per row.
class ReviewHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        ActualRole = Qt::UserRole + 1, // "実績 …"
        VarianceRole,                  // "差異 …"
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the list (a reset: the view's current row is set again by its owner).
    void setReviews(std::vector<DayReview *> reviews);
    const std::vector<DayReview *> &reviews() const { return m_reviews; }
    // Redraws every row after a review's texts or numbers changed in place.
    void refreshRows();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<DayReview *> m_reviews;
};

// Draws a row: the long day on the first line, the actual time and the difference on the second; a
// highlighted (selected) row gets the selection colour at 8 % and a 2-pixel bar along its leading
// edge.
class ReviewHistoryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The list of the history: one column of equal rows over the model; a click (or the arrow keys)
// chooses a row, which the list reports as `chosen`. Its selection is the highlight, which its
// owner sets and clears. It has a current row (the keyboard's place) only while it has the focus.
class ReviewHistoryListView : public QListView
{
    Q_OBJECT
public:
    explicit ReviewHistoryListView(QWidget *parent = nullptr);

    // Highlights a row, or none; does not report it as chosen.
    void highlightRow(int row);
    // The highlighted row, or -1.
    int highlightedRow() const;

Q_SIGNALS:
    void chosen(int row);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_highlighting = false;
};
