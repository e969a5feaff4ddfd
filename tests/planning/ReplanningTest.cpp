// What the Today screen offers when the day no longer fits: the suggestion, the shortening of an
// estimate, and the reasons to replan.

#include "planning/Replanning.h"
#include "planning/ReplanningTriggerSummary.h"
#include "planning/TodayReplanning.h"

#include "support/EngineFixture.h"

#include <limits>

namespace {

// Used both for the times built by tokyo() and for the calendar given to the trigger summary, so
// that noon means the same moment to both.
const char *const kZone = "Asia/Tokyo";

// The date is fixed, so now, target and projected end in the tables differ only by time of day.
QDateTime tokyo(int hour, int minute, int second = 0)
{
    return zonedTime(kZone, 2026, 12, 14, hour, minute, second);
}

// One task of a table row, compactly.
struct TaskRow
{
    // A bare pointer that the row does not own. Literals are fine; generated titles must stay
    // alive until Tasks has copied them.
    const char *title;
    qint64 estimate;
    // Raw text instead of the enum, so a row can also hold a status the program does not know,
    // such as "someday".
    const char *status = "planned";
    bool started = false;
    qint64 actualSeconds = 0;
    TaskSource source = TaskSource::planned;
    bool deleted = false;
};

// Builds real TaskItem objects from table rows, owns them, and lends them out as the list of plain
// pointers that the planning functions take. The pointers are valid only as long as this object
// lives.
class Tasks
{
public:
    explicit Tasks(const std::vector<TaskRow> &rows, const QDateTime &now)
    {
        for (const TaskRow &s : rows) {
            // The last argument is the number of tasks built so far, giving sort orders 0, 1, 2
            // and so on. Row order in a table is therefore the order of the day.
            auto task = std::make_unique<TaskItem>(QString::fromUtf8(s.title), s.estimate, now, s.source,
                                                   double(m_owned.size()));
            task->setStatusRaw(QString::fromUtf8(s.status));
            // Set from the row and not derived from the status, which allows a task that is
            // planned but already started, like "S" in the table below.
            task->setHasStarted(s.started);
            task->setActualSeconds(s.actualSeconds);
            // Starting at now means no running time has passed yet, so a running task with an
            // estimate of 35 still has all 35 minutes left.
            if (QLatin1String(s.status) == QLatin1String("running"))
                task->setStartedAt(now);
            if (s.deleted)
                task->softDelete(now);
            // The pointer is taken before the move empties the unique_ptr. Later growth of m_owned
            // moves only the owners, not the tasks, so the pointers in m_list stay good.
            m_list.push_back(task.get());
            m_owned.push_back(std::move(task));
        }
    }
    const std::vector<TaskItem *> &list() const { return m_list; }

private:
    std::vector<std::unique_ptr<TaskItem>> m_owned;
    // Points into m_owned in the same order. Deleted tasks are in it too, so the code under test
    // has to leave them out itself.
    std::vector<TaskItem *> m_list;
};

// Writes candidates as title plus remaining minutes, for example "C20 A30", so a single comparison
// covers the choice, the minutes and the order. No candidates give an empty string.
QString candidateText(const Replanning::Suggestion &s)
{
    QStringList parts;
    for (const Replanning::Candidate &c : s.candidates)
        parts << c.title + QString::number(c.remainingMinutes);
    return parts.join(u' ');
}

} // namespace

