#include "TodayPane.h"

#include "DropZone.h"
#include "FocusBar.h"
#include "InterruptionRecoveryBanner.h"
#include "InterruptionRecoveryGroup.h"
#include "QuickAddBar.h"
#include "ReplanningSupportView.h"
#include "SummaryBar.h"
#include "TaskRow.h"
#include "TodayListFocusRing.h"
#include "TodayListKeys.h"
#include "TodayPaneFooter.h"
#include "TodaySection.h"
#include "TodayTimeline.h"
#include "app/today/TodayFocus.h"
#include "app/today/TodaySections.h"
#include "app/today/TodaySummary.h"
#include "engine/AppSettings.h"
#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "engine/Interruptions.h"
#include "engine/TaskExecution.h"
#include "engine/TaskListEditing.h"
#include "engine/TaskStatusAnnouncement.h"
#include "kit/NowSignal.h"
#include "kit/WindowState.h"
#include "kit/ui/AccessibleLists.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "planning/TaskEntry.h"
#include "planning/TodayReplanning.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

TaskItem *findTask(const std::vector<TaskItem *> &tasks, const QUuid &id)
{
    for (TaskItem *task : tasks) {
        if (task->id() == id)
            return task;
    }
    return nullptr;
}

} // namespace

TodayPane::TodayPane(TodayOperations operations, NowSignal &now, WindowState &window, QWidget *parent)
    : QWidget(parent)
    , m_operations(operations)
    , m_window(window)
{
    setObjectName(QStringLiteral("todayPane"));
    setMinimumWidth(560);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::background());
    setPalette(pal);

    auto *layout = flushColumn(this, 0);

    m_summary = new SummaryBar(this);
    layout->addWidget(m_summary);
    layout->addWidget(makeDivider(Qt::Horizontal, this));

    m_bannerGroup = new InterruptionRecoveryGroup(this);
    m_banner = m_bannerGroup->banner();
    layout->addWidget(m_bannerGroup);

    m_focus = new FocusBar(this);
    layout->addWidget(m_focus);

    // The replanning banner, below the focus bar, only while it has something to say.
    m_replanningGroup = new QWidget(this);
    m_replanningGroup->setObjectName(QStringLiteral("today.replanning"));
    auto *replanningLayout = flushColumn(m_replanningGroup, 0);
    replanningLayout->addWidget(makeDivider(Qt::Horizontal, m_replanningGroup));
    auto *replanningPadding = new QVBoxLayout;
    replanningPadding->setContentsMargins(18, 10, 18, 10);
    m_replanning = new ReplanningSupportView(m_replanningGroup);
    replanningPadding->addWidget(m_replanning);
    replanningLayout->addLayout(replanningPadding);
    replanningLayout->addWidget(makeDivider(Qt::Horizontal, m_replanningGroup));
    m_replanningGroup->hide();
    layout->addWidget(m_replanningGroup);

    m_quickAdd = new QuickAddBar(this);
    layout->addWidget(m_quickAdd);
    layout->addWidget(makeDivider(Qt::Horizontal, this));
    // The window folds its sidebar before the pane gets narrower than neededWidth(); should the
    // list still be narrower than its columns need, it scrolls sideways and the table header, which
    // stays above it, scrolls with it. The header is as wide
    // as the rows, so its titles sit over their cells whether or not a vertical scroll bar shows.
    m_headerStrip = new QWidget(this);
    m_headerStrip->setObjectName(QStringLiteral("today.headerStrip"));
    m_headerStrip->setFixedHeight(TodayTableHeader::kHeight);
    m_headerStrip->setAutoFillBackground(true);
    m_headerStrip->setPalette(pal);
    auto *stripLayout = flushColumn(m_headerStrip);
    stripLayout->addStretch();
    stripLayout->addWidget(makeDivider(Qt::Horizontal, m_headerStrip));
    m_header = new TodayTableHeader(m_headerStrip);
    layout->addWidget(m_headerStrip);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("today.timeline"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list inside takes the focus for its rows; the scroll area itself is no Tab stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // What scrolls: the timeline's list, then the sections beside it, not inside it, since to a
    // screen reader the list holds its items alone.
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("today.content"));
    m_content->setMinimumWidth(TodayTableHeader::minimumRowWidth());
    m_content->setAutoFillBackground(true);
    m_content->setPalette(pal);
    m_list = new QWidget(m_content);
    m_list->setObjectName(QStringLiteral("today.list"));
    m_list->setAccessibleName(QStringLiteral("今日のタスク"));
    makeAccessibleList(m_list);
    m_list->installEventFilter(this);
    // A click anywhere in what scrolls, a section's row or the space below included, gives the
    // list the focus, as a click on a timeline row does; Tab stops at the list alone.
    passFocusToList(m_content, m_list);
    m_content->installEventFilter(this);
    m_headerStrip->installEventFilter(this);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TodayPane::placeHeader);
    m_timeline = new TodayTimeline(m_list, m_operations.day, m_operations.order, m_window, this);
    auto *contentLayout = flushColumn(m_content, 0);
    m_completedSection = new TodaySection(QStringLiteral("section.completed"), m_content);
    m_adjustedSection = new TodaySection(QStringLiteral("section.adjusted"), m_content);
    contentLayout->addWidget(m_list);
    contentLayout->addWidget(m_completedSection);
    contentLayout->addWidget(m_adjustedSection);
    contentLayout->addStretch();
    m_scroll->setWidget(m_content);
    layout->addWidget(m_scroll, 1);
    m_keys = std::make_unique<TodayListKeys>(*m_list, *m_scroll, *m_timeline,
                                             std::array<const TodaySection *, 2>{m_completedSection, m_adjustedSection},
                                             m_operations.day, m_window);
    m_listFocusRing = new TodayListFocusRing(m_scroll);
    m_listFocusRing->setObjectName(QStringLiteral("today.listFocusRing"));
    m_listFocusRing->hide();
    m_scroll->installEventFilter(this);

    layout->addWidget(makeDivider(Qt::Horizontal, this));
    m_footer = new TodayPaneFooter(this);
    layout->addWidget(m_footer);

    // ---- What the parts ask for
    connect(m_summary, &SummaryBar::dayActionRequested, this, [this](DayAction action) {
        switch (action) {
        case DayAction::closeDay: m_operations.lifecycle.requestCloseDay(); break;
        case DayAction::startDay: m_operations.lifecycle.startToday(); break;
        case DayAction::reviewPlan:
            if (m_reviewPlan)
                m_reviewPlan();
            break;
        }
    });
    connect(m_summary, &SummaryBar::calendarAccessRequested, this, [this] {
        if (m_requestCalendarAccess)
            m_requestCalendarAccess();
    });
    // The calendar is connected and its link gone: the keyboard goes to the list, where its events
    // now show, and which says its chosen row.
    connect(m_summary, &SummaryBar::calendarLinkWentAway, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    connect(m_banner, &InterruptionRecoveryBanner::resumeRequested, this, [this] {
        if (m_state.interruptionRecovery)
            m_operations.interruptions.resolveInterruptionRecovery(m_state.interruptionRecovery->proposal, true);
    });
    connect(m_banner, &InterruptionRecoveryBanner::dismissRequested, this, [this] {
        if (m_state.interruptionRecovery)
            m_operations.interruptions.resolveInterruptionRecovery(m_state.interruptionRecovery->proposal, false);
    });
    connect(m_focus, &FocusBar::actionRequested, this, &TodayPane::perform);
    connect(m_timeline, &TodayTimeline::selectRequested, this, &TodayPane::select);
    connect(m_timeline, &TodayTimeline::actionRequested, this, &TodayPane::perform);
    connect(m_timeline, &TodayTimeline::pointerMenuClosed, this, &TodayPane::keepKeyboardOnMenuRow);
    connect(m_replanning, &ReplanningSupportView::toggleRequested, this, [this] {
        m_replanningExpanded = !m_replanningExpanded;
        refresh();
    });
    connect(m_replanning, &ReplanningSupportView::actionRequested, this, &TodayPane::performReplanning);
    connect(m_quickAdd, &QuickAddBar::titleEdited, this,
            [this](const QString &text) { m_window.setNewTaskTitle(text); });
    connect(m_quickAdd, &QuickAddBar::estimateEdited, this,
            [this](const QString &text) { m_window.setNewTaskEstimateText(text); });
    connect(m_quickAdd, &QuickAddBar::addRequested, this, [this] {
        // The field empties and the new row may be out of view: nothing else says it was added.
        if (const TaskItem *added = m_operations.taskEntry.addPlannedTask())
            announceAdded(this, added->title());
    });
    connect(m_quickAdd, &QuickAddBar::interruptionRequested, this,
            [this] { m_operations.interruptions.addInterruptionAndStart(); });
    for (TodaySection *section : {m_completedSection, m_adjustedSection}) {
        connect(section, &TodaySection::selectRequested, this, &TodayPane::select);
        connect(section, &TodaySection::actionRequested, this, &TodayPane::perform);
        connect(section, &TodaySection::pointerMenuClosed, this, &TodayPane::keepKeyboardOnMenuRow);
        connect(section, &TodaySection::headerStepRequested, this,
                [this, section](int step) { m_keys->stepFromHeader(section, step); });
    }
    connect(m_completedSection, &TodaySection::toggleRequested, this,
            [this] { m_window.setCompletedExpanded(!m_window.completedExpanded()); });
    connect(m_adjustedSection, &TodaySection::toggleRequested, this,
            [this] { m_window.setAdjustedExpanded(!m_window.adjustedExpanded()); });

    // ---- Redraw after every change of the records, `now` and the window's state the pane shows
    const WindowState &state = m_window;
    for (auto change : {&WindowState::selectedTaskChanged, &WindowState::sectionsChanged,
                        &WindowState::newTaskTextsChanged, &WindowState::activeDropTargetChanged})
        connect(&state, change, this, &TodayPane::scheduleRefresh);
    // A tick moves the texts that follow the clock ("実行中 12:10"), and each new text goes out to a
    // screen reader: a pane out of view (the window in the tray, another screen in front) leaves
    // them until it shows again, rather than tell of a clock nobody sees every second.
    connect(&now, &NowSignal::nowChanged, this, [this] {
        if (isVisible())
            scheduleRefresh();
        else
            m_tickedWhileHidden = true;
    });
    connect(&m_operations.day.context, &ModelContext::changed, this, &TodayPane::scheduleRefresh);
    // The gates of the day's operations shut while an import holds the store, and open after it.
    connect(&m_operations.day.context, &ModelContext::savesHeldChanged, this, &TodayPane::scheduleRefresh);
    connect(&m_operations.day.settings, &AppSettings::changed, this, &TodayPane::scheduleRefresh);

    m_summary->setAvailableActions(false, false);
    refresh();
}

