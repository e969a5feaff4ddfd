// The suggestion cards without a display: what they set aside and how they store it, the shared
// open row, adopting with its confirmation and undo, and the evidence texts.

#include "learning/EstimateSuggestionCards.h"

#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/ScopedProcessState.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <map>

using namespace EstimateSuggestions;

namespace {

const QUuid kA = QUuid::fromString(QStringLiteral("{0a000000-0000-4000-8000-00000000000a}"));
const QUuid kB = QUuid::fromString(QStringLiteral("{0b000000-0000-4000-8000-00000000000b}"));
const QUuid kC = QUuid::fromString(QStringLiteral("{0c000000-0000-4000-8000-00000000000c}"));
const QUuid kD = QUuid::fromString(QStringLiteral("{0d000000-0000-4000-8000-00000000000d}"));
const QUuid kE = QUuid::fromString(QStringLiteral("{0e000000-0000-4000-8000-00000000000e}"));
const QString kAText = QStringLiteral("0A000000-0000-4000-8000-00000000000A");
const QString kBText = QStringLiteral("0B000000-0000-4000-8000-00000000000B");
const QString kCText = QStringLiteral("0C000000-0000-4000-8000-00000000000C");
const QString kToday = QStringLiteral("2026-12-14");

Suggestion suggestion(const QUuid &id, const QString &title, qint64 current, qint64 recommended)
{
    return {id, title, current, recommended, QStringLiteral("根拠")};
}

std::vector<QUuid> ids(const std::vector<Suggestion> &list)
{
    std::vector<QUuid> out;
    for (const Suggestion &s : list)
        out.push_back(s.id);
    return out;
}

// Two cards over one shared state, with settings in memory, a day key the test sets, an apply
// action that records its calls and can refuse, and timers the test fires by hand.
class CardsTest : public ::testing::Test
{
protected:
    struct Settings
    {
        QString hidden;
        QString dismissed;
        int writes = 0;
    };
    struct ApplyCall
    {
        QUuid id;
        qint64 minutes;
        bool operator==(const ApplyCall &) const = default;
    };

    SharedState shared;
    QString today = kToday;
    std::map<Kind, Settings> settings{{Kind::task, {}}, {Kind::routine, {}}};
    std::vector<ApplyCall> calls;
    bool refuseApply = false;
    bool refuseUndo = false;
    std::vector<std::function<void()>> timers;
    std::vector<std::chrono::milliseconds> delays;
    int changes = 0;

    Card taskCard = make(Kind::task);
    Card routineCard = make(Kind::routine);

    Card make(Kind kind)
    {
        Settings &s = settings[kind];
        Card card(
            kind,
            {[&s] { return s.hidden; },
             [&s](const QString &v) {
                 s.hidden = v;
                 ++s.writes;
             }},
            {[&s] { return s.dismissed; },
             [&s](const QString &v) {
                 s.dismissed = v;
                 ++s.writes;
             }},
            shared,
            [this](const QUuid &id, qint64 minutes, qint64 previous) -> std::optional<Card::Undo> {
                calls.push_back({id, minutes});
                if (refuseApply)
                    return std::nullopt;
                return Card::Undo([this, id, previous] {
                    calls.push_back({id, previous});
                    return !refuseUndo;
                });
            },
            [this](std::chrono::milliseconds delay, std::function<void()> work) {
                delays.push_back(delay);
                timers.push_back(std::move(work));
            },
            [this] { return today; });
        return card;
    }

    void SetUp() override
    {
        for (Card *card : {&taskCard, &routineCard})
            card->changed = [this] { ++changes; };
    }
};

} // namespace