TEST(ReplanningSuggestion, WalksFromTheEndOverUnstartedPlannedTasksUntilTheDayFits)
{
    const QDateTime now = tokyo(9, 0);
    // A 30, B running with 35 left, C 20: the day ends at 10:25.
    const std::vector<TaskRow> abc{{"A", 30}, {"B", 35, "running"}, {"C", 20}};
    // Copies the base day and appends the extra tasks, which puts them at the end, where the
    // search for candidates begins.
    auto with = [&abc](std::vector<TaskRow> more) {
        std::vector<TaskRow> all = abc;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Case
    {
        const char *name;
        std::vector<TaskRow> tasks;
        QDateTime target;
        bool expected;
        // The fields from here on have defaults because a case that expects no suggestion never
        // reads them.
        const char *candidates = "";
        QDateTime adjusted = {};
        qint64 overrun = 0;
    };
    // Against 10:00 the day is 25 minutes over. C leaves first and gives 10:05, still late; B is
    // running and is passed over; A leaves and gives 9:35. Against 10:24:30 the day is 30 seconds
    // over: that is 0 whole minutes, yet C is proposed. A 30 minute meeting at the end moves the
    // day to 10:55, and sending it alone brings back 10:25.
    const std::vector<Case> cases{
        {"A, B, C 25 minutes over", abc, tokyo(10, 0), true, "C20 A30", tokyo(9, 35), 25},
        {"an exact fit", abc, tokyo(10, 25), false},
        {"under a minute over", abc, tokyo(10, 24, 30), true, "C20", tokyo(10, 5), 0},
        {"deleted and sent-away tasks",
         with({{"deleted", 60, "planned", false, 0, TaskSource::planned, true},
               {"sent", 60, "carriedOver"},
               {"done", 60, "completed", true}}),
         tokyo(10, 0), true, "C20 A30", tokyo(9, 35), 25},
        {"a task that ran under a minute",
         {{"A", 30}, {"short", 20, "planned", false, 40}},
         tokyo(9, 30),
         true,
         "short20",
         tokyo(9, 30),
         20},
        {"an unknown status counts as planned",
         {{"A", 30}, {"odd", 20, "someday"}},
         tokyo(9, 30),
         true,
         "odd20",
         tokyo(9, 30),
         20},
        {"no cap: everything, still late", abc, tokyo(9, 10), true, "C20 A30", tokyo(9, 35), 75},
        {"nothing to move",
         {{"P", 60, "paused", true}, {"S", 60, "planned", true}},
         tokyo(9, 30),
         true,
         "",
         tokyo(11, 0),
         90},
        {"a calendar task last is proposed first", with({{"meeting", 30, "planned", false, 0, TaskSource::calendar}}),
         tokyo(10, 25), true, "meeting30", tokyo(10, 25), 30},
        {"an ended calendar task last is not", with({{"meeting", 30, "completed", false, 0, TaskSource::calendar}}),
         tokyo(10, 0), true, "C20 A30", tokyo(9, 35), 25},
    };
    for (const Case &c : cases) {
        const Tasks tasks(c.tasks, now);
        const auto suggestion = Replanning::suggestion(now, c.target, tasks.list(), {});
        // Stops the test on a mismatch, since the checks below read the suggestion.
        ASSERT_EQ(suggestion.has_value(), c.expected) << c.name;
        if (!suggestion)
            continue;
        EXPECT_EQ(candidateText(*suggestion), QString::fromUtf8(c.candidates)) << c.name;
        EXPECT_EQ(suggestion->targetEndTime, c.target) << c.name;
        EXPECT_EQ(suggestion->adjustedProjectedEndTime, c.adjusted) << c.name;
        EXPECT_EQ(suggestion->overrunMinutes(), c.overrun) << c.name;
        for (const Replanning::Candidate &candidate : suggestion->candidates) {
            // The title is enough to tell them apart, because the only calendar tasks in the table
            // are called "meeting".
            const bool calendar = candidate.title == u"meeting";
            EXPECT_EQ(candidate.isCalendarTask, calendar) << c.name;
            // A calendar task can be a candidate, but it is offered neither the backlog nor a
            // shorter estimate.
            EXPECT_EQ(candidate.offersMoveToBacklog(), !calendar) << c.name;
            EXPECT_EQ(candidate.offersShortening(), !calendar) << c.name;
        }
    }
}

TEST(ReplanningSuggestion, ADayOfManyTasksProposesJustAsManyAsItNeeds)
{
    // 300 tasks of 15 minutes from 9:00, every tenth one started: the day ends 75 hours later. The
    // unstarted ones from the last are proposed until the rest ends by the target.
    const QDateTime now = tokyo(9, 0);
    // TaskRow keeps only pointers to these texts, so this vector must live until the Tasks
    // constructor has turned them into QStrings.
    std::vector<QByteArray> titles;
    for (int i = 0; i < 300; ++i)
        titles.push_back("t" + QByteArray::number(i));
    std::vector<TaskRow> rows;
    // Indices 0, 10, 20 up to 290 count as started, which makes 30 tasks that can never be
    // proposed.
    for (int i = 0; i < 300; ++i)
        rows.push_back({titles[size_t(i)].constData(), 15, "planned", i % 10 == 0});
    const Tasks tasks(rows, now);
    // From 9:00 to 18:00 there are 540 minutes, room for 36 tasks of 15. With 539 minutes only 35
    // fit, and 35 × 15 = 525 ends at 17:45. With the target at 9:00 everything movable goes, and
    // the 30 started tasks take 450 minutes, until 16:30.
    const struct
    {
        QDateTime target;
        int kept; // tasks left in the day
        QDateTime adjusted;
    } cases[] = {
        {tokyo(18, 0), 36, tokyo(18, 0)},   // exactly the target
        {tokyo(17, 59), 35, tokyo(17, 45)}, // a minute short takes one more
        {tokyo(9, 0), 30, tokyo(16, 30)},   // only the 30 started ones are left: still late
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toString(Qt::ISODate).toStdString());
        const auto suggestion = Replanning::suggestion(now, c.target, tasks.list(), {});
        ASSERT_TRUE(suggestion);
        QStringList expected;
        int left = 300;
        // Works out the expected list on its own: from t299 downwards, skipping each started task,
        // until only the wanted number is left. For 36 kept tasks that means 264 proposals.
        for (int i = 299; i >= 0 && left > c.kept; --i) {
            if (i % 10 != 0) {
                expected << QStringLiteral("t%1").arg(i) + QStringLiteral("15");
                --left;
            }
        }
        EXPECT_EQ(candidateText(*suggestion), expected.join(u' '));
        EXPECT_EQ(suggestion->adjustedProjectedEndTime, c.adjusted);
    }
}

