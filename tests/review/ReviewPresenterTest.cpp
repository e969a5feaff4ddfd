/*
 * Checks the functions that turn a day's tasks into review figures, decisions, rows and logs, and
 * then a ReviewSession working on the engine fixture's root. The function tests build tasks in
 * memory with Day and compare results with tables of cases: figures feeds both metrics and
 * closingSummary, and the decisions expected of seedActions are passed on to remainingRows. The
 * session test follows one life cycle in order: seed, edit, a refused save, the start of the day,
 * then a save whose stored records are read back.
 */
#include "review/ReviewPresenter.h"
#include "review/ReviewSession.h"

#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/UserCalendar.h"
#include "support/EngineFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace ReviewPresenter;

namespace {

// A few standalone tasks of one day, described by what the figures read.
struct TaskSpec
{
    const char *source;
    const char *status;
    bool hasStarted;
    qint64 estimate;
    qint64 actual;
};

class Day
{
public:
    // Owns the tasks, while the vector below lends them out as the raw pointers the functions
    // under test take. Each task is a separate heap object, so those pointers stay valid when this
    // vector grows, but not after the Day is gone.
    std::vector<std::unique_ptr<TaskItem>> owned;
    std::vector<TaskItem *> tasks;

    explicit Day(std::initializer_list<TaskSpec> specs = {})
    {
        for (const TaskSpec &s : specs)
            add(s);
    }
    TaskItem *add(const TaskSpec &s, const QString &title = QStringLiteral("t"))
    {
        // The last argument is the number of tasks held before this one is pushed, so tasks get 0,
        // 1, 2 in the order they are added. The source given here is a placeholder that
        // setSourceRaw replaces below.
        owned.push_back(std::make_unique<TaskItem>(title, s.estimate, zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0),
                                                   TaskSource::planned, double(owned.size())));
        TaskItem *task = owned.back().get();
        // The raw setters let a case store text that is no known value, such as "somethingNew" or
        // "Calendar", which the enum could not express.
        task->setSourceRaw(QString::fromUtf8(s.source));
        task->setStatusRaw(QString::fromUtf8(s.status));
        task->setHasStarted(s.hasStarted);
        task->setActualMinutes(s.actual);
        tasks.push_back(task);
        return task;
    }
};

// Flattens the tiles to "title=value", with a trailing "!" when highlighted, so a single list
// comparison covers their number, order, text and highlight. A difference 15 minutes over the
// estimate becomes "差異合計=15分!".
QStringList values(const std::vector<Metric> &metrics)
{
    QStringList out;
    for (const Metric &m : metrics)
        out << m.title + QLatin1Char('=') + m.value + (m.highlight ? QStringLiteral("!") : QString());
    return out;
}

} // namespace

// Matching is exact: a different case or a leading space gives nullopt, and so does empty text.
TEST(ReviewDispositionRaw, AcceptsExactlyTheTwoRawValuesInCaseOrder)
{
    const struct
    {
        const char *raw;
        std::optional<ReviewDisposition> expected;
    } cases[] = {
        {"tomorrow", ReviewDisposition::tomorrow},
        {"closeToday", ReviewDisposition::closeToday},
        {"Tomorrow", std::nullopt},
        {"closetoday", std::nullopt},
        {" tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fromRawValue<ReviewDisposition>(QString::fromUtf8(c.raw)), c.expected) << c.raw;
    const auto all = allCases<ReviewDisposition>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], ReviewDisposition::tomorrow);
    EXPECT_EQ(all[1], ReviewDisposition::closeToday);
    // Round trip: what rawValue writes must be readable by fromRawValue for both cases.
    for (const ReviewDisposition d : all)
        EXPECT_EQ(fromRawValue<ReviewDisposition>(rawValue(d)), d);

    const QUuid id = QUuid::createUuid();
    const ReviewTaskAction a{id, ReviewDisposition::tomorrow, 5, false};
    // Equality has to notice a change in the flag alone or in the id alone, because the seed and
    // session tests compare whole actions.
    EXPECT_NE(a, (ReviewTaskAction{id, ReviewDisposition::tomorrow, 5, true}));
    EXPECT_NE(a, (ReviewTaskAction{QUuid::createUuid(), ReviewDisposition::tomorrow, 5, false}));
}

