#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class DayState;
class NowSignal;
class ReviewHistoryOperations;
class ContentUnavailableView;
class DayReview;
class QLabel;
class QStackedWidget;
class Record;
class ReviewDraftEditor;
class ReviewHistoryDetail;
class ReviewHistoryListView;
class ReviewHistoryModel;
class WeeklyLearningStrip;

// The review destination of the main window: the header, the weekly learning strip, and either the
// empty state or the chosen review's detail beside the list of every closed review up to today,
// newest first. "編集" opens the editor of the shown review; a save goes to the root's saveReview.
//
// The list is read again only when a review changed or the day moved, and the weekly figures only
// when a task, time entry or review changed or the day moved (their weeks are whole days), never on
// the second's tick. The selection and the editor live as long as the view: the main window builds
// a new one each time the destination is chosen, so a return starts with the newest review.
class ReviewHistoryView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListWidth = 268;

    // Over the day, the review history's reads and save, and the tick.
    ReviewHistoryView(DayState &day, ReviewHistoryOperations &history, NowSignal &now, QWidget *parent = nullptr);
    ~ReviewHistoryView() override;

    const std::optional<QUuid> &selectedReviewID() const { return m_selectedReviewID; }
    // The review the detail shows, or null when the history is empty.
    DayReview *shownReview() const;

    WeeklyLearningStrip *strip() const { return m_strip; }
    ContentUnavailableView *emptyState() const { return m_empty; }
    ReviewHistoryDetail *detail() const { return m_detail; }
    ReviewHistoryListView *list() const { return m_list; }
    ReviewHistoryModel *model() const { return m_model; }
    QLabel *countBadge() const { return m_count; }
    // The open editor, or null.
    ReviewDraftEditor *editor() const;

    // Opens the editor for the shown review (the detail's "編集").
    void editShownReview();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildListPane(QWidget *parent);
    void noteChange(Record *record);
    void refresh();
    void refreshList();
    void refreshWeekly();
    void showSelection();
    void choose(int row);

    DayState &m_day;
    ReviewHistoryOperations &m_history;
    std::optional<QUuid> m_selectedReviewID;
    QPointer<ReviewDraftEditor> m_editor;

    WeeklyLearningStrip *m_strip = nullptr;
    QStackedWidget *m_body = nullptr;
    ContentUnavailableView *m_empty = nullptr;
    ReviewHistoryDetail *m_detail = nullptr;
    ReviewHistoryListView *m_list = nullptr;
    ReviewHistoryModel *m_model = nullptr;
    QLabel *m_count = nullptr;

    bool m_listStale = true;
    bool m_weeklyStale = true;
    qint64 m_shownDay = 0;
};