TodayPane::~TodayPane() = default;

bool TodayPane::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_content || watched == m_headerStrip) && event->type() == QEvent::Resize)
        placeHeader();
    if (watched == m_scroll && event->type() == QEvent::Resize)
        m_listFocusRing->setGeometry(m_scroll->viewport()->geometry());
    if (watched == m_list) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (m_keys->handleKey(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::ContextMenu:
            // The menu key's menu is the chosen row's; a row answers a secondary click on it itself.
            if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
                m_keys->openSelectedRowMenu();
                return true;
            }
            break;
        case QEvent::FocusIn: {
            // Taking the focus chooses no task: with none chosen (a new day, say) the list has the
            // focus on its own until the user picks a row (Down and Home pick the first, Up and End
            // the last). The row with the focus mark comes into view, wherever the list was
            // scrolled.
            const std::optional<QUuid> selected = m_operations.day.selectedTaskID();
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason && selected) {
                for (TaskRow *row : m_keys->rows()) {
                    if (row->taskID() == *selected)
                        m_scroll->ensureWidgetVisible(row, 0, 0);
                }
            }
            updateFocusMarks();
            break;
        }
        case QEvent::FocusOut: updateFocusMarks(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TodayPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first frame shows the clock as it stands now.
    if (std::exchange(m_tickedWhileHidden, false))
        refresh();
}

