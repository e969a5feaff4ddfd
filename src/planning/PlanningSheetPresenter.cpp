/*
 * Turns the day's live records into the texts, colours and flags that the planning sheet draws.
 * gather reads the day and its operations into one set of inputs; the section functions then work
 * from plain arguments, so each can be built without the others. The lists from activeTasks and
 * upcomingBlocks are meant to be passed on to the functions that take active tasks or upcoming
 * events, which do not repeat that filtering for their rows. Rows copy ids and texts, while the
 * inputs and filtered lists hold pointers to the stored records.
 */
#include "PlanningSheetPresenter.h"

#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "engine/Projection.h"
#include "integration/CalendarIntegration.h"
#include "model/BacklogItem.h"
#include "model/DateHelpers.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"
#include "planning/PlanningSession.h"
#include "planning/TaskEntry.h"

#include <algorithm>

namespace PlanningSheet {

Inputs gather(const PlanningOperations &operations)
{
    DayState &day = operations.day;
    Inputs in;
    // Read once, so that the previous review and the learned estimates are cut off at the same
    // instant.
    in.now = day.now();
    in.tasks = day.activeTasks();
    in.calendarBlocks = operations.calendar.visibleCalendarBlocks();
    in.targetEndTime = operations.lifecycle.dayEndTime();
    in.condition = operations.lifecycle.dayCondition();
    in.previousReview = ReviewLearning::latestBefore(in.now, day.dayReviews.records(), UserCalendar::current());
    // Built once and asked below for the routines and for each open task, instead of reading the
    // past days again per task.
    const LearningInsights::EstimateHistory history = LearningInsights::EstimateHistory::fromContext(day.context,
                                                                                                     in.now);
    in.routineEstimates = history.routineEstimates(day.routines.records());
    // The list in the inputs stays as the day gave it; only the learned estimates are limited to
    // open tasks here. A caller that needs the open tasks has to filter again.
    for (const TaskItem *task : activeTasks(in.tasks)) {
        // A task without a learned estimate gets no entry, so this list can be shorter than the
        // task list and must not be indexed by a task's position.
        if (std::optional<LearningInsights::TaskEstimate> estimate = history.taskEstimate(*task))
            in.taskEstimates.push_back(std::move(*estimate));
    }
    // Items taken into the plan stay in the backlog until the session commits its moves. Without
    // this filter they would still be offered and could be picked a second time.
    const auto &pending = operations.session.planningBacklogMoves().pendingItemIDs;
    for (BacklogItem *item : day.backlogItems.records()) {
        if (!pending.count(item->id()))
            in.backlogItems.push_back(item);
    }
    in.canAddTask = operations.taskEntry.canAddTask();
    return in;
}

std::vector<TaskItem *> activeTasks(const std::vector<TaskItem *> &tasks)
{
    std::vector<TaskItem *> active;
    std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(active),
                 [](const TaskItem *task) { return Projection::isOpen(*task); });
    return active;
}

QList<CalendarBlock> upcomingBlocks(const QList<CalendarBlock> &blocks, const QDateTime &now)
{
    QList<CalendarBlock> upcoming;
    for (const CalendarBlock &block : blocks) {
        // An event already running stays: at 10:00, one from 9:30 to 10:30 is kept, while one that
        // ends at exactly 10:00 is dropped.
        if (!block.isAllDay && block.endDate > now)
            upcoming << block;
    }
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const CalendarBlock &a, const CalendarBlock &b) { return a.startDate < b.startDate; });
    return upcoming;
}

ConditionPicker conditionPicker(DayCondition condition)
{
    ConditionPicker picker;
    // The selected index is the condition's own numeric value, so these labels must stay in the
    // order of the enumerators. conditionAt maps the same positions back and has to change
    // together with them.
    picker.segments = {QStringLiteral("軽め"), QStringLiteral("通常"), QStringLiteral("攻める")};
    picker.selectedIndex = int(condition);
    switch (condition) {
    case DayCondition::light:
        picker.caption = QStringLiteral("今日は余白を多めに取り、候補を絞る日として計画します。");
        break;
    case DayCondition::normal:
        picker.caption = QStringLiteral("いつもの感覚で、見積と終了予定を見ながら整えます。");
        break;
    case DayCondition::ambitious:
        picker.caption = QStringLiteral("少し多めに進めたい日です。着手済みを成果として残しながら進めます。");
        break;
    }
    return picker;
}

