#pragma once

#include "app/today/TaskRowPresenter.h"
#include "app/today/TodayPaneState.h"
#include "model/OncePerTurn.h"
#include "planning/ReplanningBanner.h"

#include <QHash>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class DropZone;
class ElidedLabel;
class FocusBar;
class InterruptionRecoveryBanner;
class InterruptionRecoveryGroup;
class NowSignal;
class QFocusFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QuickAddBar;
class ReplanningSupportView;
class SummaryBar;
class TaskItem;
class TaskRow;
class TodayPaneFooter;
class TodaySection;
class TodayListKeys;
class TodayTimeline;
class TodayTableHeader;
class WindowState;

// The Today destination's pane. From top to bottom: the summary bar, the interruption banner (while
// an ended interruption offers to go back), the focus bar, the replanning banner (while the day
// runs late or has reasons to be rethought), quick add, the table header, the scrollable timeline
// of today's open tasks with an insertion target in front of each row and after the last, the
// completed and adjusted sections, and a footer with counts and minute totals.
//
// The pane owns no data: it reads everything from the day and the window state, redraws after
// every change of the records, the settings, `now` and the parts of the window state it shows, and
// calls the day's operations. A tick rewrites texts in place; row widgets are kept by task id and
// the list is rebuilt only when the order of its ids changes. Out of view, the pane lets the ticks
// go by and catches up as it shows again.
class TodayPane : public QWidget
{
    Q_OBJECT
public:
    TodayPane(TodayOperations operations, NowSignal &now, WindowState &window, QWidget *parent = nullptr);
    // The width the pane needs to show its summary bar with the day's whole title (the others
    // having given up what they can) and every row's columns, the titles at their narrowest.
    int neededWidth() const;
    // The width at which the pane shows its summary bar with everything whole (the date at its
    // full size, what was achieved uncut) beside every row's columns.
    int wholeWidth() const;
    ~TodayPane() override;

    // The calendar integration's connection state and its access request. Until one is set the
    // calendar counts as not connected and the link is disabled.
    void setCalendarAccess(std::function<CalendarAccessStatus()> status, std::function<void()> request);
    // What "計画を見直す" opens (the planning sheet). Until one is set the button is disabled.
    void setReviewPlanAction(std::function<void()> action);

    // The most rows a redraw makes: a list of hundreds of rows (a day crowded with calendar
    // events) is built over several turns of the event loop, each short enough for the window to
    // answer in between, and shows its first rows meanwhile.
    static constexpr int kNewRowsPerRedraw = 40;

    // Recomputes and redraws everything now; the pane also does this after every change. A redraw
    // asked for with scheduleRefresh() and not yet made is made by this one.
    void refresh();
    // Redraws once from the event loop: whatever changes until then is drawn by one refresh.
    void scheduleRefresh();

    const TodayPaneState &state() const { return m_state; }
    TaskRow *timelineRow(const QUuid &taskID) const;
    DropZone *dropZone(const TaskDropTarget &target) const;
    TodaySection *completedSection() const { return m_completedSection; }
    TodaySection *adjustedSection() const { return m_adjustedSection; }
    // The replanning banner (hidden while it has nothing to say).
    ReplanningSupportView *replanningBanner() const { return m_replanning; }
    // The timeline's task ids in the order shown.
    QList<QUuid> timelineTaskIDs() const;
    // The widget that holds the rows and takes the keyboard focus for them: the arrow keys move
    // the selection, Return opens the inspector, Space starts or stops, the menu key and
    // Shift+F10 open the row's menu.
    QWidget *list() const { return m_list; }

Q_SIGNALS:
    // After every redraw from the root's state: what changes it, and how often, is observable.
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeHeader();
    void perform(const QUuid &taskID, TaskAction action);
    // Deletes the task, says so with its title and keeps the keyboard on the row after it.
    void deleteTask(TaskItem *task);
    void performReplanning(const QUuid &taskID, ReplanningBanner::Action action);
    void select(const QUuid &taskID);
    // A row's menu that the pointer opened is closing: the list's keyboard moves to that row, so
    // that the focus comes back to it rather than to the row chosen before.
    void keepKeyboardOnMenuRow(const QUuid &taskID);
    void updateFocusMarks();
    void announceSelectedTaskChange();
    // Scrolls a newly selected task's row into view, however it was chosen (planning selects each
    // task it adds, the last one far down the list); `rowsMissing`: rows are still to be made.
    void revealNewSelection(bool rowsMissing);
    RowGates gates() const { return {m_state.executionEnabled, m_state.modificationEnabled}; }

    TodayOperations m_operations;
    WindowState &m_window;
    TodayPaneState m_state;
    std::function<CalendarAccessStatus()> m_calendarStatus;
    std::function<void()> m_requestCalendarAccess;
    std::function<void()> m_reviewPlan;
    OncePerTurn m_refreshTurn{this, [this] { refresh(); }};
    bool m_tickedWhileHidden = false; // a tick came while the pane was out of view

    SummaryBar *m_summary;
    InterruptionRecoveryGroup *m_bannerGroup;
    InterruptionRecoveryBanner *m_banner;
    FocusBar *m_focus;
    QWidget *m_replanningGroup;
    ReplanningSupportView *m_replanning;
    bool m_replanningExpanded = false;
    QuickAddBar *m_quickAdd;
    QWidget *m_headerStrip;
    TodayTableHeader *m_header;
    QScrollArea *m_scroll;
    // The list's own focus ring, along the edges of the timeline on the screen, while the list has
    // the focus and no row is chosen to carry it.
    QFocusFrame *m_listFocusRing;
    // What the scroll area scrolls: the list, then the sections.
    QWidget *m_content;
    // The timeline's rows with the gaps a dragged row drops into.
    QWidget *m_list;
    TodayTimeline *m_timeline;
    TodaySection *m_completedSection;
    TodaySection *m_adjustedSection;
    TodayPaneFooter *m_footer;
    // What the list's keys do, over the timeline's rows and the sections.
    std::unique_ptr<TodayListKeys> m_keys;

    // The task selected at the last redraw and its status then, to say what became of it.
    std::optional<QUuid> m_spokenTaskID;
    // The selection whose row revealNewSelection() last handled.
    std::optional<QUuid> m_revealedTaskID;
    TaskStatus m_spokenStatus = TaskStatus::planned;
};