TEST(ReplanningSuggestion, ShortenedEstimates)
{
    // The results fit one rule: the larger of three quarters rounded down and ten minutes less,
    // but at least 1. So 25 gives 18 (not 15), 41 gives 31 (not 30), and the two halves meet at 40
    // with 30. The last two rows guard the arithmetic: three times the largest qint64, or ten less
    // than the smallest, would overflow.
    const std::pair<qint64, qint64> cases[] = {
        {1, 1},
        {3, 2},
        {4, 3},
        {25, 18},
        {40, 30},
        {41, 31},
        {60, 50},
        {2, 1},
        {36, 27},
        {37, 27},
        {0, 1},
        {-20, 1},
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() - 10},
        {std::numeric_limits<qint64>::min(), 1},
    };
    for (const auto &[before, after] : cases)
        EXPECT_EQ(Replanning::shortenedEstimate(before), after) << before;
}

using ShortenForReplanning = EngineFixture;

TEST_F(ShortenForReplanning, ShortensSelectsAndSavesAnUnstartedPlannedTask)
{
    const std::pair<qint64, qint64> cases[] = {{1, 1}, {3, 2}, {4, 3}, {25, 18}, {40, 30}, {41, 31}, {60, 50}};
    // Grows by one with each case; its size supplies the next sort order and, after reopening, the
    // number of tasks to look up.
    std::vector<QUuid> ids;
    for (const auto &[before, after] : cases) {
        TaskItem *task = addTask(QStringLiteral("見積%1").arg(before), before, double(ids.size()));
        // Gives the task an older stamp and then moves the clock, so the updatedAt check below can
        // tell that shortening wrote a new one.
        task->setUpdatedAt(at(14, 8));
        clock.advanceSeconds(1);
        shortenSuggestedTaskEstimate(root->day(), root->listEditing(), task->id());
        EXPECT_EQ(task->estimatedMinutes(), after) << before;
        EXPECT_EQ(task->updatedAt(), clock.current()) << before; // also when 1 stays 1
        EXPECT_EQ(root->day().selectedTaskID(), task->id()) << before;
        ids.push_back(task->id());
    }
    // The tasks are then looked up by title, not through the old pointers. Their values now come
    // from the store, which shows that shortening saves without a further call.
    reopen();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(taskNamed(QStringLiteral("見積%1").arg(cases[i].first))->estimatedMinutes(), cases[i].second);
}

TEST_F(ShortenForReplanning, RefusesWhatDoesNotQualify)
{
    // Each of the next four tasks breaks one condition: its status, its started flag, its source,
    // or being part of today. All have 40 minutes, which would become 30 if the request were
    // accepted.
    TaskItem *paused = addTask(QStringLiteral("一時停止"), 40, 0);
    paused->setStatus(TaskStatus::paused);
    TaskItem *started = addTask(QStringLiteral("着手済み"), 40, 1);
    started->setHasStarted(true);
    TaskItem *calendar = addTask(QStringLiteral("会議"), 40, 2, std::nullopt, TaskSource::calendar);
    TaskItem *removed = addTask(QStringLiteral("外した"), 40, 3);
    removed->setStatus(TaskStatus::removedFromToday);
    TaskItem *planned = addTask(QStringLiteral("未着手"), 40, 4);
    // Stores the setup while saving still works, because the next step makes saves fail.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));

    failSaves(QStringLiteral("disk full")); // any save would show up as the alert
    for (TaskItem *task : {paused, started, calendar, removed})
        shortenEstimateForReplanning(root->day(), root->listEditing(), task);
    // An id that belongs to no task must be ignored as well.
    shortenSuggestedTaskEstimate(root->day(), root->listEditing(), QUuid::createUuid());
    // A review of today with a closing time closes the day. This has to come after the other
    // refusals; on a closed day they would no longer show that each task was refused for its own
    // reason.
    auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
    review->setClosedAt(clock.current());
    root->modelContext().insert(std::move(review));
    // This task would qualify on any open day, so only the closed day can refuse it.
    shortenSuggestedTaskEstimate(root->day(), root->listEditing(), planned->id());
    for (TaskItem *task : {paused, started, calendar, removed, planned})
        EXPECT_EQ(task->estimatedMinutes(), 40) << task->title().toStdString();
    // No alert means that not one of the refused calls even tried to save.
    EXPECT_EQ(windowState->persistenceErrorMessage(), std::nullopt);
}

