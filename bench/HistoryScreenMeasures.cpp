// The screens that read further back than today: the planning hints, the review history's weekly
// comparison and list, and the project and tag managers' statistics.

#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include "analytics/ClassificationPeriodStats.h"
#include "learning/LearningInsights.h"
#include "learning/WeeklySnapshot.h"
#include "model/Clock.h"

namespace bench {

// What the planning sheet learns from the history on every redraw: a suggested estimate for each
// routine and for each of today's tasks, from one grouping of the last 90 days.
void planningHints(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    const std::vector<TaskItem *> today = root.day().todayTasks();
    qint64 taskSuggestions = 0;
    qint64 routineSuggestions = 0;
    for (auto _ : state) {
        const auto history = LearningInsights::EstimateHistory::fromContext(root.modelContext(), root.day().now());
        routineSuggestions = qint64(history.routineEstimates(root.day().routines.records()).size());
        taskSuggestions = 0;
        for (const TaskItem *task : today)
            taskSuggestions += history.taskEstimate(*task).has_value();
    }
    state.counters["routines"] = double(root.day().routines.records().size());
    state.counters["today_tasks"] = double(today.size());
    state.counters["routine_suggestions"] = double(routineSuggestions);
    state.counters["task_suggestions"] = double(taskSuggestions);
}

// The review history's weekly strip: both snapshots, read from the fourteen days of the day index.
void weeklyComparison(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    LearningInsights::WeeklyComparison comparison;
    for (auto _ : state) {
        comparison = root.reviewHistory().weeklyComparison();
        benchmark::DoNotOptimize(comparison);
    }
    state.counters["recent_planned"] = double(comparison.recent.plannedTaskCount);
    state.counters["previous_planned"] = double(comparison.previous.plannedTaskCount);
}

// The review history's list, read again after a review changed: every closed review up to today,
// newest first.
void reviewHistoryList(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    size_t listed = 0;
    for (auto _ : state) {
        const std::vector<DayReview *> list = root.reviewHistory().closedReviews();
        listed = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["reviews"] = double(listed);
}

// ---- The project and tag managers

// The reference of the managers' statistics: one pass over every task of the store adding up the
// five figures, with nothing to tell the tasks apart.
void classificationPlainPass(benchmark::State &state, const QString &source, const QString &workDir)
{
    Workspace workspace(workDir, QStringLiteral("classification"));
    copyStore(source, workspace.store());
    std::unique_ptr<ModelContext> context = openContext(workspace.store());
    // Every task is in memory before the pass, as it is for the managers' すべて (their statistics
    // read the history before their loop): the first pass used to read the history itself, and
    // taking longer than the measure's minimum time it was the only one timed (700 ms against 25).
    QString error;
    if (!context->ensureHistoryLoaded(&error))
        fail(error);
    for (auto _ : state) {
        qint64 sums[5] = {};
        for (const TaskItem *task : context->records<TaskItem>()) {
            sums[0] += 1;
            sums[1] += task->hasStarted() ? 1 : 0;
            sums[2] += task->statusRaw() == u"completed" ? 1 : 0;
            sums[3] += task->estimatedMinutes();
            sums[4] += task->actualMinutes();
        }
        benchmark::DoNotOptimize(sums);
    }
    state.counters["tasks"] = double(context->records<TaskItem>().size());
}

// What a manager computes after a task changed while it shows: the statistics of every project
// (tag) and the overview for the period, from a pass over the period's tasks, and the entries of
// its list. With `firstPass` the statistics start afresh every time, as when the screen opens.
void classificationStats(benchmark::State &state, const QString &source, const QString &workDir,
                         ClassificationKind kind, ClassificationPeriod period, bool firstPass)
{
    Workspace workspace(workDir, QStringLiteral("classification"));
    copyStore(source, workspace.store());
    std::unique_ptr<ModelContext> context = openContext(workspace.store());
    std::vector<QUuid> ids;
    std::vector<QString> names;
    auto list = [&](const auto &records) {
        for (const auto *record : records) {
            ids.push_back(record->id());
            names.push_back(record->name());
        }
    };
    if (kind == ClassificationKind::project)
        list(context->records<ProjectItem>());
    else
        list(context->records<TagItem>());
    // The newest task changes before every pass (the newest row is in the recent part: reaching it
    // must not read the history, which only the period may ask for).
    TaskItem *changing = context->loadedRecords<TaskItem>().back();
    auto stats = std::make_unique<ClassificationPeriodStats>(*context, kind);
    stats->update(ids, period, benchMorning());
    qint64 related = 0;
    for (auto _ : state) {
        changing->setActualMinutes(changing->actualMinutes() == 30 ? 31 : 30);
        if (firstPass)
            stats = std::make_unique<ClassificationPeriodStats>(*context, kind);
        const auto begin = SteadyClock::now();
        stats->update(ids, period, benchMorning());
        std::vector<ClassificationAnalysisEntry> entries;
        entries.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            entries.push_back({ids[i], names[i], stats->statsOf(ids[i])});
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        related = stats->overview().taskCount;
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["items"] = double(ids.size());
    state.counters["related_tasks"] = double(related);
}

} // namespace bench
