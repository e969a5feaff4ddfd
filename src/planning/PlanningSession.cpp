#include "PlanningSession.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"
#include "planning/PlanningBacklogReconciliation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// Every stored record of a kind, in arrival order; the live query's records when the fetch fails.
// Opening and cancelling a session are the only planning steps that need all of them.
template<class T>
std::vector<T *> storedOr(ModelContext &context, const std::function<const std::vector<T *> &()> &liveQuery)
{
    if (auto fetched = context.fetchAll<T>())
        return std::vector<T *>(fetched->begin(), fetched->end());
    return liveQuery();
}

// A text the session did not touch still shares its characters with the saved copy, which tells
// without reading them.
bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameSortOrder(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Writes a task's saved fields back, each only where it differs: an equal write would store nothing
// either, but it would still reach the context's signals and indexes.
void writeBack(TaskItem &task, const PlanningSessionSnapshot::TaskState &saved)
{
    QString status = saved.statusRaw;
    bool keepChangeTime = false;
    if (saved.statusRaw == u"running" && task.statusRaw() != u"running") {
        // The task was stopped during the session (by a move in the sheet, or from the floating
        // panel): its open entry was closed and its time credited, so "running" again would be a
        // run without an entry. It keeps what stopping left, and a completion stays.
        keepChangeTime = true;
        if (task.statusRaw() != u"completed")
            status = rawValue(task.hasStarted() ? TaskStatus::paused : TaskStatus::planned);
        else
            status = task.statusRaw();
    }
    if (!sameText(task.title(), saved.title))
        task.setTitle(saved.title);
    // Not an estimate the user gives: the number stored before the session comes back unbounded
    // with its own change time, so the estimate rule does not apply.
    if (task.estimatedMinutes() != saved.estimatedMinutes)
        task.setEstimatedMinutes(saved.estimatedMinutes);
    if (!sameText(task.statusRaw(), status))
        task.setStatusRaw(status);
    if (!sameSortOrder(task.sortOrder(), saved.sortOrder))
        task.setSortOrder(saved.sortOrder);
    if (!keepChangeTime && task.updatedAt() != saved.updatedAt)
        task.setUpdatedAt(saved.updatedAt);
}

} // namespace

PlanningSession::PlanningSession(DayState &day)
    : m_day(day)
{
}

PlanningSession::~PlanningSession()
{
    stopWatching();
}

void PlanningSession::watchChanges()
{
    stopWatching();
    ModelContext &context = m_day.context;
    m_changeWatch = QObject::connect(&context, &ModelContext::aboutToChange,
                                     [this](Record *record) { keepBeforeChange(record); });
    m_insertWatch = QObject::connect(&context, &ModelContext::recordInserted,
                                     [this](Record *record) { noteInserted(record); });
}

void PlanningSession::stopWatching()
{
    QObject::disconnect(m_changeWatch);
    QObject::disconnect(m_insertWatch);
    m_seen.clear();
    m_keptTasks.clear();
    m_keptRoutines.clear();
    m_keptBacklogItems.clear();
    m_insertedTasks.clear();
}

void PlanningSession::keepBeforeChange(Record *record)
{
    if (!m_snapshot || !record->isInContext())
        return;
    const RecordType type = record->recordType();
    if (type != RecordType::TaskItem && type != RecordType::RoutineItem && type != RecordType::BacklogItem)
        return;
    if (!m_seen.insert(record).second)
        return;
    // A second record of an id already kept is written back from the first one's state, as a copy
    // of everything taken at the opening would have done.
    if (type == RecordType::TaskItem) {
        m_snapshot->keep(*static_cast<TaskItem *>(record));
        m_keptTasks.push_back(static_cast<TaskItem *>(record));
    } else if (type == RecordType::RoutineItem) {
        m_snapshot->keep(*static_cast<RoutineItem *>(record));
        m_keptRoutines.push_back(static_cast<RoutineItem *>(record));
    } else {
        m_snapshot->keep(*static_cast<BacklogItem *>(record));
        m_keptBacklogItems.push_back(static_cast<BacklogItem *>(record));
    }
}

void PlanningSession::noteInserted(Record *record)
{
    // Backlog items and routines made meanwhile are left alone by a cancel; tasks are removed.
    // Records read with the history arrive without being inserted, and are no one's to remove.
    m_seen.insert(record);
    if (record->recordType() == RecordType::TaskItem)
        m_insertedTasks.push_back(static_cast<TaskItem *>(record));
}

