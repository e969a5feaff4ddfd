/*
 * Reduces tasks to counts and minute sums, tests whether a date falls in a period, and turns
 * statistics into metric values, texts and sorted chart rows. A task is first read into figures,
 * which a tally adds up; stats() then narrows the tally to the stored number type. Both overview
 * functions follow that path and differ only in which tasks they let in. chartData starts from
 * entries whose statistics are already made, picks one number per entry for the chosen metric and
 * orders the rows by it.
 */
#include "ClassificationAnalytics.h"

#include "model/DateHelpers.h"
#include "model/Saturating.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- Statistics

ClassificationTally::Figures ClassificationTally::figuresOf(const TaskItem &task)
{
    // The values fill Figures by position, so they must keep its declaration order: swapping the
    // two flags or the two minute figures would still compile.
    return {task.hasStarted(), task.statusRaw() == u"completed", task.estimatedMinutes(), task.actualMinutes()};
}

void ClassificationTally::add(const Figures &figures)
{
    ++m_tasks;
    m_started += figures.started ? 1 : 0;
    m_completed += figures.completed ? 1 : 0;
    m_startedCompleted += figures.started && figures.completed ? 1 : 0;
    // One task adds at most 2^63 in magnitude, so a 128-bit sum has room for about 2^64 such tasks
    // and needs no overflow check here.
    m_estimated += figures.estimatedMinutes;
    m_actual += figures.actualMinutes;
}

