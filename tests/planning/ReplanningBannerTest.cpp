// The replanning banner as values: when it shows, its compact line, and what it lists expanded.

#include "planning/ReplanningBanner.h"

#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

using namespace ReplanningBanner;

namespace {

// Fixture whose static builders turn short arguments into the inputs of present(), so each test
// spells out only the values it is about. Most expectations compare finished display texts, which
// means a change of wording breaks them just as a change of logic does.
class ReplanningBannerTest : public ::testing::Test
{
public:
    // gtest builds a new fixture for each test, so this calendar is set up before the test body
    // runs and torn down after it.
    ScopedUserCalendar calendar{kTokyo, 2};

    // A suggestion against an 18:00 target with the given ends and candidates.
    static Replanning::Suggestion suggestion(const QDateTime &current, const QDateTime &adjusted,
                                             std::vector<Replanning::Candidate> candidates)
    {
        // Filled by position: target, current end, adjusted end, candidates. The first three have
        // the same type, so swapping two of them would still compile.
        return {tokyoAt(18), current, adjusted, std::move(candidates)};
    }
    static ReplanningTriggerSummary trigger(qint64 overrun, qint64 interruptionMinutes = 0)
    {
        // Only the overrun and the interruptions are set; the remaining fields keep the values the
        // type gives them.
        ReplanningTriggerSummary t;
        t.projectedOverrunMinutes = overrun;
        t.interruptionMinutes = interruptionMinutes;
        return t;
    }
    static Replanning::Candidate candidate(const char *title, qint64 minutes, bool calendar = false)
    {
        // The id is new on every call, so the tests here recognise candidates by title and
        // position, not by id.
        return {QUuid::createUuid(), QString::fromUtf8(title), minutes, calendar};
    }
};

// Turns the actions of a row into their titles in row order, so one list comparison checks both
// which actions are offered and in what order.
QStringList actionTitles(const CandidateRow &row)
{
    QStringList titles;
    for (Action action : row.actions)
        titles << actionTitle(action);
    return titles;
}

} // namespace

TEST_F(ReplanningBannerTest, ShowsOnlyWithASuggestionOrATriggerSentence)
{
    EXPECT_FALSE(present(std::nullopt, std::nullopt, false));
    // A trigger summary alone is not enough: 29 minutes of interruptions give no sentence and no
    // banner, 30 minutes give both. The last argument is the expanded state, false here
    // throughout.
    EXPECT_FALSE(present(std::nullopt, trigger(0, 29), false));
    EXPECT_TRUE(present(std::nullopt, trigger(0, 30), false));
    // A suggestion shows the banner even with an empty candidate list.
    EXPECT_TRUE(present(suggestion(tokyoAt(18, 30), tokyoAt(18, 30), {}), std::nullopt, false));
}

