#include "PlanningWorkspaceView.h"

#include "CarriedTaskRows.h"
#include "PlanningCandidatePanels.h"
#include "PlanningColumnArea.h"
#include "PlanningTaskRow.h"
#include "engine/AppSettings.h"
#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "engine/TaskListEditing.h"
#include "kit/NowSignal.h"
#include "kit/WindowState.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusLanding.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/SoftPanel.h"
#include "kit/ui/StatusPill.h"
#include "kit/ui/TabStops.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "learning/ui/PlanningLearningHintsView.h"
#include "model/BacklogItem.h"
#include "model/UserCalendar.h"
#include "planning/PlanningEdits.h"
#include "planning/PlanningSession.h"
#include "planning/TaskEntry.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace PlanningSheet;

namespace {

// A task's learned estimate, adopted from the hints through the sheet's edit; taken back by writing
// the estimate it had, which the same edit refuses once the task has started or the day has closed.
EstimateSuggestions::Card::Apply taskEstimateAdoption(PlanningEdits &edits)
{
    using Card = EstimateSuggestions::Card;
    return [&edits](const QUuid &id, qint64 minutes, qint64 previousMinutes) -> std::optional<Card::Undo> {
        if (!edits.applyTaskEstimate(id, minutes))
            return std::nullopt;
        return Card::Undo([&edits, id, previousMinutes] { return edits.applyTaskEstimate(id, previousMinutes); });
    };
}

} // namespace