int TodayPane::neededWidth() const
{
    return std::max(m_summary->wholeTitleWidth(),
                    TodayTableHeader::minimumRowWidth() + m_scroll->verticalScrollBar()->sizeHint().width());
}

int TodayPane::wholeWidth() const
{
    return std::max(m_summary->wholeWidth(), neededWidth());
}

void TodayPane::keepKeyboardOnMenuRow(const QUuid &taskID)
{
    // Only while the keyboard is in the list: a menu opened over the list from a field leaves the
    // keyboard in the field, and the selection where it was. The inspector stays as it is.
    if (m_list->hasFocus() && m_operations.day.selectedTaskID() != taskID)
        m_operations.day.setSelectedTaskID(taskID);
}

void TodayPane::updateFocusMarks()
{
    const bool focused = m_list->hasFocus();
    const std::optional<QUuid> selected = m_operations.day.selectedTaskID();
    bool rowMarked = false;
    for (TaskRow *row : m_content->findChildren<TaskRow *>()) {
        // A chosen row that does not show (in a folded section) has no focus to give: a screen
        // reader would say it, and the folded list around it, where nothing shows.
        row->setFocusMarked(focused && selected && row->taskID() == *selected && row->isVisibleTo(m_content));
        rowMarked = rowMarked || row->isFocusMarked();
    }
    // With no row chosen the list has the focus on its own, and shows it around the timeline.
    m_listFocusRing->setGeometry(m_scroll->viewport()->geometry());
    m_listFocusRing->raise();
    m_listFocusRing->setVisible(focused && !rowMarked);
}