// Every index other than 0 and 2 gives the normal condition, including -1 for no selection.
DayCondition conditionAt(int index)
{
    switch (index) {
    case 0: return DayCondition::light;
    case 2: return DayCondition::ambitious;
    default: return DayCondition::normal;
    }
}

// Neither filters nor sorts: the rows come out in the order given, so the caller passes the result
// of upcomingBlocks.
std::vector<CalendarRow> calendarSummary(const QList<CalendarBlock> &upcoming)
{
    const DateFormatter &time = DateFormatter::timeOnly();
    std::vector<CalendarRow> rows;
    rows.reserve(size_t(upcoming.size()));
    for (const CalendarBlock &block : upcoming)
        rows.push_back({time.string(block.startDate), block.title, QStringLiteral("〜 ") + time.string(block.endDate)});
    return rows;
}

QString footerTargetText(const QDateTime &targetEndTime)
{
    return QStringLiteral("終了目標 ") + DateFormatter::timeOnly().string(targetEndTime);
}

// capacityPanel fills in the values by position, so changing the order here means changing the
// indexes there too.
std::array<Metric, 3> capacityMetricHeadings()
{
    return {{
        {QStringLiteral("今から使える時間"), QStringLiteral("hourglass"), {}},
        {QStringLiteral("タスクの見積"), QStringLiteral("checklist"), {}},
        {QStringLiteral("予測終了"), QStringLiteral("flag.checkered"), {}},
    }};
}

// Projects the day once and takes the three metric values and the margin from that one result, so
// the pill agrees with the numbers shown beside it.
CapacityPanel capacityPanel(const QDateTime &now, const QDateTime &targetEndTime,
                            const std::vector<TaskItem *> &activeTasks, const QList<CalendarBlock> &calendarBlocks)
{
    const Projection::PlanningCapacity capacity = Projection::planningCapacity(now, targetEndTime, activeTasks,
                                                                               calendarBlocks);
    CapacityPanel panel;
    panel.metrics = capacityMetricHeadings();
    panel.metrics[0].value = minutesText(capacity.availableMinutes);
    panel.metrics[1].value = minutesText(capacity.taskMinutes);
    panel.metrics[2].value = DateFormatter::timeOnly().string(capacity.projectedEndTime);
    panel.margin = capacity.availableMinutes - capacity.taskMinutes;
    // A margin of 0 still counts as fitting. With 120 minutes available, 120 minutes of tasks give
    // 0 and the green pill; 150 minutes give -30, which the amber pill shows as 30, because its
    // wording already says that the plan is over.
    if (panel.margin >= 0) {
        panel.pillTitle = QStringLiteral("あと") + minutesText(panel.margin) + QStringLiteral("調整できます");
        panel.pillColor = ThemeColor::green;
        panel.pillSymbol = QStringLiteral("leaf");
    } else {
        panel.pillTitle = minutesText(-panel.margin) + QStringLiteral("ぶん整えると収まります");
        panel.pillColor = ThemeColor::amber;
        panel.pillSymbol = QStringLiteral("slider.horizontal.3");
    }
    return panel;
}

// The two tests are independent. Five tasks with a margin of -20 set both messages, the second one
// naming 20 minutes; three tasks with a margin of 0 set neither, and isEmpty is then true.
MorningPlanningGuidance MorningPlanningGuidance::make(qint64 taskCount, qint64 adjustmentMinutes)
{
    MorningPlanningGuidance guidance;
    if (taskCount >= 4) {
        guidance.taskCountMessage =
            QStringLiteral("今日の候補が%1件あります。まずは3件程度から始め、必要になったら追加しても大丈夫です。")
                .arg(taskCount);
    }
    if (adjustmentMinutes < 0) {
        guidance.capacityMessage = QStringLiteral(
                                       "使える時間を%1分ほど超える見込みです。今日から外す必要はありませんが、"
                                       "順番や見積を少し整えると始めやすくなります。")
                                       .arg(-adjustmentMinutes);
    }
    return guidance;
}

std::vector<TaskItem *> MorningPlanningGuidance::carriedFromPreviousPlan(const std::vector<TaskItem *> &tasks)
{
    std::vector<TaskItem *> carried;
    for (TaskItem *task : tasks) {
        // The start is tested beside the status, so a task that is still marked planned but has
        // been started is left out.
        if (!task->isDeleted() && task->source() == TaskSource::carryOver && task->status() == TaskStatus::planned
            && !task->hasStarted())
            carried.push_back(task);
    }
    return carried;
}

