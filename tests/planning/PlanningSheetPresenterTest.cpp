// The planning sheet's sections as values: the shared lists, the capacity panel and its guidance,
// the previous-log and backlog candidates, the calendar summary and the task rows.

#include "planning/PlanningSheetPresenter.h"

#include "model/BacklogItem.h"
#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PlanningSheet;

namespace {

// Filled by position in braces, so the field order is part of each test table: a title and an
// estimate are required, and whatever is left out falls back to a planned, unstarted, undeleted
// task. Inserting a field in the middle would shift the values of the longer rows.
struct TaskSpec
{
    const char *title;
    qint64 estimate;
    TaskSource source = TaskSource::planned;
    // Kept as raw text rather than an enum so a test can also feed in a status the program doesn't
    // know, such as "somethingElse".
    const char *status = "planned";
    bool started = false;
    bool deleted = false;
};

// Tasks owned by the test, in the given order.
class Tasks
{
public:
    Tasks(const std::vector<TaskSpec> &specs, const QDateTime &day)
    {
        for (const TaskSpec &spec : specs) {
            // The last argument is the number of tasks already owned, read before this one is
            // added, so the tasks get 0, 1, 2 and so on in the order of the specs.
            auto task = std::make_unique<TaskItem>(QString::fromUtf8(spec.title), spec.estimate, day, spec.source,
                                                   double(m_owned.size()));
            task->setStatusRaw(QString::fromUtf8(spec.status));
            task->setHasStarted(spec.started);
            if (spec.deleted)
                task->softDelete(day);
            // The plain pointer has to be taken before the move on the next line, which leaves
            // `task` null.
            m_list.push_back(task.get());
            m_owned.push_back(std::move(task));
        }
    }
    const std::vector<TaskItem *> &list() const { return m_list; }

private:
    // Owns the tasks that `m_list` points at. Each task sits in its own heap allocation, so the
    // pointers stay valid when this vector grows, but a list passed to the presenter is usable
    // only while its Tasks object lives.
    std::vector<std::unique_ptr<TaskItem>> m_owned;
    std::vector<TaskItem *> m_list;
};

// Reduces a result to its titles, so one comparison checks which tasks were kept and in what
// order.
QStringList titles(const std::vector<TaskItem *> &tasks)
{
    QStringList list;
    for (const TaskItem *task : tasks)
        list << task->title();
    return list;
}

CalendarBlock block(const QString &id, const QString &title, const QDateTime &start, const QDateTime &end,
                    bool allDay = false)
{
    CalendarBlock b;
    b.id = id;
    b.title = title;
    b.startDate = start;
    b.endDate = end;
    b.isAllDay = allDay;
    return b;
}

class PlanningSheetPresenterTest : public ::testing::Test
{
public:
    // GoogleTest builds a new fixture for each test, so this is constructed before the test body
    // runs and destroyed after it. Expected clock times and dates in the tests are written as
    // Tokyo values.
    ScopedUserCalendar calendar{kTokyo, 2};
};

} // namespace

TEST_F(PlanningSheetPresenterTest, ActiveTasksDropCompletedAndAdjustedButKeepUnknownStatuses)
{
    // The four dropped statuses each get a row of their own. The paused and unknown ones must
    // survive, so a filter that accepted only "planned" would fail here.
    Tasks tasks({{"a", 10},
                 {"done", 10, TaskSource::planned, "completed"},
                 {"paused", 10, TaskSource::planned, "paused"},
                 {"tomorrow", 10, TaskSource::planned, "carriedOver"},
                 {"removed", 10, TaskSource::planned, "removedFromToday"},
                 {"closed", 10, TaskSource::planned, "closedToday"},
                 {"odd", 10, TaskSource::planned, "somethingElse"}},
                tokyoAt(9));
    EXPECT_EQ(titles(activeTasks(tasks.list())), (QStringList{"a", "paused", "odd"}));
}

