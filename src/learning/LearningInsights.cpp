#include "LearningInsights.h"

#include "model/ModelContext.h"
#include "model/Saturating.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace LearningInsights {

namespace {

constexpr qint64 kWindowDays = 90;
constexpr size_t kMaxObservations = 10;
constexpr size_t kMinObservations = 3;
constexpr qint64 kMinTotalSeconds = 60;

// Equal as Unicode texts: the same code units, or the same after canonical composition.
bool sameText(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// The same clock time 90 calendar days before `before`; a gap in the clocks moves it forward by the
// gap's length. Absent when the calendar cannot represent that day: the window then reaches back
// without limit.
std::optional<QDateTime> windowStartBefore(const QDateTime &before, const UserCalendar &calendar)
{
    const QDateTime local = calendar.toLocal(before);
    return calendar.resolve(local.date().addDays(-kWindowDays), local.time(), UserCalendar::GapPolicy::ShiftForward);
}

struct Statistics
{
    qint64 sampleCount = 0;
    qint64 median = 0;
    qint64 minimum = 0;
    qint64 maximum = 0;
    QDateTime start;
    QDateTime end;
};

template<class Lineage>
std::optional<Statistics> statistics(const std::vector<const Lineage *> &kept, qint64 currentEstimate)
{
    if (kept.size() < kMinObservations)
        return std::nullopt;
    std::vector<qint64> minutes;
    minutes.reserve(kept.size());
    for (const Lineage *lineage : kept)
        minutes.push_back(lineage->minutes);
    std::sort(minutes.begin(), minutes.end());
    const std::optional<qint64> median = medianMinutes(minutes);
    if (!median || *median == currentEstimate)
        return std::nullopt;
    // Kept newest first, so the last is the oldest.
    return Statistics{qint64(kept.size()), *median,           minutes.front(),
                      minutes.back(),      kept.back()->date, kept.front()->date};
}

// The figures both kinds of suggestion carry, compared exactly.
template<class Estimate>
bool sameFigures(const Estimate &a, const Estimate &b)
{
    return a.sampleCount == b.sampleCount && a.currentEstimateMinutes == b.currentEstimateMinutes
        && a.medianActualMinutes == b.medianActualMinutes && a.minimumActualMinutes == b.minimumActualMinutes
        && a.maximumActualMinutes == b.maximumActualMinutes && a.observationStartDate == b.observationStartDate
        && a.observationEndDate == b.observationEndDate && a.recommendedEstimateMinutes == b.recommendedEstimateMinutes;
}

} // namespace

bool TaskEstimate::operator==(const TaskEstimate &other) const
{
    return taskID == other.taskID && sameText(taskTitle, other.taskTitle) && matchScope == other.matchScope
        && sameFigures(*this, other);
}

bool RoutineEstimate::operator==(const RoutineEstimate &other) const
{
    return routineID == other.routineID && sameText(routineTitle, other.routineTitle) && sameFigures(*this, other);
}

QString normalizedTitle(QStringView title)
{
    // Qt has no width-insensitive folding, so full- and half-width forms are replaced by what they
    // stand for first (Ａ by A, ｶ by カ, the half-width voiced mark by the combining one); case
    // folding and canonical composition then make ｶﾞ, ガ and カ + U+3099 one text. No character
    // outside the basic plane has a width form, so code units can be looked at one by one.
    const auto isWidthForm = [](QChar c) {
        const QChar::Decomposition tag = c.decompositionTag();
        return tag == QChar::Wide || tag == QChar::Narrow;
    };
    QString unwidened;
    if (std::any_of(title.begin(), title.end(), isWidthForm)) {
        unwidened.reserve(title.size());
        for (const QChar c : title)
            unwidened += isWidthForm(c) ? c.decomposition() : QString(c);
    } else {
        unwidened = title.toString();
    }
    // Both return the text itself, without copying, when nothing changes.
    const QString folded = unwidened.toCaseFolded().normalized(QString::NormalizationForm_C);

    // Runs of white space become one space, none at either end.
    bool collapsed = true;
    for (qsizetype i = 0; i < folded.size() && collapsed; ++i) {
        if (isWhitespaceOrNewline(folded[i]))
            collapsed = folded[i] == u' ' && i > 0 && i + 1 < folded.size() && !isWhitespaceOrNewline(folded[i + 1]);
    }
    if (collapsed)
        return folded;
    QString joined;
    joined.reserve(folded.size());
    bool pendingSpace = false;
    for (const QChar c : folded) {
        if (isWhitespaceOrNewline(c)) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) {
            joined += u' ';
            pendingSpace = false;
        }
        joined += c;
    }
    return joined;
}

