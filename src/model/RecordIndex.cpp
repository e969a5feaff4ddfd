/*
 * Keeps lookup tables over a context's records, so that questions about a day, a task id, copies
 * or open work need no scan. A load runs beginLoading(), loaded() for each record, then
 * finishLoading(); afterwards inserted(), written() and removed() keep the tables in step. What a
 * record was filed under is remembered separately, because a reported write has already replaced
 * the old value. The searched lists are ordered by sequence(), which their binary searches need.
 * Day numbers depend on the user's time zone, so day queries first rebuild the tables if it has
 * changed. Some queries also make the context load older history, which can change the tables
 * being read.
 */
#include "RecordIndex.h"

#include "ModelContext.h"
#include "UserCalendar.h"

#include <algorithm>
#include <limits>

namespace {

// The newest record is appended without a search; others go to their sorted place, so 5 lands
// before 7 in 3, 7, 9. Inserting a record twice leaves one entry. This assumes that no two records
// share a sequence.
template<class T>
void insertBySequence(std::vector<T *> &list, T *record)
{
    if (list.empty() || list.back()->sequence() < record->sequence()) {
        list.push_back(record);
        return;
    }
    auto it = std::lower_bound(list.begin(), list.end(), record,
                               [](const T *a, const T *b) { return a->sequence() < b->sequence(); });
    if (it == list.end() || *it != record)
        list.insert(it, record);
}

// Does nothing if the record is absent, so callers need not know whether it was listed.
template<class T>
void eraseBySequence(std::vector<T *> &list, T *record)
{
    auto it = std::lower_bound(list.begin(), list.end(), record,
                               [](const T *a, const T *b) { return a->sequence() < b->sequence(); });
    if (it != list.end() && *it == record)
        list.erase(it);
}

// A day without records yields one shared empty list, so callers can hold a reference without a
// bucket being created for each day asked about.
template<class T>
const std::vector<T *> &bucket(const std::unordered_map<qint64, std::vector<T *>> &buckets, qint64 day)
{
    static const std::vector<T *> empty;
    auto it = buckets.find(day);
    return it == buckets.end() ? empty : it->second;
}

} // namespace

// Sets only the zone; the tables stay empty until a load or an insertion fills them.
RecordIndex::RecordIndex(ModelContext &context)
    : m_context(context)
{
    m_zoneId = UserCalendar::current().timeZone().id();
    m_days.setZone(UserCalendar::current().timeZone());
}

qint64 RecordIndex::dayOf(const QDateTime &instant)
{
    // The zone check must come first, since day() converts in whichever zone m_days was last
    // given.
    ensureCalendar();
    return day(instant);
}

void RecordIndex::ensureDayLoaded(qint64 day)
{
    // Days from m_firstWholeDay on are fully in memory. Once that is the lowest possible value,
    // this never asks for history again.
    if (day < m_firstWholeDay)
        m_context.ensureHistoryLoaded();
}

bool RecordIndex::holdsDaysFrom(qint64 day)
{
    ensureCalendar();
    // Only an earlier day triggers a history load, and that load's result then becomes the answer.
    return day >= m_firstWholeDay || m_context.ensureHistoryLoaded();
}

void RecordIndex::ensureCalendar()
{
    // In another zone the same instant can fall on another day, so all buckets are refiled. Lists
    // returned earlier by reference must not be used after that.
    if (UserCalendar::current().timeZone().id() != m_zoneId)
        rebuild();
}

