#include "StoreIndex.h"

#include "model/UserCalendar.h"

#include <algorithm>

namespace {

template<class T>
void insertBySequence(std::vector<T *> &list, T *record)
{
    auto it = std::lower_bound(list.begin(), list.end(), record,
                               [](const T *a, const T *b) { return a->sequence() < b->sequence(); });
    if (it == list.end() || *it != record)
        list.insert(it, record);
}

template<class T>
void eraseBySequence(std::vector<T *> &list, T *record)
{
    auto it = std::lower_bound(list.begin(), list.end(), record,
                               [](const T *a, const T *b) { return a->sequence() < b->sequence(); });
    if (it != list.end() && *it == record)
        list.erase(it);
}

template<class T>
const std::vector<T *> &bucket(const std::unordered_map<qint64, std::vector<T *>> &buckets, qint64 day)
{
    static const std::vector<T *> empty;
    auto it = buckets.find(day);
    return it == buckets.end() ? empty : it->second;
}

} // namespace

StoreIndex::StoreIndex(ModelContext &context)
    : m_context(context)
{
    rebuild();
    m_connections[0] = QObject::connect(&context, &ModelContext::recordInserted,
                                        [this](Record *r) { inserted(r); });
    m_connections[1] = QObject::connect(&context, &ModelContext::recordRemoved,
                                        [this](Record *r) { removed(r); });
    m_connections[2] = QObject::connect(&context, &ModelContext::attributeWritten,
                                        [this](Record *r, int a) { written(r, a); });
}

StoreIndex::~StoreIndex()
{
    for (const auto &c : m_connections)
        QObject::disconnect(c);
}

qint64 StoreIndex::dayOf(const QDateTime &instant)
{
    return UserCalendar::current().dayOf(instant).toJulianDay();
}

void StoreIndex::ensureCalendar()
{
    if (UserCalendar::current().timeZone().id() != m_zoneId)
        rebuild();
}

void StoreIndex::rebuild()
{
    m_zoneId = UserCalendar::current().timeZone().id();
    m_tasksByDay.clear();
    m_entriesByDay.clear();
    m_plansByDay.clear();
    m_reviewsByDay.clear();
    m_taskStates.clear();
    m_entryStates.clear();
    m_planDays.clear();
    m_reviewDays.clear();
    m_tasksById.clear();
    m_copyCounts.clear();
    m_calendarIdCounts.clear();
    m_openEntries.clear();
    m_runningTasks.clear();
    m_pool.clear();
    for (TaskItem *task : m_context.records<TaskItem>())
        addTask(task);
    for (TimeEntry *entry : m_context.records<TimeEntry>())
        addEntry(entry);
    for (DayPlan *plan : m_context.records<DayPlan>()) {
        const qint64 day = dayOf(plan->date());
        m_planDays[plan] = day;
        m_plansByDay[day].push_back(plan);
    }
    for (DayReview *review : m_context.records<DayReview>()) {
        const qint64 day = dayOf(review->date());
        m_reviewDays[review] = day;
        m_reviewsByDay[day].push_back(review);
    }
    ++m_taskGeneration;
}

template<class T>
void StoreIndex::placeInDay(DayBuckets<T> &buckets, qint64 day, T *record)
{
    insertBySequence(buckets[day], record);
}

template<class T>
void StoreIndex::takeFromDay(DayBuckets<T> &buckets, qint64 day, T *record)
{
    auto it = buckets.find(day);
    if (it == buckets.end())
        return;
    eraseBySequence(it->second, record);
    if (it->second.empty())
        buckets.erase(it);
}

// ---- Tasks

bool StoreIndex::belongsInPool(const TaskItem *task, const TaskState &state)
{
    if (task->deletedAt() || state.calendarSource)
        return false;
    const TaskStatus status = task->status();
    if (status == TaskStatus::completed || status == TaskStatus::closedToday)
        return false;
    auto copies = m_copyCounts.find(state.id);
    return copies == m_copyCounts.end() || copies->second == 0;
}

void StoreIndex::addTask(TaskItem *task)
{
    TaskState state;
    state.day = dayOf(task->plannedDate());
    state.id = task->id();
    state.carriedFrom = task->carriedOverFromTaskId();
    state.calendarSource = task->sourceRaw() == u"calendar";
    state.running = task->statusRaw() == u"running";
    placeInDay(m_tasksByDay, state.day, task);
    insertBySequence(m_tasksById[state.id], task);
    if (state.running)
        insertBySequence(m_runningTasks, task);
    if (state.calendarSource)
        countCalendarId(state.id, +1);
    state.inPool = belongsInPool(task, state);
    if (state.inPool)
        insertBySequence(m_pool, task);
    const auto carriedFrom = state.carriedFrom;
    m_taskStates[task] = state;
    if (carriedFrom)
        countCopy(*carriedFrom, +1);
}