TEST_F(PlanningSheetPresenterTest, UpcomingBlocksEndAfterNowAreTimedAndKeepTheirOrderOnEqualStarts)
{
    const QDateTime now = tokyoAt(10);
    // Deliberately out of start order, with the id "x" used three times. One block ends exactly at
    // `now`, which counts as over, while "running" ends one second later and is kept.
    const QList<CalendarBlock> blocks{
        block("x", "late", tokyoAt(15), tokyoAt(16)),
        block("ended", "ends now", tokyoAt(9), now),
        block("x", "second at 13", tokyoAt(13), tokyoAt(13, 30)),
        block("y", "all day", tokyoAt(0), tokyoOn(15, 0), true),
        block("x", "third at 13", tokyoAt(13), tokyoAt(14)),
        block("z", "running", tokyoAt(9, 30), now.addSecs(1)),
    };
    QStringList shown;
    for (const CalendarBlock &b : upcomingBlocks(blocks, now))
        shown << b.title;
    // Equal ids are all listed; the event ending a second after now still counts.
    EXPECT_EQ(shown, (QStringList{"running", "second at 13", "third at 13", "late"}));

    const std::vector<CalendarRow> rows = calendarSummary(upcomingBlocks(blocks, now));
    ASSERT_EQ(rows.size(), 4u);
    // "running" really ends at 10:00:01; the row shows hours and minutes only, so the extra second
    // disappears from the text.
    EXPECT_EQ(rows[0], (CalendarRow{"9:30", "running", "〜 10:00"}));
    EXPECT_EQ(rows[3], (CalendarRow{"15:00", "late", "〜 16:00"}));
}

TEST_F(PlanningSheetPresenterTest, ConditionPickerCaptionsAndFooter)
{
    const struct
    {
        DayCondition condition;
        int index;
        const char *caption;
    } cases[] = {
        {DayCondition::light, 0, "今日は余白を多めに取り、候補を絞る日として計画します。"},
        {DayCondition::normal, 1, "いつもの感覚で、見積と終了予定を見ながら整えます。"},
        {DayCondition::ambitious, 2, "少し多めに進めたい日です。着手済みを成果として残しながら進めます。"},
    };
    for (const auto &c : cases) {
        const ConditionPicker picker = conditionPicker(c.condition);
        EXPECT_EQ(picker.segments, (QStringList{"軽め", "通常", "攻める"}));
        EXPECT_EQ(picker.selectedIndex, c.index);
        EXPECT_EQ(s(picker.caption), c.caption);
        // Checks the way back as well: the index selected for a condition must lead to that same
        // condition again, so the two mappings have to change together.
        EXPECT_EQ(conditionAt(c.index), c.condition);
    }
    EXPECT_EQ(s(footerTargetText(tokyoAt(18))), "終了目標 18:00");
    // Minutes are padded to two digits but hours are not: five past nine reads 9:05.
    EXPECT_EQ(s(footerTargetText(tokyoAt(9, 5))), "終了目標 9:05");
}

