#pragma once

#include "model/OncePerTurn.h"
#include "planning/PlanningSheetPresenter.h"

#include <QDialog>
#include <QHash>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

class CarriedTaskRows;
class ContentUnavailableView;
class ElidedLabel;
class NowSignal;
class PlanningLearningHintsView;
class PlanningTaskRow;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SegmentedControl;
class SoftPanel;
class StatusPill;
class TaskItem;
class WindowState;

// The planning sheet: the day's condition, the task entry, the capacity of the time left with its
// guidance, the tasks that came back from the previous day, the hints learned from earlier days,
// backlog items to take in, and today's tasks in execution order with the events still ahead;
// below, the target end and the three ways out ("キャンセル", "計画を保存", "この計画で一日を始める").
//
// It owns no data: it draws the root's state and calls the root's operations, which change the
// live records while the planning session can still undo them. The user cannot dismiss it: the
// window's close button does nothing and Escape is "キャンセル"; it closes when the root's
// `showingPlan` is cleared. Return adds a task from the title field, does nothing in the minutes
// and estimate fields, presses a focused button, and elsewhere starts the day.
//
// Narrower than two columns need, the day's flow stands below the other sections and one scroll
// bar moves both; the sheet then scrolls the flow's heading into view as it opens or narrows. Side
// by side, each column scrolls on its own within the sheet's height, so that a long day's rows
// never scroll the entry beside them out of view and no column grows below the sheet. A task added
// from the entry has its new row scrolled into view.
//
// It redraws after every change of the records, the settings, `now` or what it shows of the window
// state; the tick rewrites texts in place, and the rows of a list are rebuilt only when their ids
// change.
class PlanningWorkspaceView : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 780;
    static constexpr int kMinimumHeight = 640;
    // From this width on, the day's flow stands beside the sections above it instead of below.
    static constexpr int kSideBySideWidth = 1000;

    // Over the day and its operations, the tick, and the window's state (the entry texts it
    // shares with quick add).
    PlanningWorkspaceView(PlanningOperations operations, NowSignal &now, WindowState &window,
                          QWidget *parent = nullptr);
    ~PlanningWorkspaceView() override;

    // Recomputes and redraws now; the sheet also does this after every change.
    void refresh();

    // The learned hints "今日へのヒント", between the previous log and the backlog candidates.
    PlanningLearningHintsView *learningHints() const { return m_learningHints; }
    PlanningTaskRow *taskRow(const QUuid &taskID) const { return m_rows.value(taskID); }
    // The rows of the tasks that came back from the previous day.
    CarriedTaskRows *carriedRows() const { return m_carriedRows; }
    QList<QUuid> taskRowIDs() const;

public Q_SLOTS:
    // Anything that would dismiss the sheet cancels the planning session instead.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildConditionPicker(QWidget *parent);
    QWidget *buildTaskEntry(QWidget *parent);
    QWidget *buildCapacityPanel(QWidget *parent);
    QWidget *buildFooter();

    void scheduleRefresh();
    void refreshTexts(const PlanningSheet::Inputs &in, const std::vector<TaskItem *> &active);
    void refreshPreviousLog(const std::optional<PlanningSheet::PreviousLogPanel> &panel);
    void refreshBacklog(const std::optional<PlanningSheet::BacklogPanel> &panel);
    // Adds the panel's rows (and its count line) to the backlog section's empty body.
    void fillBacklog(const std::optional<PlanningSheet::BacklogPanel> &panel);
    void refreshCalendar(const std::vector<PlanningSheet::CalendarRow> &rows);
    void refreshTaskRows(const std::vector<PlanningSheet::TaskRow> &rows);
    void addTask();
    void revealDayFlow();
    void revealRow(const QUuid &taskID);
    TaskItem *activeTask(const QUuid &id);

    PlanningOperations m_operations;
    WindowState &m_window;
    OncePerTurn m_refreshTurn{this, [this] { refresh(); }};
    // Whether the day's flow stands below the other sections; unknown until the first layout.
    std::optional<bool> m_flowBelow;
    // Set by the entry's "追加": the next row to appear is the task it added, scrolled into view.
    bool m_revealAddedRow = false;

    SegmentedControl *m_condition = nullptr;
    QLabel *m_conditionCaption = nullptr;
    QLineEdit *m_entryTitle = nullptr;
    QLineEdit *m_entryMinutes = nullptr;
    QPushButton *m_entryAdd = nullptr;
    std::array<QLabel *, 3> m_metricValues{};
    StatusPill *m_pill = nullptr;
    QWidget *m_guidance = nullptr;
    QLabel *m_guidanceTaskCount = nullptr;
    QLabel *m_guidanceCapacity = nullptr;
    QWidget *m_guidanceTaskCountLine = nullptr;
    QWidget *m_guidanceCapacityLine = nullptr;

    SoftPanel *m_previousLog = nullptr;
    QVBoxLayout *m_previousLogBody = nullptr;
    CarriedTaskRows *m_carriedRows = nullptr;
    QLabel *m_previousLogEmpty = nullptr;
    std::optional<std::optional<PlanningSheet::PreviousLogSummary>> m_shownPreviousLog;

    PlanningLearningHintsView *m_learningHints = nullptr;

    SoftPanel *m_backlog = nullptr;
    QVBoxLayout *m_backlogBody = nullptr;
    std::optional<PlanningSheet::BacklogPanel> m_shownBacklog;

    QScrollArea *m_scroll = nullptr;
    // The sections and the day's flow, each in a scroll area of its own, which scrolls only while
    // the two stand side by side; one above the other, each is as tall as its content and the
    // sheet's scroll area moves both.
    QScrollArea *m_inputsScroll = nullptr;
    QScrollArea *m_flowScroll = nullptr;
    QWidget *m_flow = nullptr;
    ContentUnavailableView *m_emptyList = nullptr;
    QWidget *m_list = nullptr;
    QBoxLayout *m_columns = nullptr;
    QWidget *m_flowDivider = nullptr;
    QLabel *m_flowHeading = nullptr;
    QWidget *m_calendar = nullptr;
    QVBoxLayout *m_calendarBody = nullptr;
    std::vector<PlanningSheet::CalendarRow> m_shownCalendar;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QUuid, PlanningTaskRow *> m_rows;
    QList<QUuid> m_rowIDs;

    QLabel *m_footerTarget = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_start = nullptr;
};
