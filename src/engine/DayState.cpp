#include "engine/DayState.h"

#include "engine/Orderings.h"
#include "engine/Projection.h"
#include "model/Clock.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"

#include <QLocale>

DayState::DayState(ModelContext &context, AppSettings &settings, Presentation &presentation, Scheduler scheduler)
    : context(context)
    , index(context.index())
    , settings(settings)
    , presentation(presentation)
    , scheduler(std::move(scheduler))
    , tasks(context, TaskItem::Attr::sortOrder, &LiveQuery<TaskItem>::by<&TaskItem::sortOrder>)
    , entries(context, TimeEntry::Attr::startedAt, &LiveQuery<TimeEntry>::by<&TimeEntry::startedAt>)
    , routines(context, RoutineItem::Attr::createdAt, &LiveQuery<RoutineItem>::by<&RoutineItem::createdAt>)
    , dayPlans(context, DayPlan::Attr::date, &LiveQuery<DayPlan>::by<&DayPlan::date>)
    , dayReviews(context, DayReview::Attr::date, &LiveQuery<DayReview>::by<&DayReview::date>)
    , projects(context, ProjectItem::Attr::name, &LiveQuery<ProjectItem>::by<&ProjectItem::name>)
    , tags(context, TagItem::Attr::name, &LiveQuery<TagItem>::by<&TagItem::name>)
    , backlogItems(context, BacklogItem::Attr::updatedAt, &LiveQuery<BacklogItem>::by<&BacklogItem::updatedAt>,
                   SortDirection::descending)
    , m_now(Clock::now())
{
}

void DayState::setSelectedTaskID(std::optional<QUuid> id)
{
    m_selectedTaskID = std::move(id);
    presentation.selectionChanged();
}

QDateTime DayState::readClock()
{
    // An operation acts on the day its own moment falls on. Between midnight and the next tick the
    // displayed day is still yesterday; the new day is entered first, as the tick would, so work
    // begun after midnight never lands on yesterday's task.
    const QDateTime clock = Clock::now();
    if (!UserCalendar::current().isSameDay(clock, m_now) && services.ticker)
        services.ticker->handleTick(clock);
    return clock;
}

// ---- Saving

QString DayState::saveFallbackText()
{
    return QStringLiteral("変更内容を確認して、もう一度お試しください。");
}

bool DayState::saveChanges(const QString &label)
{
    QString error;
    if (context.save(&error))
        return true;
    reportSaveFailure(label, error);
    return false;
}

bool DayState::requireHistory(const QString &label)
{
    if (context.ensureHistoryLoaded())
        return true;
    reportSaveFailure(label, ModelContext::historyUnreadableText());
    return false;
}

QString DayState::saveFailureText(const QString &label, const QString &error)
{
    return label + QStringLiteral("を保存できませんでした。\n") + (error.isEmpty() ? saveFallbackText() : error);
}

void DayState::reportSaveFailure(const QString &label, const QString &error)
{
    presentation.setPersistenceErrorMessage(saveFailureText(label, error));
}

// ---- Today's tasks

void DayState::refreshTodayCache()
{
    const qint64 day = index.dayOf(m_now);
    const std::vector<TaskItem *> &onDay = index.tasksOn(day); // may rebuild the index first
    if (m_todayCache.generation == index.taskGeneration() && m_todayCache.day == day)
        return;
    m_todayCache.generation = index.taskGeneration();
    m_todayCache.day = day;
    auto &today = m_todayCache.today;
    today.clear();
    for (TaskItem *task : onDay) {
        if (!task->isDeleted())
            today.push_back(task);
    }
    // The day's bucket is in arrival order; sorting it by sortOrder first gives the task query's
    // order, which the today order keeps among ties.
    std::stable_sort(today.begin(), today.end(), [](const TaskItem *a, const TaskItem *b) {
        return compareKeys(a->sortOrder(), b->sortOrder()) < 0;
    });
    Orderings::stableSort(today, Orderings::todayOrder);
    auto &active = m_todayCache.active;
    active.clear();
    for (TaskItem *task : today) {
        if (Projection::isOpen(*task))
            active.push_back(task);
    }
}

const std::vector<TaskItem *> &DayState::todayTasks()
{
    refreshTodayCache();
    return m_todayCache.today;
}

const std::vector<TaskItem *> &DayState::activeTasks()
{
    refreshTodayCache();
    return m_todayCache.active;
}

std::vector<TaskItem *> DayState::completedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        if (task->isCompleted() && !task->isCalendarTask())
            out.push_back(task);
    }
    return out;
}