TEST_F(PlanningSheetPresenterTest, CapacityPillAndGuidanceFollowTheMargin)
{
    // From 9:00 to an 18:00 target there are 540 minutes.
    const struct
    {
        std::vector<qint64> estimates;
        qint64 margin;
        const char *pill;
        ThemeColor color;
        const char *symbol;
        const char *taskCountMessage;
        const char *capacityMessage;
    } cases[] = {
        {{180, 180, 180}, 0, "あと0分調整できます", ThemeColor::green, "leaf", nullptr, nullptr},
        {{300, 330},
         -90,
         "1時間30分ぶん整えると収まります",
         ThemeColor::amber,
         "slider.horizontal.3",
         nullptr,
         "使える時間を90分ほど超える見込みです。今日から外す必要はありませんが、順番や見積を少し整えると始めやすくなり"
         "ます。"},
        {{400, 65}, 75, "あと1時間15分調整できます", ThemeColor::green, "leaf", nullptr, nullptr},
        {{30, 30, 30, 30},
         420,
         "あと7時間調整できます",
         ThemeColor::green,
         "leaf",
         "今日の候補が4件あります。まずは3件程度から始め、必要になったら追加しても大丈夫です。",
         nullptr},
        {{200, 200, 100, 100},
         -60,
         "1時間ぶん整えると収まります",
         ThemeColor::amber,
         "slider.horizontal.3",
         "今日の候補が4件あります。まずは3件程度から始め、必要になったら追加しても大丈夫です。",
         "使える時間を60分ほど超える見込みです。今日から外す必要はありませんが、順番や見積を少し整えると始めやすくなり"
         "ます。"},
    };
    for (const auto &c : cases) {
        std::vector<TaskSpec> specs;
        for (qint64 estimate : c.estimates)
            specs.push_back({"t", estimate});
        Tasks tasks(specs, tokyoAt(9));
        const CapacityPanel panel = capacityPanel(tokyoAt(9), tokyoAt(18), tasks.list(), {});
        // Adds the row's pill text to any failure below, which tells the table rows apart.
        SCOPED_TRACE(c.pill);
        EXPECT_EQ(panel.margin, c.margin);
        EXPECT_EQ(s(panel.pillTitle), c.pill);
        EXPECT_EQ(panel.pillColor, c.color);
        EXPECT_EQ(s(panel.pillSymbol), c.symbol);
        // With no events the available time depends only on the start and the target, so it is
        // nine hours whatever the estimates add up to.
        EXPECT_EQ(s(panel.metrics[0].value), "9時間");
        // Takes its margin from the panel just built, so the guidance is checked against the
        // presenter's own result and not a second calculation.
        const MorningPlanningGuidance guidance = MorningPlanningGuidance::make(qint64(c.estimates.size()),
                                                                               panel.margin);
        EXPECT_EQ(guidance.taskCountMessage.has_value(), c.taskCountMessage != nullptr);
        if (c.taskCountMessage) {
            EXPECT_EQ(s(*guidance.taskCountMessage), c.taskCountMessage);
        }
        EXPECT_EQ(guidance.capacityMessage.has_value(), c.capacityMessage != nullptr);
        if (c.capacityMessage) {
            EXPECT_EQ(s(*guidance.capacityMessage), c.capacityMessage);
        }
        EXPECT_EQ(guidance.isEmpty(), !c.taskCountMessage && !c.capacityMessage);
    }
}

TEST_F(PlanningSheetPresenterTest, CapacityAroundEventsAndAProjectedEndAfterMidnight)
{
    Tasks tasks({{"a", 60}, {"b", 40}, {"done", 30, TaskSource::planned, "completed"}}, tokyoAt(9));
    // The open estimates are 60 + 40 = 100 minutes, so work begun at 23:00 ends at 0:40. The
    // projected end runs past both the target and midnight, and its text carries no mark for the
    // next day.
    const CapacityPanel late = capacityPanel(tokyoAt(23), tokyoAt(23, 59), tasks.list(), {});
    EXPECT_EQ(s(late.metrics[0].title), "今から使える時間");
    EXPECT_EQ(s(late.metrics[1].title), "タスクの見積");
    EXPECT_EQ(s(late.metrics[1].value), "1時間40分"); // the completed task does not count
    EXPECT_EQ(s(late.metrics[2].title), "予測終了");
    EXPECT_EQ(s(late.metrics[2].value), "0:40");

    // An hour-long event inside the span takes its minutes from the time left and pushes the end.
    const CapacityPanel withEvent = capacityPanel(tokyoAt(9), tokyoAt(18), tasks.list(),
                                                  {block("m", "会議", tokyoAt(9, 30), tokyoAt(10, 30))});
    EXPECT_EQ(s(withEvent.metrics[0].value), "8時間");
    EXPECT_EQ(s(withEvent.metrics[2].value), "11:40");
    EXPECT_EQ(withEvent.margin, 480 - 100);
}