std::optional<qint64> medianMinutes(std::span<const qint64> sortedMinutes)
{
    const size_t n = sortedMinutes.size();
    if (n == 0)
        return std::nullopt;
    if (n % 2 == 1)
        return sortedMinutes[n / 2];
    // The mean of the two middle entries in double precision (which cannot overflow), rounded
    // half away from zero; a mean beyond the 64-bit range saturates.
    const double mean = (double(sortedMinutes[n / 2 - 1]) + double(sortedMinutes[n / 2])) * 0.5;
    return saturatingFromDouble(std::round(mean));
}

// ---- EstimateHistory

EstimateHistory::EstimateHistory(std::span<TaskItem *const> tasks, std::span<DayReview *const> reviews,
                                 const QDateTime &before, const UserCalendar &calendar)
{
    if (!before.isValid())
        return;
    std::vector<qint64> closedDays;
    for (const DayReview *review : reviews) {
        if (review->closedAt())
            closedDays.push_back(calendar.dayOf(review->date()).toJulianDay());
    }
    const std::optional<QDateTime> start = windowStartBefore(before, calendar);
    std::vector<Candidate> candidates;
    for (const TaskItem *task : tasks) {
        const QDateTime &planned = task->plannedDate();
        if (task->isDeleted() || !planned.isValid() || !(planned < before) || (start && planned < *start))
            continue;
        candidates.push_back({task, calendar.dayOf(planned).toJulianDay()});
    }
    group(candidates, closedDays);
}

EstimateHistory EstimateHistory::fromContext(ModelContext &context, const QDateTime &before)
{
    const UserCalendar &calendar = UserCalendar::current();
    const std::optional<QDateTime> start = before.isValid() ? windowStartBefore(before, calendar) : std::nullopt;
    if (!start) {
        // Without a lower bound the window is the whole record (or nothing at all).
        if (!context.ensureHistoryLoaded())
            return EstimateHistory();
        return EstimateHistory(context.records<TaskItem>(), context.records<DayReview>(), before, calendar);
    }
    // Only the window's days matter: the days' own task lists give the candidates (filtered by
    // instant at both ends, since the window starts and ends inside a day), and a candidate's day
    // can only be closed by a review of that same day.
    RecordIndex &index = context.index();
    const qint64 firstDay = index.dayOf(*start);
    const qint64 lastDay = index.dayOf(before);
    if (!index.holdsDaysFrom(firstDay))
        return EstimateHistory();
    std::vector<Candidate> candidates;
    std::vector<qint64> closedDays;
    for (qint64 day = firstDay; day <= lastDay; ++day) {
        for (const TaskItem *task : index.tasksOn(day)) {
            const QDateTime &planned = task->plannedDate();
            if (!task->isDeleted() && !(planned < *start) && planned < before)
                candidates.push_back({task, day});
        }
        for (const DayReview *review : index.reviewsOn(day)) {
            if (review->closedAt()) {
                closedDays.push_back(day);
                break;
            }
        }
    }
    EstimateHistory history;
    history.group(candidates, closedDays);
    return history;
}

void EstimateHistory::group(const std::vector<Candidate> &candidates, const std::vector<qint64> &closedDays)
{
    std::vector<qint64> closed = closedDays;
    std::sort(closed.begin(), closed.end());

    struct Group
    {
        Lineage lineage;
        qint64 latestMs = 0;
        qint64 seconds = 0;
        bool finished = false;
    };
    std::vector<Group> groups;
    QHash<QUuid, size_t> groupOfRoot;
    groupOfRoot.reserve(qsizetype(candidates.size()));
    for (const Candidate &candidate : candidates) {
        const TaskItem *task = candidate.task;
        const QUuid root = task->lineageRootTaskId();
        auto found = groupOfRoot.constFind(root);
        size_t at;
        if (found == groupOfRoot.cend()) {
            at = groups.size();
            groupOfRoot.insert(root, at);
            groups.emplace_back();
            groups.back().lineage.root = root;
        } else {
            at = *found;
        }
        Group &g = groups[at];
        g.lineage.tasks.push_back(task);
        const qint64 plannedMs = task->plannedDate().toMSecsSinceEpoch();
        if (g.lineage.tasks.size() == 1 || plannedMs > g.latestMs) {
            g.latestMs = plannedMs;
            g.lineage.date = task->plannedDate();
        }
        // Huge stored times saturate rather than wrap into a small or negative total.
        g.seconds = saturatingAdd(g.seconds, task->actualSeconds());
        g.finished = g.finished || task->isCompleted()
            || std::binary_search(closed.begin(), closed.end(), candidate.day);
    }

    std::vector<Group *> counted;
    for (Group &g : groups) {
        if (g.finished && g.seconds >= kMinTotalSeconds)
            counted.push_back(&g);
    }
    // Newest first; lineages of one date by their root, so the ten kept never depend on the order
    // the records were read in.
    std::sort(counted.begin(), counted.end(), [](const Group *a, const Group *b) {
        if (a->latestMs != b->latestMs)
            return a->latestMs > b->latestMs;
        return a->lineage.root < b->lineage.root;
    });
    m_lineages.reserve(counted.size());
    for (Group *g : counted) {
        g->lineage.minutes = g->seconds / 60;
        m_lineages.push_back(std::move(g->lineage));
    }

    // What each lookup can match, gathered once for every call of the evaluation: tasks that may
    // make a lineage resemble a task by title (neither generated by a routine nor interruptions),
    // and the routines that generated tasks of each lineage.
    for (int i = 0; i < int(m_lineages.size()); ++i) {
        for (const TaskItem *task : m_lineages[size_t(i)].tasks) {
            if (const auto &routine = task->routineId()) {
                std::vector<int> &list = m_byRoutine[*routine];
                if (list.empty() || list.back() != i)
                    list.push_back(i);
                continue;
            }
            if (task->isInterruption())
                continue;
            QString title = normalizedTitle(task->title());
            if (!title.isEmpty())
                m_byTitle[std::move(title)].push_back({i, task});
        }
    }
}

