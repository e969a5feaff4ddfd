/*
 * Builds the inspector's header and its three stacked pages once, then keeps redrawing them from
 * the day's state. A redraw reads the selected task and whether today may be changed, asks the
 * presenter which page fits, fills that page and brings it to the front. The task it read is kept
 * as the target of the pages' actions, so an action reaches the task on display. Signals from the
 * selection, the tick and the model redraw only a visible panel, and showing the panel redraws it
 * without that check.
 */
#include "TaskInspectorPanel.h"

#include "kit/WindowState.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include "CalendarEventInspectorView.h"
#include "InspectorFormParts.h"
#include "TaskInspectorForm.h"
#include "engine/DayState.h"
#include "engine/RoutineOperations.h"
#include "engine/TaskExecution.h"
#include "engine/TaskListEditing.h"
#include "kit/NowSignal.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/SymbolIcons.h"

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

TaskInspectorPanel::TaskInspectorPanel(DayState &day, TaskExecution &execution, TaskListEditing &listEditing,
                                       RoutineOperations &routines, NowSignal &now, WindowState &window,
                                       QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_execution(execution)
    , m_listEditing(listEditing)
    , m_routines(routines)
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

    // The pages live as long as the panel. A redraw refills and switches them instead of building
    // new ones, so pointers to the form and the calendar view stay valid.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("inspector.content"));
    m_empty = makeEmptyState();
    m_calendar = new CalendarEventInspectorView(m_stack);
    m_form = new TaskInspectorForm(m_stack);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_calendar);
    m_stack->addWidget(m_form);
    layout->addWidget(m_stack, 1);

    // Closing only hides the panel; the selection stays.
    connect(m_close, &QToolButton::clicked, this, [this] { m_window.setInspectorVisible(false); });

    // The actions apply to the task shown when the user acts. The panel redraws after the model's
    // change signals arrive, once the click that led to the action is over.
    m_calendar->setHideInLumenrake([this] {
        if (m_task)
            m_listEditing.deleteTask(m_task);
        scheduleRefresh();
    });
    // Wraps an operation so that the task is looked up when the action runs, not when it is bound.
    // One set of actions therefore serves whatever selection comes later, and with nothing
    // selected the operation is skipped while the redraw is still scheduled.
    const auto onTask = [this](std::function<void(TaskItem *)> operation) {
        return [this, operation = std::move(operation)] {
            if (m_task)
                operation(m_task);
            scheduleRefresh();
        };
    };
    TaskInspectorFormActions actions;
    actions.start = onTask([this](TaskItem *task) { m_execution.start(task); });
    actions.complete = onTask([this](TaskItem *task) { m_execution.complete(task); });
    actions.carryOverTomorrow = onTask([this](TaskItem *task) { m_listEditing.carryOverTomorrow(task); });
    // The two routine actions redraw at once instead of scheduling it, and do so even when no task
    // is set, so the repeat picker falls back to the stored routine straight away.
    actions.unmakeRoutine = [this] {
        if (m_task)
            m_routines.unmakeRoutine(m_task);
        refresh();
    };
    actions.makeRoutine = [this](RecurrenceType type) {
        if (m_task)
            m_routines.makeRoutine(m_task, type);
        // The picker shows the routine the operations find now.
        refresh();
    };
    // Only passes the number on, with how it was entered, and asks for no redraw itself. The null
    // check has to come first because the operation takes a reference.
    actions.setEstimate = [this](qint64 minutes, EstimateEntry entry) {
        if (m_task)
            m_listEditing.setEstimate(*m_task, minutes, entry);
    };
    m_form->setActions(std::move(actions));

    connect(&m_window, &WindowState::selectedTaskChanged, this, &TaskInspectorPanel::refreshIfShown);
    connect(&now, &NowSignal::nowChanged, this, &TaskInspectorPanel::refreshIfShown);
    connect(&m_day.context, &ModelContext::changed, this, &TaskInspectorPanel::refreshIfShown);
    // Read-only while an import holds the store (the day's gates are shut), editable after it.
    connect(&m_day.context, &ModelContext::savesHeldChanged, this, &TaskInspectorPanel::refreshIfShown);
    // The first draw calls the redraw directly, since a panel under construction is not visible
    // yet and the guarded variant would skip it.
    refresh();
}

QWidget *TaskInspectorPanel::makeEmptyState()
{
    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("inspector.empty"));
    auto *layout = new QVBoxLayout(empty);
    layout->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the symbol,
    // title and hint vertically centred.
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
    // A wrapping label needs a known width to work out its height. Centred in the 320 wide panel,
    // 220 leaves about 50 on either side.
    hint->setFixedWidth(220);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return empty;
}

void TaskInspectorPanel::scheduleRefresh()
{
    // The scheduled turn ends in the guarded redraw, so a panel closed in the meantime does no
    // work.
    m_refreshTurn.schedule();
}

void TaskInspectorPanel::refreshIfShown()
{
    // Qt also reports a widget as not visible while one of its ancestors is hidden, so a panel
    // inside a hidden parent is skipped too.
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
    TaskItem *task = m_day.selectedTask();
    const bool readOnly = !m_day.canModifyToday();
    // Set before any page is filled, so the actions and the page contents refer to the same task
    // once the redraw ends.
    m_task = task;
    m_presentation = presentTaskInspectorPanel(task, readOnly);
    m_title->setText(m_presentation.title);

    switch (m_presentation.content) {
    case TaskInspectorContent::empty: m_stack->setCurrentWidget(m_empty); break;
    case TaskInspectorContent::calendarEvent:
        // The task is dereferenced here, so the presenter must choose this page only when a task
        // is selected. The page is filled before it is brought to the front, so it does not appear
        // with the previous task's contents.
        m_calendar->setTask(*task, readOnly);
        m_stack->setCurrentWidget(m_calendar);
        break;
    case TaskInspectorContent::taskForm: {
        TaskInspectorFormInputs inputs;
        inputs.task = task;
        inputs.routine = m_routines.selectedRoutine();
        // Archived projects are left out of the choices and the order of the records is kept. Tags
        // are handed over unfiltered.
        for (ProjectItem *project : m_day.projects.records()) {
            if (!project->isArchived())
                inputs.projects.push_back(project);
        }
        inputs.tags = m_day.tags.records();
        inputs.now = m_day.now();
        // A separate gate from the one that enables the form below: a day can be open to edits and
        // still not allow execution.
        inputs.executionEnabled = m_day.canExecuteToday();
        m_form->setInputs(std::move(inputs));
        // Disabling the form disables its child widgets with it. Enabling it again leaves alone
        // any child that was disabled on its own.
        m_form->setEnabled(m_presentation.formEnabled);
        m_stack->setCurrentWidget(m_form);
        break;
    }
    }
    Q_EMIT refreshed();
}