PlanningWorkspaceView::PlanningWorkspaceView(PlanningOperations operations, NowSignal &now, WindowState &window,
                                             QWidget *parent)
    : QDialog(parent)
    , m_operations(operations)
    , m_window(window)
{
    setObjectName(QStringLiteral("planning"));
    setWindowTitle(QStringLiteral("今日を計画する"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Wide enough for the sections and the day's flow side by side, within the window it covers
    // (which the window's own size already keeps on the screen).
    QSize size(1080, 760);
    if (parent)
        size = size.boundedTo(parent->window()->size() - QSize(40, 40));
    resize(size.expandedTo(minimumSize()));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(buildHeader());

    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("planning.scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar only where the sections are taller than the sheet: on an empty plan an ever-present
    // bar showed a handle filling its whole track.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Its content takes the focus itself; the scroll area is no Tab stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("planning.column"));
    column->setAutoFillBackground(true);
    column->setPalette(palette);
    // The sections that shape the day, then the day's flow: side by side where the sheet is wide
    // enough (the flow then shows as the sheet opens), one above the other where it is not.
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom, column);
    m_columns->setContentsMargins(0, 0, 8, 0);
    m_columns->setSpacing(18);
    m_inputsScroll = new PlanningColumnArea(true, column);
    m_inputsScroll->setObjectName(QStringLiteral("planning.inputsScroll"));
    auto *inputs = new QWidget(m_inputsScroll);
    inputs->setObjectName(QStringLiteral("planning.inputs"));
    inputs->setPalette(palette);
    auto *stack = flushColumn(inputs, 18);
    m_columns->addWidget(m_inputsScroll, 1);

    stack->addWidget(buildConditionPicker(column));
    stack->addWidget(buildTaskEntry(column));
    stack->addWidget(buildCapacityPanel(column));

    m_guidance = new QWidget(column);
    m_guidance->setObjectName(QStringLiteral("planning.guidance"));
    m_guidance->setAccessibleName(QStringLiteral("計画を整えるための案内"));
    auto *guidance = flushColumn(m_guidance, 6);
    m_guidanceTaskCountLine = symbolLine(QStringLiteral("leaf"), QString(), TextStyle::caption,
                                         AppTheme::secondaryText(), m_guidance, QFont::Normal, &m_guidanceTaskCount);
    m_guidanceTaskCount->setObjectName(QStringLiteral("planning.guidance.taskCount"));
    m_guidanceCapacityLine = symbolLine(QStringLiteral("slider.horizontal.3"), QString(), TextStyle::caption,
                                        AppTheme::secondaryText(), m_guidance, QFont::Normal, &m_guidanceCapacity);
    m_guidanceCapacity->setObjectName(QStringLiteral("planning.guidance.capacity"));
    m_guidanceTaskCount->setWordWrap(true);
    m_guidanceCapacity->setWordWrap(true);
    guidance->addWidget(m_guidanceTaskCountLine);
    guidance->addWidget(m_guidanceCapacityLine);
    stack->addWidget(m_guidance);

    m_previousLog = new PlanningPreviousLogView(column);
    m_carriedRows = m_previousLog->carriedRows();
    connect(m_carriedRows, &CarriedTaskRows::actionRequested, this, [this](const QUuid &id, CarriedAction action) {
        adjustTaskFromPlan(m_operations.listEditing, activeTask(id), action, this);
    });
    // The last row went with the keyboard on it: it goes on to what now comes first after the rows
    // in the sheet's sections, or before them, never to the footer, where a second Space would end
    // the session.
    connect(m_carriedRows, &CarriedTaskRows::focusLeftWithLastRow, this, [this] {
        if (QWidget *next = showingTabStopBeside(m_carriedRows, m_scroll->widget()))
            next->setFocus(Qt::OtherFocusReason);
    });
    stack->addWidget(m_previousLog);

    m_learningHints = new PlanningLearningHintsView(m_operations.day.settings, m_operations.routines,
                                                    taskEstimateAdoption(m_operations.edits), column);
    stack->addWidget(m_learningHints);

    m_backlog = new PlanningBacklogView(column);
    m_backlog->setLandingScope(column);
    connect(m_backlog, &PlanningBacklogView::addRequested, this, [this](const QUuid &id) {
        for (BacklogItem *candidate : m_operations.day.backlogItems.records()) {
            if (candidate->id() == id) {
                const QString title = candidate->title();
                m_operations.edits.addBacklogItemToPlan(*candidate);
                // Its row leaves and the new task's row may be out of view: nothing else says so.
                announceAdded(this, title);
                return;
            }
        }
    });
    stack->addWidget(m_backlog);
    // Taller than the sections, the column leaves the room below them empty.
    stack->addStretch(1);

    m_flowDivider = makeDivider(Qt::Horizontal, column);
    m_columns->addWidget(m_flowDivider);
    m_flowScroll = new PlanningColumnArea(false, column);
    m_flowScroll->setObjectName(QStringLiteral("planning.flowScroll"));
    auto *flow = m_flow = new QWidget(m_flowScroll);
    flow->setObjectName(QStringLiteral("planning.flow"));
    flow->setPalette(palette);
    stack = flushColumn(flow, 18);
    m_columns->addWidget(m_flowScroll, 1);
    auto *listHeading = new QHBoxLayout;
    m_flowHeading = sheetLabel(QStringLiteral("今日の時間の流れ"), TextStyle::headline, AppTheme::primaryText(), column,
                               QFont::DemiBold);
    m_flowHeading->setObjectName(QStringLiteral("planning.flowHeading"));
    listHeading->addWidget(m_flowHeading, 0, Qt::AlignBottom);
    listHeading->addStretch(1);
    listHeading->addWidget(
        sheetLabel(QStringLiteral("上から実行する順番です"), TextStyle::caption, AppTheme::secondaryText(), column), 0,
        Qt::AlignBottom);
    stack->addLayout(listHeading);

    m_emptyList = new ContentUnavailableView(
        QStringLiteral("clock.arrow.circlepath"), QStringLiteral("今日の流れはまだ空です"),
        QStringLiteral("まず、今日触れておきたいことを1つ追加してください。"), column);
    m_emptyList->setObjectName(QStringLiteral("planning.empty"));
    m_emptyList->setMinimumHeight(160);
    stack->addWidget(m_emptyList);

    m_list = new QWidget(column);
    m_list->setObjectName(QStringLiteral("planning.list"));
    m_rowsLayout = new QVBoxLayout(m_list);
    m_rowsLayout->setContentsMargins(0, 1, 0, 1);
    m_rowsLayout->setSpacing(8);
    m_calendar = new FilledShape(themeColor(ThemeColor::violet, 0.07), 8, false, m_list);
    m_calendar->setObjectName(QStringLiteral("planning.calendar"));
    m_calendar->setAccessibleName(QStringLiteral("今日のCalendar予定"));
    auto *calendar = new QVBoxLayout(m_calendar);
    calendar->setContentsMargins(12, 12, 12, 12);
    calendar->setSpacing(8);
    calendar->addWidget(symbolLine(QStringLiteral("calendar"), QStringLiteral("Calendarの予定"), TextStyle::caption,
                                   AppTheme::secondaryText(), m_calendar, QFont::DemiBold));
    m_calendarBody = new QVBoxLayout;
    m_calendarBody->setSpacing(8);
    calendar->addLayout(m_calendarBody);
    m_rowsLayout->addWidget(m_calendar);
    stack->addWidget(m_list);
    stack->addStretch(1);
    m_flowScroll->holdWidget(flow);
    m_inputsScroll->holdWidget(inputs);

    scroll->setWidget(column);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildFooter());

    // Buttons of a dialog take Return by default; here Return goes where keyPressEvent sends it.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    connect(&m_operations.day.context, &ModelContext::changed, this, &PlanningWorkspaceView::scheduleRefresh);
    const WindowState &state = m_window;
    for (auto change :
         {&WindowState::selectedTaskChanged, &WindowState::newTaskTextsChanged, &WindowState::sheetsChanged})
        connect(&state, change, this, &PlanningWorkspaceView::scheduleRefresh);
    connect(&now, &NowSignal::nowChanged, this, &PlanningWorkspaceView::scheduleRefresh);
    connect(&m_operations.day.settings, &AppSettings::changed, this, &PlanningWorkspaceView::scheduleRefresh);
    refresh();
    // The sheet opens ready for the day's first task.
    m_entryTitle->setFocus(Qt::OtherFocusReason);
}

PlanningWorkspaceView::~PlanningWorkspaceView() = default;

QWidget *PlanningWorkspaceView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *column = flushColumn(header, 6);
    column->addWidget(
        sheetLabel(QStringLiteral("今日を計画する"), TextStyle::title2, AppTheme::primaryText(), header, QFont::Bold));
    QLabel *caption = sheetLabel(QStringLiteral("予定と使える時間を見ながら、今日の流れを整えます。"
                                                "始めたあともTodayから調整できます。"),
                                 TextStyle::body, AppTheme::secondaryText(), header);
    caption->setWordWrap(true);
    column->addWidget(caption);
    return header;
}

