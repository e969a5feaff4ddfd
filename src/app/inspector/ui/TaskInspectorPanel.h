#pragma once

#include "app/inspector/TaskInspectorPresenter.h"

#include <QWidget>

class AppRoot;
class WindowState;
class CalendarEventInspectorView;
class ElidedLabel;
class QStackedWidget;
class QToolButton;
class TaskInspectorForm;
class TaskItem;

// The right-hand panel of the Today screen, 320 wide: a header with its title and close button,
// then the selected task's editor: the calendar-event inspector for a task mirrored from the
// calendar, the task form for any other task, or an empty state when nothing is selected. On a
// day that may no longer be changed the form is inactive as a whole; the close button always
// works. The panel reads the selection from the root and follows its changes, the model's changes
// and the tick; every change goes through the root's operations or the task's own members.
class TaskInspectorPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeaderHeight = 48;

    explicit TaskInspectorPanel(AppRoot &root, WindowState &window, QWidget *parent = nullptr);

    // Shows the root's current selection and state.
    void refresh();

    CalendarEventInspectorView *calendarInspector() const { return m_calendar; }
    TaskInspectorForm *form() const { return m_form; }

Q_SIGNALS:
    // After every redraw from the root's state: what changes it, and how often, is observable.
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeEmptyState();
    void scheduleRefresh();
    // A hidden panel catches up when it is shown again.
    void refreshIfShown();

    AppRoot &m_root;
    WindowState &m_window;
    ElidedLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    CalendarEventInspectorView *m_calendar = nullptr;
    TaskInspectorForm *m_form = nullptr;
    TaskItem *m_task = nullptr;
    TaskInspectorPanelPresentation m_presentation;
    bool m_refreshPosted = false;
};