TEST(SuggestionSettingsTest, IdListsReadLeniently)
{
    const struct
    {
        const char *stored;
        std::set<QUuid> expected;
    } cases[] = {
        {"", {}},
        {"0A000000-0000-4000-8000-00000000000A", {kA}},
        {"0a000000-0000-4000-8000-00000000000a", {kA}}, // lower case reads
        {"0B000000-0000-4000-8000-00000000000B,,nonsense,0A000000-0000-4000-8000-00000000000A,", {kA, kB}},
        {"{0A000000-0000-4000-8000-00000000000A}", {}}, // braces
        {" 0A000000-0000-4000-8000-00000000000A", {}},  // a space
        {"0A000000-0000-4000-8000-00000000000A,0A000000-0000-4000-8000-00000000000A", {kA}},
        {"0A0000000000-4000-8000-00000000000A", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idSet(QString::fromUtf8(c.stored)), c.expected) << c.stored;

    // Written sorted, upper case, without spaces or a trailing comma.
    EXPECT_EQ(idListText({kC, kA, kB}), kAText + u',' + kBText + u',' + kCText);
    EXPECT_EQ(idListText({}), QString());
}

TEST(SuggestionSettingsTest, TodaysDismissedSetSplitsAtTheFirstBarOnly)
{
    const struct
    {
        QString stored;
        std::set<QUuid> expected;
    } cases[] = {
        {kToday + u'|' + kAText + u',' + kBText, {kA, kB}},
        {QStringLiteral("2026-12-13|") + kAText, {}}, // yesterday's
        {kToday + u'|', {}},
        {u'|' + kAText, {}},
        {kAText, {}},
        {QString(), {}},
        // A second bar spoils only the piece it stands in.
        {kToday + u'|' + kAText + u',' + kBText + u'|' + kCText, {kA}},
        {kToday + u'|' + kAText + QStringLiteral("|,") + kCText, {kC}},
        {QStringLiteral("garbage|") + kAText, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dismissedIDsForToday(c.stored, kToday), c.expected) << c.stored.toStdString();
}

TEST(SuggestionSettingsTest, TheDayKeyHasLatinDigitsInTheUsersZone)
{
    ScopedUserCalendar tokyo(kTokyo);
    const ScopedDefaultLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt)); // digits of its own
    EXPECT_EQ(dayKey(tokyoOn(14, 23, 59), UserCalendar::current()), QStringLiteral("2026-12-14"));
    EXPECT_EQ(dayKey(tokyoOn(15, 0, 0), UserCalendar::current()), QStringLiteral("2026-12-15"));
    // 15:00 UTC is already the next day in Tokyo.
    EXPECT_EQ(dayKey(QDateTime(QDate(2026, 3, 4), QTime(15, 0), QTimeZone::utc()), UserCalendar::current()),
              QStringLiteral("2026-03-05"));
}

TEST_F(CardsTest, HiddenAndTodaysDismissedSuggestionsAreSetAside)
{
    taskCard.setSuggestions({suggestion(kA, QStringLiteral("a"), 30, 45), suggestion(kB, QStringLiteral("b"), 30, 20),
                             suggestion(kC, QStringLiteral("c"), 10, 15), suggestion(kD, QStringLiteral("d"), 10, 15),
                             suggestion(kE, QStringLiteral("e"), 10, 15)});
    settings[Kind::task].hidden = QStringLiteral("garbage,,") + kBText.toLower();
    settings[Kind::task].dismissed = kToday + u'|' + kCText;
    EXPECT_EQ(ids(taskCard.visibleSuggestions()), (std::vector<QUuid>{kA, kD, kE}));

    // Another day's dismissals count for nothing: C comes back by itself after midnight.
    today = QStringLiteral("2026-12-15");
    EXPECT_EQ(ids(taskCard.visibleSuggestions()), (std::vector<QUuid>{kA, kC, kD, kE}));

    // Three rows at most; the routine card's settings are its own.
    const Presentation p = taskCard.presentation();
    EXPECT_TRUE(p.shown);
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].change, QStringLiteral("30分 → 45分"));
    EXPECT_EQ(p.rows[0].accessibleName, QStringLiteral("aの見積提案"));
    EXPECT_EQ(p.rows[0].accessibleValue, QStringLiteral("現在30分から45分"));
    EXPECT_EQ(p.rows[0].accessibleDescription, QStringLiteral("根拠と操作を表示します"));
    EXPECT_EQ(p.rows[0].chevronSymbol, QStringLiteral("chevron.right"));
    // Each row's menu button says whose suggestion it acts on.
    EXPECT_EQ(p.rows[0].moreName, QStringLiteral("「a」の提案のその他の操作"));
    EXPECT_EQ(p.rows[1].moreName, QStringLiteral("「c」の提案のその他の操作"));
    routineCard.setSuggestions({suggestion(kB, QStringLiteral("r"), 5, 6)});
    EXPECT_EQ(ids(routineCard.visibleSuggestions()), (std::vector<QUuid>{kB}));

    // Nothing to show and no confirmation: the card takes no space.
    taskCard.setSuggestions({});
    EXPECT_FALSE(taskCard.presentation().shown);
}