QWidget *PlanningWorkspaceView::buildConditionPicker(QWidget *parent)
{
    auto *panel = new SoftPanel(parent);
    panel->setObjectName(QStringLiteral("planning.condition"));
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(symbolLine(QStringLiteral("heart.text.square"), QStringLiteral("今日のコンディション"),
                                TextStyle::headline, AppTheme::primaryText(), panel, QFont::DemiBold));
    m_conditionCaption = sheetLabel(QString(), TextStyle::caption, AppTheme::secondaryText(), panel);
    m_conditionCaption->setObjectName(QStringLiteral("planning.condition.caption"));
    m_conditionCaption->setWordWrap(true);
    texts->addWidget(m_conditionCaption);
    row->addLayout(texts, 1);
    m_condition = new SegmentedControl(QStringLiteral("今日のコンディション"), panel);
    m_condition->setObjectName(QStringLiteral("planning.condition.picker"));
    m_condition->setSegments(conditionPicker(DayCondition::normal).segments);
    m_condition->setFixedWidth(220);
    connect(m_condition, &SegmentedControl::activated, this, [this](int index) {
        m_operations.lifecycle.setDayCondition(conditionAt(index));
        // A refused write shows the stored condition again.
        scheduleRefresh();
    });
    row->addWidget(m_condition);
    panel->contentLayout()->addLayout(row);
    return panel;
}