// Empties all tables and fixes the zone. This has to precede the first loaded(), which files
// records by day in that zone.
void RecordIndex::beginLoading()
{
    const QTimeZone &zone = UserCalendar::current().timeZone();
    m_zoneId = zone.id();
    m_days.setZone(zone);
    // Without a valid recentFrom() there is no lower limit, and each day counts as held in memory.
    m_firstWholeDay = std::numeric_limits<qint64>::min();
    if (const QDateTime &from = m_context.recentFrom(); from.isValid()) {
        // In another zone the first recent instant may fall inside a day, which is then not whole.
        m_firstWholeDay = day(from);
        // For example, if recent records start at midnight on the 10th and the new zone is five
        // hours behind, that instant is 19:00 on the 9th. The 9th is only partly loaded, so the
        // first whole day becomes the 10th.
        if (UserCalendar::current().startOfDay(QDate::fromJulianDay(m_firstWholeDay)) != from)
            ++m_firstWholeDay;
    }
    m_tasksByDay.clear();
    m_entriesByDay.clear();
    m_plansByDay.clear();
    m_reviewsByDay.clear();
    // The remembered buckets point into the maps just cleared, so they must be reset too.
    m_lastTaskBucket = {};
    m_lastEntryBucket = {};
    m_lastPlanBucket = {};
    m_lastReviewBucket = {};
    m_taskStates.clear();
    m_entryStates.clear();
    m_planDays.clear();
    m_reviewDays.clear();
    m_taskById.clear();
    m_sharedIds.clear();
    m_copyCounts.clear();
    m_calendarIdCounts.clear();
    m_openEntries.clear();
    m_runningTasks.clear();
    m_pool.clear();
    m_planningLinked.clear();
    m_loadedCandidates.clear();
    // While this is set, addTask() and countCopy() put off decisions about the pool.
    m_loading = true;
}

// Files one record; types without a table here are ignored. inserted() also uses it for plans and
// reviews, so those cases must work outside a load as well.
void RecordIndex::loaded(Record *record)
{
    switch (record->recordType()) {
    case RecordType::TaskItem: addTask(static_cast<TaskItem *>(record)); break;
    case RecordType::TimeEntry: addEntry(static_cast<TimeEntry *>(record)); break;
    case RecordType::DayPlan: {
        auto *plan = static_cast<DayPlan *>(record);
        const qint64 d = day(plan->date());
        // The day is remembered because the date may have changed by the time the plan has to be
        // taken out of its bucket.
        m_planDays[plan] = d;
        placeInDay(m_plansByDay, m_lastPlanBucket, d, plan);
        break;
    }
    case RecordType::DayReview: {
        auto *review = static_cast<DayReview *>(record);
        const qint64 d = day(review->date());
        m_reviewDays[review] = d;
        placeInDay(m_reviewsByDay, m_lastReviewBucket, d, review);
        break;
    }
    default: break;
    }
}

void RecordIndex::finishLoading()
{
    // Whether a task has a copy is known only once every task is in, so the pool is settled now.
    m_loading = false;
    // Candidates are appended without a search, so they must have arrived in sequence order for
    // the pool to stay sorted.
    for (TaskItem *task : m_loadedCandidates) {
        TaskState &state = m_taskStates[task->sequence()];
        state.inPool = belongsInPool(task, state);
        if (state.inPool)
            m_pool.push_back(task);
    }
    m_loadedCandidates.clear();
    m_loadedCandidates.shrink_to_fit();
    // Moves the task generation on, so that a result kept from an earlier generation can be told
    // to be out of date.
    ++m_taskGeneration;
}

// Refiles the records already in memory and does not itself ask for history, so a zone change
// alone does not widen what is loaded.
void RecordIndex::rebuild()
{
    beginLoading();
    for (TaskItem *task : m_context.loadedRecords<TaskItem>())
        loaded(task);
    for (TimeEntry *entry : m_context.loadedRecords<TimeEntry>())
        loaded(entry);
    for (DayPlan *plan : m_context.loadedRecords<DayPlan>())
        loaded(plan);
    for (DayReview *review : m_context.loadedRecords<DayReview>())
        loaded(review);
    finishLoading();
}

template<class T>
void RecordIndex::placeInDay(DayBuckets<T> &buckets, LastBucket<T> &last, qint64 day, T *record)
{
    // Neighbouring records often share a day, so the last bucket is kept to spare a lookup. Its
    // pointer survives growth of the map, because std::unordered_map does not move its elements
    // when it rehashes.
    if (!last.list || last.day != day) {
        last.day = day;
        last.list = &buckets[day];
    }
    insertBySequence(*last.list, record);
}

template<class T>
void RecordIndex::takeFromDay(DayBuckets<T> &buckets, LastBucket<T> &last, qint64 day, T *record)
{
    // The day must be the one the record was filed under, not the one its present date gives.
    auto it = buckets.find(day);
    if (it == buckets.end())
        return;
    eraseBySequence(it->second, record);
    if (it->second.empty()) {
        // The remembered bucket must be dropped before the erase, or it would point at a destroyed
        // list.
        if (last.list == &it->second)
            last = {};
        buckets.erase(it);
    }
}

