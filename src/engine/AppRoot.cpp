/*
 * Holds the application's state for the current day: the model context, the live lists over it,
 * the view flags and the derived lists of today's tasks. Setters store a value and call
 * noteStateChange(), which merges a burst of changes into one queued stateChanged signal. Today's
 * tasks are cached by index generation and day, and the lists and totals of tasks are drawn from
 * that cache. Failed saves end up in one persistence message, whether an operation or the autosave
 * met them. The day gates at the end combine the day's plan and reviews into what the user may do
 * today.
 */
#include "AppRoot.h"

#include "engine/Orderings.h"
#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"
#include "planning/PlanningEdits.h"
#include "planning/PlanningSession.h"
#include "transfer/ArchiveExport.h"
#include "transfer/AutomaticBackup.h"

#include <QLocale>
#include <QTimer>

// Delegates with a calendar manager of its own; the other constructor lets the caller supply one.
AppRoot::AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings, QObject *parent)
    : AppRoot(std::move(context), std::move(settings), std::make_unique<CalendarManager>(), parent)
{
}

// The initialisers use the members and not the parameters, which are empty after the move. Members
// are initialised in the order the class declares them, so m_context must be declared ahead of the
// index and the live lists that refer to it. The backup gets m_now through a lambda and so reads
// its value at the time of the call.
AppRoot::AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
                 std::unique_ptr<CalendarManager> calendarManager, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_settings(std::move(settings))
    , m_calendarManager(std::move(calendarManager))
    , m_index(m_context->index())
    , m_tasks(*m_context, TaskItem::Attr::sortOrder, &LiveQuery<TaskItem>::by<&TaskItem::sortOrder>)
    , m_entries(*m_context, TimeEntry::Attr::startedAt, &LiveQuery<TimeEntry>::by<&TimeEntry::startedAt>)
    , m_routines(*m_context, RoutineItem::Attr::createdAt, &LiveQuery<RoutineItem>::by<&RoutineItem::createdAt>)
    , m_dayPlans(*m_context, DayPlan::Attr::date, &LiveQuery<DayPlan>::by<&DayPlan::date>)
    , m_dayReviews(*m_context, DayReview::Attr::date, &LiveQuery<DayReview>::by<&DayReview::date>)
    , m_projects(*m_context, ProjectItem::Attr::name, &LiveQuery<ProjectItem>::by<&ProjectItem::name>)
    , m_tags(*m_context, TagItem::Attr::name, &LiveQuery<TagItem>::by<&TagItem::name>)
    , m_backlogItems(*m_context, BacklogItem::Attr::updatedAt, &LiveQuery<BacklogItem>::by<&BacklogItem::updatedAt>,
                     SortDirection::descending)
    , m_archiveExport(
          std::make_unique<ArchiveExport>(*m_context,
                                          ArchiveExport::LiveLists{m_tasks, m_entries, m_dayPlans, m_dayReviews,
                                                                   m_routines, m_projects, m_tags, m_backlogItems}))
    , m_automaticBackup(std::make_unique<AutomaticBackup>(
          *m_archiveExport, *m_settings, [this] { return m_now; },
          [this](const QString &message) { setPersistenceErrorMessage(message); }))
    , m_planningSession(std::make_unique<PlanningSession>(*this))
    , m_planningEdits(std::make_unique<PlanningEdits>(*this, *m_planningSession))
    , m_scheduler(
          [this](int delayMs, std::function<void()> work) { QTimer::singleShot(delayMs, this, std::move(work)); })
    , m_now(Clock::now())
{
    // A second, non-owning pointer to the session, valid for as long as m_planningSession holds
    // it.
    m_planning = m_planningSession.get();
    // A save no operation asked for reports its failure like any other: the user learns that the
    // changes are not on disk yet, and the context tries again.
    connect(m_context.get(), &ModelContext::autosaveFailed, this,
            [this](const QString &error) { reportSaveFailure(QStringLiteral("変更内容"), error); });
    // A changed answer on the consent page is read at once, as on returning from the settings.
    connect(m_calendarManager.get(), &CalendarManager::authorizationChanged, this, &AppRoot::applicationBecameActive);
}

// Defined here because deleting the unique_ptr members needs their complete types, which this file
// includes.
AppRoot::~AppRoot() = default;