QWidget *PlanningWorkspaceView::buildTaskEntry(QWidget *parent)
{
    auto *entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("planning.entry"));
    auto *row = flushRow(entry, 8);
    m_entryTitle = new QLineEdit(entry);
    m_entryTitle->setObjectName(QStringLiteral("planning.entry.title"));
    m_entryTitle->setPlaceholderText(QStringLiteral("今日触れておきたいこと"));
    m_entryTitle->setAccessibleName(m_entryTitle->placeholderText());
    m_entryMinutes = new QLineEdit(entry);
    m_entryMinutes->setObjectName(QStringLiteral("planning.entry.minutes"));
    m_entryMinutes->setPlaceholderText(QStringLiteral("空なら25"));
    // Named by what it asks for; the placeholder only says what an empty field means.
    m_entryMinutes->setAccessibleName(QStringLiteral("見積もり（分）"));
    m_entryMinutes->setAccessibleDescription(m_entryMinutes->placeholderText());
    m_entryMinutes->setFixedWidth(60);
    m_entryAdd = sheetButton(QStringLiteral("追加"), QStringLiteral("planning.entry.add"), entry);
    row->addWidget(m_entryTitle, 1);
    row->addWidget(m_entryMinutes);
    row->addWidget(sheetLabel(QStringLiteral("分"), TextStyle::caption, AppTheme::secondaryText(), entry));
    row->addWidget(m_entryAdd);

    connect(m_entryTitle, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_window.setNewTaskTitle(text); });
    connect(m_entryMinutes, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_window.setNewTaskEstimateText(text); });
    // Return in the title field adds the task when the entry allows it, and nothing else.
    connect(m_entryTitle, &QLineEdit::returnPressed, this, [this] {
        if (m_operations.taskEntry.canAddTask())
            addTask();
    });
    connect(m_entryAdd, &QPushButton::clicked, this, &PlanningWorkspaceView::addTask);
    return entry;
}

QWidget *PlanningWorkspaceView::buildCapacityPanel(QWidget *parent)
{
    auto *panel = new SoftPanel(parent);
    panel->setObjectName(QStringLiteral("planning.capacity"));
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    const std::array<Metric, 3> headings = capacityMetricHeadings();
    for (size_t i = 0; i < headings.size(); ++i) {
        auto *metric = new QVBoxLayout;
        metric->setSpacing(5);
        QLabel *heading = nullptr;
        metric->addWidget(symbolLine(headings[i].symbol, headings[i].title, TextStyle::caption,
                                     AppTheme::secondaryText(), panel, QFont::Normal, &heading));
        m_metricValues[i] = sheetLabel(QString(), TextStyle::title3, AppTheme::primaryText(), panel, QFont::DemiBold);
        m_metricValues[i]->setFont(AppFonts::monospacedDigits(m_metricValues[i]->font()));
        m_metricValues[i]->setObjectName(QStringLiteral("planning.capacity.metric%1").arg(i));
        // Read as the heading, then the figure.
        nameValueWidget(m_metricValues[i], heading);
        metric->addWidget(m_metricValues[i]);
        row->addLayout(metric);
    }
    row->addSpacing(12);
    row->addStretch(1);
    m_pill = new StatusPill(panel);
    m_pill->setObjectName(QStringLiteral("planning.capacity.pill"));
    row->addWidget(m_pill);
    panel->contentLayout()->addLayout(row);
    return panel;
}

QWidget *PlanningWorkspaceView::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("planning.footer"));
    auto *row = flushRow(footer);
    // Its own height, centred beside the taller buttons: stretched to the row, its text would sit
    // in the middle and its symbol at the top.
    row->addWidget(symbolLine(QStringLiteral("scope"), QString(), TextStyle::caption, AppTheme::secondaryText(), footer,
                              QFont::Normal, &m_footerTarget),
                   0, Qt::AlignVCenter);
    m_footerTarget->setObjectName(QStringLiteral("planning.footer.target"));
    m_footerTarget->setWordWrap(false);
    row->addStretch(1);
    m_cancel = sheetButton(QStringLiteral("キャンセル"), QStringLiteral("planning.cancel"), footer);
    styleButton(m_cancel, ButtonLook::bordered, ControlSize::large);
    m_save = sheetButton(QStringLiteral("計画を保存"), QStringLiteral("planning.save"), footer);
    styleButton(m_save, ButtonLook::bordered, ControlSize::large);
    m_start = sheetButton(QStringLiteral("この計画で一日を始める"), QStringLiteral("planning.start"), footer);
    styleButton(m_start, ButtonLook::prominent, ControlSize::large);
    connect(m_cancel, &QPushButton::clicked, this, &PlanningWorkspaceView::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { m_operations.lifecycle.saveTodayPlan(); });
    connect(m_start, &QPushButton::clicked, this, [this] { m_operations.lifecycle.startToday(); });
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    row->addWidget(m_start);
    return footer;
}

