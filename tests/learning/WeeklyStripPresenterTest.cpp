/*
 * Pins the figures and Japanese texts that the presenter derives from one week's snapshot or from
 * a recent and previous pair. Small tables check the single functions first, at their thresholds
 * and in their order of precedence; then present() is checked as a whole, since its Content
 * gathers the same figures and messages. Tests start from quietWeek() or a default snapshot and
 * overwrite just the fields that matter, so an expected text can be traced to those values. The
 * expected sentences are exact, so a change of wording in the presenter has to be repeated here.
 */
#include "learning/WeeklyStripPresenter.h"

#include "support/QStringPrinter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace {

using LearningInsights::WeeklyComparison;
using LearningInsights::WeeklySnapshot;
using namespace WeeklyStripPresenter;

// A recent week that matches no earlier row of either table: measured, three closed days, little
// interruption, a small error, a start rate below 0.6.
WeeklySnapshot quietWeek()
{
    // The start rate is 5 / 10 = 0.5. A test that needs another branch must override the field
    // deciding it, as every value here stays on the quiet side of the thresholds tested below.
    WeeklySnapshot s;
    s.plannedTaskCount = 10;
    s.startedTaskCount = 5;
    s.measuredTaskCount = 4;
    s.averageAbsoluteEstimateErrorMinutes = 10.0;
    s.interruptionMinutes = 20;
    s.closedReviewDayCount = 3;
    return s;
}

// Learning messages in the order they are tried: the first whose condition holds wins, and kSteady
// is what remains.
const QString kNoMeasure = QStringLiteral("実績がたまると、見積との違いを比較できます");
const QString kCloser = QStringLiteral("前の7日間より見積が現実に近づいています");
const QString kInterruptions = QStringLiteral("割り込み時間を次の計画に含める余地があります");
const QString kSteady = QStringLiteral("記録を次の計画に少しずつ戻します");

// Next-week suggestions, likewise in order of precedence; kNarrowDown is the fallback for a low
// start rate.
const QString kCloseMoreDays = QStringLiteral("次週は、まず一日を終える回数を増やすとログが育ちます。");
const QString kLeaveRoom = QStringLiteral("次週は朝計画で余白を多めに取り、割り込みをログとして扱いやすくします。");
const QString kLongerEstimates = QStringLiteral(
    "次週はよく超過するタスクの見積を少し長めに置くと、計画が崩れにくくなります。");
const QString kKeepStarting = QStringLiteral("次週も、完了数より着手と記録を優先して観察できます。");
const QString kNarrowDown = QStringLiteral("次週は候補を絞り、1分だけ触れるタスクを先に置くと始めやすくなります。");

TEST(WeeklyStripPresenterTest, PercentRoundsHalvesAwayFromZero)
{
    // 0.125 is exact in binary and gives 12.5, so "13%" tells rounding away from zero apart from
    // rounding halves to even, which would give 12.
    const struct
    {
        double fraction;
        const char *text;
    } cases[] = {{0.005, "1%"}, {0.004, "0%"}, {2.0 / 3.0, "67%"}, {0.125, "13%"},
                 {0.6, "60%"},  {0, "0%"},     {1, "100%"}};
    for (const auto &c : cases)
        EXPECT_EQ(percentText(c.fraction), QString::fromUtf8(c.text)) << c.fraction;
}

TEST(WeeklyStripPresenterTest, StartRateIsClampedAndZeroWithoutPlannedTasks)
{
    // No planned tasks must give 0 rather than a division by zero.
    WeeklySnapshot s;
    EXPECT_EQ(startRate(s), 0.0);
    s.plannedTaskCount = 5;
    s.startedTaskCount = 3;
    EXPECT_DOUBLE_EQ(startRate(s), 0.6);
    s.startedTaskCount = 9; // more started than planned cannot come from the snapshot, but never shows above 100%
    EXPECT_EQ(startRate(s), 1.0);
    // Started is still 9 here, so a plain division would give -2.25; a negative plan counts as no
    // plan.
    s.plannedTaskCount = -4;
    EXPECT_EQ(startRate(s), 0.0);
}

TEST(WeeklyStripPresenterTest, EstimateErrorIsRoundedToWholeMinutesOrNotComparableYet)
{
    // The measured count decides before the error is looked at: with -1 measured, an error of 30
    // still gives no figure. The last row saturates instead of overflowing: 153722867280912930 *
    // 60 + 7 is the largest qint64.
    const struct
    {
        qint64 measured;
        double error;
        const char *text;
    } cases[] = {{1, 0.4, "0分"},
                 {1, 12.5, "13分"},
                 {1, 75, "1時間15分"},
                 {1, 0.5, "1分"},
                 {0, 0, "まだ比較できません"},
                 {-1, 30, "まだ比較できません"},
                 {1, 1e300, "153722867280912930時間7分"}};
    for (const auto &c : cases) {
        WeeklySnapshot s;
        s.measuredTaskCount = c.measured;
        s.averageAbsoluteEstimateErrorMinutes = c.error;
        EXPECT_EQ(estimateErrorText(s), QString::fromUtf8(c.text)) << c.error;
    }
}