// ---- Tasks

bool RecordIndex::belongsInPool(const TaskItem *task, const TaskState &state) const
{
    // Reads the id and calendar source from the state but deletion and status from the task, so
    // callers must bring those state fields up to date first.
    if (task->isDeleted() || state.calendarSource)
        return false;
    const TaskStatus status = task->status();
    if (status == TaskStatus::completed || status == TaskStatus::closedToday)
        return false;
    // No entry means no copies at all, and the task belongs even if it is marked carried over.
    // With two copies, both deleted, a planned task belongs but a carried-over one does not; with
    // one of them live, neither does.
    auto copies = m_copyCounts.constFind(state.id);
    if (copies == m_copyCounts.cend())
        return true;
    // A live copy stands for the task on its day. A task still marked carried over whose copies were
    // all deleted was deleted there by its user; one brought back to its own day is carried again.
    return copies->live == 0 && status != TaskStatus::carriedOver;
}

void RecordIndex::addToId(TaskItem *task, const QUuid &id)
{
    // A unique id lives in m_taskById alone. When a second task arrives with it, both go into a
    // shared list, and m_taskById keeps naming the one with the lowest sequence: for sequences 9
    // and then 4, it switches to 4.
    auto first = m_taskById.find(id);
    if (first == m_taskById.end()) {
        m_taskById.insert(id, task);
        return;
    }
    std::vector<TaskItem *> &all = m_sharedIds[id];
    if (all.empty())
        all.push_back(*first);
    insertBySequence(all, task);
    *first = all.front();
}

void RecordIndex::removeFromId(TaskItem *task, const QUuid &id)
{
    auto shared = m_sharedIds.find(id);
    if (shared == m_sharedIds.end()) {
        auto first = m_taskById.find(id);
        if (first != m_taskById.end() && *first == task)
            m_taskById.erase(first);
        return;
    }
    eraseBySequence(shared->second, task);
    // A shared list holds at least two tasks, so one remains after the erase and front() is valid.
    // When exactly one is left, the list is dropped and m_taskById alone serves the id again.
    m_taskById[id] = shared->second.front();
    if (shared->second.size() == 1)
        m_sharedIds.erase(shared);
}

// Although const, this can load history and so change the tables. Callers run it before taking an
// iterator or span. With copies set, it also loads when the store may hold a copy of the id, even
// if the task itself is not there.
void RecordIndex::loadHistoryForId(const QUuid &id, bool copies) const
{
    // Every task of an id the index knows is in memory with all its copies (the partial load takes
    // them together); an id it does not know may still be in the history.
    if (m_context.isHistoryComplete() || m_taskById.contains(id))
        return;
    if (m_context.storeMayHoldTaskId(id) || (copies && m_context.storeMayHoldCopyOf(id)))
        m_context.ensureHistoryLoaded();
}

// The span points into the index's own storage, so use it before tasks are added, removed or given
// another id. An unknown id yields an empty span.
std::span<TaskItem *const> RecordIndex::tasksWithId(const QUuid &id) const
{
    loadHistoryForId(id, false);
    return tasksInMemoryWithId(id);
}

bool RecordIndex::hasCopy(const QUuid &id) const
{
    // Deleted copies count here as well; hasLiveCopy() leaves them out.
    loadHistoryForId(id, true);
    return m_copyCounts.contains(id);
}

bool RecordIndex::hasLiveCopy(const QUuid &id) const
{
    loadHistoryForId(id, true);
    auto copies = m_copyCounts.constFind(id);
    return copies != m_copyCounts.cend() && copies->live > 0;
}

bool RecordIndex::isCalendarTaskId(const QUuid &id) const
{
    // Answers from a count per id, so the id stays a calendar id until the last calendar task
    // bearing it is gone or changes its source.
    loadHistoryForId(id, false);
    return m_calendarIdCounts.contains(id);
}