void PlanningWorkspaceView::reject()
{
    // A row's field may still hold the focus and a typed estimate; it loses the focus only when
    // the sheet closes, after the cancel has put the records back, and must not commit then.
    for (PlanningTaskRow *row : std::as_const(m_rows))
        row->discardTypedEstimate();
    m_operations.session.cancelPlanning();
}

void PlanningWorkspaceView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const bool sideBySide = width() >= kSideBySideWidth;
    m_columns->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_flowDivider->setVisible(!sideBySide);
    // Side by side, each column scrolls on its own and the sheet's area, as tall as its view,
    // never does: a bar of its own beside the flow's would scroll both columns at once, and the
    // flow's area, made as tall as the taller column, would reach below the view with the end of
    // its bar. One above the other, the sheet's area scrolls both, each as tall as its content.
    m_scroll->setVerticalScrollBarPolicy(sideBySide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    for (auto *area : {m_inputsScroll, m_flowScroll})
        area->setScrollsItself(sideBySide);
    // Below the sections the flow takes the height left over, and the sections keep theirs.
    m_columns->setStretchFactor(m_inputsScroll, sideBySide ? 1 : 0);
    // Opening narrow, or narrowed, the flow lands below five sections: scroll it up into view once
    // the column has been laid out anew, and leave the scrolling to the user after that.
    const bool becameBelow = !sideBySide && m_flowBelow != true;
    m_flowBelow = !sideBySide;
    if (becameBelow)
        QMetaObject::invokeMethod(this, &PlanningWorkspaceView::revealDayFlow, Qt::QueuedConnection);
}

void PlanningWorkspaceView::revealDayFlow()
{
    if (m_flowBelow != true)
        return;
    m_scroll->widget()->layout()->activate();
    // The heading as low as leaves the lower third of the view to the first rows of the flow, and
    // at the highest just under the top; the sections above stay in view as far as they can.
    const int top = m_flowHeading->mapTo(m_scroll->widget(), QPoint()).y();
    const int view = m_scroll->viewport()->height();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int highest = top - m_flowHeading->height();
    const int lowest = std::min(highest, top + m_flowHeading->height() - view * 2 / 3);
    bar->setValue(std::clamp(bar->value(), lowest, highest));
}

void PlanningWorkspaceView::revealRow(const QUuid &taskID)
{
    PlanningTaskRow *row = m_rows.value(taskID);
    if (!row)
        return;
    m_flow->layout()->activate();
    // The scroll areas take their new sizes from the layout requests that the new row and the
    // flow's new height posted, each level's request posting the next one's: let them, so that
    // the row's place is where it will show.
    for (int level = 0; level < 4; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_scroll->widget()->layout()->activate();
    // Beside the other sections the flow scrolls itself; below them the sheet scrolls it.
    QScrollArea *area = m_flowBelow == true ? m_scroll : m_flowScroll;
    area->ensureWidgetVisible(row, 0, m_rowsLayout->spacing());
}

void PlanningWorkspaceView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // A text field keeps Return: the title field has added the task already, the minutes and
        // estimate fields only commit their text.
        if (qobject_cast<QLineEdit *>(focusWidget()))
            return;
        // A focused button takes Return and Enter as it takes Space: they press it ("キャンセル"
        // cancels, "計画を保存" saves) rather than start the day behind the user's back.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget())) {
            if (button->isEnabled())
                button->click();
            return;
        }
        m_operations.lifecycle.startToday();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

void PlanningWorkspaceView::closeEvent(QCloseEvent *event)
{
    // Only the end of the session closes the sheet; the window's close button is ignored.
    if (m_window.showingPlan()) {
        event->ignore();
        return;
    }
    event->accept();
}