std::optional<PreviousLogPanel> previousLogPanel(const std::vector<TaskItem *> &activeTasks,
                                                 const std::optional<ReviewLearningSummary> &previousReview,
                                                 const UserCalendar &calendar)
{
    const std::vector<TaskItem *> candidates = MorningPlanningGuidance::carriedFromPreviousPlan(activeTasks);
    // Either part is enough for a panel: a review without candidates gives a summary and no rows,
    // and candidates without a review give rows and no summary.
    if (!previousReview && candidates.empty())
        return std::nullopt;
    PreviousLogPanel panel;
    if (previousReview) {
        // Positive when the work took longer than estimated: 75 actual against 60 estimated
        // minutes gives 15 and the amber colour. An exact match or a shorter time keeps the
        // secondary colour.
        const qint64 difference = previousReview->totalActualMinutes - previousReview->totalEstimatedMinutes;
        panel.summary = PreviousLogSummary{
            QStringLiteral("先送り %1件").arg(previousReview->postponedCount),
            QStringLiteral("差異 ") + minutesText(difference),
            difference > 0 ? ThemeColor::amber : ThemeColor::secondaryText,
            QStringLiteral("前回 ") + ReviewLearning::dayText(previousReview->date, calendar),
        };
    }
    for (const TaskItem *task : candidates) {
        // Candidates beyond the limit are dropped without a count. They are worked out afresh on
        // each call, so the fifth moves up once one of the first four no longer qualifies.
        if (qsizetype(panel.rows.size()) == kPreviousLogRowLimit)
            break;
        // The three names built from this prefix follow the order of CarriedAction, and must keep
        // it for a button's position to match its action.
        const QString quoted = u'「' + task->title() + QStringLiteral("」を");
        panel.rows.push_back({task->id(),
                              task->title(),
                              QStringLiteral("見積 ") + minutesText(task->estimatedMinutes())
                                  + QStringLiteral("。今日やるならこのまま残します。"),
                              {quoted + QStringLiteral("明日へ"), quoted + QStringLiteral("今日から外す"),
                               quoted + QStringLiteral("バックログへ")}});
    }
    return panel;
}

std::optional<BacklogPanel> backlogPanel(const std::vector<BacklogItem *> &items)
{
    if (items.empty())
        return std::nullopt;
    BacklogPanel panel;
    for (const BacklogItem *item : items) {
        if (qsizetype(panel.rows.size()) == kBacklogRowLimit)
            break;
        // The note is trimmed before the test, so one made up of spaces alone does not count as a
        // note.
        panel.rows.push_back({item->id(), item->title(),
                              QStringLiteral("見積 ") + minutesText(item->estimatedMinutes()),
                              !trimmedText(item->note()).isEmpty(), item->title() + QStringLiteral("を今日へ追加")});
    }
    // Five items give three rows and a text naming the other 2; exactly three items give no text.
    if (qsizetype(items.size()) > kBacklogRowLimit) {
        panel.moreText = QStringLiteral("ほか%1件はバックログ画面で確認できます。")
                             .arg(qsizetype(items.size()) - kBacklogRowLimit);
    }
    return panel;
}

QString sourceLabel(TaskSource source)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // source added later. The return after the switch covers a value outside the enumerators.
    switch (source) {
    case TaskSource::planned: return QStringLiteral("予定");
    case TaskSource::routine: return QStringLiteral("ルーチン");
    case TaskSource::interruption: return QStringLiteral("割り込み");
    case TaskSource::carryOver: return QStringLiteral("繰り越し");
    case TaskSource::calendar: return QStringLiteral("Calendar");
    }
    return QStringLiteral("予定");
}

// Positions and move flags come from the place in the given list, not from the stored sort order.
// Of three tasks, the first can only move down, the last only up and the middle one both ways; a
// single task can do neither.
std::vector<TaskRow> taskRows(const std::vector<TaskItem *> &activeTasks)
{
    std::vector<TaskRow> rows;
    const qsizetype count = qsizetype(activeTasks.size());
    for (qsizetype i = 0; i < count; ++i) {
        const TaskItem *task = activeTasks[size_t(i)];
        const TaskSource source = task->source();
        rows.push_back({task->id(), QString::number(i + 1), task->title(), sourceLabel(source),
                        task->estimatedMinutes(), source != TaskSource::calendar, i > 0, i < count - 1});
    }
    return rows;
}

} // namespace PlanningSheet
