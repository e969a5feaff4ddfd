#pragma once

#include "inspector/TaskInspectorPresenter.h"
#include "model/OncePerTurn.h"

#include <QWidget>

class CalendarEventInspectorView;
class DayState;
class ElidedLabel;
class NowSignal;
class QStackedWidget;
class QToolButton;
class RoutineOperations;
class TaskExecution;
class TaskInspectorForm;
class TaskItem;
class TaskListEditing;
class WindowState;

// The right-hand panel of the Today screen, 320 wide: a header with its title and close button,
// then the selected task's editor: the calendar-event inspector for a task mirrored from the
// calendar, the task form for any other task, or an empty state when nothing is selected. On a
// day that may no longer be changed the form is inactive as a whole; the close button always
// works. The panel reads the selection from the day and follows its changes, the model's changes
// and the tick; every change goes through the day's operations or the task's own members.
class TaskInspectorPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeaderHeight = 48;

    // Over the day, the operations its actions call, the tick, and the window's state (the
    // selection's changes and the panel's visibility).
    TaskInspectorPanel(DayState &day, TaskExecution &execution, TaskListEditing &listEditing,
                       RoutineOperations &routines, NowSignal &now, WindowState &window, QWidget *parent = nullptr);

    // Shows the day's current selection and state.
    void refresh();

    CalendarEventInspectorView *calendarInspector() const { return m_calendar; }
    TaskInspectorForm *form() const { return m_form; }

Q_SIGNALS:
    // After every redraw from the day's state: what changes it, and how often, is observable.
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeEmptyState();
    void scheduleRefresh();
    // A hidden panel catches up when it is shown again.
    void refreshIfShown();

    DayState &m_day;
    TaskExecution &m_execution;
    TaskListEditing &m_listEditing;
    RoutineOperations &m_routines;
    WindowState &m_window;
    ElidedLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    CalendarEventInspectorView *m_calendar = nullptr;
    TaskInspectorForm *m_form = nullptr;
    TaskItem *m_task = nullptr;
    TaskInspectorPanelPresentation m_presentation;
    OncePerTurn m_refreshTurn{this, [this] { refreshIfShown(); }};
};