void PlanningWorkspaceView::scheduleRefresh()
{
    m_refreshTurn.schedule();
}

void PlanningWorkspaceView::addTask()
{
    m_revealAddedRow = m_operations.taskEntry.canAddTask();
    // The entry empties and the new row may be out of view: nothing else says it was added.
    if (const TaskItem *added = m_operations.taskEntry.addPlannedTask())
        announceAdded(this, added->title());
    // Ready for the next task: "追加" disables itself once the entry is empty, and the focus it
    // had would move on to the footer, where a second Space would cancel the session.
    if (m_revealAddedRow)
        m_entryTitle->setFocus(Qt::OtherFocusReason);
    scheduleRefresh();
}

TaskItem *PlanningWorkspaceView::activeTask(const QUuid &id)
{
    for (TaskItem *task : activeTasks(m_operations.day.activeTasks())) {
        if (task->id() == id)
            return task;
    }
    return nullptr;
}

QList<QUuid> PlanningWorkspaceView::taskRowIDs() const
{
    return m_rowIDs;
}

void PlanningWorkspaceView::refresh()
{
    const Inputs in = gather(m_operations);
    const std::vector<TaskItem *> active = activeTasks(in.tasks);
    refreshTexts(in, active);
    m_learningHints->setInputs(in.previousReview, in.routineEstimates, in.taskEstimates);
    m_backlog->setPanel(backlogPanel(in.backlogItems));

    m_emptyList->setVisible(active.empty());
    m_list->setVisible(!active.empty());
    refreshCalendar(active.empty() ? std::vector<CalendarRow>{}
                                   : calendarSummary(upcomingBlocks(in.calendarBlocks, in.now)));
    refreshTaskRows(taskRows(active));
    // Last: the keyboard on a carried row that leaves may go on to the sections after it, as they
    // now stand.
    m_previousLog->setPanel(previousLogPanel(active, in.previousReview, UserCalendar::current()));
    // Rows made since come after the footer in the Tab chain; the footer stays last, as drawn.
    keepLastInTabOrder(this, {m_cancel, m_save, m_start});
}

void PlanningWorkspaceView::refreshTexts(const Inputs &in, const std::vector<TaskItem *> &active)
{
    const ConditionPicker picker = conditionPicker(in.condition);
    m_condition->setCurrentIndex(picker.selectedIndex);
    m_conditionCaption->setText(picker.caption);

    if (m_entryTitle->text() != m_window.newTaskTitle())
        m_entryTitle->setText(m_window.newTaskTitle());
    if (m_entryMinutes->text() != m_window.newTaskEstimateText())
        m_entryMinutes->setText(m_window.newTaskEstimateText());
    m_entryAdd->setEnabled(in.canAddTask);

    const CapacityPanel capacity = capacityPanel(in.now, in.targetEndTime, active, in.calendarBlocks);
    for (size_t i = 0; i < capacity.metrics.size(); ++i)
        m_metricValues[i]->setText(capacity.metrics[i].value);
    m_pill->setTitle(capacity.pillTitle);
    m_pill->setColor(AppTheme::color(capacity.pillColor));
    m_pill->setSystemImage(capacity.pillSymbol);
    setAccessibleNameIfChanged(m_pill, capacity.pillTitle);

    const MorningPlanningGuidance guidance = MorningPlanningGuidance::make(qsizetype(active.size()), capacity.margin);
    m_guidance->setVisible(!guidance.isEmpty());
    m_guidanceTaskCountLine->setVisible(guidance.taskCountMessage.has_value());
    m_guidanceTaskCount->setText(guidance.taskCountMessage.value_or(QString()));
    m_guidanceCapacityLine->setVisible(guidance.capacityMessage.has_value());
    m_guidanceCapacity->setText(guidance.capacityMessage.value_or(QString()));

    m_footerTarget->setText(footerTargetText(in.targetEndTime));
}