std::vector<EstimateObservation> EstimateHistory::estimateObservations(const LineageRule &lineageMatches) const
{
    std::vector<EstimateObservation> observations;
    for (const Lineage &lineage : m_lineages) {
        if (observations.size() == kMaxObservations)
            break;
        if (lineageMatches(lineage.tasks))
            observations.push_back({lineage.date, lineage.minutes});
    }
    return observations;
}

// The newest lineages (ten at most) in which a task other than the target, with the normalised
// title, resembles the target; with `sameProject`, only one in the target's own project does.
std::vector<const EstimateHistory::Lineage *> EstimateHistory::byTitle(const QString &title, const TaskItem &target,
                                                                       bool sameProject) const
{
    std::vector<const Lineage *> kept;
    const auto found = m_byTitle.constFind(title);
    if (found == m_byTitle.cend())
        return kept;
    int last = -1;
    for (const TitledTask &entry : *found) {
        if (kept.size() == kMaxObservations)
            break;
        if (entry.lineage == last)
            continue;
        const TaskItem &task = *entry.task;
        if (task.id() == target.id())
            continue;
        if (sameProject && (!task.projectId() || task.projectId() != target.projectId()))
            continue;
        last = entry.lineage;
        kept.push_back(&m_lineages[size_t(entry.lineage)]);
    }
    return kept;
}

std::optional<TaskEstimate> EstimateHistory::taskEstimate(const TaskItem &task) const
{
    if (task.isDeleted() || task.routineId() || task.isInterruption() || task.isCompleted()
        || task.actualSeconds() >= kMinTotalSeconds)
        return std::nullopt;
    const QString title = normalizedTitle(task.title());
    if (title.isEmpty())
        return std::nullopt;

    TaskEstimate::MatchScope scope = TaskEstimate::MatchScope::titleAndProject;
    std::vector<const Lineage *> kept;
    if (task.projectId())
        kept = byTitle(title, task, true);
    if (kept.size() < kMinObservations) {
        scope = TaskEstimate::MatchScope::title;
        kept = byTitle(title, task, false);
    }
    const auto stats = statistics(kept, task.estimatedMinutes());
    if (!stats)
        return std::nullopt;
    return TaskEstimate{task.id(),     task.title(),   scope,          stats->sampleCount, task.estimatedMinutes(),
                        stats->median, stats->minimum, stats->maximum, stats->start,       stats->end,
                        stats->median};
}

std::optional<RoutineEstimate> EstimateHistory::routineEstimate(const RoutineItem &routine) const
{
    std::vector<const Lineage *> kept;
    const auto found = m_byRoutine.constFind(routine.id());
    if (found != m_byRoutine.cend()) {
        for (const int i : *found) {
            if (kept.size() == kMaxObservations)
                break;
            kept.push_back(&m_lineages[size_t(i)]);
        }
    }
    const auto stats = statistics(kept, routine.estimatedMinutes());
    if (!stats)
        return std::nullopt;
    return RoutineEstimate{routine.id(),       routine.title(),
                           stats->sampleCount, routine.estimatedMinutes(),
                           stats->median,      stats->minimum,
                           stats->maximum,     stats->start,
                           stats->end,         std::max<qint64>(stats->median, 1)};
}

std::vector<RoutineEstimate> EstimateHistory::routineEstimates(std::span<RoutineItem *const> routines) const
{
    std::vector<RoutineEstimate> estimates;
    for (const RoutineItem *routine : routines) {
        if (auto estimate = routineEstimate(*routine))
            estimates.push_back(std::move(*estimate));
    }
    return estimates;
}

} // namespace LearningInsights