TEST_F(ReplanningBannerTest, CompactMessageRules)
{
    // The numbers agree with each other: 18:40 is 40 minutes past the 18:00 target, and sending
    // away 20 + 20 + 10 = 50 minutes leads to 17:50.
    const auto three = suggestion(tokyoAt(18, 40), tokyoAt(17, 50),
                                  {candidate("c", 20), candidate("b", 20), candidate("a", 10)});
    const auto noCandidates = suggestion(tokyoAt(18, 40), tokyoAt(18, 40), {});
    // The cases pin an order of preference for the compact line: the candidate count first, then
    // the first trigger sentence, then a fixed text. trigger(40, 45) has enough interruptions for
    // a sentence of its own, yet only the overrun is expected because it comes first.
    const struct
    {
        const char *name;
        std::optional<Replanning::Suggestion> suggestion;
        std::optional<ReplanningTriggerSummary> trigger;
        const char *compact;
        const char *projectedEnd; // nullptr: no projected-end text
    } cases[] = {
        {"three candidates win over the trigger", three, trigger(40, 45),
         "3件の未着手タスクから調整できます。必要な時だけ候補を開けます。", "終了見込み 18:40"},
        {"no candidate: the first trigger sentence", noCandidates, trigger(40, 45),
         "終了目標より約40分後になる見込みです", "終了見込み 18:40"},
        {"no candidate, no sentence", noCandidates, trigger(0), "必要な時だけ候補を開けます。", "終了見込み 18:40"},
        {"trigger alone", std::nullopt, trigger(0, 45), "割り込み時間が45分あります", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = present(c.suggestion, c.trigger, false);
        // ASSERT rather than EXPECT, because the lines below dereference p.
        ASSERT_TRUE(p);
        EXPECT_EQ(s(p->title), "今日の流れを少し整えられます");
        EXPECT_EQ(s(p->toggleTitle), "候補を見る");
        EXPECT_EQ(s(p->compactMessage), c.compact);
        EXPECT_EQ(p->projectedEndText.has_value(), c.projectedEnd != nullptr);
        // Without a suggestion there is no projected end, so neither side has a text to compare.
        if (c.projectedEnd) {
            EXPECT_EQ(s(*p->projectedEndText), c.projectedEnd);
        }
        // Collapsed, nothing of the expanded content is there.
        EXPECT_FALSE(p->overrunSentence);
        EXPECT_TRUE(p->triggerLines.isEmpty());
        EXPECT_TRUE(p->rows.empty());
        EXPECT_FALSE(p->adjustedEnd);
        EXPECT_FALSE(p->emptyText);
    }
}

TEST_F(ReplanningBannerTest, ExpandedAdjustedEndAgainstTheTarget)
{
    // The target is 18:00 in each case. Ending exactly on it still counts as fitting and gets the
    // green check; 18:20 is late and gets the neutral colour, the info symbol and another
    // sentence.
    const struct
    {
        QDateTime adjusted;
        const char *text;
        const char *symbol;
        ThemeColor color;
    } cases[] = {
        {tokyoAt(17, 40), "候補を送ると、終了見込みは 17:40 です", "checkmark.circle", ThemeColor::green},
        {tokyoAt(18, 0), "候補を送ると、終了見込みは 18:00 です", "checkmark.circle", ThemeColor::green},
        {tokyoAt(18, 20), "候補を送った後の終了見込みは 18:20 です", "info.circle", ThemeColor::secondaryText},
    };
    for (const auto &c : cases) {
        // 19:05 is 65 minutes past 18:00, which reads as 1時間5分, and the trigger is given the same
        // 65 by hand. The banner does not work out the adjusted end itself: 19:05 less the 25
        // minute candidate would be 18:40, but the text must show the time passed in.
        const auto p = present(suggestion(tokyoAt(19, 5), c.adjusted, {candidate("資料", 25)}), trigger(65), true);
        ASSERT_TRUE(p);
        EXPECT_EQ(s(p->toggleTitle), "閉じる");
        ASSERT_TRUE(p->adjustedEnd);
        EXPECT_EQ(s(p->adjustedEnd->text), c.text);
        EXPECT_EQ(s(p->adjustedEnd->symbol), c.symbol);
        EXPECT_EQ(p->adjustedEnd->color, c.color);
        // The overrun stands twice: in the suggestion's sentence and as the trigger's line.
        ASSERT_TRUE(p->overrunSentence);
        EXPECT_EQ(s(*p->overrunSentence),
                  "終了目標より約1時間5分後になる見込みです。着手済みのことは残したまま、"
                  "末尾の未着手から調整できます。");
        EXPECT_EQ(p->triggerLines, (QStringList{"終了目標より約1時間5分後になる見込みです"}));
        // The size must hold before rows[0] is read.
        ASSERT_EQ(p->rows.size(), 1u);
        EXPECT_EQ(s(p->rows[0].title), "資料");
        EXPECT_EQ(s(p->rows[0].minutes), "25分");
        EXPECT_FALSE(p->emptyText);
    }
}

TEST_F(ReplanningBannerTest, ExpandedWithoutCandidatesSaysSo)
{
    const char *empty = "動かせる未着手タスクがありません。見積もりや終了目標を見直してみてください。";
    const auto onlyTrigger = present(std::nullopt, trigger(0, 45), true);
    ASSERT_TRUE(onlyTrigger);
    EXPECT_FALSE(onlyTrigger->overrunSentence);
    EXPECT_EQ(onlyTrigger->triggerLines, (QStringList{"割り込み時間が45分あります"}));
    ASSERT_TRUE(onlyTrigger->emptyText);
    EXPECT_EQ(s(*onlyTrigger->emptyText), empty);
    EXPECT_FALSE(onlyTrigger->adjustedEnd);

    // Both ends are 40 seconds past the target, so the suggestion exists although its overrun in
    // whole minutes is 0.
    const auto noCandidates = present(suggestion(tokyoAt(18, 0, 40), tokyoAt(18, 0, 40), {}), std::nullopt, true);
    ASSERT_TRUE(noCandidates);
    ASSERT_TRUE(noCandidates->overrunSentence); // less than a minute over reads 0分
    EXPECT_TRUE(noCandidates->overrunSentence->startsWith(QStringLiteral("終了目標より約0分後")));
    ASSERT_TRUE(noCandidates->emptyText);
    // The suggestion does carry an adjusted end, but with no candidate to send away the banner
    // leaves that line out.
    EXPECT_FALSE(noCandidates->adjustedEnd);
}

TEST_F(ReplanningBannerTest, RowsOfferTheActionsThatExistInTheirOrder)
{
    const auto sug = suggestion(tokyoAt(19), tokyoAt(18), {candidate("task", 30), candidate("event", 60, true)});
    // The fourth argument is left out here, and the plain task then gets all five actions.
    const auto all = present(sug, std::nullopt, true);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->rows.size(), 2u);
    EXPECT_EQ(actionTitles(all->rows[0]),
              (QStringList{"後ろへ", "見積を短く", "今日から外す", "バックログへ", "明日へ送る"}));
    // A calendar task is proposed without the moves the calendar sync would undo.
    EXPECT_EQ(actionTitles(all->rows[1]), (QStringList{"後ろへ", "今日から外す", "明日へ送る"}));

    // The fourth argument limits which actions may be offered. Leaving out the backlog drops that
    // one title and keeps the order of the others.
    const auto noBacklog = present(
        sug, std::nullopt, true,
        {Action::moveLater, Action::shortenEstimate, Action::removeFromToday, Action::sendToTomorrow});
    EXPECT_EQ(actionTitles(noBacklog->rows[0]), (QStringList{"後ろへ", "見積を短く", "今日から外す", "明日へ送る"}));
    // An empty set removes the actions but not the row itself.
    const auto none = present(sug, std::nullopt, true, {});
    EXPECT_TRUE(none->rows[0].actions.empty());
}