void StoreIndex::removeTask(TaskItem *task)
{
    auto it = m_taskStates.find(task);
    if (it == m_taskStates.end())
        return;
    const TaskState state = it->second;
    m_taskStates.erase(it);
    takeFromDay(m_tasksByDay, state.day, task);
    auto byId = m_tasksById.find(state.id);
    if (byId != m_tasksById.end()) {
        eraseBySequence(byId->second, task);
        if (byId->second.empty())
            m_tasksById.erase(byId);
    }
    eraseBySequence(m_runningTasks, task);
    eraseBySequence(m_pool, task);
    if (state.calendarSource)
        countCalendarId(state.id, -1);
    if (state.carriedFrom)
        countCopy(*state.carriedFrom, -1);
}

void StoreIndex::updateTask(TaskItem *task, bool dayMayChange)
{
    auto it = m_taskStates.find(task);
    if (it == m_taskStates.end())
        return;
    TaskState old = it->second;
    if (task->id() != old.id) {
        // A new identity touches every id-keyed index: take the task out and add it again.
        removeTask(task);
        addTask(task);
        return;
    }
    TaskState &state = it->second;
    if (dayMayChange) {
        state.day = dayOf(task->plannedDate());
        if (state.day != old.day) {
            takeFromDay(m_tasksByDay, old.day, task);
            placeInDay(m_tasksByDay, state.day, task);
        }
    }
    state.running = task->statusRaw() == u"running";
    if (state.running != old.running) {
        if (state.running)
            insertBySequence(m_runningTasks, task);
        else
            eraseBySequence(m_runningTasks, task);
    }
    state.calendarSource = task->sourceRaw() == u"calendar";
    if (state.calendarSource != old.calendarSource)
        countCalendarId(state.id, state.calendarSource ? +1 : -1);
    state.carriedFrom = task->carriedOverFromTaskId();
    const bool inPool = belongsInPool(task, state);
    if (inPool != state.inPool) {
        state.inPool = inPool;
        if (inPool)
            insertBySequence(m_pool, task);
        else
            eraseBySequence(m_pool, task);
    }
    // Counting copies may re-evaluate other tasks' pool membership, so it comes last.
    if (state.carriedFrom != old.carriedFrom) {
        const auto now = state.carriedFrom;
        if (old.carriedFrom)
            countCopy(*old.carriedFrom, -1);
        if (now)
            countCopy(*now, +1);
    }
}

void StoreIndex::refreshPoolFor(const QUuid &id)
{
    auto byId = m_tasksById.find(id);
    if (byId == m_tasksById.end())
        return;
    for (TaskItem *task : byId->second) {
        TaskState &state = m_taskStates[task];
        const bool inPool = belongsInPool(task, state);
        if (inPool == state.inPool)
            continue;
        state.inPool = inPool;
        if (inPool)
            insertBySequence(m_pool, task);
        else
            eraseBySequence(m_pool, task);
    }
}

void StoreIndex::countCopy(const QUuid &id, int delta)
{
    int &slot = m_copyCounts[id];
    const bool had = slot > 0;
    slot += delta;
    const bool has = slot > 0;
    if (!has)
        m_copyCounts.erase(id);
    if (had != has)
        refreshPoolFor(id);
}

void StoreIndex::countCalendarId(const QUuid &id, int delta)
{
    int &count = m_calendarIdCounts[id];
    count += delta;
    if (count <= 0)
        m_calendarIdCounts.erase(id);
}

// ---- Entries

void StoreIndex::addEntry(TimeEntry *entry)
{
    EntryState state{dayOf(entry->startedAt()), !entry->endedAt().has_value()};
    placeInDay(m_entriesByDay, state.day, entry);
    if (state.open)
        insertBySequence(m_openEntries, entry);
    m_entryStates[entry] = state;
}

void StoreIndex::removeEntry(TimeEntry *entry)
{
    auto it = m_entryStates.find(entry);
    if (it == m_entryStates.end())
        return;
    takeFromDay(m_entriesByDay, it->second.day, entry);
    eraseBySequence(m_openEntries, entry);
    m_entryStates.erase(it);
}

// ---- Notifications

