/*
 * Shows the editor that fits the selected task by switching between three stacked pages: an empty
 * state, the calendar-event view and the task form. refresh() is the one place that draws: it
 * reads the selection and the day from the root, stores the task in m_task, picks the page and
 * fills it. Actions such as start or makeRoutine run on m_task through the root's operations and
 * then ask for a redraw, at once or posted through scheduleRefresh(). Signals from the window, the
 * root and the model context lead to the same refresh(), but just while the panel is visible.
 */
#include "TaskInspectorPanel.h"

#include "app/kit/ui/Layouts.h"
#include "app/kit/ui/Widgets.h"
#include "app/shell/WindowState.h"

#include "CalendarEventInspectorView.h"
#include "InspectorFormParts.h"
#include "TaskInspectorForm.h"
#include "app/kit/ui/DesignSystem.h"
#include "app/kit/ui/InspectorInputs.h"
#include "app/kit/ui/SymbolIcons.h"
#include "app/shell/AppRoot.h"
#include "engine/TaskListEditing.h"

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

TaskInspectorPanel::TaskInspectorPanel(AppRoot &root, WindowState &window, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_window(window)
{
    setObjectName(QStringLiteral("taskInspector"));
    // One line, cut with an ellipsis: a task's title can be far longer than the panel.
    m_title = new ElidedLabel;
    m_title->setObjectName(QStringLiteral("inspector.title"));
    const InspectorForm::PanelHeader header = InspectorForm::setUpPanel(
        this, kWidth, kHeaderHeight, m_title, QStringLiteral("タスク詳細を閉じる"), QStringLiteral("inspector.close"));
    header.bar->setObjectName(QStringLiteral("inspector.header"));
    m_close = header.close;
    QVBoxLayout *layout = header.layout;

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("inspector.content"));
    // The pages take m_stack as their parent, makeEmptyState() included, so the stack has to exist
    // before them.
    m_empty = makeEmptyState();
    m_calendar = new CalendarEventInspectorView(m_stack);
    m_form = new TaskInspectorForm(m_stack);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_calendar);
    m_stack->addWidget(m_form);
    layout->addWidget(m_stack, 1);

    // Closing only hides the panel; the selection stays.
    connect(m_close, &QToolButton::clicked, this, [this] { m_window.setInspectorVisible(false); });

    // The actions apply to the task shown when the user acts. The panel redraws after the root's
    // change signals arrive, once the click that led to the action is over.
    m_calendar->setHideInLumenrake([this] {
        if (m_task)
            m_root.listEditing().deleteTask(m_task);
        scheduleRefresh();
    });
    // Wraps an operation so that m_task is read at the click and not when the action is set up. A
    // null task skips the operation, and the redraw is posted either way.
    const auto onTask = [this](std::function<void(AppRoot &, TaskItem *)> operation) {
        return [this, operation = std::move(operation)] {
            if (m_task)
                operation(m_root, m_task);
            scheduleRefresh();
        };
    };
    TaskInspectorFormActions actions;
    actions.start = onTask([](AppRoot &root, TaskItem *task) { root.execution().start(task); });
    actions.complete = onTask([](AppRoot &root, TaskItem *task) { root.execution().complete(task); });
    actions.carryOverTomorrow = onTask(
        [](AppRoot &root, TaskItem *task) { root.listEditing().carryOverTomorrow(task); });
    // Refreshes at once and not through the queue: the form's recurrence handler calls apply()
    // right after this returns and needs the new routine in its inputs by then.
    actions.unmakeRoutine = [this] {
        if (m_task)
            m_root.routineOperations().unmakeRoutine(m_task);
        refresh();
    };
    actions.makeRoutine = [this](RecurrenceType type) {
        if (m_task)
            m_root.routineOperations().makeRoutine(m_task, type);
        // The picker shows the routine the root finds now.
        refresh();
    };
    actions.commitEstimate = [this] {
        if (m_task)
            m_root.listEditing().setEstimate(*m_task, m_task->estimatedMinutes());
    };
    m_form->setActions(std::move(actions));

    connect(&m_window, &WindowState::selectedTaskChanged, this, &TaskInspectorPanel::refreshIfShown);
    connect(&m_root, &AppRoot::nowChanged, this, &TaskInspectorPanel::refreshIfShown);
    connect(&m_root.modelContext(), &ModelContext::changed, this, &TaskInspectorPanel::refreshIfShown);
    // Called directly because refreshIfShown() would do nothing here: the panel is not visible yet
    // while it is being built.
    refresh();
}

QWidget *TaskInspectorPanel::makeEmptyState()
{
    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("inspector.empty"));
    auto *layout = new QVBoxLayout(empty);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto *symbol = new QLabel(empty);
    symbol->setObjectName(QStringLiteral("inspector.empty.symbol"));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(
        symbolPixmap(QStringLiteral("sidebar.right"), 34, AppTheme::secondaryText(), devicePixelRatioF()));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("タスクを選択"), empty);
    title->setObjectName(QStringLiteral("inspector.empty.title"));
    title->setFont(AppFonts::font(TextStyle::headline));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("Todayリストの行を選ぶと、見積もりやログをここで調整できます。"), empty);
    hint->setObjectName(QStringLiteral("inspector.empty.hint"));
    hint->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(hint, AppTheme::secondaryText());
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    // In a panel 320 wide this leaves 50 on each side, and gives the wrapped text a definite width
    // to break at.
    hint->setFixedWidth(220);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return empty;
}

void TaskInspectorPanel::scheduleRefresh()
{
    // Several calls before the event loop runs again share one posted redraw.
    if (m_refreshPosted)
        return;
    m_refreshPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the redraw, so a request made during it posts a new one and is not
            // lost. The panel is the context object, so Qt drops the call if the panel is
            // destroyed first.
            m_refreshPosted = false;
            refreshIfShown();
        },
        Qt::QueuedConnection);
}

void TaskInspectorPanel::refreshIfShown()
{
    if (isVisible())
        refresh();
}

void TaskInspectorPanel::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

void TaskInspectorPanel::refresh()
{
    TaskItem *task = m_root.day().selectedTask();
    const bool readOnly = !m_root.day().canModifyToday();
    // Stored even when null: the actions check it, so once a deselection is drawn they leave the
    // former task alone.
    m_task = task;
    m_presentation = presentTaskInspectorPanel(task, readOnly);
    m_title->setText(m_presentation.title);

    switch (m_presentation.content) {
    case TaskInspectorContent::empty: m_stack->setCurrentWidget(m_empty); break;
    case TaskInspectorContent::calendarEvent:
        // The reference needs a task, so the presentation has to choose the empty content whenever
        // the task is null.
        m_calendar->setTask(*task, readOnly);
        m_stack->setCurrentWidget(m_calendar);
        break;
    case TaskInspectorContent::taskForm: {
        TaskInspectorFormInputs inputs;
        inputs.task = task;
        inputs.routine = m_root.routineOperations().selectedRoutine();
        // Archived projects are left out of the choices, so a task that still belongs to one shows
        // no project in the picker.
        for (ProjectItem *project : m_root.day().projects.records()) {
            if (!project->isArchived())
                inputs.projects.push_back(project);
        }
        inputs.tags = m_root.day().tags.records();
        inputs.now = m_root.day().now;
        inputs.executionEnabled = m_root.day().canExecuteToday();
        m_form->setInputs(std::move(inputs));
        m_form->setEnabled(m_presentation.formEnabled);
        m_stack->setCurrentWidget(m_form);
        break;
    }
    }
    Q_EMIT refreshed();
}