// ---- State

void AppRoot::noteStateChange()
{
    // One signal is already on its way and will cover this change too. Three setters called in a
    // row thus give a single stateChanged, after control is back in the event loop.
    if (m_statePosted)
        return;
    m_statePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a setter called by a listener posts a new one
            // instead of being lost.
            m_statePosted = false;
            Q_EMIT stateChanged();
        },
        Qt::QueuedConnection);
}

void AppRoot::queue(std::function<void()> work, int delayMs)
{
    // The constructor's scheduler ties the timer to this object: work still waiting when the
    // object is destroyed is dropped, so it may capture this.
    m_scheduler(delayMs, std::move(work));
}

// Like the setters below, it does not compare with the old value, so setting the same value again
// is also signalled.
void AppRoot::setSelectedTaskID(std::optional<QUuid> id)
{
    m_selectedTaskID = std::move(id);
    noteStateChange();
}

void AppRoot::setSelectedSidebarItem(TodaySidebarItem item)
{
    m_selectedSidebarItem = item;
    noteStateChange();
}

void AppRoot::setShowingReview(bool value)
{
    m_showingReview = value;
    noteStateChange();
}

void AppRoot::setShowingPlan(bool value)
{
    m_showingPlan = value;
    noteStateChange();
}

void AppRoot::setInspectorVisible(bool value)
{
    m_isInspectorVisible = value;
    noteStateChange();
}

void AppRoot::setSidebarVisible(bool value)
{
    m_isSidebarVisible = value;
    noteStateChange();
}

void AppRoot::setShowingSettings(bool value)
{
    m_showingSettings = value;
    noteStateChange();
}

void AppRoot::setShowingOnboarding(bool value)
{
    m_showingOnboarding = value;
    noteStateChange();
}

void AppRoot::setShowingSentryFeedback(bool value)
{
    m_showingSentryFeedback = value;
    noteStateChange();
}

void AppRoot::setCompletedExpanded(bool value)
{
    m_completedExpanded = value;
    noteStateChange();
}

void AppRoot::setAdjustedExpanded(bool value)
{
    m_adjustedExpanded = value;
    noteStateChange();
}

void AppRoot::setNewTaskTitle(const QString &text)
{
    m_newTaskTitle = text;
    noteStateChange();
}

void AppRoot::setNewTaskEstimateText(const QString &text)
{
    m_newTaskEstimateText = text;
    noteStateChange();
}

void AppRoot::setActiveDropTarget(std::optional<TaskDropTarget> target)
{
    m_activeDropTarget = std::move(target);
    noteStateChange();
}

void AppRoot::setPersistenceErrorMessage(std::optional<QString> message)
{
    // There is room for one message: a later failure replaces the earlier one.
    m_persistenceErrorMessage = std::move(message);
    noteStateChange();
}

namespace {
const QString kSaveFallback = QStringLiteral("変更内容を確認して、もう一度お試しください。");
}

QString AppRoot::persistenceAlertText() const
{
    // A missing and an empty message are treated alike, so the alert is never blank.
    if (!m_persistenceErrorMessage || m_persistenceErrorMessage->isEmpty())
        return kSaveFallback;
    return *m_persistenceErrorMessage;
}

// ---- Saving and feedback

bool AppRoot::saveChanges(const QString &label)
{
    // On failure the user's message is already set when this returns false, so the caller need not
    // report it again.
    QString error;
    if (m_context->save(&error))
        return true;
    reportSaveFailure(label, error);
    return false;
}

QString AppRoot::saveFailureText(const QString &label, const QString &error)
{
    // The parentheses are needed because + binds more tightly than ?:. With the label 変更内容 and an
    // empty error, the text is 変更内容を保存できませんでした。 and the fallback on the next line.
    return label + QStringLiteral("を保存できませんでした。\n") + (error.isEmpty() ? kSaveFallback : error);
}

void AppRoot::reportSaveFailure(const QString &label, const QString &error)
{
    setPersistenceErrorMessage(saveFailureText(label, error));
}