std::vector<TaskItem *> DayState::adjustedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        if (task->isAdjustedFromToday())
            out.push_back(task);
    }
    return out;
}

std::vector<TaskItem *> DayState::notStartedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        if (!task->hasStarted() && task->status() == TaskStatus::planned)
            out.push_back(task);
    }
    return out;
}

std::vector<TaskItem *> DayState::startedTasks()
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks()) {
        if (task->hasStarted() && !task->isCompleted())
            out.push_back(task);
    }
    return out;
}

std::vector<TimeEntry *> DayState::todayEntries()
{
    std::vector<TimeEntry *> out = index.entriesOn(index.dayOf(m_now));
    Orderings::stableSort(out, Orderings::timeEntryOrder);
    return out;
}

WorkSpans DayState::todayWorkSpans()
{
    const qint64 today = index.dayOf(m_now);
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime dayStart = calendar.startOfDay(m_now);
    const QDateTime dayEnd = calendar.startOfNextDay(m_now);
    // Yesterday's entries first: only one that crosses midnight counts, and it began before today's.
    std::vector<TimeEntry *> entries = index.entriesOn(today - 1);
    const std::vector<TimeEntry *> &todays = index.entriesOn(today);
    entries.insert(entries.end(), todays.begin(), todays.end());
    return workSpansOfDay(entries, dayStart, dayEnd, m_now);
}

qint64 DayState::remainingEstimate()
{
    qint64 total = 0;
    for (const TaskItem *task : activeTasks())
        total = saturatingAdd(total, Projection::remainingMinutes(*task, m_now));
    return total;
}

qint64 DayState::totalActual()
{
    qint64 total = 0;
    for (const TaskItem *task : todayTasks())
        total = saturatingAdd(total, task->actualMinutes());
    return total;
}

QString DayState::formattedToday() const
{
    return QLocale(QStringLiteral("ja_JP"))
        .toString(UserCalendar::current().toLocal(m_now), QStringLiteral("yyyy年M月d日（ddd）"));
}

TaskItem *DayState::selectedTask()
{
    if (!m_selectedTaskID)
        return nullptr;
    return firstTaskWithId(todayTasks(), *m_selectedTaskID);
}

TaskItem *DayState::runningTask()
{
    for (TaskItem *task : todayTasks()) {
        if (task->isRunning())
            return task;
    }
    return nullptr;
}

TaskItem *DayState::firstTaskWithId(const std::vector<TaskItem *> &list, const QUuid &id)
{
    for (TaskItem *task : list) {
        if (task->id() == id)
            return task;
    }
    return nullptr;
}

TaskItem *DayState::firstInTaskQuery(const QUuid &id)
{
    TaskItem *first = nullptr;
    for (TaskItem *task : index.tasksWithId(id)) {
        const int order = first ? compareKeys(task->sortOrder(), first->sortOrder()) : -1;
        if (order < 0 || (order == 0 && task->sequence() < first->sequence()))
            first = task;
    }
    return first;
}

// ---- Day gates

bool DayState::hasClosedReview(const QDateTime &date)
{
    for (const DayReview *review : index.reviewsOn(index.dayOf(date))) {
        if (review->closedAt())
            return true;
    }
    return false;
}

DayPlan *DayState::todayPlan()
{
    // The first of the day's plans in the plan query's order: earliest date, then arrival.
    DayPlan *first = nullptr;
    for (DayPlan *plan : index.plansOn(index.dayOf(m_now))) {
        if (!first || plan->date() < first->date())
            first = plan;
    }
    return first;
}

DayPlan *DayState::persistedPlan(const QDateTime &date)
{
    const auto &plans = index.plansOn(index.dayOf(date));
    return plans.empty() ? nullptr : plans.front();
}

DailyInteractionPolicy DayState::todayPolicy()
{
    const DayPlan *plan = todayPlan();
    return DailyInteractionPolicy{plan ? plan->dayStartedAt() : std::nullopt, hasClosedReview(m_now)};
}

// The gates of the operations that run or change the day's tasks are both shut while an import
// holds the store: what an operation changed meanwhile would be overwritten by the import or lost
// with its rollback, so every route to them (the window, the floating panel, an assistive
// technology's action on a control beneath the import's box) is refused.
bool DayState::canExecuteToday()
{
    return !context.savesHeld() && todayPolicy().canExecuteTasks();
}

bool DayState::canModifyToday()
{
    return !context.savesHeld() && !todayPolicy().dayClosed;
}