bool PlanningSession::hasMeaningfulExistingData(const ModelContext &context)
{
    auto anyLiveTask = [](const std::vector<TaskItem *> &tasks) {
        return std::any_of(tasks.begin(), tasks.end(), [](const TaskItem *task) { return !task->deletedAt(); });
    };
    // What is in memory first: most stores answer there, and only a store whose recent part holds
    // nothing of the kind makes the history be read.
    if (anyLiveTask(context.loadedRecords<TaskItem>()) || !context.loadedRecords<TimeEntry>().empty())
        return true;
    if (!context.records<RoutineItem>().empty())
        return true;
    const auto &plans = context.records<DayPlan>();
    if (std::any_of(plans.begin(), plans.end(), [](const DayPlan *plan) {
            return plan->plannedAt() || plan->dayStartedAt() || !plan->reviewNote().isEmpty();
        }))
        return true;
    if (!context.records<DayReview>().empty() || !context.records<ProjectItem>().empty()
        || !context.records<TagItem>().empty() || !context.records<BacklogItem>().empty())
        return true;
    if (context.isHistoryComplete())
        return false;
    // Rows that cannot be read are rows all the same: the store is not a new one, and onboarding
    // would greet its user as one.
    if (!const_cast<ModelContext &>(context).ensureHistoryLoaded())
        return true;
    return anyLiveTask(context.records<TaskItem>()) || !context.records<TimeEntry>().empty();
}

void PlanningSession::launchPresentationCheck()
{
    AppSettings &settings = m_day.settings;
    if (!settings.hasCompletedOnboarding() && !hasMeaningfulExistingData(m_day.context)) {
        m_day.presentation.setShowingOnboarding(true);
        return;
    }
    const DayPlan *plan = m_day.persistedPlan(m_day.now());
    if (plan && plan->plannedAt())
        return;
    settings.setHasCompletedOnboarding(true);
    presentPlanning();
}

void PlanningSession::presentPlanning()
{
    if (!m_day.canModifyToday())
        return;
    m_snapshot.emplace();
    watchChanges();
    m_entrySnapshot = EntryTexts{m_day.presentation.newTaskTitle(), m_day.presentation.newTaskEstimateText()};
    m_moves = {};
    m_day.presentation.setShowingPlan(true);
}

bool PlanningSession::notePendingMove(const QUuid &itemID)
{
    return m_moves.pendingItemIDs.insert(itemID).second;
}

void PlanningSession::commitPlanningBacklogMoves()
{
    const auto pending = std::exchange(m_moves.pendingItemIDs, {});
    if (pending.empty())
        return;
    const QDateTime now = Clock::now();
    // Copies: releasing a task takes it out of the index's list, removing an item out of the query.
    const std::vector<TaskItem *> linked = m_day.index.planningLinkedTasks();
    for (TaskItem *task : linked) {
        if (pending.count(*task->planningBacklogSourceId())) {
            task->setPlanningBacklogSourceId(std::nullopt);
            task->setUpdatedAt(now);
        }
    }
    const std::vector<BacklogItem *> items = m_day.backlogItems.records();
    for (BacklogItem *item : items) {
        if (pending.count(item->id()))
            m_day.context.remove(item);
    }
}

void PlanningSession::closePlanningSession()
{
    stopWatching();
    m_snapshot.reset();
    m_entrySnapshot.reset();
    m_moves = {};
}