void AppRoot::showFeedback(const QString &text)
{
    // The token ties a timer to its own message. If A is shown at 0 ms with token 1 and B at 1000
    // ms with token 2, A's timer at 2400 ms finds 2 and leaves B alone; B is cleared at 3400 ms.
    const quint64 token = ++m_feedbackToken;
    m_feedbackMessage = text;
    noteStateChange();
    queue(
        [this, token] {
            if (token != m_feedbackToken)
                return;
            m_feedbackMessage.reset();
            noteStateChange();
        },
        2400);
}

// ---- Helpers

template<class T>
std::vector<T *> AppRoot::fetchAllOr(const LiveQuery<T> &fallback)
{
    // Prefers a fresh fetch from the context and turns to the live list when that gives no result.
    if (auto fetched = m_context->fetchAll<T>())
        return std::vector<T *>(fetched->begin(), fetched->end());
    // The query sorts itself on its first read, so it is read only when it is needed.
    return fallback.records();
}

// The template's body is in this file, so a type used from another source file needs an explicit
// instantiation here.
template std::vector<RoutineItem *> AppRoot::fetchAllOr(const LiveQuery<RoutineItem> &);

// The first match in the order of the given list, or null.
TaskItem *AppRoot::firstTaskWithId(const std::vector<TaskItem *> &list, const QUuid &id)
{
    for (TaskItem *task : list) {
        if (task->id() == id)
            return task;
    }
    return nullptr;
}

TaskItem *AppRoot::firstInTaskQuery(const QUuid &id)
{
    TaskItem *first = nullptr;
    for (TaskItem *task : m_index.tasksWithId(id)) {
        // Several tasks can share an id. The lowest sortOrder wins, then the lowest sequence: of
        // (2, 1), (1, 9) and (1, 4), the last is chosen. The -1 makes the loop accept its first
        // task without a comparison; with no task the result is null.
        const int order = first ? compareKeys(task->sortOrder(), first->sortOrder()) : -1;
        if (order < 0 || (order == 0 && task->sequence() < first->sequence()))
            first = task;
    }
    return first;
}

QList<CalendarBlock> AppRoot::visibleCalendarBlocks() const
{
    QList<CalendarBlock> visible;
    // The setting and the permission are both required. If either is missing the result is empty,
    // whatever blocks the manager holds.
    if (!m_settings->calendarIntegrationEnabled()
        || m_calendarManager->permissionState() != CalendarManager::PermissionState::allowed)
        return visible;
    for (const CalendarBlock &block : m_calendarManager->blocks()) {
        if (!block.isAllDay)
            visible.append(block);
    }
    return visible;
}

// ---- Today's lists

void AppRoot::refreshTodayCache()
{
    // The day is part of the cache key because the lists must also change when m_now passes into
    // another day and no task was edited.
    const qint64 day = m_index.dayOf(m_now);
    const std::vector<TaskItem *> &onDay = m_index.tasksOn(day); // may rebuild the index first
    if (m_todayCache.generation == m_index.taskGeneration() && m_todayCache.day == day)
        return;
    // Taken after tasksOn(), so it is the generation that the tasks in onDay belong to.
    m_todayCache.generation = m_index.taskGeneration();
    m_todayCache.day = day;
    auto &today = m_todayCache.today;
    today.clear();
    for (TaskItem *task : onDay) {
        if (!task->deletedAt())
            today.push_back(task);
    }
    // The day's bucket is in arrival order; sorting it by sortOrder first gives the task query's
    // order, which the today order keeps among ties.
    std::stable_sort(today.begin(), today.end(), [](const TaskItem *a, const TaskItem *b) {
        return compareKeys(a->sortOrder(), b->sortOrder()) < 0;
    });
    Orderings::stableSort(today, Orderings::todayOrder);
    // Filtered from the sorted list, so the open tasks keep its order without another sort.
    auto &active = m_todayCache.active;
    active.clear();
    for (TaskItem *task : today) {
        if (Projection::isOpen(*task))
            active.push_back(task);
    }
}

// The reference points into the cache, whose contents a later call may refill; copy the list
// before changing tasks while walking through it.
const std::vector<TaskItem *> &AppRoot::todayTasks()
{
    refreshTodayCache();
    return m_todayCache.today;
}

const std::vector<TaskItem *> &AppRoot::activeTasks()
{
    refreshTodayCache();
    return m_todayCache.active;
}

