#include "EstimateFixture.h"
#include "support/StoreFixture.h"
#include "support/TokyoDay.h"
#include "support/UnreadableHistory.h"

#include <limits>

using namespace LearningInsights;

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
}

using EstimateObservations = EstimateFixture;

// A store file opened as the application opens it, at 9:00 on the 14th in Tokyo.
class StoreWindowObservations : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(9)};
};

TEST_F(EstimateObservations, MinutesAreTheLineageTotalRoundedDownFromSixtySeconds)
{
    struct Case
    {
        const char *name;
        std::vector<Task> tasks; // the second and later are carried over from the first
        std::vector<qint64> minutes;
    };
    const std::vector<Case> cases{
        {"59 s", {{.seconds = 59}}, {}},
        {"60 s", {{.seconds = 60}}, {1}},
        {"119 s", {{.seconds = 119}}, {1}},
        {"120 s", {{.seconds = 120}}, {2}},
        {"minutes without seconds", {{.seconds = std::nullopt, .minutes = 3}}, {3}},
        {"present seconds win over minutes", {{.seconds = 0, .minutes = 3}}, {}},
        {"negative seconds read as none", {{.seconds = -600, .minutes = 5}}, {}},
        {"40 s twice in one lineage", {{.daysAgo = 2, .seconds = 40, .status = "carriedOver"}, {.seconds = 40}}, {1}},
        {"huge seconds saturate", {{.daysAgo = 2, .seconds = kMax}, {.seconds = kMax}}, {kMax / 60}},
        {"huge minutes saturate",
         {{.daysAgo = 2, .seconds = std::nullopt, .minutes = kMax}, {.seconds = 60}},
         {kMax / 60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const TaskItem *first = nullptr;
        for (Task t : c.tasks) {
            t.carriedFrom = first;
            const TaskItem *added = add(t);
            first = first ? first : added;
        }
        EXPECT_EQ(observedMinutes(), c.minutes);
    }

    // The same two 40-second tasks as lineages of their own measure nothing each.
    reset();
    add({.daysAgo = 2, .seconds = 40});
    add({.seconds = 40});
    EXPECT_EQ(observedMinutes(), std::vector<qint64>{});
}

TEST_F(EstimateObservations, WindowIsNinetyCalendarDaysToTheSecondInTheCalendarsZone)
{
    // Across a change of the clocks 90 calendar days are not 90 × 24 hours: the window starts at
    // the same clock time, an hour earlier than 90 days of seconds would put it.
    ScopedUserCalendar york("America/New_York");
    before = zonedTime("America/New_York", 2026, 4, 1, 9, 30, 15);
    const QDateTime start = zonedTime("America/New_York", 2026, 1, 1, 9, 30, 15);
    struct Case
    {
        const char *name;
        QDateTime planned;
        bool counted;
    };
    const std::vector<Case> cases{
        {"at the window start", start, true},
        {"a second before the start", start.addSecs(-1), false},
        {"90 × 24 hours before", before.addSecs(-90 * 86400), false},
        {"a second before the end", before.addSecs(-1), true},
        {"at the end", before, false},
        {"after the end", before.addDays(1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        add({.planned = c.planned});
        EXPECT_EQ(observedMinutes(), c.counted ? std::vector<qint64>{10} : std::vector<qint64>{});
    }
}

TEST_F(EstimateObservations, UnfinishedLineageCountsOnADayWithAClosedReview)
{
    struct Case
    {
        const char *name;
        std::optional<int> reviewDaysAgo;
        bool closed;
        bool counted;
    };
    const std::vector<Case> cases{
        {"no review", std::nullopt, true, false},
        {"closed review of its day", 3, true, true},
        {"review of its day without closedAt", 3, false, false},
        {"closed review of another day", 4, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        add({.daysAgo = 3, .status = "carriedOver"});
        if (c.reviewDaysAgo)
            review(*c.reviewDaysAgo, c.closed);
        EXPECT_EQ(observedMinutes(), c.counted ? std::vector<qint64>{10} : std::vector<qint64>{});
    }

    // The window's first day closes at its start, before the window does: its review still counts.
    reset();
    add({.planned = addingDays(before, -90).addSecs(3600), .status = "paused"});
    review(90);
    EXPECT_EQ(observedMinutes(), std::vector<qint64>{10});

    // A status that names no case reads as planned.
    reset();
    add({.status = "finished"});
    EXPECT_EQ(observedMinutes(), std::vector<qint64>{});
}

TEST_F(EstimateObservations, DeletedTasksAndTasksOutsideTheWindowPlayNoPart)
{
    // The deleted task was the lineage's only completed one, and its seconds go with it.
    const TaskItem *deleted = add({.daysAgo = 3, .seconds = 6000, .deleted = true});
    add({.daysAgo = 2, .seconds = 120, .status = "paused", .carriedFrom = deleted});
    EXPECT_EQ(observedMinutes(), std::vector<qint64>{});
    review(2);
    EXPECT_EQ(observedMinutes(), std::vector<qint64>{2});

    // A root planned before the window leaves the lineage to its tasks inside.
    reset();
    const TaskItem *old = add({.daysAgo = 120, .seconds = 6000});
    add({.daysAgo = 2, .seconds = 180, .carriedFrom = old});
    EXPECT_EQ(observedMinutes(), std::vector<qint64>{3});
}

TEST_F(EstimateObservations, TheTenNewestLineagesDatedByTheirLatestTask)
{
    for (int i = 1; i <= 12; ++i)
        add({.daysAgo = i, .seconds = 60 * i});
    const auto observations = ask(
        [](const EstimateHistory &h) { return h.estimateObservations([](LineageTasks) { return true; }); });
    ASSERT_EQ(observations.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(observations[size_t(i)].date, addingDays(before, -(i + 1)));
        EXPECT_EQ(observations[size_t(i)].actualMinutes, i + 1);
    }

    // The latest task of a lineage dates it even when it measured nothing.
    reset();
    const TaskItem *first = add({.daysAgo = 5, .status = "carriedOver"});
    add({.daysAgo = 3, .seconds = 0, .status = "carriedOver", .carriedFrom = first});
    review(5);
    EXPECT_EQ(ask([](const EstimateHistory &h) { return h.estimateObservations([](LineageTasks) { return true; }); }),
              (std::vector<EstimateObservation>{{addingDays(before, -3), 10}}));
}

TEST_F(EstimateObservations, RuleSeesEveryTaskOfTheLineageInTheWindow)
{
    const TaskItem *first = add({.title = QStringLiteral("a"), .daysAgo = 4, .seconds = 30, .status = "carriedOver"});
    const TaskItem *second = add({.title = QStringLiteral("b"), .daysAgo = 3, .seconds = 30, .carriedFrom = first});
    add({.title = QStringLiteral("c"), .daysAgo = 2, .seconds = 600});
    std::vector<std::vector<QString>> seen;
    const auto observations = EstimateHistory::fromContext(*context, before)
                                  .estimateObservations([&](LineageTasks tasks) {
                                      std::vector<QString> titles;
                                      for (const TaskItem *t : tasks)
                                          titles.push_back(t->title());
                                      seen.push_back(titles);
                                      return titles.front() == u"a";
                                  });
    EXPECT_EQ(observations, (std::vector<EstimateObservation>{{second->plannedDate(), 1}}));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen,
              (std::vector<std::vector<QString>>{{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}}));
}

TEST(EstimateMedian, MiddleEntryOrTheMeanOfTheTwoRoundedAwayFromZero)
{
    struct Case
    {
        std::vector<qint64> minutes;
        std::optional<qint64> median;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{7}, 7},
        {{10, 20, 30}, 20},
        {{5, 6, 7, 8}, 7},
        {{10, 12, 13, 20}, 13},
        {{10, 20, 30, 40}, 25},
        {{-3, -2}, -3},
        {{kMax - 1, kMax}, kMax},
        {{std::numeric_limits<qint64>::min(), kMax}, 0},
        {{-20, -11}, -16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(medianMinutes(c.minutes), c.median) << ::testing::PrintToString(c.minutes);
}

TEST(TitleNormalisation, CaseWidthAndSpacingFoldButMarksAndCompatibilityFormsStay)
{
    struct Case
    {
        const char16_t *title;
        const char16_t *normalized;
    };
    const std::vector<Case> cases{
        {u"Weekly Report", u"weekly report"},
        {u"ＷＥＥＫＬＹ　ｒｅｐｏｒｔ", u"weekly report"},
        {u"  Weekly\t\n report\u3000", u"weekly report"},
        {u"\uFF76\uFF9E", u"\u30AC"},       // half-width ka and voiced mark
        {u"\u30AB\u3099", u"\u30AC"},       // ka and the combining voiced mark
        {u"\u30AC", u"\u30AC"},             // ga
        {u"\uFF83\uFF7D\uFF84", u"テスト"}, // half-width katakana
        {u"R\u00E9sum\u00E9", u"r\u00E9sum\u00E9"},
        {u"Re\u0301sume\u0301", u"r\u00E9sum\u00E9"},
        {u"\u2460", u"\u2460"}, // a circled digit is not a digit
        {u"\U0001F4DD memo", u"\U0001F4DD memo"},
        {u"", u""},
        {u" \u3000\t\r\n", u""},
    };
    for (const Case &c : cases) {
        const QString title = QString::fromUtf16(c.title);
        EXPECT_EQ(normalizedTitle(title), QString::fromUtf16(c.normalized)) << title.toStdString();
    }
    EXPECT_NE(normalizedTitle(u"resume"), normalizedTitle(u"r\u00E9sum\u00E9"));
    EXPECT_NE(normalizedTitle(u"1"), normalizedTitle(u"\u2460"));
}

TEST(EstimateRecords, EqualFieldByFieldWithCanonicallyEquivalentTitles)
{
    TaskEstimate a;
    a.taskTitle = QString::fromUtf16(u"R\u00E9sum\u00E9");
    a.sampleCount = 3;
    TaskEstimate b = a;
    b.taskTitle = QString::fromUtf16(u"Re\u0301sume\u0301");
    EXPECT_EQ(a, b);
    b.matchScope = TaskEstimate::MatchScope::titleAndProject;
    EXPECT_NE(a, b);
    b = a;
    b.taskTitle = QStringLiteral("resume");
    EXPECT_NE(a, b);

    RoutineEstimate r;
    r.routineTitle = QString::fromUtf16(u"\u30AB\u3099");
    RoutineEstimate s = r;
    s.routineTitle = QString::fromUtf16(u"\u30AC");
    EXPECT_EQ(r, s);
    s.recommendedEstimateMinutes = 1;
    EXPECT_NE(r, s);
}

// A window that reaches into a history that cannot be read gives no observations rather than those
// of the days in memory, which would pass for the whole window; once the history can be read it
// gives every one.
TEST_F(StoreWindowObservations, AWindowReachingIntoAnUnreadableHistoryObservesNothing)
{
    {
        auto context = openStore();
        ASSERT_TRUE(context);
        // Before the moment asked about: one task in the recent days, one in the history.
        for (const int daysAgo : {40, 110}) {
            auto task = std::make_unique<TaskItem>(QStringLiteral("t"), 30, tokyoAt(9).addDays(-daysAgo),
                                                   TaskSource::planned, 0);
            task->setActualSeconds(600);
            task->setStatus(TaskStatus::completed);
            context->insert(std::move(task));
        }
        ASSERT_TRUE(context->save());
    }
    auto context = ModelContext::open(path(), nullptr, StoreLoading::recent);
    ASSERT_TRUE(context);
    const QDateTime before = tokyoAt(9).addDays(-30);
    auto observed = [&] {
        return EstimateHistory::fromContext(*context, before).estimateObservations([](LineageTasks) { return true; });
    };
    {
        TableAway entries(path(), QStringLiteral("TimeEntry"));
        EXPECT_TRUE(observed().empty());
    }
    clock.advanceSeconds(ModelContext::kHistoryRetrySeconds);
    EXPECT_EQ(observed().size(), 2u);
}
