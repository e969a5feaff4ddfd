#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class DayReview;
class ModelContext;
class RoutineItem;
class TaskItem;
class UserCalendar;

// Estimates learned from the user's own record. For a task that has not been worked on yet and for
// each routine, the work that resembles it within the 90 days before a moment gives one observation
// of actual time per finished lineage (the chain of tasks that carried one piece of work from day
// to day); with three observations or more, their median becomes the suggested estimate when it
// differs from the current one.
//
// Everything here is a pure function of the records it is given: nothing is written and nothing is
// kept between evaluations.
namespace LearningInsights {

// A suggested estimate for one task; identified by taskID.
struct TaskEstimate
{
    // Which history the observations were taken from.
    enum class MatchScope {
        titleAndProject, // the same normalised title in the same project as the task
        title,           // the same normalised title, in any project or none
    };

    QUuid taskID;
    QString taskTitle; // as stored, not normalised
    MatchScope matchScope = MatchScope::title;
    qint64 sampleCount = 0; // 3 to 10
    qint64 currentEstimateMinutes = 0;
    qint64 medianActualMinutes = 0;
    qint64 minimumActualMinutes = 0;
    qint64 maximumActualMinutes = 0;
    QDateTime observationStartDate; // date of the oldest observation used
    QDateTime observationEndDate;   // date of the newest observation used
    qint64 recommendedEstimateMinutes = 0;

    // Field by field; canonically equivalent titles are equal.
    bool operator==(const TaskEstimate &other) const;
};

// A suggested default estimate for one routine; identified by routineID.
struct RoutineEstimate
{
    QUuid routineID;
    QString routineTitle; // as stored
    qint64 sampleCount = 0;
    qint64 currentEstimateMinutes = 0;
    qint64 medianActualMinutes = 0;
    qint64 minimumActualMinutes = 0;
    qint64 maximumActualMinutes = 0;
    QDateTime observationStartDate;
    QDateTime observationEndDate;
    qint64 recommendedEstimateMinutes = 0; // never below 1

    bool operator==(const RoutineEstimate &other) const;
};

// One finished lineage's actual time: the latest planned date among its tasks in the window and
// their total recorded time in whole minutes (at least 1).
struct EstimateObservation
{
    QDateTime date;
    qint64 actualMinutes = 0;
    bool operator==(const EstimateObservation &) const = default;
};

// The text two titles are compared by: full- and half-width forms read as one, letter case folded,
// canonical composition, and runs of white space (the ideographic space included) as one space,
// none at either end. Accents and compatibility forms such as circled digits still count.
QString normalizedTitle(QStringView title);

// The median of whole minutes sorted ascending: the middle entry, or for an even count the mean of
// the two middle ones with halves rounded away from zero; absent for an empty list.
std::optional<qint64> medianMinutes(std::span<const qint64> sortedMinutes);

// The tasks of one lineage inside the window, and a rule that says whether such a lineage
// resembles what an estimate is being learned for.
using LineageTasks = std::span<const TaskItem *const>;
using LineageRule = std::function<bool(LineageTasks)>;

// The finished lineages of the 90 days before a moment, grouped once so that every suggestion of
// one evaluation (the routines and each of today's tasks) reads the same grouping instead of
// passing over the whole record again.
//
// The window is [before − 90 calendar days at the same clock time, before). Candidates are the
// tasks planned inside it that are not deleted, grouped by their lineage root. A group counts when
// one of its tasks is completed or planned on a day with a closed review (reviews dated outside the
// window count too), and its tasks' recorded seconds reach 60 together. Its observation is dated by
// its latest planned date; observations come newest first, equal dates ordered by lineage root.
class EstimateHistory
{
public:
    // Over whole lists of tasks and reviews, with day boundaries in `calendar`.
    EstimateHistory(std::span<TaskItem *const> tasks, std::span<DayReview *const> reviews, const QDateTime &before,
                    const UserCalendar &calendar);

    // Over a context, reading only the window's days from its day index; day boundaries follow the
    // user's calendar, as the index does. When the window reaches into a history that cannot be
    // read, it is empty (no suggestion) rather than the part of the window in memory.
    static EstimateHistory fromContext(ModelContext &context, const QDateTime &before);

    // The observations of the lineages that `lineageMatches` accepts: newest first, at most ten.
    std::vector<EstimateObservation> estimateObservations(const LineageRule &lineageMatches) const;

    // A new estimate for a task not worked on yet, from earlier tasks with the same normalised
    // title: those of its own project when they give three observations, else those of any project.
    // None for a deleted, routine, interruption or completed task, one with a minute or more of
    // recorded time, or one whose title is blank.
    std::optional<TaskEstimate> taskEstimate(const TaskItem &task) const;

    // A new default estimate for a routine, from the lineages of the tasks it generated; active or
    // not, its title playing no part.
    std::optional<RoutineEstimate> routineEstimate(const RoutineItem &routine) const;
    // One suggestion per routine that has one, in the order given.
    std::vector<RoutineEstimate> routineEstimates(std::span<RoutineItem *const> routines) const;

private:
    struct Candidate
    {
        const TaskItem *task;
        qint64 day; // Julian day of its planned date in the calendar of the history
    };
    struct Lineage
    {
        QUuid root;
        QDateTime date;
        qint64 minutes = 0;
        std::vector<const TaskItem *> tasks;
    };
    // A task that can make its lineage resemble a task with the same normalised title.
    struct TitledTask
    {
        int lineage;
        const TaskItem *task;
    };

    EstimateHistory() = default;
    void group(const std::vector<Candidate> &candidates, const std::vector<qint64> &closedDays);
    std::vector<const Lineage *> byTitle(const QString &title, const TaskItem &target, bool sameProject) const;

    std::vector<Lineage> m_lineages; // only those that yield an observation, newest first
    QHash<QString, std::vector<TitledTask>> m_byTitle;
    QHash<QUuid, std::vector<int>> m_byRoutine;
};

} // namespace LearningInsights