void PlanningSession::cancelPlanning()
{
    if (!m_snapshot) {
        m_day.presentation.setShowingPlan(false);
        return;
    }
    ModelContext &context = m_day.context;
    // Taken first: the writes below are the cancel's own and must not be kept.
    const PlanningSessionSnapshot saved = std::move(*m_snapshot);
    m_snapshot.reset();
    const std::vector<TaskItem *> keptTasks = std::move(m_keptTasks);
    const std::vector<RoutineItem *> keptRoutines = std::move(m_keptRoutines);
    const std::vector<BacklogItem *> keptItems = std::move(m_keptBacklogItems);
    const std::vector<TaskItem *> insertedTasks = std::move(m_insertedTasks);
    stopWatching();

    // Made during the session, whatever made it: gone for good.
    for (TaskItem *task : insertedTasks)
        context.remove(task);
    for (TaskItem *task : keptTasks) {
        if (!task->isInContext())
            continue;
        if (const auto entry = saved.tasks.constFind(task->id()); entry != saved.tasks.cend())
            writeBack(*task, *entry);
    }

    for (RoutineItem *routine : keptRoutines) {
        const auto entry = saved.routines.constFind(routine->id());
        if (!routine->isInContext() || entry == saved.routines.cend())
            continue;
        if (routine->estimatedMinutes() != entry->estimatedMinutes)
            routine->setEstimatedMinutes(entry->estimatedMinutes);
        if (routine->updatedAt() != entry->updatedAt)
            routine->setUpdatedAt(entry->updatedAt);
    }

    // An item removed meanwhile comes back under its id, unless another item holds that id now.
    std::unordered_map<QUuid, BacklogItem *, UuidHash> storedById;
    const bool anyRemoved = std::any_of(keptItems.begin(), keptItems.end(),
                                        [](const BacklogItem *item) { return !item->isInContext(); });
    if (anyRemoved) {
        for (BacklogItem *item : storedOr<BacklogItem>(
                 context, [this]() -> auto & { return m_day.backlogItems.records(); }))
            storedById.try_emplace(item->id(), item);
    }
    std::unordered_set<QUuid, UuidHash> restored;
    for (BacklogItem *kept : keptItems) {
        const QUuid id = kept->id();
        const auto entry = saved.backlog.constFind(id);
        if (entry == saved.backlog.cend() || !restored.insert(id).second)
            continue;
        const PlanningSessionSnapshot::BacklogState &state = entry.value();
        BacklogItem *target = kept->isInContext() ? kept : nullptr;
        if (!target) {
            if (const auto existing = storedById.find(id); existing != storedById.end())
                target = existing->second;
        }
        if (target) {
            state.restore(*target);
            continue;
        }
        auto item = std::make_unique<BacklogItem>(state.title, state.note, state.firstAction, state.estimatedMinutes,
                                                  state.projectId, QList<QUuid>());
        item->setId(id);
        state.restore(*item);
        context.insert(std::move(item));
    }

    if (m_entrySnapshot) {
        m_day.presentation.setNewTaskTitle(m_entrySnapshot->title);
        m_day.presentation.setNewTaskEstimateText(m_entrySnapshot->estimate);
    }
    closePlanningSession();
    m_day.presentation.setShowingPlan(false);
    m_day.saveChanges(QStringLiteral("計画のキャンセル"));
    // The sheet often opens before the calendar's first pass of the day (the launch reads the
    // calendars on a thread), so what was put back can be the day without its events: the tasks
    // the calendar made meanwhile are gone, those it completed or retitled are as they were. The
    // events are still at hand, so the day gets them back now rather than at the next minute.
    if (m_day.services.calendar)
        m_day.services.calendar->mirrorReadEvents(m_day.now());
}

void PlanningSession::reconcileInterruptedPlanningBacklogMoves()
{
    ModelContext &context = m_day.context;
    // Only tasks that carry a link take part, and the index keeps those, so the repair that runs at
    // every start does not walk the whole history. A copy: each step takes the task off the list.
    const std::vector<TaskItem *> linked = m_day.index.planningLinkedTasks();
    if (linked.empty())
        return;
    std::unordered_set<QUuid, UuidHash> backlogIDs;
    for (const BacklogItem *item : storedOr<BacklogItem>(
             context, [this]() -> auto & { return m_day.backlogItems.records(); }))
        backlogIDs.insert(item->id());
    const PlanningBacklogReconciliation::Plan plan = PlanningBacklogReconciliation::plan(linked, backlogIDs);
    const QDateTime now = Clock::now();
    for (TaskItem *task : linked) {
        if (plan.taskIDsToDelete.count(task->id())) {
            // A session may still be open (a new day, an import): its commit must not take the item
            // out of the backlog now that no task stands for it.
            m_moves.pendingItemIDs.erase(*task->planningBacklogSourceId());
            context.remove(task);
        } else if (plan.taskIDsToRelease.count(task->id())) {
            task->setPlanningBacklogSourceId(std::nullopt);
            task->setUpdatedAt(now);
        }
    }
    if (!plan.taskIDsToDelete.empty() || !plan.taskIDsToRelease.empty())
        m_day.saveChanges(QStringLiteral("中断された計画の復元"));
}