TEST_F(CardsTest, WritesStoreTheCleanedSetSortedInUpperCase)
{
    taskCard.setSuggestions({suggestion(kA, QStringLiteral("a"), 30, 45), suggestion(kC, QStringLiteral("c"), 30, 20)});
    settings[Kind::task].hidden = kBText.toLower() + QStringLiteral(",,{") + kAText + QStringLiteral("},x");
    taskCard.hide(kC);
    EXPECT_EQ(settings[Kind::task].hidden, kBText + u',' + kCText);

    // Yesterday's dismissals are dropped by the next write; the hidden set is left alone.
    settings[Kind::task].dismissed = QStringLiteral("2026-12-13|") + kBText;
    taskCard.dismissForToday(kA);
    EXPECT_EQ(settings[Kind::task].dismissed, kToday + u'|' + kAText);
    settings[Kind::task].dismissed = kToday + u'|' + kCText + QStringLiteral(",junk|x");
    taskCard.dismissForToday(kA);
    EXPECT_EQ(settings[Kind::task].dismissed, kToday + u'|' + kAText + u',' + kCText);
    EXPECT_EQ(settings[Kind::task].hidden, kBText + u',' + kCText);
    EXPECT_EQ(settings[Kind::routine].writes, 0);
}

TEST_F(CardsTest, OneRowOpenInThePanelAndWhereTheOpeningGoesNext)
{
    taskCard.setSuggestions({suggestion(kA, QStringLiteral("a"), 30, 45), suggestion(kB, QStringLiteral("b"), 30, 20),
                             suggestion(kC, QStringLiteral("c"), 10, 15)});
    routineCard.setSuggestions({suggestion(kD, QStringLiteral("r"), 5, 6), suggestion(kE, QStringLiteral("s"), 5, 6)});

    // The first card to appear opens its first row; the other leaves the opening alone.
    taskCard.appear();
    routineCard.appear();
    EXPECT_EQ(shared.expandedSuggestionID, kA);
    EXPECT_TRUE(taskCard.presentation().rows[0].expanded);
    EXPECT_EQ(taskCard.presentation().rows[0].accessibleDescription, QStringLiteral("詳細を閉じます"));

    // Opening a routine row closes the task row; its button closes it again.
    routineCard.toggle(kE);
    EXPECT_EQ(shared.expandedSuggestionID, kE);
    EXPECT_FALSE(taskCard.presentation().rows[0].expanded);
    routineCard.toggle(kE);
    EXPECT_EQ(shared.expandedSuggestionID, std::nullopt);

    // Put off or hidden: the first other visible row of the same card opens, whichever was open.
    const struct
    {
        const char *what;
        std::optional<QUuid> openBefore;
        QUuid acted;
        bool hide;
        std::optional<QUuid> openAfter;
    } steps[] = {
        {"put off the open first row", kA, kA, false, kB},
        {"hide a closed row while a routine row is open", kE, kC, true, kB},
        {"put off the last one", kB, kB, false, std::nullopt},
    };
    for (const auto &step : steps) {
        shared.expandedSuggestionID = step.openBefore;
        step.hide ? taskCard.hide(step.acted) : taskCard.dismissForToday(step.acted);
        EXPECT_EQ(shared.expandedSuggestionID, step.openAfter) << step.what;
    }
    EXPECT_FALSE(taskCard.presentation().shown);

    // Nothing visible: appearing opens nothing and the other card's rows stay closed.
    taskCard.appear();
    EXPECT_EQ(shared.expandedSuggestionID, std::nullopt);
}