ClassificationStats ClassificationTally::stats() const
{
    // The comparison is made in the wide type before narrowing, because a cast alone would drop
    // the upper bits. Two tasks of 2^63 - 1 minutes sum to 2^64 - 2 and read as 2^63 - 1.
    auto clamped = [](Wide sum) {
        if (sum > Wide(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        if (sum < Wide(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        return qint64(sum);
    };
    // Filled by position: startedCompleted comes last, after the minutes, although the tally keeps
    // it next to the other counts.
    return {m_tasks, m_started, m_completed, clamped(m_estimated), clamped(m_actual), m_startedCompleted};
}

ClassificationStats ClassificationStats::of(std::span<TaskItem *const> tasks)
{
    ClassificationTally tally;
    for (const TaskItem *task : tasks)
        tally.add(*task);
    return tally.stats();
}

// ---- Periods

namespace {

// Finds a case by comparing the text with the rawValue of each one, so a name is spelled in a
// single switch and both directions agree. The match is exact, letter case included: "Last7Days"
// finds nothing.
template<class Enum, size_t N>
std::optional<Enum> caseNamed(const std::array<Enum, N> &cases, QString (*rawValue)(Enum), QStringView text)
{
    for (const Enum c : cases) {
        if (rawValue(c) == text)
            return c;
    }
    return std::nullopt;
}

} // namespace

QString ClassificationPeriods::rawValue(ClassificationPeriod period)
{
    switch (period) {
    case ClassificationPeriod::all: return QStringLiteral("all");
    case ClassificationPeriod::today: return QStringLiteral("today");
    case ClassificationPeriod::last7Days: return QStringLiteral("last7Days");
    case ClassificationPeriod::last30Days: return QStringLiteral("last30Days");
    }
    // Reached only by a number cast to the enum that matches no case; it then has an empty name.
    return {};
}

std::optional<ClassificationPeriod> ClassificationPeriods::fromRawValue(QStringView text)
{
    return caseNamed(allCases, &rawValue, text);
}

std::optional<int> ClassificationPeriods::daysBeforeToday(ClassificationPeriod period)
{
    switch (period) {
    case ClassificationPeriod::all: return std::nullopt;
    case ClassificationPeriod::today: return 0;
    // Today is itself one of the seven days, so the period reaches back six; the thirty-day period
    // reaches back 29 for the same reason.
    case ClassificationPeriod::last7Days: return 6;
    case ClassificationPeriod::last30Days: return 29;
    }
    return std::nullopt;
}

bool ClassificationPeriods::contains(ClassificationPeriod period, const QDateTime &date, const QDateTime &now,
                                     const UserCalendar &calendar)
{
    // `all` is answered before the validity check, so a task without a valid date still belongs to
    // it, while the bounded periods refuse such a date.
    const std::optional<int> back = daysBeforeToday(period);
    if (!back)
        return true;
    if (!date.isValid() || !now.isValid())
        return false;
    const QDate today = calendar.dayOf(now);
    // With now on 14 December, last7Days runs from the start of 8 December up to, but not
    // including, the start of 15 December. Later times today are therefore included, even those
    // after now.
    const QDateTime lower = calendar.startOfDay(today.addDays(-*back));
    const QDateTime upper = calendar.startOfDay(today.addDays(1));
    if (!lower.isValid() || !upper.isValid())
        return false;
    return lower <= date && date < upper;
}

// ---- Metrics

QString ClassificationMetrics::rawValue(ClassificationMetric metric)
{
    switch (metric) {
    case ClassificationMetric::actual: return QStringLiteral("actual");
    case ClassificationMetric::comparison: return QStringLiteral("comparison");
    case ClassificationMetric::estimated: return QStringLiteral("estimated");
    case ClassificationMetric::variance: return QStringLiteral("variance");
    case ClassificationMetric::started: return QStringLiteral("started");
    case ClassificationMetric::completed: return QStringLiteral("completed");
    case ClassificationMetric::statusBreakdown: return QStringLiteral("statusBreakdown");
    case ClassificationMetric::timeShare: return QStringLiteral("timeShare");
    }
    return {};
}

std::optional<ClassificationMetric> ClassificationMetrics::fromRawValue(QStringView text)
{
    return caseNamed(allCases, &rawValue, text);
}

qint64 ClassificationMetrics::rate(qint64 count, qint64 taskCount)
{
    // Without this, 0 / 0 would give a NaN to round.
    if (taskCount == 0)
        return 0;
    // Divided first, then multiplied, as the figure is defined: 23 of 40 is 0.575 in binary, a
    // little below it, and reads 57.
    return saturatingFromDouble(std::round(double(count) / double(taskCount) * 100.0));
}

// This number also ranks the chart rows, so a metric that shows several figures needs one to stand
// for them: the breakdown uses the task count.
qint64 ClassificationMetrics::value(ClassificationMetric metric, const ClassificationStats &s)
{
    switch (metric) {
    case ClassificationMetric::actual:
    case ClassificationMetric::timeShare: return s.actualMinutes;
    // The longer of the two bars ranks the row: an estimate of 90 with 60 actual minutes gives 90.
    case ClassificationMetric::comparison: return std::max(s.estimatedMinutes, s.actualMinutes);
    case ClassificationMetric::estimated: return s.estimatedMinutes;
    case ClassificationMetric::variance: return saturatingSub(s.actualMinutes, s.estimatedMinutes);
    case ClassificationMetric::started: return rate(s.startedCount, s.taskCount);
    case ClassificationMetric::completed: return rate(s.completedCount, s.taskCount);
    case ClassificationMetric::statusBreakdown: return s.taskCount;
    }
    return 0;
}

QString ClassificationMetrics::formatted(ClassificationMetric metric, qint64 value)
{
    switch (metric) {
    case ClassificationMetric::started:
    case ClassificationMetric::completed: return QString::number(value) + u'%';
    case ClassificationMetric::statusBreakdown: return QString::number(value) + u'件';
    // Covers actual, comparison, estimated, variance and timeShare, whose values are all minutes.
    default: return minutesText(value);
    }
}

// ---- Chart rows and overviews

namespace {

// The size of a value without negating it: the most negative number has no positive counterpart.
quint64 magnitude(qint64 value)
{
    // Unsigned subtraction wraps by definition: -5 gives 5, and the most negative number gives
    // exactly 2^63.
    return value < 0 ? quint64(0) - quint64(value) : quint64(value);
}

// The C locale has no order of its own and compares no numbers, so there the application's
// language, Japanese, orders the names.
QCollator nameCollator(const QLocale &locale)
{
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::Japanese, QLocale::Japan) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

} // namespace

std::vector<ClassificationChartDatum> ClassificationAnalytics::chartData(
    std::span<const ClassificationAnalysisEntry> entries, ClassificationMetric metric, std::optional<qint64> limit)
{
    std::vector<ClassificationChartDatum> rows;
    rows.reserve(entries.size());
    for (const ClassificationAnalysisEntry &entry : entries)
        rows.push_back({entry.id, entry.name, ClassificationMetrics::value(metric, entry.stats), entry.stats});
    const QCollator collator = nameCollator(QLocale());
    std::stable_sort(rows.begin(), rows.end(),
                     [&collator](const ClassificationChartDatum &a, const ClassificationChartDatum &b) {
                         const quint64 x = magnitude(a.value);
                         const quint64 y = magnitude(b.value);
                         // Variances of 20, 30 and -30 put the last two first, ordered between
                         // themselves by name, and then 20.
                         if (x != y)
                             return x > y;
                         return collator.compare(a.name, b.name) < 0;
                     });
    if (limit) {
        // Clamping comes before the cast: a negative limit would turn into a huge size, and a
        // limit above the row count would make resize append blank rows.
        const qint64 kept = std::clamp<qint64>(*limit, 0, qint64(rows.size()));
        rows.resize(size_t(kept));
    }
    return rows;
}

ClassificationStats ClassificationAnalytics::projectOverview(std::span<TaskItem *const> tasks,
                                                             const QSet<QUuid> &projectIDs)
{
    ClassificationTally tally;
    for (const TaskItem *task : tasks) {
        if (task->projectId() && projectIDs.contains(*task->projectId()))
            tally.add(*task);
    }
    return tally.stats();
}

ClassificationStats ClassificationAnalytics::tagOverview(std::span<TaskItem *const> tasks, const QSet<QUuid> &tagIDs)
{
    ClassificationTally tally;
    for (const TaskItem *task : tasks) {
        // The visitor cannot stop the walk, so a match is only remembered here and the task is
        // added once after it.
        bool carries = false;
        forEachTagID(task->tagIDsRaw(), [&](const QUuid &id) { carries = carries || tagIDs.contains(id); });
        if (carries)
            tally.add(*task);
    }
    return tally.stats();
}