// A task counts as started by its hasStarted flag and as completed by its status, independently. A
// completed task without the flag therefore adds to the second tile but not to the first.
TEST(ReviewFigures, TilesAndClosingMessageFollowTheDay)
{
    const struct
    {
        // Shown by SCOPED_TRACE, so that a failure tells which case it belongs to.
        const char *name;
        std::vector<TaskSpec> tasks;
        // Calendar tasks stay out of the first five tiles and add a sixth with their time: 60 + 30
        // minutes gives 1時間30分. The difference is actual minus estimate over the other tasks,
        // unstarted and closed ones included: in the mixed case 35 - (60 + 20 + 20 + 10) = -75,
        // shown as -1時間15分.
        QStringList tiles;
        // Follows the started count alone: the check mark from one started task on, otherwise the
        // tray, even when unstarted tasks remain.
        const char *symbol;
        // One of three texts: with a started task it gives the started count and the recorded
        // time, otherwise the number of unstarted tasks, and with neither it says that the state
        // will be saved.
        const char *message;
    } cases[] = {
        {"no tasks",
         {},
         {"着手タスク=0件", "完了タスク=0件", "先送りタスク=0件", "記録時間=0分", "差異合計=0分"},
         "tray.and.arrow.up",
         "今日の状態を保存します。メモは任意なので、このまま閉じられます。"},
        {"only calendar tasks",
         {{"calendar", "planned", false, 60, 0}, {"calendar", "completed", true, 30, 30}},
         {"着手タスク=0件", "完了タスク=0件", "先送りタスク=0件", "記録時間=0分", "差異合計=0分",
          "今日の会議時間=1時間30分"},
         "tray.and.arrow.up",
         "今日の状態を保存します。メモは任意なので、このまま閉じられます。"},
        {"started with unstarted, an unknown status counting as planned",
         {{"planned", "running", true, 60, 35},
          {"routine", "planned", false, 20, 0},
          {"planned", "somethingNew", false, 20, 0},
          {"carryOver", "closedToday", false, 10, 0}},
         {"着手タスク=1件", "完了タスク=0件", "先送りタスク=2件", "記録時間=35分", "差異合計=-1時間15分"},
         "checkmark.circle.fill",
         "1件に着手し、35分の記録があります。残ったものは標準で明日に送ります。"},
        {"paused after starting is started, not postponed",
         {{"planned", "paused", true, 30, 2}},
         {"着手タスク=1件", "完了タスク=0件", "先送りタスク=0件", "記録時間=2分", "差異合計=-28分"},
         "checkmark.circle.fill",
         "1件に着手し、2分の記録があります。残ったものは標準で明日に送ります。"},
        {"completed with hasStarted counts twice",
         {{"planned", "completed", true, 30, 30}, {"planned", "completed", false, 10, 0}},
         {"着手タスク=1件", "完了タスク=2件", "先送りタスク=0件", "記録時間=30分", "差異合計=-10分"},
         "checkmark.circle.fill",
         "1件に着手し、30分の記録があります。残ったものは標準で明日に送ります。"},
        {"only unstarted",
         {{"planned", "planned", false, 10, 0}, {"routine", "planned", false, 10, 0}},
         {"着手タスク=0件", "完了タスク=0件", "先送りタスク=2件", "記録時間=0分", "差異合計=-20分"},
         "tray.and.arrow.up",
         "未着手の2件は標準で明日に送ります。必要なものだけ今日の記録として閉じられます。"},
        {"over the estimate is red",
         {{"planned", "completed", true, 110, 125}},
         {"着手タスク=1件", "完了タスク=1件", "先送りタスク=0件", "記録時間=2時間5分", "差異合計=15分!"},
         "checkmark.circle.fill",
         "1件に着手し、2時間5分の記録があります。残ったものは標準で明日に送ります。"},
        {"under the estimate",
         {{"planned", "paused", true, 120, 90}},
         {"着手タスク=1件", "完了タスク=0件", "先送りタスク=0件", "記録時間=1時間30分", "差異合計=-30分"},
         "checkmark.circle.fill",
         "1件に着手し、1時間30分の記録があります。残ったものは標準で明日に送ります。"},
        {"equal sums",
         {{"planned", "completed", true, 45, 45}},
         {"着手タスク=1件", "完了タスク=1件", "先送りタスク=0件", "記録時間=45分", "差異合計=0分"},
         "checkmark.circle.fill",
         "1件に着手し、45分の記録があります。残ったものは標準で明日に送ります。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        for (const TaskSpec &s : c.tasks)
            day.add(s);
        const Figures f = figures(day.tasks);
        EXPECT_EQ(values(metrics(f)), c.tiles);
        const ClosingSummary summary = closingSummary(f);
        EXPECT_EQ(summary.symbol, QString::fromUtf8(c.symbol));
        // The colour and the title have two forms each, both decided by whether a task was
        // started, so they are derived here instead of being repeated in the table.
        EXPECT_EQ(summary.symbolColor, f.startedCount > 0 ? ThemeColor::green : ThemeColor::blue);
        EXPECT_EQ(summary.title,
                  f.startedCount > 0 ? QStringLiteral("着手した記録を保存します")
                                     : QStringLiteral("今日のプランを明日へつなげます"));
        EXPECT_EQ(summary.message, QString::fromUtf8(c.message));
    }
}

TEST(ReviewFigures, SumsAndTheDifferenceSaturate)
{
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    // The actual minutes are big + big, which has to stop at the largest qint64. A plain signed
    // addition would overflow, which is undefined behaviour in C++.
    Day day{{"planned", "paused", true, -big, big}, {"planned", "paused", true, 0, big}};
    const Figures f = figures(day.tasks);
    EXPECT_EQ(f.recordedMinutes, big);
    const std::vector<Metric> tiles = metrics(f);
    EXPECT_EQ(tiles[4].value, minutesText(big)); // big minus a huge negative stays at the top
    EXPECT_TRUE(tiles[4].highlight);
}

// A decision is seeded unless the task is completed, carried over, removed from today or from the
// calendar. A closed task starts as closeToday and the others as tomorrow, an unknown status
// included.
TEST(ReviewSeed, OneDecisionPerUnfinishedTaskOverEveryStatus)
{
    Day day;
    const struct
    {
        const char *source;
        const char *status;
        qint64 estimate;
        // Empty when the task gets no decision. The third value is the next estimate, which
        // seeding raises to at least 1, so 0 and -5 both become 1. The source is compared with its
        // case, so "Calendar" is treated as an ordinary task.
        std::optional<ReviewTaskAction> expected; // taskID filled below
    } cases[] = {
        {"planned", "planned", 25, ReviewTaskAction{{}, ReviewDisposition::tomorrow, 25, false}},
        {"planned", "running", 40, ReviewTaskAction{{}, ReviewDisposition::tomorrow, 40, false}},
        {"routine", "paused", 15, ReviewTaskAction{{}, ReviewDisposition::tomorrow, 15, false}},
        {"planned", "completed", 30, std::nullopt},
        {"planned", "carriedOver", 30, std::nullopt},
        {"planned", "removedFromToday", 30, std::nullopt},
        {"planned", "closedToday", 30, ReviewTaskAction{{}, ReviewDisposition::closeToday, 30, false}},
        {"planned", "unknownStatus", 10, ReviewTaskAction{{}, ReviewDisposition::tomorrow, 10, false}},
        {"interruption", "planned", 0, ReviewTaskAction{{}, ReviewDisposition::tomorrow, 1, false}},
        {"carryOver", "planned", -5, ReviewTaskAction{{}, ReviewDisposition::tomorrow, 1, false}},
        {"calendar", "planned", 60, std::nullopt},
        {"Calendar", "planned", 60, ReviewTaskAction{{}, ReviewDisposition::tomorrow, 60, false}},
    };
    std::vector<ReviewTaskAction> expected;
    // The expected list grows together with the day, because a task's id exists only once the task
    // is made.
    for (const auto &c : cases) {
        TaskItem *task = day.add({c.source, c.status, false, c.estimate, 0});
        if (c.expected) {
            ReviewTaskAction a = *c.expected;
            a.taskID = task->id();
            expected.push_back(a);
        }
    }
    // Comparing whole vectors also fixes the order: decisions come in the order of the tasks, with
    // the skipped ones leaving no gap.
    EXPECT_EQ(seedActions(day.tasks), expected);

    // The rows follow the tasks' order; the closed task offers only closing, and the routine box
    // shows only for a routine task going to tomorrow.
    day.tasks[2]->setRoutineId(QUuid::createUuid());
    const std::vector<RemainingRow> rows = remainingRows(day.tasks, expected);
    // Stops the test on a mismatch, since the checks below index into both vectors.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].taskID, expected[i].taskID);
    // The first three tasks all have decisions, so row 2 is still task 2, the one just given a
    // routine id. Row 0 goes to tomorrow as well, but its task has no routine.
    EXPECT_TRUE(rows[2].showsRoutineToggle);
    EXPECT_FALSE(rows[0].showsRoutineToggle);
    // Row 3 is the seventh task, closedToday: the three tasks before it were skipped by the
    // seeding. With no way to tomorrow there is no next estimate to ask for, so that field is
    // hidden.
    EXPECT_EQ(rows[3].choices, std::vector<ReviewDisposition>{ReviewDisposition::closeToday});
    EXPECT_FALSE(rows[3].showsEstimate);
    EXPECT_EQ(rows[0].choices,
              (std::vector<ReviewDisposition>{ReviewDisposition::tomorrow, ReviewDisposition::closeToday}));
}

using ReviewSessionOnTheRoot = EngineFixture;

TEST_F(ReviewSessionOnTheRoot, SeedsOnceKeepsEditsAndHandsEverythingOver)
{
    TaskItem *first = addTask(QStringLiteral("first"), 20, 1);
    TaskItem *closed = addTask(QStringLiteral("closed"), 10, 2);
    closed->setStatus(TaskStatus::closedToday);
    ReviewSession session(root->lifecycle());
    session.seed(root->day().todayTasks());
    // The session keeps -3 as it was entered. The lower limit is applied when the day is closed,
    // as the last check of this test shows.
    session.setNextEstimateMinutes(first->id(), -3);
    session.setUpdateRoutine(first->id(), true);
    // Going to closeToday and back must not lose the estimate or the routine flag set just before;
    // the comparison after the second seed checks both.
    session.setDisposition(first->id(), ReviewDisposition::closeToday);
    session.setDisposition(first->id(), ReviewDisposition::tomorrow);
    // A second showing seeds nothing: the edits stay.
    addTask(QStringLiteral("later"), 5, 3);
    session.seed(root->day().todayTasks());
    // Still two although a third task was added in between. As an ASSERT it also guards the
    // dereferences below.
    ASSERT_EQ(session.actions().size(), 2u);
    EXPECT_EQ(*session.action(first->id()), (ReviewTaskAction{first->id(), ReviewDisposition::tomorrow, -3, true}));
    // A task already closed for today cannot be sent to tomorrow.
    session.setDisposition(closed->id(), ReviewDisposition::tomorrow);
    EXPECT_EQ(session.action(closed->id())->disposition, ReviewDisposition::closeToday);
    // An id without a decision changes nothing.
    session.setNextEstimateMinutes(QUuid::createUuid(), 7);
    EXPECT_EQ(session.actions().size(), 2u);

    // The day's close refuses a day that was never started, and nothing is written.
    session.setReviewText(QStringLiteral("  \n"));
    session.setVarianceSummary(QStringLiteral(" 見積 "));
    // A refusal is a false return plus a message. The typed text stays in the session, which the
    // message relies on when it says the notes can be copied.
    EXPECT_FALSE(session.save());
    EXPECT_EQ(session.refusal(),
              QStringLiteral("日付が変わったため、この記録は保存できませんでした。メモはコピーできます。"));
    EXPECT_EQ(session.reviewText(), QStringLiteral("  \n"));
    EXPECT_TRUE(root->day().dayReviews.records().empty());

    // The same session is used again, so the second save must succeed with the notes and decisions
    // kept from the refused one, and clear the refusal.
    startDay();
    EXPECT_TRUE(session.save());
    EXPECT_FALSE(session.refusal());
    // The close got the notes exactly as typed and the decisions: the first task goes to tomorrow
    // with the estimate asked for, which the close raises to its least.
    ASSERT_EQ(root->day().dayReviews.records().size(), 1u);
    const DayReview *review = root->day().dayReviews.records().front();
    EXPECT_EQ(review->reviewText(), QStringLiteral("  \n"));
    EXPECT_EQ(review->varianceSummary(), QStringLiteral(" 見積 "));
    const TaskItem *copy = nullptr;
    // A task sent to tomorrow is found as a separate record that points back to the original by
    // its id. The original keeps its own id, so searching for that would find the wrong task.
    for (TaskItem *t : root->day().tasks.records()) {
        if (t->carriedOverFromTaskId() == first->id())
            copy = t;
    }
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->estimatedMinutes(), 1);
}