TEST_F(CardsTest, AdoptingWritesConfirmsPutsOffAndEndsAfterEightSeconds)
{
    taskCard.setSuggestions({suggestion(kA, QStringLiteral("a"), 30, 45), suggestion(kB, QStringLiteral("b"), 30, 20)});
    taskCard.appear();
    taskCard.adopt(kA);
    EXPECT_EQ(calls, (std::vector<ApplyCall>{{kA, 45}}));
    EXPECT_TRUE(shared.hasAppliedFeedback());
    EXPECT_EQ(settings[Kind::task].dismissed, kToday + u'|' + kAText);
    EXPECT_EQ(shared.expandedSuggestionID, kB);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(delays[0], std::chrono::milliseconds(8000));
    Presentation p = taskCard.presentation();
    ASSERT_TRUE(p.confirmation);
    EXPECT_EQ(p.confirmation->text, QStringLiteral("見積を45分に更新しました"));
    EXPECT_TRUE(p.confirmation->undoable);
    EXPECT_EQ(ids(taskCard.visibleSuggestions()), (std::vector<QUuid>{kB}));

    // Adopting the last visible one keeps the card for its confirmation.
    taskCard.adopt(kB);
    p = taskCard.presentation();
    EXPECT_TRUE(p.shown);
    EXPECT_TRUE(p.rows.empty());
    EXPECT_EQ(p.confirmation->text, QStringLiteral("見積を20分に更新しました"));

    // A's wait ends without effect; B's ends the confirmation and the shared flag.
    timers[0]();
    EXPECT_TRUE(taskCard.hasConfirmation());
    EXPECT_TRUE(shared.hasAppliedFeedback());
    timers[1]();
    EXPECT_FALSE(taskCard.hasConfirmation());
    EXPECT_FALSE(shared.hasAppliedFeedback());
    EXPECT_FALSE(taskCard.presentation().shown);
}

TEST_F(CardsTest, UndoTakesBackOnlyTheLastAdoptionAndItsWaitBecomesANoOp)
{
    taskCard.setSuggestions({suggestion(kA, QStringLiteral("a"), 30, 45), suggestion(kB, QStringLiteral("b"), 25, 20)});
    taskCard.adopt(kA);
    taskCard.adopt(kB);
    taskCard.undo();
    EXPECT_EQ(calls, (std::vector<ApplyCall>{{kA, 45}, {kB, 20}, {kB, 25}}));
    EXPECT_FALSE(taskCard.hasConfirmation());
    EXPECT_FALSE(shared.hasAppliedFeedback());
    // Undo does not bring the rows back.
    EXPECT_TRUE(taskCard.visibleSuggestions().empty());
    for (const auto &timer : timers)
        timer();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_FALSE(taskCard.hasConfirmation());

    // One card's confirmation ending leaves the other's, and the shared flag, to its own wait.
    routineCard.setSuggestions({suggestion(kC, QStringLiteral("r"), 5, 6)});
    taskCard.setSuggestions({suggestion(kD, QStringLiteral("d"), 5, 6)});
    routineCard.adopt(kC);
    taskCard.adopt(kD);
    timers[timers.size() - 2]();
    EXPECT_FALSE(routineCard.hasConfirmation());
    EXPECT_TRUE(taskCard.hasConfirmation());
    EXPECT_TRUE(shared.hasAppliedFeedback());
    taskCard.undo();
    EXPECT_EQ(calls.back(), (ApplyCall{kD, 5}));
    EXPECT_FALSE(shared.hasAppliedFeedback());
}

