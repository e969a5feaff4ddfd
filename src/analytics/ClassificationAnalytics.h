#pragma once

#include "model/Models.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>
#include <span>
#include <vector>

// The value types and pure functions behind the comparison of projects and tags: the counts and
// minute sums of a set of tasks, the periods of planned days, the metrics with their value texts,
// and the rows of a comparison chart. Nothing here keeps state or looks at a task's deletion time:
// callers hand in the tasks they mean (the managers leave soft-deleted tasks out).

// The statistics of a set of tasks. Two values are equal when all their fields are.
struct ClassificationStats
{
    qint64 taskCount = 0;
    qint64 startedCount = 0;   // tasks whose hasStarted flag is set
    qint64 completedCount = 0; // tasks whose statusRaw is exactly "completed", started or not
    qint64 estimatedMinutes = 0;
    qint64 actualMinutes = 0; // the stored whole minutes; seconds beyond them are not read
    // Tasks both started and completed. The started and completed counts overlap only here, so with
    // it every task has exactly one state: completed, started and not completed, or neither.
    qint64 startedCompletedCount = 0;

    // `ClassificationStats(tasks:)`.
    static ClassificationStats of(std::span<TaskItem *const> tasks);

    bool operator==(const ClassificationStats &) const = default;
};

// Adds tasks up one at a time. The minute sums are kept exactly, wider than the stored numbers, and
// clamped to the 64-bit range only when read: stored minutes come from outside (imports, hand
// edits) and may be huge, and an exact sum gives every order of the same tasks the same result.
class ClassificationTally
{
public:
    // What one task adds, read once however many tallies it goes into.
    struct Figures
    {
        bool started = false;
        bool completed = false;
        qint64 estimatedMinutes = 0;
        qint64 actualMinutes = 0;
    };
    static Figures figuresOf(const TaskItem &task);

    void add(const Figures &figures);
    void add(const TaskItem &task) { add(figuresOf(task)); }
    ClassificationStats stats() const;

private:
    __extension__ using Wide = __int128;

    qint64 m_tasks = 0;
    qint64 m_started = 0;
    qint64 m_completed = 0;
    qint64 m_startedCompleted = 0;
    Wide m_estimated = 0;
    Wide m_actual = 0;
};

// The span of planned days the statistics cover.
enum class ClassificationPeriod { all, today, last7Days, last30Days };

namespace ClassificationPeriods {

inline constexpr std::array<ClassificationPeriod, 4> allCases{ClassificationPeriod::all, ClassificationPeriod::today,
                                                              ClassificationPeriod::last7Days,
                                                              ClassificationPeriod::last30Days};

// The case name ("last7Days"); fromRawValue gives no case for any other text.
QString rawValue(ClassificationPeriod period);
std::optional<ClassificationPeriod> fromRawValue(QStringView text);

// How many calendar days before today the period reaches back (0: today alone); absent for `all`.
std::optional<int> daysBeforeToday(ClassificationPeriod period);

// `ClassificationPeriod.contains(_:now:calendar:)`: whether `date` lies from the start of the
// period's first day (included) to the start of tomorrow (excluded). The bounds are counted in
// calendar days of `calendar`, so a day of 23 or 25 hours is one day. False when a bound cannot be
// computed.
bool contains(ClassificationPeriod period, const QDateTime &date, const QDateTime &now, const UserCalendar &calendar);

} // namespace ClassificationPeriods

// What the comparison chart shows per project or tag.
enum class ClassificationMetric {
    actual,
    comparison,
    estimated,
    variance,
    started,
    completed,
    statusBreakdown,
    timeShare
};

namespace ClassificationMetrics {

inline constexpr std::array<ClassificationMetric, 8> allCases{
    ClassificationMetric::actual,          ClassificationMetric::comparison, ClassificationMetric::estimated,
    ClassificationMetric::variance,        ClassificationMetric::started,    ClassificationMetric::completed,
    ClassificationMetric::statusBreakdown, ClassificationMetric::timeShare};

QString rawValue(ClassificationMetric metric);
std::optional<ClassificationMetric> fromRawValue(QStringView text);

// The metric's value for one project or tag. The variance is actual minus estimate, saturated.
qint64 value(ClassificationMetric metric, const ClassificationStats &stats);

// count ÷ taskCount × 100 in double precision, rounded to the nearest whole number with halves away
// from zero; 0 when there is no task.
qint64 rate(qint64 count, qint64 taskCount);

// `ClassificationMetric.formatted(_:)`: minutes as duration text, rates with "%", the status
// breakdown with "件".
QString formatted(ClassificationMetric metric, qint64 value);

} // namespace ClassificationMetrics

// Which of the two managers a shared view serves.
enum class ClassificationKind { project, tag };

// One project or tag with the statistics of its tasks: the input of the chart rows.
struct ClassificationAnalysisEntry
{
    QUuid id;
    QString name;
    ClassificationStats stats;

    bool operator==(const ClassificationAnalysisEntry &) const = default;
};

// One row of a comparison chart.
struct ClassificationChartDatum
{
    QUuid id;
    QString name;
    qint64 value = 0;
    ClassificationStats stats;

    bool operator==(const ClassificationChartDatum &) const = default;
};

namespace ClassificationAnalytics {

// The rows of a comparison chart: every entry with its metric value, by the magnitude of the value,
// largest first (a negative variance next to a positive one of the same size); equal magnitudes by
// name in the standard order of the user's locale (letter case ignored, runs of digits by their
// value: "Project 2" before "Project 10"), and rows equal on both in their given order. Without a
// limit every row is returned; a limit of 0 or below returns none.
std::vector<ClassificationChartDatum> chartData(std::span<const ClassificationAnalysisEntry> entries,
                                                ClassificationMetric metric, std::optional<qint64> limit);

// The statistics of the tasks whose projectId is one of `projectIDs`.
ClassificationStats projectOverview(std::span<TaskItem *const> tasks, const QSet<QUuid> &projectIDs);

// The statistics of the tasks that carry at least one of `tagIDs`, each task counted once however
// many of them it carries.
ClassificationStats tagOverview(std::span<TaskItem *const> tasks, const QSet<QUuid> &tagIDs);

// Calls `visit` with every id of a stored tag list as a task's tagIDs reads it (pieces between
// commas that are UUID texts, in order, repeats included), without building the list.
template<class Visit>
void forEachTagID(const std::optional<QString> &raw, Visit &&visit);

} // namespace ClassificationAnalytics

// ---- Implementation of the template

template<class Visit>
void ClassificationAnalytics::forEachTagID(const std::optional<QString> &raw, Visit &&visit)
{
    if (!raw)
        return;
    const QStringView text(*raw);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u',', start);
        if (end < 0)
            end = text.size();
        if (end > start) {
            if (const std::optional<QUuid> id = parseUuid(text.mid(start, end - start)))
                visit(*id);
        }
        start = end + 1;
    }
}