std::vector<TaskItem *> AppRoot::completedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        // Completed tasks that came from the calendar are left out here, though they remain in
        // todayTasks().
        if (task->status() == TaskStatus::completed && task->source() != TaskSource::calendar)
            out.push_back(task);
    }
    return out;
}

std::vector<TaskItem *> AppRoot::adjustedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        if (isAdjustedFromToday(task->status()))
            out.push_back(task);
    }
    return out;
}

std::vector<TaskItem *> AppRoot::notStartedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        // Both conditions count: a task that has not started but is no longer planned is in
        // neither this list nor startedTasks().
        if (!task->hasStarted() && task->status() == TaskStatus::planned)
            out.push_back(task);
    }
    return out;
}

std::vector<TaskItem *> AppRoot::startedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        // Excludes only completed tasks, so a started task whose status counts as adjusted can be
        // in this list and in adjustedTasks().
        if (task->hasStarted() && task->status() != TaskStatus::completed)
            out.push_back(task);
    }
    return out;
}

std::vector<TimeEntry *> AppRoot::todayEntries()
{
    // A copy, so that sorting leaves the index's own list as it is.
    std::vector<TimeEntry *> out = m_index.entriesOn(m_index.dayOf(m_now));
    Orderings::stableSort(out, Orderings::timeEntryOrder);
    return out;
}

qint64 AppRoot::remainingEstimate()
{
    // Covers open tasks only, whereas totalActual() covers all of today's. Both add with
    // saturatingAdd(), since overflow of a plain signed sum would be undefined.
    qint64 total = 0;
    for (const TaskItem *task : activeTasks())
        total = saturatingAdd(total, Projection::remainingMinutes(*task, m_now));
    return total;
}

qint64 AppRoot::totalActual()
{
    qint64 total = 0;
    for (const TaskItem *task : todayTasks())
        total = saturatingAdd(total, task->actualMinutes());
    return total;
}

QString AppRoot::formattedToday() const
{
    // The fixed locale gives the weekday in Japanese whatever the system's language. Month 3 and
    // day 5 appear as 3月5日, without leading zeros.
    return QLocale(QStringLiteral("ja_JP"))
        .toString(UserCalendar::current().toLocal(m_now), QStringLiteral("yyyy年M月d日（ddd）"));
}

// ---- Day gates

bool AppRoot::hasClosedReview(const QDateTime &date)
{
    // A day can have several reviews; one with a closing time is enough to close it.
    for (const DayReview *review : m_index.reviewsOn(m_index.dayOf(date))) {
        if (review->closedAt())
            return true;
    }
    return false;
}

DayPlan *AppRoot::todayPlan()
{
    // The first of the day's plans in the plan query's order: earliest date, then arrival.
    DayPlan *first = nullptr;
    for (DayPlan *plan : m_index.plansOn(m_index.dayOf(m_now))) {
        // The strict comparison keeps the earlier arrival when two plans have the same date.
        if (!first || plan->date() < first->date())
            first = plan;
    }
    return first;
}

DayPlan *AppRoot::persistedPlan(const QDateTime &date)
{
    // Takes the first plan as the index holds them, without comparing dates, so with several plans
    // on a day it can differ from todayPlan().
    const auto &plans = m_index.plansOn(m_index.dayOf(date));
    return plans.empty() ? nullptr : plans.front();
}

DailyInteractionPolicy AppRoot::todayPolicy()
{
    // A day without a plan is treated like one whose plan has no start time.
    const DayPlan *plan = todayPlan();
    return DailyInteractionPolicy{plan ? plan->dayStartedAt() : std::nullopt, hasClosedReview(m_now)};
}

bool AppRoot::canExecuteToday()
{
    return todayPolicy().canExecuteTasks();
}

bool AppRoot::canModifyToday()
{
    // Looks only at the closing, so a day that has not been started can still be changed.
    return !todayPolicy().dayClosed;
}

void AppRoot::requestCloseDay()
{
    // Closes nothing itself: a day already closed leads to its review in the sidebar, an open one
    // to the review in which it can be closed.
    if (hasClosedReview(m_now))
        setSelectedSidebarItem(TodaySidebarItem::review);
    else
        setShowingReview(true);
}