TEST(WeeklyStripPresenterTest, LearningMessageRowsAtAndBesideTheirThresholds)
{
    struct Case
    {
        const char *what;
        qint64 recentMeasured;
        double recentError;
        double previousError;
        qint64 recentInterruption;
        qint64 previousInterruption;
        QString message;
    };
    // Both thresholds are strict: an error smaller by exactly 1.0, or exactly 30 more interruption
    // minutes, is not enough. In the last row the difference is 0 - 0.5, so an average of 0 never
    // makes the recent week look closer.
    const Case cases[] = {
        {"nothing measured, however much closer", 0, 0, 30, 500, 0, kNoMeasure},
        {"closer by 1.5 minutes", 4, 10.0, 11.5, 0, 0, kCloser},
        {"closer by exactly 1.0 minute", 4, 10.0, 11.0, 0, 0, kSteady},
        {"31 more interruption minutes", 4, 10.0, 11.0, 131, 100, kInterruptions},
        {"30 more interruption minutes", 4, 10.0, 11.0, 130, 100, kSteady},
        {"closer wins over interruptions", 4, 10.0, 12.0, 200, 0, kCloser},
        {"a previous week without measures has an average of 0", 4, 0.5, 0, 0, 0, kSteady},
    };
    for (const Case &c : cases) {
        WeeklyComparison comparison{quietWeek(), quietWeek()};
        comparison.recent.measuredTaskCount = c.recentMeasured;
        comparison.recent.averageAbsoluteEstimateErrorMinutes = c.recentError;
        comparison.previous.averageAbsoluteEstimateErrorMinutes = c.previousError;
        comparison.recent.interruptionMinutes = c.recentInterruption;
        comparison.previous.interruptionMinutes = c.previousInterruption;
        EXPECT_EQ(learningMessage(comparison), c.message) << c.what;
    }
}

TEST(WeeklyStripPresenterTest, NextWeekAdjustmentRowsAtAndBesideTheirThresholds)
{
    struct Case
    {
        const char *what;
        qint64 closedDays;
        qint64 interruption;
        double error;
        qint64 started; // of 5 planned
        QString text;
    };
    // These limits are inclusive, unlike those of the learning message: 90 minutes, 15.0 and 0.6
    // each already count. The early rows also meet later conditions, which proves the order; the
    // first has 500 interruption minutes and an error of 50, yet the closed days decide.
    const Case cases[] = {
        {"two closed days, whatever else", 2, 500, 50, 5, kCloseMoreDays},
        {"three closed days, 90 interruption minutes", 3, 90, 50, 5, kLeaveRoom},
        {"89 interruption minutes, an error of exactly 15.0", 3, 89, 15.0, 5, kLongerEstimates},
        {"an error just below 15, a start rate of exactly 0.6", 3, 89, 14.99, 3, kKeepStarting},
        {"a start rate of 0.4", 3, 89, 14.99, 2, kNarrowDown},
    };
    for (const Case &c : cases) {
        WeeklySnapshot s = quietWeek();
        s.closedReviewDayCount = c.closedDays;
        s.interruptionMinutes = c.interruption;
        s.averageAbsoluteEstimateErrorMinutes = c.error;
        // Five planned tasks make 3 started exactly 0.6 and 2 started 0.4.
        s.plannedTaskCount = 5;
        s.startedTaskCount = c.started;
        EXPECT_EQ(nextWeekAdjustment(s), c.text) << c.what;
    }
}

TEST(WeeklyStripPresenterTest, AnEmptyRecentWeekFallsThroughToTheRowsThatNeedNoTasks)
{
    // With nothing planned the start rate is 0, below 0.6, so the last suggestion applies once
    // three closed days get past the first.
    WeeklySnapshot empty;
    empty.closedReviewDayCount = 3;
    EXPECT_EQ(nextWeekAdjustment(empty), kNarrowDown);
    empty.interruptionMinutes = 90; // entries count even when their task is gone
    EXPECT_EQ(nextWeekAdjustment(empty), kLeaveRoom);
}

TEST(WeeklyStripPresenterTest, TheStripShowsTheRecentWeekAndNamesItForAssistiveTechnologies)
{
    // The two weeks differ just where set below. The recent error of 12.5 is larger than the
    // previous 10, and interruptions fell from 500 to 0, so neither comparison message applies.
    // For the suggestion, 12.5 is under 15 and 2 / 3 is above 0.6.
    WeeklyComparison comparison{quietWeek(), quietWeek()};
    comparison.recent.plannedTaskCount = 3;
    comparison.recent.startedTaskCount = 2;
    comparison.recent.averageAbsoluteEstimateErrorMinutes = 12.5;
    comparison.recent.interruptionMinutes = 0;
    comparison.previous.interruptionMinutes = 500; // the previous week shows nowhere but the message
    const Content content = present(comparison);
    EXPECT_EQ(content.startRate, QStringLiteral("67%"));
    EXPECT_EQ(content.estimateError, QStringLiteral("13分"));
    EXPECT_EQ(content.interruption, QStringLiteral("0分"));
    EXPECT_EQ(content.reviewDays, QStringLiteral("3/7日"));
    EXPECT_EQ(content.learningMessage, kSteady);
    EXPECT_EQ(content.nextWeekAdjustment, kKeepStarting);
    EXPECT_EQ(content.accessibleName, QStringLiteral("週次ふりかえり、着手率67%、見積誤差13分、割り込み0分"));
}

} // namespace

// Weeks that cannot be known show no figure and no suggestion drawn from them, but why.
TEST(WeeklyStripPresenterTest, UnknownWeeksShowWhyInsteadOfFigures)
{
    // Both weeks hold ordinary figures, so the dashes below can come from the flag alone.
    WeeklyComparison comparison{quietWeek(), quietWeek()};
    comparison.historyUnreadable = true;
    const Content content = present(comparison);
    const QString unknown = QStringLiteral("—");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((QStringList{content.startRate, content.estimateError, content.interruption, content.reviewDays}),
              QStringList(4, unknown));
    EXPECT_EQ(content.learningMessage, QStringLiteral("保存されている過去の記録を読み込めません"));
    EXPECT_EQ(content.nextWeekAdjustment, QString());
    EXPECT_EQ(content.accessibleName, QStringLiteral("週次ふりかえり、保存されている過去の記録を読み込めません"));
}