TEST(ReplanningTriggerSummary, ThresholdsAndSentences)
{
    // The afternoon rule needs a local time of day, and this calendar supplies the zone for it.
    const UserCalendar calendar(QTimeZone(kZone), 2);
    const QDateTime target = tokyo(18, 0);
    struct Case
    {
        const char *name;
        QDateTime now;
        QDateTime projected;
        std::vector<TaskRow> tasks;
        // By position: minutes past the target, tasks over their estimate, interruption minutes,
        // untouched tasks.
        ReplanningTriggerSummary expected;
        // Can be empty although the summary holds numbers: 29 interruption minutes or two
        // untouched tasks are recorded but not spoken of. The sentences begin at 30 minutes and at
        // three tasks.
        QStringList messages;
    };
    // Used one minute before noon and at noon. Before 12:00 the untouched count stays 0, so the
    // number itself depends on the time, not just the sentence.
    const std::vector<TaskRow> fiveUntouched{{"1", 10}, {"2", 10}, {"3", 10}, {"4", 10}, {"5", 10}};
    // A task counts as over from 10 minutes past its estimate: 39 against 30 does not, 40 against
    // 30 does, and an unstarted one does not even at 50 against 5. Interruptions add up across
    // tasks, 20 + 9 = 29, whether started or not. An unknown status counts as untouched; removed,
    // carried over, closed and deleted tasks count nowhere.
    const std::vector<Case> cases{
        {"nothing", tokyo(10, 0), target, {}, {0, 0, 0, 0}, {}},
        {"59 seconds past the target", tokyo(10, 0), tokyo(18, 0, 59), {}, {0, 0, 0, 0}, {}},
        {"75 minutes past the target",
         tokyo(10, 0),
         tokyo(19, 15),
         {},
         {75, 0, 0, 0},
         {QStringLiteral("終了目標より約1時間15分後になる見込みです")}},
        {"before the target", tokyo(10, 0), tokyo(17, 0), {}, {0, 0, 0, 0}, {}},
        {"9 and 10 minutes over",
         tokyo(10, 0),
         target,
         {{"nine", 30, "paused", true, 39 * 60},
          {"ten", 30, "completed", true, 40 * 60},
          {"unstarted", 5, "planned", false, 50 * 60}},
         {0, 1, 0, 0},
         {QStringLiteral("見積を超えたタスクが1件あります")}},
        {"29 minutes of interruptions",
         tokyo(10, 0),
         target,
         {{"i1", 30, "completed", true, 20 * 60, TaskSource::interruption},
          {"i2", 30, "planned", false, 9 * 60, TaskSource::interruption}},
         {0, 0, 29, 0},
         {}},
        {"30 minutes of interruptions",
         tokyo(10, 0),
         target,
         {{"i1", 30, "completed", true, 30 * 60, TaskSource::interruption}},
         {0, 0, 30, 0},
         {QStringLiteral("割り込み時間が30分あります")}},
        {"90 minutes of interruptions",
         tokyo(10, 0),
         target,
         {{"i1", 90, "completed", true, 90 * 60, TaskSource::interruption}},
         {0, 0, 90, 0},
         {QStringLiteral("割り込み時間が1時間30分あります")}},
        {"11:59, five untouched", tokyo(11, 59), target, fiveUntouched, {0, 0, 0, 0}, {}},
        {"12:00, five untouched",
         tokyo(12, 0),
         target,
         fiveUntouched,
         {0, 0, 0, 5},
         {QStringLiteral("午後時点で未着手が5件あります")}},
        {"two untouched", tokyo(15, 0), target, {{"1", 10}, {"2", 10}}, {0, 0, 0, 2}, {}},
        {"three untouched",
         tokyo(15, 0),
         target,
         {{"1", 10}, {"2", 10}, {"3", 10, "someday"}},
         {0, 0, 0, 3},
         {QStringLiteral("午後時点で未着手が3件あります")}},
        {"adjusted and deleted tasks take no part",
         tokyo(15, 0),
         target,
         {{"sent", 10, "carriedOver", true, 60 * 60},
          {"off", 10, "removedFromToday", false, 60 * 60, TaskSource::interruption},
          {"closed", 10, "closedToday"},
          {"deleted", 10, "planned", true, 60 * 60, TaskSource::interruption, true}},
         {0, 0, 0, 0},
         {}},
        {"all four, in order",
         tokyo(13, 0),
         tokyo(18, 5),
         {{"over", 10, "paused", true, 30 * 60},
          {"i", 40, "completed", true, 40 * 60, TaskSource::interruption},
          {"1", 10},
          {"2", 10},
          {"3", 10}},
         {5, 1, 40, 3},
         {QStringLiteral("終了目標より約5分後になる見込みです"), QStringLiteral("見積を超えたタスクが1件あります"),
          QStringLiteral("割り込み時間が40分あります"), QStringLiteral("午後時点で未着手が3件あります")}},
    };
    for (const Case &c : cases) {
        const Tasks tasks(c.tasks, c.now);
        // In the last case 18:05 against 18:00 gives 5, the paused task at 30 of 10 minutes gives
        // 1, the interruption gives 40, and three planned tasks are untouched at 13:00.
        const auto summary = ReplanningTriggerSummary::make(c.now, target, c.projected, tasks.list(), calendar);
        EXPECT_EQ(summary, c.expected) << c.name;
        EXPECT_EQ(summary.messages(), c.messages) << c.name;
    }
}

