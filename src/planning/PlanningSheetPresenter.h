#pragma once

#include "kit/ThemeTokens.h"
#include "learning/LearningInsights.h"
#include "learning/ReviewLearning.h"
#include "model/CalendarBlock.h"
#include "model/StoredEnums.h"
#include "planning/PlanningOperations.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

class BacklogItem;
class TaskItem;
class UserCalendar;

// The planning sheet as plain values: what the day hands the sheet, the two lists its sections
// share, and one presentation per section. The sheet's widgets only draw these and call the day's
// operations; nothing here writes.
namespace PlanningSheet {

// What the sheet reads from the day and its operations each time it is drawn.
struct Inputs
{
    QDateTime now;
    std::vector<TaskItem *> tasks; // today's active tasks in execution order, as the root sees them
    QList<CalendarBlock> calendarBlocks;
    QDateTime targetEndTime; // today's plan's, or the default day end a new plan would get
    DayCondition condition = DayCondition::normal;
    std::optional<ReviewLearningSummary> previousReview;
    // The learned estimates before `now`: one per routine that has one (routines in creation
    // order), and one per active task that has one, in list order.
    std::vector<LearningInsights::RoutineEstimate> routineEstimates;
    std::vector<LearningInsights::TaskEstimate> taskEstimates;
    // Most recently changed first, without the items taken into today in the open session.
    std::vector<BacklogItem *> backlogItems;
    bool canAddTask = false;
};

// Reads the inputs from the day and its operations. The closed reviews are the one read of the whole history here;
// the learned estimates read the 90 days before `now` through the context's day index.
Inputs gather(const PlanningOperations &operations);

// The tasks, in order, that are neither completed nor adjusted away from today: the records are
// live, so a task an action just sent away leaves the sheet before the root's list catches up.
std::vector<TaskItem *> activeTasks(const std::vector<TaskItem *> &tasks);
// The events that are not all-day and end strictly after `now`, earliest start first; events with
// the same start keep their order.
QList<CalendarBlock> upcomingBlocks(const QList<CalendarBlock> &blocks, const QDateTime &now);

// ---- Condition picker
struct ConditionPicker
{
    QStringList segments; // one per condition, in the condition's order
    int selectedIndex = 1;
    QString caption;
    bool operator==(const ConditionPicker &) const = default;
};
ConditionPicker conditionPicker(DayCondition condition);
DayCondition conditionAt(int index);

// ---- Calendar summary (the events still ahead today)
struct CalendarRow
{
    QString start;
    QString title;
    QString end; // "〜 " and the end time
    bool operator==(const CalendarRow &) const = default;
};
std::vector<CalendarRow> calendarSummary(const QList<CalendarBlock> &upcoming);

// ---- Footer
QString footerTargetText(const QDateTime &targetEndTime);

// ---- Capacity panel
struct Metric
{
    QString title;
    QString symbol;
    QString value;
    bool operator==(const Metric &) const = default;
};
struct CapacityPanel
{
    std::array<Metric, 3> metrics;
    qint64 margin = 0; // available minutes minus the tasks' remaining minutes
    QString pillTitle;
    ThemeColor pillColor = ThemeColor::green;
    QString pillSymbol;
    bool operator==(const CapacityPanel &) const = default;
};
// The three metrics' titles and symbols, without values.
std::array<Metric, 3> capacityMetricHeadings();
CapacityPanel capacityPanel(const QDateTime &now, const QDateTime &targetEndTime,
                            const std::vector<TaskItem *> &activeTasks, const QList<CalendarBlock> &calendarBlocks);

// ---- Guidance under the capacity panel
struct MorningPlanningGuidance
{
    std::optional<QString> taskCountMessage;
    std::optional<QString> capacityMessage;

    // A hint from four tasks on, and one when the tasks need more than the time left (a negative
    // margin); the numbers are written as plain integers.
    static MorningPlanningGuidance make(qint64 taskCount, qint64 adjustmentMinutes);
    // The tasks that came back from the previous day untouched: not deleted, carried over, planned
    // and never started, in input order.
    static std::vector<TaskItem *> carriedFromPreviousPlan(const std::vector<TaskItem *> &tasks);

    bool isEmpty() const { return !taskCountMessage && !capacityMessage; }
    bool operator==(const MorningPlanningGuidance &) const = default;
};

// ---- Previous-log candidates
struct PreviousLogSummary
{
    QString postponed;  // "先送り 2件"
    QString difference; // "差異 15分"
    ThemeColor differenceColor = ThemeColor::secondaryText;
    QString day; // "前回 3月5日"
    bool operator==(const PreviousLogSummary &) const = default;
};
// What a carried row's buttons do to its task.
enum class CarriedAction { tomorrow, removeFromToday, backlog };
struct CandidateRow
{
    QUuid id;
    QString title;
    QString detail;
    // The names of "明日へ", "今日から外す" and "バックログへ", in that order, each saying which
    // task it acts on (「…」を明日へ): every row has the same three buttons.
    std::array<QString, 3> actionNames;
    bool operator==(const CandidateRow &) const = default;
};
struct PreviousLogPanel
{
    std::optional<PreviousLogSummary> summary;
    std::vector<CandidateRow> rows; // at most four
    bool operator==(const PreviousLogPanel &) const = default;
};
inline constexpr qsizetype kPreviousLogRowLimit = 4;
// Absent when there is neither a previous review nor a candidate.
std::optional<PreviousLogPanel> previousLogPanel(const std::vector<TaskItem *> &activeTasks,
                                                 const std::optional<ReviewLearningSummary> &previousReview,
                                                 const UserCalendar &calendar);

// ---- Backlog candidates
struct BacklogRow
{
    QUuid id;
    QString title;
    QString estimate; // "見積 25分"
    bool hasNote = false;
    QString addAccessibleName;
    bool operator==(const BacklogRow &) const = default;
};
struct BacklogPanel
{
    std::vector<BacklogRow> rows; // at most three
    std::optional<QString> moreText;
    bool operator==(const BacklogPanel &) const = default;
};
inline constexpr qsizetype kBacklogRowLimit = 3;
// Absent when there is no item.
std::optional<BacklogPanel> backlogPanel(const std::vector<BacklogItem *> &items);

// ---- Task rows
struct TaskRow
{
    QUuid id;
    QString position; // one-based
    QString title;
    QString sourceLabel;
    qint64 estimate = 0;
    // A calendar task's estimate follows its event: the next sync would overwrite an edit.
    bool estimateEditable = true;
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool operator==(const TaskRow &) const = default;
};
QString sourceLabel(TaskSource source);
std::vector<TaskRow> taskRows(const std::vector<TaskItem *> &activeTasks);

} // namespace PlanningSheet
