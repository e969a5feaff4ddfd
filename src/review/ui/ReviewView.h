#pragma once

#include "review/ReviewPresenter.h"
#include "review/ReviewSession.h"

#include <QDialog>
#include <QHash>
#include <QUuid>

class DayState;
class NowSignal;
class DisclosureSection;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The end-of-day review sheet: the day's figures, what saving will do, one decision per unfinished
// task, the day's logs and two optional notes. "今日の記録を保存" hands the notes and the decisions
// to the root's closeDay and closes the sheet once the day is closed; when the close refuses, the
// sheet stays open with everything typed and says why. "キャンセル" and Escape close it with no
// effect. The sheet writes nothing itself.
//
// It reads the root's cached lists of today every time the model changes, keeps the decisions by
// task id (a task deleted meanwhile just loses its row) and seeds them once, at its first showing.
class ReviewView : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 820;
    static constexpr int kMinimumHeight = 520;

    // Over the day, the lifecycle that closes it, and the tick.
    ReviewView(DayState &day, DailyLifecycle &lifecycle, NowSignal &now, QWidget *parent = nullptr);

    const ReviewSession &session() const { return m_session; }
    DisclosureSection *taskHandling() const { return m_taskHandling; }
    DisclosureSection *detailedLogs() const { return m_detailedLogs; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct RemainingRowWidgets
    {
        QWidget *row = nullptr;
        QLabel *title = nullptr;
        QComboBox *disposition = nullptr;
        QWidget *estimateLine = nullptr;
        QLineEdit *estimate = nullptr;
        QCheckBox *routine = nullptr;
    };
    struct EntryRowWidgets
    {
        QLabel *title = nullptr;
        QLabel *start = nullptr;
        QLabel *end = nullptr;
        QLabel *duration = nullptr;
    };

    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildNotes();
    QWidget *buildNoteBlock(const QString &title, const QString &caption, const QString &name, int height,
                            QPlainTextEdit **editor);

    void refresh();
    void refreshTick();
    void refreshTiles(const ReviewPresenter::Figures &figures);
    void refreshRemaining(const std::vector<TaskItem *> &todayTasks);
    void refreshTaskLog(const std::vector<TaskItem *> &todayTasks);
    void refreshEntryLog(const std::vector<TaskItem *> &todayTasks);
    RemainingRowWidgets makeRemainingRow(const ReviewPresenter::RemainingRow &row);
    void showRemainingRow(RemainingRowWidgets &widgets, const ReviewPresenter::RemainingRow &row);
    void commitEstimate(const QUuid &taskID);
    void save();

    DayState &m_day;
    ReviewSession m_session;

    QLabel *m_dateLine = nullptr;
    QLabel *m_refusal = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_tiles = nullptr;
    std::vector<ReviewPresenter::Metric> m_shownMetrics;
    QLabel *m_summarySymbol = nullptr;
    QLabel *m_summaryTitle = nullptr;
    QLabel *m_summaryMessage = nullptr;

    DisclosureSection *m_taskHandling = nullptr;
    QVBoxLayout *m_remainingList = nullptr;
    QHash<QUuid, RemainingRowWidgets> m_remainingRows;
    std::vector<QUuid> m_remainingOrder;

    DisclosureSection *m_detailedLogs = nullptr;
    QVBoxLayout *m_taskLogList = nullptr;
    std::vector<ReviewPresenter::TaskLogCard> m_shownCards;
    QVBoxLayout *m_entryLogList = nullptr;
    QLabel *m_noEntries = nullptr;
    std::vector<ReviewPresenter::EntryLogRow> m_shownEntries;
    std::vector<EntryRowWidgets> m_entryRows;

    QPlainTextEdit *m_reviewText = nullptr;
    QPlainTextEdit *m_varianceSummary = nullptr;
};