void PlanningWorkspaceView::refreshCalendar(const std::vector<CalendarRow> &rows)
{
    m_calendar->setVisible(!rows.empty());
    if (rows == m_shownCalendar)
        return;
    m_shownCalendar = rows;
    clearLayout(m_calendarBody);
    for (const CalendarRow &event : rows) {
        auto *row = new QWidget(m_calendar);
        row->setObjectName(QStringLiteral("planning.calendar.row"));
        auto *line = flushRow(row, 10);
        QLabel *start = sheetLabel(event.start, TextStyle::caption, AppTheme::primaryText(), row);
        start->setObjectName(QStringLiteral("planning.calendar.start"));
        start->setFont(AppFonts::monospacedDigits(start->font()));
        start->setFixedWidth(48);
        start->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *bar = new FilledShape(themeColor(ThemeColor::violet, 0.7), 0, false, row);
        bar->setFixedSize(3, 24);
        ElidedLabel *title = sheetTitle(event.title, TextStyle::caption, QFont::Normal, row);
        title->setObjectName(QStringLiteral("planning.calendar.title"));
        QLabel *end = sheetLabel(event.end, TextStyle::caption, AppTheme::secondaryText(), row);
        end->setObjectName(QStringLiteral("planning.calendar.end"));
        end->setFont(AppFonts::monospacedDigits(end->font()));
        line->addWidget(start);
        line->addWidget(bar);
        line->addWidget(title, 1);
        line->addWidget(end);
        m_calendarBody->addWidget(row);
    }
}

void PlanningWorkspaceView::refreshTaskRows(const std::vector<TaskRow> &rows)
{
    QList<QUuid> ids;
    for (const TaskRow &row : rows)
        ids << row.id;
    QUuid added;
    if (ids != m_rowIDs) {
        // Take the rows out (the calendar summary stays first) and put them back in the new order,
        // keeping the widgets of the tasks that stay.
        while (m_rowsLayout->count() > 1)
            delete m_rowsLayout->takeAt(1);
        QHash<QUuid, PlanningTaskRow *> kept;
        for (const QUuid &id : ids) {
            PlanningTaskRow *row = m_rows.take(id);
            if (!row) {
                added = id;
                row = new PlanningTaskRow(id, m_list);
                connect(row, &PlanningTaskRow::estimateCommitted, this,
                        [this, id](qint64 minutes) { m_operations.edits.updateEstimate(activeTask(id), minutes); });
                const auto move = [this, id](qsizetype shift) {
                    const std::vector<TaskItem *> active = activeTasks(m_operations.day.activeTasks());
                    for (size_t i = 0; i < active.size(); ++i) {
                        if (active[i]->id() == id) {
                            m_operations.edits.movePlanTasks({qsizetype(i)}, qsizetype(i) + shift);
                            return;
                        }
                    }
                };
                // The destination counts places before the move: one place later is two on.
                connect(row, &PlanningTaskRow::moveUpRequested, this, [move] { move(-1); });
                connect(row, &PlanningTaskRow::moveDownRequested, this, [move] { move(+2); });
                connect(row, &PlanningTaskRow::carryToTomorrowRequested, this, [this, id] {
                    adjustTaskFromPlan(m_operations.listEditing, activeTask(id), CarriedAction::tomorrow, this);
                });
                connect(row, &PlanningTaskRow::removeFromTodayRequested, this, [this, id] {
                    adjustTaskFromPlan(m_operations.listEditing, activeTask(id), CarriedAction::removeFromToday, this);
                });
            }
            kept.insert(id, row);
            m_rowsLayout->addWidget(row);
            row->show();
        }
        for (PlanningTaskRow *gone : std::as_const(m_rows)) {
            gone->hide();
            gone->deleteLater();
        }
        m_rows = kept;
        m_rowIDs = ids;
    }
    for (const TaskRow &row : rows)
        m_rows.value(row.id)->setPresentation(row);
    // The entry's task is the row new in the first redraw after it; it is shown where it landed
    // once the list has been laid out with it.
    if (std::exchange(m_revealAddedRow, false) && !added.isNull())
        QMetaObject::invokeMethod(
            this, [this, added] { revealRow(added); }, Qt::QueuedConnection);
}
