#include "ModelContext.h"

#include "SqliteStore.h"
#include "UserCalendar.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace {
constexpr int kDefaultAutosaveDelayMs = 1000;
// After a failed save the next attempt waits this long, twice as long after every further failure,
// up to the longest wait (never less than the autosave delay): a full disk is tried again soon
// after space was freed, without an alert every second while it stays full.
constexpr int kFirstRetryDelayMs = 2000;
constexpr int kLongestRetryDelayMs = 60000;
} // namespace

void Record::attributeWritten(int attribute, bool changed)
{
    m_context->recordWritten(this, attribute, changed);
}

ModelContext::ModelContext(QString path, std::unique_ptr<SqliteStore> store)
    : m_path(std::move(path))
    , m_sqlite(std::move(store))
{
    m_autosave.setSingleShot(true);
    m_autosaveDelay = kDefaultAutosaveDelayMs;
    connect(&m_autosave, &QTimer::timeout, this, &ModelContext::autosave);
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ModelContext::autosave);
}

ModelContext::~ModelContext() = default;

QString ModelContext::defaultStorePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Lumenrake.sqlite"));
}

std::unique_ptr<ModelContext> ModelContext::open(const QString &path, StoreOpenError *error)
{
    auto store = SqliteStore::open(path, error);
    if (!store)
        return nullptr;
    SqliteStore *sqlite = store.get();
    std::unique_ptr<ModelContext> context(new ModelContext(path, std::move(store)));
    QString detail;
    // The indexes see every record as it arrives, so they are built in the loading pass.
    context->m_index.beginLoading();
    const bool loaded = sqlite->loadInto(*context, &detail);
    context->m_index.finishLoading();
    if (!loaded) {
        if (error)
            *error = StoreOpenError{StoreOpenError::Kind::CannotOpen, path, detail};
        return nullptr;
    }
    return context;
}

void ModelContext::adopt(Record *record)
{
    Q_ASSERT(!record->m_context);
    record->m_context = this;
    record->m_sequence = ++m_sequence;
    m_pendingInserts.push_back(record);
}

void ModelContext::announceInsert(Record *record)
{
    m_index.inserted(record);
    Q_EMIT recordInserted(record);
    noteChange();
}

void ModelContext::eraseLive(Record *record)
{
    std::apply(
        [record](auto &...stores) {
            auto eraseFrom = [record](auto &typeStore) {
                using T = typename std::decay_t<decltype(typeStore)>::Type;
                if (record->recordType() != T::staticType)
                    return;
                auto &live = typeStore.live;
                live.erase(std::find(live.begin(), live.end(), static_cast<T *>(record)));
            };
            (eraseFrom(stores), ...);
        },
        m_stores);
}

void ModelContext::remove(Record *record)
{
    if (!record || record->m_context != this || record->m_removed)
        return;
    record->m_removed = true;
    eraseLive(record);
    if (record->m_rowKey == 0) {
        // Never saved: it simply no longer needs inserting.
        m_pendingInserts.erase(std::remove(m_pendingInserts.begin(), m_pendingInserts.end(), record),
                               m_pendingInserts.end());
    } else {
        m_pendingDeletes.push_back(record);
    }
    if (record->m_dirty) {
        record->m_dirty = false;
        m_pendingUpdates.erase(std::remove(m_pendingUpdates.begin(), m_pendingUpdates.end(), record),
                               m_pendingUpdates.end());
    }
    m_index.removed(record);
    Q_EMIT recordRemoved(record);
    noteChange();
}

void ModelContext::recordWritten(Record *record, int attribute, bool changed)
{
    if (changed && !record->m_removed && record->m_rowKey != 0 && !record->m_dirty) {
        record->m_dirty = true;
        m_pendingUpdates.push_back(record);
    }
    m_index.written(record, attribute);
    Q_EMIT attributeWritten(record, attribute);
    noteChange();
}

void ModelContext::autosave()
{
    QString error;
    if (!save(&error))
        Q_EMIT autosaveFailed(error);
}