TEST(ReviewEstimateField, ReadsAndWritesTheLocalesIntegers)
{
    const QLocale c(QLocale::C);
    const QLocale german(QLocale::German, QLocale::Germany);
    // German groups thousands with a dot, so the same text has to be written and read with one
    // locale.
    EXPECT_EQ(estimateText(1500, german), QStringLiteral("1.500"));
    EXPECT_EQ(parseEstimate(QStringLiteral("1.500"), german), 1500);
    // Zero and negative numbers are parsed, not rejected. Nullopt is kept for text that is no
    // integer: letters, a fraction or nothing at all.
    EXPECT_EQ(parseEstimate(QStringLiteral("0"), c), 0);
    EXPECT_EQ(parseEstimate(QStringLiteral("-5"), c), -5);
    EXPECT_EQ(parseEstimate(QStringLiteral("abc"), c), std::nullopt);
    EXPECT_EQ(parseEstimate(QStringLiteral("2.5"), c), std::nullopt);
    EXPECT_EQ(parseEstimate(QString(), c), std::nullopt);
}

TEST(ReviewLogs, ActualTimesCardsAndEntryLengths)
{
    // Stays in scope for the whole test, since the start and end texts expected below are Tokyo
    // wall-clock times.
    ScopedUserCalendar calendar{"Asia/Tokyo", 2};
    Day day;
    TaskItem *a = day.add({"planned", "paused", true, 90, 0}, QStringLiteral("資料"));
    const struct
    {
        // Below a minute the seconds are shown, from 60 on hours and minutes with the rest
        // dropped: 3725 seconds is 62 minutes and 5 seconds, shown as 1時間2分. With no stored
        // seconds and no minutes the text is 0秒.
        std::optional<qint64> seconds;
        qint64 minutes;
        const char *text;
    } actuals[] = {{59, 0, "59秒"}, {60, 1, "1分"}, {20, 0, "20秒"}, {std::nullopt, 0, "0秒"}, {3725, 62, "1時間2分"}};
    for (const auto &c : actuals) {
        a->setActualSecondsStorage(c.seconds);
        a->setActualMinutes(c.minutes);
        EXPECT_EQ(taskActualText(*a), QString::fromUtf8(c.text)) << c.text;
    }
    // Seconds and minutes disagree on purpose. The card shows the actual time as 20秒, but its
    // difference uses whole minutes: 0 - 90 gives -1時間30分.
    a->setActualSecondsStorage(20);
    a->setActualMinutes(0);
    a->setVarianceComment(QStringLiteral(" "));
    // The meeting gets no card in the task log, yet its time entry is listed in the entry log
    // below.
    TaskItem *meeting = day.add({"calendar", "planned", false, 30, 0}, QStringLiteral("定例"));
    const std::vector<TaskLogCard> cards = taskLog(day.tasks);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].statusText, QStringLiteral("着手済み"));
    EXPECT_EQ(cards[0].statusColor, ThemeColor::amber);
    EXPECT_EQ(cards[0].metricsLine, QStringLiteral("見積 1時間30分  実績 20秒  差異 -1時間30分"));
    EXPECT_EQ(cards[0].comment, QStringLiteral(" "));

    const QDateTime nine = zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0);
    std::vector<std::unique_ptr<TimeEntry>> owned;
    std::vector<TimeEntry *> entries;
    // Adds an entry starting at nine. With seconds or minutes it is ended, the end coming from the
    // seconds if given and otherwise from the minutes; with neither it is left without an end and
    // counts as open.
    const auto entry = [&](const QUuid &task, std::optional<qint64> seconds, qint64 minutes = 0) {
        owned.push_back(std::make_unique<TimeEntry>(task, nine, TimeEntryType::work));
        TimeEntry *e = owned.back().get();
        if (seconds || minutes) {
            e->setEndedAt(nine.addSecs(seconds.value_or(minutes * 60)));
            e->setDurationSecondsStorage(seconds);
            e->setDurationMinutes(minutes);
        }
        entries.push_back(e);
    };
    entry(a->id(), 59);
    entry(a->id(), 60, 1);
    entry(meeting->id(), 3600, 60);
    entry(QUuid::createUuid(), std::nullopt, 2); // minutes only, of a deleted task
    entry(a->id(), std::nullopt);                // open
    // The current time is passed in, so the open entry has a fixed length: 125 seconds, shown as
    // 2分.
    const std::vector<EntryLogRow> rows = entryLog(day.tasks, entries, nine.addSecs(125));
    QStringList shown;
    for (const EntryLogRow &r : rows)
        shown << r.title + QLatin1Char('|') + r.startText + QLatin1Char('|') + r.endText + QLatin1Char('|')
                + r.durationText;
    // Entry lengths are not turned into hours, so an hour reads 60分. Clock times drop the seconds,
    // which is why the 59-second entry starts and ends at 9:00. An entry whose task is not in the
    // list gets the title for deleted tasks.
    EXPECT_EQ(shown,
              (QStringList{"資料|9:00|9:00|59秒", "資料|9:00|9:01|1分", "定例|9:00|10:00|60分",
                           "削除済みタスク|9:00|9:02|2分", "資料|9:00|実行中|2分"}));
    EXPECT_TRUE(rows.back().isOpen);
    // An open entry's length follows the clock, never below zero.
    EXPECT_EQ(entryDurationText(*entries.back(), nine.addSecs(30)), QStringLiteral("30秒"));
    EXPECT_EQ(entryDurationText(*entries.back(), nine.addSecs(-30)), QStringLiteral("0秒"));
}