void TodayPane::placeHeader()
{
    const int width = std::max(m_content->width(), TodayTableHeader::minimumRowWidth());
    m_header->setGeometry(-m_scroll->horizontalScrollBar()->value(), 0, width, TodayTableHeader::kHeight);
    m_header->raise();
}

void TodayPane::setCalendarAccess(std::function<CalendarAccessStatus()> status, std::function<void()> request)
{
    m_calendarStatus = std::move(status);
    m_requestCalendarAccess = std::move(request);
    m_summary->setAvailableActions(bool(m_reviewPlan), bool(m_requestCalendarAccess));
    refresh();
}

void TodayPane::setReviewPlanAction(std::function<void()> action)
{
    m_reviewPlan = std::move(action);
    m_summary->setAvailableActions(bool(m_reviewPlan), bool(m_requestCalendarAccess));
}

void TodayPane::scheduleRefresh()
{
    m_refreshTurn.schedule();
}

TaskRow *TodayPane::timelineRow(const QUuid &taskID) const
{
    return m_timeline->row(taskID);
}

DropZone *TodayPane::dropZone(const TaskDropTarget &target) const
{
    return m_timeline->dropZone(target);
}

QList<QUuid> TodayPane::timelineTaskIDs() const
{
    return m_timeline->taskIDs();
}