void StoreIndex::inserted(Record *record)
{
    switch (record->recordType()) {
    case RecordType::TaskItem:
        addTask(static_cast<TaskItem *>(record));
        ++m_taskGeneration;
        break;
    case RecordType::TimeEntry:
        addEntry(static_cast<TimeEntry *>(record));
        break;
    case RecordType::DayPlan: {
        auto *plan = static_cast<DayPlan *>(record);
        m_planDays[plan] = dayOf(plan->date());
        placeInDay(m_plansByDay, m_planDays[plan], plan);
        break;
    }
    case RecordType::DayReview: {
        auto *review = static_cast<DayReview *>(record);
        m_reviewDays[review] = dayOf(review->date());
        placeInDay(m_reviewsByDay, m_reviewDays[review], review);
        break;
    }
    default:
        break;
    }
}

void StoreIndex::removed(Record *record)
{
    switch (record->recordType()) {
    case RecordType::TaskItem:
        removeTask(static_cast<TaskItem *>(record));
        ++m_taskGeneration;
        break;
    case RecordType::TimeEntry:
        removeEntry(static_cast<TimeEntry *>(record));
        break;
    case RecordType::DayPlan: {
        auto it = m_planDays.find(record);
        if (it != m_planDays.end()) {
            takeFromDay(m_plansByDay, it->second, static_cast<DayPlan *>(record));
            m_planDays.erase(it);
        }
        break;
    }
    case RecordType::DayReview: {
        auto it = m_reviewDays.find(record);
        if (it != m_reviewDays.end()) {
            takeFromDay(m_reviewsByDay, it->second, static_cast<DayReview *>(record));
            m_reviewDays.erase(it);
        }
        break;
    }
    default:
        break;
    }
}

void StoreIndex::written(Record *record, int attribute)
{
    if (!record->isInContext())
        return;
    switch (record->recordType()) {
    case RecordType::TaskItem:
        updateTask(static_cast<TaskItem *>(record), attribute == TaskItem::Attr::plannedDate);
        ++m_taskGeneration;
        break;
    case RecordType::TimeEntry: {
        auto *entry = static_cast<TimeEntry *>(record);
        if (attribute == TimeEntry::Attr::startedAt) {
            removeEntry(entry);
            addEntry(entry);
        } else if (attribute == TimeEntry::Attr::endedAt) {
            EntryState &state = m_entryStates[entry];
            const bool open = !entry->endedAt().has_value();
            if (open != state.open) {
                state.open = open;
                if (open)
                    insertBySequence(m_openEntries, entry);
                else
                    eraseBySequence(m_openEntries, entry);
            }
        }
        break;
    }
    case RecordType::DayPlan:
        if (attribute == DayPlan::Attr::date) {
            auto *plan = static_cast<DayPlan *>(record);
            takeFromDay(m_plansByDay, m_planDays[plan], plan);
            m_planDays[plan] = dayOf(plan->date());
            placeInDay(m_plansByDay, m_planDays[plan], plan);
        }
        break;
    case RecordType::DayReview:
        if (attribute == DayReview::Attr::date) {
            auto *review = static_cast<DayReview *>(record);
            takeFromDay(m_reviewsByDay, m_reviewDays[review], review);
            m_reviewDays[review] = dayOf(review->date());
            placeInDay(m_reviewsByDay, m_reviewDays[review], review);
        }
        break;
    default:
        break;
    }
}

// ---- Queries

const std::vector<TaskItem *> &StoreIndex::tasksOn(qint64 day)
{
    ensureCalendar();
    return bucket(m_tasksByDay, day);
}

const std::vector<TimeEntry *> &StoreIndex::entriesOn(qint64 day)
{
    ensureCalendar();
    return bucket(m_entriesByDay, day);
}

const std::vector<DayPlan *> &StoreIndex::plansOn(qint64 day)
{
    ensureCalendar();
    return bucket(m_plansByDay, day);
}

const std::vector<DayReview *> &StoreIndex::reviewsOn(qint64 day)
{
    ensureCalendar();
    return bucket(m_reviewsByDay, day);
}

const std::vector<TimeEntry *> &StoreIndex::openEntries()
{
    return m_openEntries;
}

const std::vector<TaskItem *> &StoreIndex::runningTasks()
{
    return m_runningTasks;
}

const std::vector<TaskItem *> &StoreIndex::tasksWithId(const QUuid &id)
{
    static const std::vector<TaskItem *> empty;
    auto it = m_tasksById.find(id);
    return it == m_tasksById.end() ? empty : it->second;
}

bool StoreIndex::hasCopy(const QUuid &id)
{
    return m_copyCounts.count(id) != 0;
}

bool StoreIndex::isCalendarTaskId(const QUuid &id)
{
    return m_calendarIdCounts.count(id) != 0;
}

const std::vector<TaskItem *> &StoreIndex::carryOverPool()
{
    return m_pool;
}