using TodayReplanningTest = EngineFixture;

TEST_F(TodayReplanningTest, ReadsTodaysTargetOrTheDefaultDayEnd)
{
    // 570 minutes after midnight, which is 9:30. It serves as the target only while today has no
    // plan.
    root->settings().setDefaultDayEndMinutes(9 * 60 + 30);
    addTask(QStringLiteral("資料"), 45, 0);
    TaskItem *interruption = addTask(QStringLiteral("電話"), 30, 1, std::nullopt, TaskSource::interruption);
    interruption->setStatus(TaskStatus::completed);
    // The actual time is in seconds, so this is 35 minutes: past the 30 needed for an interruption
    // sentence, but only 5 over the estimate, so the task does not count as over.
    interruption->setActualSeconds(35 * 60);

    // No plan yet: today at the default day end, 9:30; the work ends at 9:45.
    TodayReplanning replanning = TodayReplanning::make(root->day(), root->lifecycle());
    // The 45 minutes of open work end 15 minutes after 9:30. The finished call adds nothing to the
    // projected end but keeps its 35 minutes of interruption. No task counts as untouched in the
    // morning.
    EXPECT_EQ(replanning.trigger, (ReplanningTriggerSummary{15, 0, 35, 0}));
    ASSERT_TRUE(replanning.suggestion);
    EXPECT_EQ(replanning.suggestion->targetEndTime, at(14, 9, 30));
    EXPECT_EQ(replanning.suggestion->currentProjectedEndTime, at(14, 9, 45));
    EXPECT_EQ(candidateText(*replanning.suggestion), QStringLiteral("資料45"));
    EXPECT_TRUE(replanning.hasContent());

    // Today's plan ends at 10:00: the day fits, the interruptions still speak.
    root->lifecycle().ensureTodayPlan();
    // The plan is dereferenced directly, so ensureTodayPlan() has to run first. Its target of
    // 10:00 now takes the place of the default.
    root->day().persistedPlan(root->day().now())->setTargetEndTime(at(14, 10));
    // The result is a snapshot and has to be made again after each change.
    replanning = TodayReplanning::make(root->day(), root->lifecycle());
    EXPECT_FALSE(replanning.suggestion);
    EXPECT_EQ(replanning.trigger, (ReplanningTriggerSummary{0, 0, 35, 0}));
    EXPECT_TRUE(replanning.hasContent());
    // At 20 minutes the interruptions give no sentence any more, and with no suggestion either
    // there is nothing to show.
    interruption->setActualSeconds(20 * 60);
    EXPECT_FALSE(TodayReplanning::make(root->day(), root->lifecycle()).hasContent());
}