// Never loads history, which lets refreshPoolFor() use it in the middle of an update. For a unique
// id the span covers the single pointer stored in the hash itself.
std::span<TaskItem *const> RecordIndex::tasksInMemoryWithId(const QUuid &id) const
{
    auto shared = m_sharedIds.find(id);
    if (shared != m_sharedIds.end())
        return shared->second;
    auto first = m_taskById.constFind(id);
    if (first == m_taskById.cend())
        return {};
    return std::span<TaskItem *const>(&first.value(), 1);
}

// Files the task in each table that applies. Deleted tasks are filed by day and id too; deletion
// only keeps them out of the pool and the live copy count.
void RecordIndex::addTask(TaskItem *task)
{
    TaskState state;
    state.day = day(task->plannedDate());
    state.id = task->id();
    state.carriedFrom = task->carriedOverFromTaskId();
    state.deleted = task->isDeleted();
    state.calendarSource = task->isCalendarTask();
    state.running = task->isRunning();
    state.planningLinked = task->planningBacklogSourceId().has_value();
    placeInDay(m_tasksByDay, m_lastTaskBucket, state.day, task);
    addToId(task, state.id);
    if (state.running)
        insertBySequence(m_runningTasks, task);
    if (state.planningLinked)
        insertBySequence(m_planningLinked, task);
    if (state.calendarSource)
        countCalendarId(state.id, +1);
    if (m_loading) {
        // Copies of this task may still be on their way; finishLoading() decides.
        if (!task->isDeleted() && !state.calendarSource)
            m_loadedCandidates.push_back(task);
    } else {
        state.inPool = belongsInPool(task, state);
        if (state.inPool)
            insertBySequence(m_pool, task);
    }
    state.indexed = true;
    // The state must be stored before copies are counted, since countCopy() may refresh the pool
    // and read the states of tasks, this one included.
    m_taskStates[task->sequence()] = state;
    if (state.carriedFrom)
        countCopy(*state.carriedFrom, +1, state.deleted ? 0 : +1);
}

// Undoes addTask() from the remembered state, not from the task's attributes: when called for a
// changed id, the task already carries the new one.
void RecordIndex::removeTask(TaskItem *task)
{
    TaskState *indexed = m_taskStates.find(task->sequence());
    if (!indexed)
        return;
    // A copy is needed because the slot is cleared before its values have been used.
    const TaskState state = *indexed;
    *indexed = TaskState{};
    takeFromDay(m_tasksByDay, m_lastTaskBucket, state.day, task);
    removeFromId(task, state.id);
    eraseBySequence(m_runningTasks, task);
    eraseBySequence(m_pool, task);
    if (state.planningLinked)
        eraseBySequence(m_planningLinked, task);
    if (state.calendarSource)
        countCalendarId(state.id, -1);
    if (state.carriedFrom)
        countCopy(*state.carriedFrom, -1, state.deleted ? 0 : -1);
}

// Compares the task with its remembered state and touches only the tables whose answer changed. A
// task that is not indexed is ignored.
void RecordIndex::updateTask(TaskItem *task, bool dayMayChange)
{
    TaskState *indexed = m_taskStates.find(task->sequence());
    if (!indexed)
        return;
    // Copied by value, because the slot is overwritten below while the old values are still needed
    // for the comparisons.
    TaskState old = *indexed;
    if (task->id() != old.id) {
        // A new identity touches every id-keyed index: take the task out and add it again.
        removeTask(task);
        addTask(task);
        return;
    }
    TaskState &state = *indexed;
    // The day is worked out again only after a write of plannedDate; other writes cannot move the
    // task to another day.
    if (dayMayChange) {
        state.day = day(task->plannedDate());
        if (state.day != old.day) {
            takeFromDay(m_tasksByDay, m_lastTaskBucket, old.day, task);
            placeInDay(m_tasksByDay, m_lastTaskBucket, state.day, task);
        }
    }
    state.running = task->isRunning();
    if (state.running != old.running) {
        if (state.running)
            insertBySequence(m_runningTasks, task);
        else
            eraseBySequence(m_runningTasks, task);
    }
    state.planningLinked = task->planningBacklogSourceId().has_value();
    if (state.planningLinked != old.planningLinked) {
        if (state.planningLinked)
            insertBySequence(m_planningLinked, task);
        else
            eraseBySequence(m_planningLinked, task);
    }
    state.calendarSource = task->isCalendarTask();
    if (state.calendarSource != old.calendarSource)
        countCalendarId(state.id, state.calendarSource ? +1 : -1);
    state.carriedFrom = task->carriedOverFromTaskId();
    state.deleted = task->isDeleted();
    // Evaluated after the calendar source is refreshed, because belongsInPool() reads it from the
    // state.
    const bool inPool = belongsInPool(task, state);
    if (inPool != state.inPool) {
        state.inPool = inPool;
        if (inPool)
            insertBySequence(m_pool, task);
        else
            eraseBySequence(m_pool, task);
    }
    // Counting copies may re-evaluate other tasks' pool membership, so it comes last.
    if (state.carriedFrom != old.carriedFrom || state.deleted != old.deleted) {
        const auto now = state.carriedFrom;
        const bool live = !state.deleted;
        // The old contribution is withdrawn in full, then the new one added. When a live copy is
        // deleted, the counts change by -1 and -1, then by +1 and 0: the total is unchanged and
        // one fewer is live.
        if (old.carriedFrom)
            countCopy(*old.carriedFrom, -1, old.deleted ? 0 : -1);
        if (now)
            countCopy(*now, +1, live ? +1 : 0);
    }
}