void ModelContext::noteChange()
{
    // A change while a retry waits brings the attempt forward to the usual delay.
    if (hasChanges() && (!m_autosave.isActive() || m_autosave.remainingTime() > m_autosaveDelay))
        m_autosave.start(m_autosaveDelay);
    if (m_changePosted)
        return;
    m_changePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePosted = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

bool ModelContext::hasChanges() const
{
    return !m_pendingInserts.empty() || !m_pendingUpdates.empty() || !m_pendingDeletes.empty();
}

bool ModelContext::save(QString *error)
{
    m_autosave.stop();
    if (!hasChanges()) {
        m_retryDelay = 0;
        return true;
    }
    QString detail;
    const SqliteStore::Changes changes{m_pendingInserts, m_pendingUpdates, m_pendingDeletes};
    if (!m_sqlite->write(changes, m_faults.save, &detail)) {
        if (error)
            *error = detail;
        const int longest = std::max(kLongestRetryDelayMs, m_autosaveDelay);
        m_retryDelay = m_retryDelay == 0 ? std::max(kFirstRetryDelayMs, m_autosaveDelay)
                                         : std::min(longest, m_retryDelay * 2);
        m_autosave.start(m_retryDelay);
        Q_EMIT saved(false);
        return false;
    }
    m_retryDelay = 0;
    for (Record *record : m_pendingUpdates)
        record->m_dirty = false;
    m_pendingInserts.clear();
    m_pendingUpdates.clear();
    m_pendingDeletes.clear();
    Q_EMIT saved(true);
    return true;
}

void ModelContext::setAutosaveDelay(int milliseconds)
{
    m_autosaveDelay = milliseconds;
}

// ---- DayNumbers

namespace {

constexpr qint64 kMsPerDay = 24LL * 3600 * 1000;
constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01
// Instants further out than this (about 3,000 years) take the zone conversion every time.
constexpr qint64 kFastRangeMs = 100'000'000'000'000LL;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QDateTime utcAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

void DayNumbers::setZone(const QTimeZone &zone)
{
    m_zone = zone;
    m_stretches = {};
    m_nextStretch = 0;
}

qint64 DayNumbers::convertedDayOf(const QDateTime &instant) const
{
    return instant.toTimeZone(m_zone).date().toJulianDay();
}

// The offset in effect at `msecs` and the stretch around it between two of the zone's transitions.
// A bound is trusted only where the zone itself gives the same offset; otherwise the stretch shrinks
// to the instant.
DayNumbers::Stretch DayNumbers::stretchAround(qint64 msecs) const
{
    const QDateTime at = utcAt(msecs);
    const int offset = m_zone.offsetFromUtc(at);
    qint64 from = -kFastRangeMs;
    qint64 to = kFastRangeMs;
    if (m_zone.hasTransitions()) {
        const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
        QTimeZone::OffsetData next = m_zone.nextTransition(at);
        // Qt 6.4 answers "none" when `at` is exactly the zone's last listed transition, though the
        // zone's rule goes on changing the offset after it (New York at 2037-11-01T06:00Z); asked a
        // moment later it gives the rule's next transition.
        if (!next.atUtc.isValid())
            next = m_zone.nextTransition(at.addMSecs(1));
        if (previous.atUtc.isValid())
            from = std::max(from, previous.atUtc.toMSecsSinceEpoch());
        if (next.atUtc.isValid())
            to = std::min(to, next.atUtc.toMSecsSinceEpoch());
    }
    if (from > msecs || m_zone.offsetFromUtc(utcAt(from)) != offset)
        from = msecs;
    if (to <= msecs || m_zone.offsetFromUtc(utcAt(to - 1)) != offset)
        to = msecs + 1;
    return Stretch{from, to, qint64(offset) * 1000};
}

qint64 DayNumbers::dayOf(const QDateTime &instant)
{
    if (!instant.isValid())
        return convertedDayOf(instant);
    const qint64 ms = instant.toMSecsSinceEpoch();
    if (ms <= -kFastRangeMs || ms >= kFastRangeMs)
        return convertedDayOf(instant);
    const Stretch *stretch = nullptr;
    for (const Stretch &s : m_stretches) {
        if (s.from <= ms && ms < s.to) {
            stretch = &s;
            break;
        }
    }
    if (!stretch) {
        Stretch &slot = m_stretches[m_nextStretch];
        m_nextStretch = (m_nextStretch + 1) % m_stretches.size();
        slot = stretchAround(ms);
        stretch = &slot;
    }
    const qint64 day = floorDiv(ms + stretch->offsetMs, kMsPerDay) + kJulianDayOfEpoch;
    Q_ASSERT_X(day == convertedDayOf(instant), "DayNumbers::dayOf", "the cached offset disagrees with the zone");
    return day;
}

// ---- RecordIndex

namespace {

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

RecordIndex::RecordIndex(ModelContext &context)
    : m_context(context)
{
    m_zoneId = UserCalendar::current().timeZone().id();
    m_days.setZone(UserCalendar::current().timeZone());
}

qint64 RecordIndex::dayOf(const QDateTime &instant)
{
    ensureCalendar();
    return day(instant);
}

void RecordIndex::ensureCalendar()
{
    if (UserCalendar::current().timeZone().id() != m_zoneId)
        rebuild();
}

void RecordIndex::beginLoading()
{
    const QTimeZone &zone = UserCalendar::current().timeZone();
    m_zoneId = zone.id();
    m_days.setZone(zone);
    m_tasksByDay.clear();
    m_entriesByDay.clear();
    m_plansByDay.clear();
    m_reviewsByDay.clear();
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
    m_loading = true;
}

void RecordIndex::loaded(Record *record)
{
    switch (record->recordType()) {
    case RecordType::TaskItem: addTask(static_cast<TaskItem *>(record)); break;
    case RecordType::TimeEntry: addEntry(static_cast<TimeEntry *>(record)); break;
    case RecordType::DayPlan: {
        auto *plan = static_cast<DayPlan *>(record);
        const qint64 d = day(plan->date());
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
    for (TaskItem *task : m_loadedCandidates) {
        TaskState &state = m_taskStates[task->sequence()];
        state.inPool = belongsInPool(task, state);
        if (state.inPool)
            m_pool.push_back(task);
    }
    m_loadedCandidates.clear();
    m_loadedCandidates.shrink_to_fit();
    ++m_taskGeneration;
}

void RecordIndex::rebuild()
{
    beginLoading();
    for (TaskItem *task : m_context.records<TaskItem>())
        loaded(task);
    for (TimeEntry *entry : m_context.records<TimeEntry>())
        loaded(entry);
    for (DayPlan *plan : m_context.records<DayPlan>())
        loaded(plan);
    for (DayReview *review : m_context.records<DayReview>())
        loaded(review);
    finishLoading();
}

template<class T>
void RecordIndex::placeInDay(DayBuckets<T> &buckets, LastBucket<T> &last, qint64 day, T *record)
{
    if (!last.list || last.day != day) {
        last.day = day;
        last.list = &buckets[day];
    }
    insertBySequence(*last.list, record);
}

template<class T>
void RecordIndex::takeFromDay(DayBuckets<T> &buckets, LastBucket<T> &last, qint64 day, T *record)
{
    auto it = buckets.find(day);
    if (it == buckets.end())
        return;
    eraseBySequence(it->second, record);
    if (it->second.empty()) {
        if (last.list == &it->second)
            last = {};
        buckets.erase(it);
    }
}

// ---- Tasks

bool RecordIndex::belongsInPool(const TaskItem *task, const TaskState &state) const
{
    if (task->deletedAt() || state.calendarSource)
        return false;
    const TaskStatus status = task->status();
    if (status == TaskStatus::completed || status == TaskStatus::closedToday)
        return false;
    auto copies = m_copyCounts.constFind(state.id);
    return copies == m_copyCounts.cend() || *copies == 0;
}

void RecordIndex::addToId(TaskItem *task, const QUuid &id)
{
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
    m_taskById[id] = shared->second.front();
    if (shared->second.size() == 1)
        m_sharedIds.erase(shared);
}

std::span<TaskItem *const> RecordIndex::tasksWithId(const QUuid &id) const
{
    auto shared = m_sharedIds.find(id);
    if (shared != m_sharedIds.end())
        return shared->second;
    auto first = m_taskById.constFind(id);
    if (first == m_taskById.cend())
        return {};
    return std::span<TaskItem *const>(&first.value(), 1);
}

void RecordIndex::addTask(TaskItem *task)
{
    TaskState state;
    state.day = day(task->plannedDate());
    state.id = task->id();
    state.carriedFrom = task->carriedOverFromTaskId();
    state.calendarSource = task->sourceRaw() == u"calendar";
    state.running = task->statusRaw() == u"running";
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
        if (!task->deletedAt() && !state.calendarSource)
            m_loadedCandidates.push_back(task);
    } else {
        state.inPool = belongsInPool(task, state);
        if (state.inPool)
            insertBySequence(m_pool, task);
    }
    state.indexed = true;
    const auto carriedFrom = state.carriedFrom;
    m_taskStates[task->sequence()] = state;
    if (carriedFrom)
        countCopy(*carriedFrom, +1);
}

void RecordIndex::removeTask(TaskItem *task)
{
    TaskState *indexed = m_taskStates.find(task->sequence());
    if (!indexed)
        return;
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
        countCopy(*state.carriedFrom, -1);
}

void RecordIndex::updateTask(TaskItem *task, bool dayMayChange)
{
    TaskState *indexed = m_taskStates.find(task->sequence());
    if (!indexed)
        return;
    TaskState old = *indexed;
    if (task->id() != old.id) {
        // A new identity touches every id-keyed index: take the task out and add it again.
        removeTask(task);
        addTask(task);
        return;
    }
    TaskState &state = *indexed;
    if (dayMayChange) {
        state.day = day(task->plannedDate());
        if (state.day != old.day) {
            takeFromDay(m_tasksByDay, m_lastTaskBucket, old.day, task);
            placeInDay(m_tasksByDay, m_lastTaskBucket, state.day, task);
        }
    }
    state.running = task->statusRaw() == u"running";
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

void RecordIndex::refreshPoolFor(const QUuid &id)
{
    for (TaskItem *task : tasksWithId(id)) {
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

void RecordIndex::countCopy(const QUuid &id, int delta)
{
    int &slot = m_copyCounts[id];
    const bool had = slot > 0;
    slot += delta;
    const bool has = slot > 0;
    if (!has)
        m_copyCounts.remove(id);
    if (had != has && !m_loading)
        refreshPoolFor(id);
}

void RecordIndex::countCalendarId(const QUuid &id, int delta)
{
    int &count = m_calendarIdCounts[id];
    count += delta;
    if (count <= 0)
        m_calendarIdCounts.remove(id);
}

// ---- Entries

void RecordIndex::addEntry(TimeEntry *entry)
{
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
    takeFromDay(m_entriesByDay, m_lastEntryBucket, state->day, entry);
    eraseBySequence(m_openEntries, entry);
    *state = EntryState{};
}

// ---- Changes

void RecordIndex::inserted(Record *record)
{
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
            EntryState *state = m_entryStates.find(entry->sequence());
            if (!state)
                break;
            const bool open = !entry->endedAt().has_value();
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
            takeFromDay(m_plansByDay, m_lastPlanBucket, m_planDays[plan], plan);
            m_planDays[plan] = day(plan->date());
            placeInDay(m_plansByDay, m_lastPlanBucket, m_planDays[plan], plan);
        }
        break;
    case RecordType::DayReview:
        if (attribute == DayReview::Attr::date) {
            auto *review = static_cast<DayReview *>(record);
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
    ensureCalendar();
    return bucket(m_tasksByDay, day);
}

const std::vector<TimeEntry *> &RecordIndex::entriesOn(qint64 day)
{
    ensureCalendar();
    return bucket(m_entriesByDay, day);
}

const std::vector<DayPlan *> &RecordIndex::plansOn(qint64 day)
{
    ensureCalendar();
    return bucket(m_plansByDay, day);
}

const std::vector<DayReview *> &RecordIndex::reviewsOn(qint64 day)
{
    ensureCalendar();
    return bucket(m_reviewsByDay, day);
}