TEST_F(CardsTest, ARefusedAdoptionOrUndoIsNotShownAsDone)
{
    taskCard.setSuggestions({suggestion(kA, QStringLiteral("a"), 30, 45), suggestion(kB, QStringLiteral("b"), 30, 20)});
    taskCard.appear();
    refuseApply = true;
    const int writes = settings[Kind::task].writes;
    taskCard.adopt(kA);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(taskCard.hasConfirmation());
    EXPECT_FALSE(shared.hasAppliedFeedback());
    EXPECT_TRUE(timers.empty());
    EXPECT_EQ(settings[Kind::task].writes, writes); // the row stays
    EXPECT_EQ(ids(taskCard.visibleSuggestions()), (std::vector<QUuid>{kA, kB}));
    EXPECT_EQ(shared.expandedSuggestionID, kA);

    // The undo refused: the adopted estimate stands, so the confirmation stays, without its undo.
    refuseApply = false;
    refuseUndo = true;
    taskCard.adopt(kA);
    taskCard.undo();
    Presentation p = taskCard.presentation();
    ASSERT_TRUE(p.confirmation);
    EXPECT_FALSE(p.confirmation->undoable);
    EXPECT_TRUE(shared.hasAppliedFeedback());
    taskCard.undo(); // no second try
    EXPECT_EQ(calls.size(), 3u);
    timers.back()();
    EXPECT_FALSE(taskCard.hasConfirmation());
    EXPECT_FALSE(shared.hasAppliedFeedback());

    // An id the card was not given is no suggestion to adopt.
    taskCard.adopt(kE);
    EXPECT_EQ(calls.size(), 3u);
}

TEST(SuggestionTextsTest, EvidenceForBothScopesAndTheRoutine)
{
    ScopedUserCalendar tokyo(kTokyo);
    LearningInsights::TaskEstimate task;
    task.taskID = kA;
    task.taskTitle = QStringLiteral("週次レポート");
    task.matchScope = LearningInsights::TaskEstimate::MatchScope::titleAndProject;
    task.sampleCount = 5;
    task.minimumActualMinutes = 20;
    task.maximumActualMinutes = 45;
    task.medianActualMinutes = 30;
    task.currentEstimateMinutes = 25;
    task.recommendedEstimateMinutes = 30;
    // Late evening UTC is the next morning in Tokyo.
    task.observationStartDate = QDateTime(QDate(2026, 3, 1), QTime(16, 0), QTimeZone::utc());
    task.observationEndDate = zonedTime(kTokyo, 2026, 3, 30, 9, 0, 0);
    EXPECT_EQ(evidenceText(task, UserCalendar::current()),
              QStringLiteral("3/2〜3/30の同じ名前・プロジェクトの実績5回は20分〜45分、中央値は30分でした。"
                             "この未着手タスクだけに反映します。"));
    task.matchScope = LearningInsights::TaskEstimate::MatchScope::title;
    task.maximumActualMinutes = 75;
    EXPECT_EQ(evidenceText(task, UserCalendar::current()),
              QStringLiteral("3/2〜3/30の同じ名前の実績5回は20分〜1時間15分、中央値は30分でした。"
                             "この未着手タスクだけに反映します。"));

    LearningInsights::RoutineEstimate routine;
    routine.routineID = kB;
    routine.routineTitle = QStringLiteral("朝のメール");
    routine.sampleCount = 10;
    routine.minimumActualMinutes = 5;
    routine.maximumActualMinutes = 120;
    routine.medianActualMinutes = 12;
    routine.observationStartDate = zonedTime(kTokyo, 2026, 11, 12, 9, 0, 0);
    routine.observationEndDate = zonedTime(kTokyo, 2026, 12, 13, 9, 0, 0);
    EXPECT_EQ(
        evidenceText(routine, UserCalendar::current()),
        QStringLiteral("11/12〜12/13の実績10回は5分〜2時間、中央値は12分でした。次回以降の未着手タスクに反映します。"));

    const std::vector<Suggestion> rows = suggestions(std::vector{routine}, UserCalendar::current());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, kB);
    EXPECT_EQ(rows[0].title, QStringLiteral("朝のメール"));
    EXPECT_EQ(cardTexts(Kind::routine).adoptTitle, QStringLiteral("この見積を採用"));
    EXPECT_EQ(cardTexts(Kind::task).hideTitle, QStringLiteral("このタスクの提案を表示しない"));
}