void TodayPane::refresh()
{
    m_refreshTurn.done();
    // A menu or a drag may belong to a row that the new state would remove; nothing is rebuilt
    // under it, the pane catches up once it is over.
    if (QApplication::activePopupWidget() || TaskRow::isDragInProgress()) {
        QTimer::singleShot(250, this, &TodayPane::scheduleRefresh);
        return;
    }
    const CalendarAccessStatus calendar = m_calendarStatus ? m_calendarStatus() : CalendarAccessStatus{};
    m_state = makeTodayPaneState(m_operations, m_window, calendar,
                                 m_operations.day.settings.calendarIntegrationEnabled());
    const TodayPaneState &s = m_state;

    TodaySummaryInput summary;
    summary.dateText = s.todayTitle;
    summary.projectedEndTime = s.projectedEndTime;
    summary.calendarConnected = s.calendarConnected;
    summary.calendarAccessTitle = s.calendarAccessTitle;
    summary.calendarAccessInProgress = s.calendarAccessInProgress;
    summary.calendarStillReading = s.calendarStillReading;
    summary.remainingEstimate = s.remainingEstimate;
    summary.notStartedCount = s.notStartedCount;
    summary.startedCount = s.startedCount;
    summary.completedCount = s.completedCount;
    summary.achievementSummary = s.achievementSummary;
    summary.dayClosed = s.dayClosed;
    summary.dayStarted = s.dayStarted;
    m_summary->setPresentation(presentTodaySummary(summary));

    m_bannerGroup->setTaskTitle(s.interruptionRecovery ? std::optional(s.interruptionRecovery->taskTitle)
                                                       : std::nullopt);

    QWidget *focused = QApplication::focusWidget();
    const bool focusOnBar = focused && m_focus->isAncestorOf(focused);
    m_focus->setPresentation(presentFocusBar(s.activeTasks, s.executionEnabled));
    // A focused button that hides with what it did ("停止" once the task stopped) passes the focus
    // on, and not to the next one in line: "1分だけ開始" would start again what was just stopped.
    const bool focusLeftBar = focusOnBar && !focused->isVisible();

    // The banner comes into view collapsed and stays as the user left it while it shows.
    const std::optional<ReplanningBanner::Presentation> banner = ReplanningBanner::present(
        s.replanning.suggestion, s.replanning.trigger, m_replanningExpanded);
    if (!banner)
        m_replanningExpanded = false;
    m_replanningGroup->setVisible(banner.has_value());
    if (banner) {
        m_replanning->setPresentation(*banner);
        m_replanning->setEnabled(s.modificationEnabled);
    }
    m_quickAdd->setState(s.newTaskTitle, s.newTaskEstimateText,
                         presentQuickAdd(s.canAddTask, s.executionEnabled, s.modificationEnabled));

    // The timeline.
    const std::vector<TodayTimelineItem> items = buildTimelineItems(s.activeTasks, s.calendarBlocks, s.now);
    int rowBudget = kNewRowsPerRedraw;
    bool rowsMissing = !m_timeline->arrange(items, !s.activeTasks.empty(), rowBudget);
    m_timeline->present(items, s.now, s.selectedTaskID, gates());
    m_timeline->updateDropZones();

    // The sections.
    const auto sectionRows = [&](const std::vector<TaskItem *> &tasks) {
        std::vector<TodaySection::Row> rows;
        for (const TaskItem *task : tasks) {
            const auto [start, end] = sectionPlannedRange(*task, s.now, s.workedToday);
            rows.push_back(
                {task->id(), presentTaskRow(*task, s.now, start, end, s.selectedTaskID == task->id(), gates())});
        }
        return rows;
    };
    m_completedSection->setHeader(
        presentSectionHeader(kCompletedSectionTitle, qsizetype(s.completedTasks.size()), s.completedExpanded),
        s.completedExpanded);
    if (!m_completedSection->setRows(sectionRows(s.completedTasks), rowBudget))
        rowsMissing = true;
    m_adjustedSection->setVisible(!s.adjustedTasks.empty());
    m_adjustedSection->setHeader(
        presentSectionHeader(kAdjustedSectionTitle, qsizetype(s.adjustedTasks.size()), s.adjustedExpanded),
        s.adjustedExpanded);
    if (!m_adjustedSection->setRows(sectionRows(s.adjustedTasks), rowBudget))
        rowsMissing = true;

    announceSelectedTaskChange();

    // The list is a Tab stop while it has rows to go through.
    m_list->setFocusPolicy(m_keys->rows().empty() ? Qt::NoFocus : Qt::StrongFocus);
    if (focusLeftBar) {
        // The banner's question when one follows the stop, else the list, else the entry.
        QWidget *target = m_quickAdd->titleField();
        if (m_bannerGroup->isVisibleTo(this))
            target = m_banner->resumeButton();
        else if (m_list->focusPolicy() != Qt::NoFocus)
            target = m_list;
        target->setFocus(Qt::OtherFocusReason);
    }
    m_keys->keepSelectionOnAKeyboardRow();
    updateFocusMarks();
    revealNewSelection(rowsMissing);

    m_footer->setTexts(footerTaskCountText(qsizetype(s.activeTasks.size()), qsizetype(s.completedTasks.size()),
                                           s.calendarBlocks.size()),
                       footerMinutesText(s.remainingEstimate, s.totalActual));
    // The rows not made yet come with the next turns of the event loop.
    if (rowsMissing)
        scheduleRefresh();
    Q_EMIT refreshed();
}

void TodayPane::announceSelectedTaskChange()
{
    // Whatever started, stopped, completed or moved the task that was selected (a row's button or
    // menu, Space, the toolbar's keys, the inspector), a screen reader hears what became of it: the
    // row that did it may leave the list with its task, and nothing else in view says so.
    // The planning sheet over the pane speaks for what its own controls did.
    if (m_spokenTaskID && !m_window.showingPlan()) {
        if (const TaskItem *task = findTask(m_operations.day.todayTasks(), *m_spokenTaskID)) {
            if (const std::optional<QString> text = taskStatusChangeAnnouncement(task->title(), m_spokenStatus,
                                                                                 task->status()))
                announce(this, *text);
        }
    }
    m_spokenTaskID = m_state.selectedTaskID;
    if (m_spokenTaskID) {
        if (const TaskItem *task = findTask(m_operations.day.todayTasks(), *m_spokenTaskID))
            m_spokenStatus = task->status();
        else
            m_spokenTaskID.reset();
    }
}