void RecordIndex::refreshPoolFor(const QUuid &id)
{
    // Changes only pool membership and no id table, so the span being walked stays valid.
    for (TaskItem *task : tasksInMemoryWithId(id)) {
        TaskState &state = m_taskStates[task->sequence()];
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

void RecordIndex::countCopy(const QUuid &id, int all, int live)
{
    // The entry exists only while there are copies, since hasCopy() tests for the key alone. The
    // state before and after is noted first, because the slot is gone once the entry is removed.
    CopyCounts &slot = m_copyCounts[id];
    const bool had = slot.all > 0;
    const bool hadLive = slot.live > 0;
    slot.all += all;
    slot.live += live;
    const bool has = slot.all > 0;
    const bool hasLive = slot.live > 0;
    if (!has)
        m_copyCounts.remove(id);
    // Only a step between none and some can alter the pool, for all copies or for live ones: going
    // from two live copies to three refreshes nothing. During a load, finishLoading() settles it
    // instead.
    if ((had != has || hadLive != hasLive) && !m_loading)
        refreshPoolFor(id);
}

void RecordIndex::countCalendarId(const QUuid &id, int delta)
{
    int &count = m_calendarIdCounts[id];
    count += delta;
    // Zero counts are removed because isCalendarTaskId() asks only whether the key is there.
    if (count <= 0)
        m_calendarIdCounts.remove(id);
}

// ---- Entries

void RecordIndex::addEntry(TimeEntry *entry)
{
    // An entry without endedAt is also listed as open, so running measurements can be found
    // without knowing their day.
    EntryState &state = m_entryStates[entry->sequence()];
    state = EntryState{day(entry->startedAt()), !entry->endedAt().has_value(), true};
    placeInDay(m_entriesByDay, m_lastEntryBucket, state.day, entry);
    if (state.open)
        insertBySequence(m_openEntries, entry);
}

void RecordIndex::removeEntry(TimeEntry *entry)
{
    EntryState *state = m_entryStates.find(entry->sequence());
    if (!state)
        return;
    // Uses the remembered day, since startedAt may already hold a new value when written() calls
    // this.
    takeFromDay(m_entriesByDay, m_lastEntryBucket, state->day, entry);
    eraseBySequence(m_openEntries, entry);
    *state = EntryState{};
}

// ---- Changes

void RecordIndex::inserted(Record *record)
{
    // Plans and reviews need no work beyond filing, so they share loaded(); a task changes what
    // task queries answer and so moves the generation on.
    switch (record->recordType()) {
    case RecordType::TaskItem:
        addTask(static_cast<TaskItem *>(record));
        ++m_taskGeneration;
        break;
    case RecordType::TimeEntry: addEntry(static_cast<TimeEntry *>(record)); break;
    case RecordType::DayPlan:
    case RecordType::DayReview: loaded(record); break;
    default: break;
    }
}

void RecordIndex::removed(Record *record)
{
    switch (record->recordType()) {
    case RecordType::TaskItem:
        removeTask(static_cast<TaskItem *>(record));
        ++m_taskGeneration;
        break;
    case RecordType::TimeEntry: removeEntry(static_cast<TimeEntry *>(record)); break;
    case RecordType::DayPlan: {
        // The remembered day leads to the right bucket; a plan that was never filed has none and
        // is skipped.
        auto it = m_planDays.find(record);
        if (it != m_planDays.end()) {
            takeFromDay(m_plansByDay, m_lastPlanBucket, it->second, static_cast<DayPlan *>(record));
            m_planDays.erase(it);
        }
        break;
    }
    case RecordType::DayReview: {
        auto it = m_reviewDays.find(record);
        if (it != m_reviewDays.end()) {
            takeFromDay(m_reviewsByDay, m_lastReviewBucket, it->second, static_cast<DayReview *>(record));
            m_reviewDays.erase(it);
        }
        break;
    }
    default: break;
    }
}

void RecordIndex::written(Record *record, int attribute)
{
    // Writes to a record outside its context, such as one already deleted from it, must not bring
    // it back into the tables.
    if (!record->isInContext())
        return;
    switch (record->recordType()) {
    case RecordType::TaskItem:
        // Any task write is compared in full, since many attributes bear on the tables; only the
        // day is singled out. The generation moves on even if no table changed, because the task's
        // own values did.
        updateTask(static_cast<TaskItem *>(record), attribute == TaskItem::Attr::plannedDate);
        ++m_taskGeneration;
        break;
    case RecordType::TimeEntry: {
        auto *entry = static_cast<TimeEntry *>(record);
        if (attribute == TimeEntry::Attr::startedAt) {
            // Taking the entry out and filing it again covers both a new day and an unchanged one.
            removeEntry(entry);
            addEntry(entry);
        } else if (attribute == TimeEntry::Attr::endedAt) {
            EntryState *state = m_entryStates.find(entry->sequence());
            if (!state)
                break;
            const bool open = !entry->endedAt().has_value();
            // Moving the end time of a closed entry leaves it closed, so the open list is touched
            // only when the end appears or disappears.
            if (open != state->open) {
                state->open = open;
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
            // The plan leaves its remembered day before the new one is recorded; the other way
            // round, its old bucket could no longer be found.
            takeFromDay(m_plansByDay, m_lastPlanBucket, m_planDays[plan], plan);
            m_planDays[plan] = day(plan->date());
            placeInDay(m_plansByDay, m_lastPlanBucket, m_planDays[plan], plan);
        }
        break;
    case RecordType::DayReview:
        if (attribute == DayReview::Attr::date) {
            auto *review = static_cast<DayReview *>(record);
            // The same order as for plans: out of the remembered day, then the new day recorded,
            // then filed there.
            takeFromDay(m_reviewsByDay, m_lastReviewBucket, m_reviewDays[review], review);
            m_reviewDays[review] = day(review->date());
            placeInDay(m_reviewsByDay, m_lastReviewBucket, m_reviewDays[review], review);
        }
        break;
    default: break;
    }
}

// ---- Queries

const std::vector<TaskItem *> &RecordIndex::tasksOn(qint64 day)
{
    // The zone check comes first because a rebuild can shift m_firstWholeDay, which the history
    // check then compares with. The list includes deleted tasks, so callers filter with
    // isDeleted() where that matters. It may be destroyed when its last task leaves the day, so do
    // not hold the reference across changes.
    ensureCalendar();
    ensureDayLoaded(day);
    return bucket(m_tasksByDay, day);
}

const std::vector<TimeEntry *> &RecordIndex::entriesOn(qint64 day)
{
    // Entries are filed under the day they started, so one that runs past midnight appears only on
    // its first day.
    ensureCalendar();
    ensureDayLoaded(day);
    return bucket(m_entriesByDay, day);
}

const std::vector<DayPlan *> &RecordIndex::plansOn(qint64 day)
{
    // Answers from the plans already filed; unlike tasksOn(), it does not ask for older history.
    ensureCalendar();
    return bucket(m_plansByDay, day);
}

const std::vector<DayReview *> &RecordIndex::reviewsOn(qint64 day)
{
    // As with plans, no history is requested here. A day can hold several reviews, given in
    // sequence order.
    ensureCalendar();
    return bucket(m_reviewsByDay, day);
}