TEST_F(PlanningSheetPresenterTest, CarriedFromPreviousPlanKeepsUntouchedCarryOversInOrder)
{
    // Each rejected row breaks a single condition: source, started flag, status or deletion.
    // Paused tasks are dropped here although `activeTasks` keeps them, while an unknown status
    // passes both filters.
    Tasks tasks({{"c1", 25, TaskSource::carryOver},
                 {"planned", 25},
                 {"started", 25, TaskSource::carryOver, "planned", true},
                 {"paused", 25, TaskSource::carryOver, "paused"},
                 {"removed", 25, TaskSource::carryOver, "removedFromToday"},
                 {"deleted", 25, TaskSource::carryOver, "planned", false, true},
                 {"c2", 90, TaskSource::carryOver},
                 {"odd status", 25, TaskSource::carryOver, "whatever"}},
                tokyoAt(9));
    EXPECT_EQ(titles(MorningPlanningGuidance::carriedFromPreviousPlan(tasks.list())),
              (QStringList{"c1", "c2", "odd status"}));
}

TEST_F(PlanningSheetPresenterTest, PreviousLogPanelPresenceSummaryAndFourRows)
{
    // A planned task is not a carry-over, so with no review either there is nothing to show and
    // the panel itself is absent.
    Tasks none({{"planned", 25}}, tokyoAt(9));
    EXPECT_FALSE(previousLogPanel(none.list(), std::nullopt, UserCalendar::current()));

    const struct
    {
        qint64 estimated;
        qint64 actual;
        const char *difference;
        ThemeColor color;
    } differences[] = {
        {60, 75, "差異 15分", ThemeColor::amber},
        {60, 50, "差異 -10分", ThemeColor::secondaryText},
        {60, 60, "差異 0分", ThemeColor::secondaryText},
    };
    for (const auto &d : differences) {
        DayReview review(tokyoOn(5, 0), QString(), 2, d.estimated, d.actual, QString());
        // The same list without carry-overs now yields a panel, so a review summary is enough on
        // its own to make it appear.
        const auto panel = previousLogPanel(none.list(), ReviewLearningSummary(review), UserCalendar::current());
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->summary);
        EXPECT_EQ(s(panel->summary->postponed), "先送り 2件");
        EXPECT_EQ(s(panel->summary->difference), d.difference);
        EXPECT_EQ(panel->summary->differenceColor, d.color);
        EXPECT_EQ(s(panel->summary->day), "前回 12月5日");
        EXPECT_TRUE(panel->rows.empty()); // the sheet then says nothing came back
    }

    // Six carried tasks, no review: four rows in list order, nothing counts the other two.
    std::vector<TaskSpec> specs;
    const char *names[] = {"c1", "c2", "c3", "c4", "c5", "c6"};
    for (const char *name : names)
        specs.push_back({name, 90, TaskSource::carryOver});
    Tasks six(specs, tokyoAt(9));
    const auto panel = previousLogPanel(six.list(), std::nullopt, UserCalendar::current());
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->summary);
    // Fatal on purpose, since the checks below index up to row 3.
    ASSERT_EQ(panel->rows.size(), 4u);
    EXPECT_EQ(s(panel->rows[0].title), "c1");
    EXPECT_EQ(s(panel->rows[3].title), "c4");
    EXPECT_EQ(s(panel->rows[0].detail), "見積 1時間30分。今日やるならこのまま残します。");
    // The id links a row back to its task, which a title could not do reliably when two tasks
    // share one.
    EXPECT_EQ(panel->rows[0].id, six.list()[0]->id());
    // Every row has the same three buttons; each is named after the task it acts on.
    EXPECT_EQ(panel->rows[1].actionNames,
              (std::array<QString, 3>{QStringLiteral("「c2」を明日へ"), QStringLiteral("「c2」を今日から外す"),
                                      QStringLiteral("「c2」をバックログへ")}));
}