void TodayPane::revealNewSelection(bool rowsMissing)
{
    const std::optional<QUuid> selected = m_operations.day.selectedTaskID();
    if (selected == m_revealedTaskID)
        return;
    TaskRow *row = nullptr;
    if (selected) {
        row = m_timeline->row(*selected);
        for (const TodaySection *section : {m_completedSection, m_adjustedSection})
            row = row ? row : section->row(*selected);
        // A row still to be made is revealed by the redraw that makes it.
        if (!row && rowsMissing)
            return;
    }
    m_revealedTaskID = selected;
    if (!row || !row->isVisibleTo(m_content))
        return;
    // Rows placed by this redraw have their places once the layouts have run and the scroll area
    // has sized what it scrolls to them, which would happen only at the next turn of the event
    // loop: done now, from the row's own list outwards, then the scroll area.
    for (QWidget *holder = row->parentWidget(); holder; holder = holder->parentWidget()) {
        if (QLayout *layout = holder->layout())
            layout->activate();
        if (holder == m_content)
            break;
    }
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &layoutRequest);
    m_scroll->ensureWidgetVisible(row, 0, 0);
}

void TodayPane::select(const QUuid &taskID)
{
    m_operations.day.setSelectedTaskID(taskID);
    m_window.setInspectorVisible(true);
}

void TodayPane::performReplanning(const QUuid &taskID, ReplanningBanner::Action action)
{
    switch (action) {
    case ReplanningBanner::Action::moveLater: m_operations.listEditing.moveSuggestedTaskLater(taskID); break;
    case ReplanningBanner::Action::shortenEstimate:
        shortenSuggestedTaskEstimate(m_operations.day, m_operations.listEditing, taskID);
        break;
    case ReplanningBanner::Action::removeFromToday:
        m_operations.listEditing.removeSuggestedTaskFromToday(taskID);
        break;
    case ReplanningBanner::Action::moveToBacklog: m_operations.listEditing.moveSuggestedTaskToBacklog(taskID); break;
    case ReplanningBanner::Action::sendToTomorrow: m_operations.listEditing.sendSuggestedTaskToTomorrow(taskID); break;
    }
}

void TodayPane::perform(const QUuid &taskID, TaskAction action)
{
    // The task as it is now: a row may outlive its task's place in today's list by a moment.
    TaskItem *task = findTask(m_operations.day.todayTasks(), taskID);
    if (!task)
        return;
    switch (action) {
    case TaskAction::start: m_operations.execution.start(task); break;
    case TaskAction::stop: m_operations.execution.stop(task); break;
    case TaskAction::complete: m_operations.execution.complete(task); break;
    case TaskAction::carryOverTomorrow: m_operations.listEditing.carryOverTomorrow(task); break;
    case TaskAction::removeFromToday: m_operations.listEditing.removeFromToday(task); break;
    case TaskAction::restoreToToday: m_operations.listEditing.restoreToToday(task); break;
    case TaskAction::deleteTask: deleteTask(task); break;
    }
}

void TodayPane::deleteTask(TaskItem *task)
{
    const QUuid id = task->id();
    const QString title = task->title();
    // With the keyboard in the list on the deleted row, it goes on to the row that took its place
    // rather than back to the top of the day, where the store puts the choice.
    std::optional<QUuid> next;
    if (m_list->hasFocus() && m_operations.day.selectedTaskID() == id) {
        const std::vector<TaskRow *> rows = m_keys->rows();
        const auto at = std::find_if(rows.begin(), rows.end(),
                                     [&id](const TaskRow *row) { return row->taskID() == id; });
        if (at != rows.end() && at + 1 != rows.end())
            next = (*(at + 1))->taskID();
        else if (at != rows.end() && at != rows.begin())
            next = (*(at - 1))->taskID();
    }
    m_operations.listEditing.deleteTask(task);
    if (findTask(m_operations.day.todayTasks(), id))
        return;
    if (next && findTask(m_operations.day.todayTasks(), *next))
        m_operations.day.setSelectedTaskID(*next);
    // The row just leaves the list: nothing else says what became of its task.
    announceDeleted(this, title);
}