TEST_F(PlanningSheetPresenterTest, BacklogPanelShowsThreeItemsACountAndTheNoteMarker)
{
    // Collects the items from all calls of the lambda below and keeps them alive to the end of the
    // test, since the lists it returns hold plain pointers.
    std::vector<std::unique_ptr<BacklogItem>> owned;
    const auto items = [&](const std::vector<std::pair<const char *, const char *>> &specs, qint64 estimate) {
        std::vector<BacklogItem *> list;
        for (const auto &[title, note] : specs) {
            owned.push_back(std::make_unique<BacklogItem>(QString::fromUtf8(title), QString::fromUtf8(note), QString(),
                                                          estimate, std::nullopt, QList<QUuid>{}));
            list.push_back(owned.back().get());
        }
        return list;
    };
    EXPECT_FALSE(backlogPanel({}));

    // Exactly three items is the boundary: all are shown and there is no text about further ones.
    const auto three = backlogPanel(items({{"a", ""}, {"b", " \n\t　"}, {"c", " x "}}, 90));
    ASSERT_TRUE(three);
    ASSERT_EQ(three->rows.size(), 3u);
    EXPECT_FALSE(three->moreText);
    EXPECT_FALSE(three->rows[0].hasNote);
    EXPECT_FALSE(three->rows[1].hasNote); // blank after trimming, the ideographic space included
    EXPECT_TRUE(three->rows[2].hasNote);
    EXPECT_EQ(s(three->rows[0].estimate), "見積 1時間30分");
    EXPECT_EQ(s(three->rows[0].addAccessibleName), "aを今日へ追加");

    // The number in the text is the count less the three visible rows, so 4 items give 1 and 10
    // give 7.
    const struct
    {
        int count;
        const char *more;
    } counts[] = {{4, "ほか1件はバックログ画面で確認できます。"},
                  {5, "ほか2件はバックログ画面で確認できます。"},
                  {10, "ほか7件はバックログ画面で確認できます。"}};
    for (const auto &c : counts) {
        std::vector<std::pair<const char *, const char *>> specs;
        // Ten names, matching the largest count in the table; a higher count needs more entries
        // here.
        const char *letters[] = {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"};
        for (int i = 0; i < c.count; ++i)
            specs.push_back({letters[i], ""});
        const auto panel = backlogPanel(items(specs, 25));
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->rows.size(), 3u);
        EXPECT_EQ(s(panel->rows[0].title), "i0");
        EXPECT_EQ(s(panel->rows[2].title), "i2");
        EXPECT_EQ(s(panel->rows[0].estimate), "見積 25分");
        ASSERT_TRUE(panel->moreText);
        EXPECT_EQ(s(*panel->moreText), c.more);
    }
}

TEST_F(PlanningSheetPresenterTest, TaskRowsNumberFromOneLabelTheSourceAndGateTheMoves)
{
    // One task for each source, in the same order as `labels` below; the calendar task must stay
    // last because the loop refers to it as index 4.
    Tasks tasks({{"plan", 25},
                 {"routine", 15, TaskSource::routine},
                 {"interrupt", 5, TaskSource::interruption},
                 {"carry", 30, TaskSource::carryOver},
                 {"event", 60, TaskSource::calendar}},
                tokyoAt(9));
    const std::vector<TaskRow> rows = taskRows(tasks.list());
    ASSERT_EQ(rows.size(), 5u);
    const char *labels[] = {"予定", "ルーチン", "割り込み", "繰り越し", "Calendar"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].position, QString::number(i + 1));
        EXPECT_EQ(s(rows[i].sourceLabel), labels[i]);
        // The first row can't move up and the last, index 4 of five, can't move down.
        EXPECT_EQ(rows[i].canMoveUp, i > 0);
        EXPECT_EQ(rows[i].canMoveDown, i < 4);
        EXPECT_EQ(rows[i].estimateEditable, i != 4) << "only the calendar task's estimate is read-only";
    }
    EXPECT_EQ(rows[4].estimate, 60);

    // A lone task is first and last at once, so both moves are closed.
    Tasks one({{"only", 25}}, tokyoAt(9));
    const std::vector<TaskRow> single = taskRows(one.list());
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FALSE(single[0].canMoveUp);
    EXPECT_FALSE(single[0].canMoveDown);
}
