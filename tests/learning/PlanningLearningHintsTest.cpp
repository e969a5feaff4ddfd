// The hints panel without a display: the previous-review card's texts and colour, and when the
// panel shows at all.

#include "learning/PlanningLearningHints.h"

#include "model/Models.h"
#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/ScopedProcessState.h"
#include "support/TokyoDay.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace PlanningLearningHints;

namespace {

// Builds the summary through a real DayReview, so the card gets its texts and numbers as a stored
// review would supply them. The fixed 2 is the postponed count, which no card check here reads.
// The review is never closed, so the card must not depend on a closing time.
ReviewLearningSummary summary(const QString &reviewText, const QString &variance, qint64 estimated, qint64 actual,
                              const QDateTime &date = tokyoOn(13, 0))
{
    const DayReview review(date, reviewText, 2, estimated, actual, variance);
    return ReviewLearningSummary(review);
}

} // namespace

TEST(PreviousReviewCardTest, WrittenPartsAndNumbers)
{
    // The default review date is midnight in Tokyo, so the current calendar has to be Tokyo's for
    // as long as cards are built from it.
    ScopedUserCalendar tokyo(kTokyo);
    // Stands in for the texts only when both are blank. One written part is enough to suppress it,
    // as the cases with a single text show.
    const QString empty = QStringLiteral(
        "前回はメモを残していません。見積と実績だけを確認して、今日の量を決められます。");
    const struct
    {
        const char *what;
        QString reviewText;
        QString variance;
        // An empty optional means the card leaves that part out, which is not the same as showing
        // an empty string.
        std::optional<QString> shownText;
        std::optional<QString> shownVariance;
        std::optional<QString> emptyNote;
    } cases[] = {
        {"both empty", QString(), QString(), std::nullopt, std::nullopt, empty},
        {"blank, ideographic spaces and line breaks", QStringLiteral(" \u3000\t\n"), QStringLiteral("\r\n "),
         std::nullopt, std::nullopt, empty},
        {"only the variance note", QStringLiteral("  "), QStringLiteral("会議が延びた"), std::nullopt,
         QStringLiteral("会議が延びた"), std::nullopt},
        {"only the review text, kept untrimmed", QStringLiteral("\n  午前に集中できた"), QString(),
         QStringLiteral("\n  午前に集中できた"), std::nullopt, std::nullopt},
        {"both", QStringLiteral("よし"), QStringLiteral("見積が甘い "), QStringLiteral("よし"),
         QStringLiteral("見積が甘い "), std::nullopt},
    };
    for (const auto &c : cases) {
        // Estimate and actual are equal in every case, so only the two texts vary.
        const auto card = previousReviewCard(summary(c.reviewText, c.variance, 60, 60), UserCalendar::current());
        // Stops the test here, because the checks below dereference the optional.
        ASSERT_TRUE(card) << c.what;
        EXPECT_EQ(card->reviewText, c.shownText) << c.what;
        EXPECT_EQ(card->varianceSummary, c.shownVariance) << c.what;
        EXPECT_EQ(card->emptyNote, c.emptyNote) << c.what;
    }

    // The difference is actual minus estimate: 125 - 90 gives 35 and 45 - 60 gives -15. Amber
    // needs a difference above zero, so an exact match and an early finish both keep the secondary
    // colour, while 1 minute over an estimate of 0 already turns amber. Durations drop a zero
    // part, as in 1時間 for 60 and 45分 for 45, but zero itself is written 0分.
    const struct
    {
        qint64 estimated;
        qint64 actual;
        const char *estimate;
        const char *actualText;
        const char *difference;
        ThemeColor color;
    } numbers[] = {
        {90, 125, "見積 1時間30分", "実績 2時間5分", "差異 35分", ThemeColor::amber},
        {60, 45, "見積 1時間", "実績 45分", "差異 -15分", ThemeColor::secondaryText},
        {60, 60, "見積 1時間", "実績 1時間", "差異 0分", ThemeColor::secondaryText},
        {0, 1, "見積 0分", "実績 1分", "差異 1分", ThemeColor::amber},
    };
    for (const auto &n : numbers) {
        const auto card = previousReviewCard(summary(QString(), QString(), n.estimated, n.actual),
                                             UserCalendar::current());
        ASSERT_TRUE(card);
        EXPECT_EQ(s(card->estimate), n.estimate);
        EXPECT_EQ(s(card->actual), n.actualText);
        EXPECT_EQ(s(card->difference), n.difference);
        EXPECT_EQ(card->differenceColor, n.color) << n.difference;
    }

    EXPECT_FALSE(previousReviewCard(std::nullopt, UserCalendar::current()));
}

TEST(PreviousReviewCardTest, TheDayReadsInJapaneseWhateverTheLanguage)
{
    ScopedUserCalendar tokyo(kTokyo);
    // Held in an optional so that the English default can be ended before the checks. The cards
    // are built while it is in force, which is when a day text that followed the default locale
    // would go wrong.
    std::optional<ScopedDefaultLocale> english(std::in_place, QLocale(QLocale::English, QLocale::UnitedStates));
    const auto march = previousReviewCard(summary(QString(), QString(), 0, 0, zonedTime(kTokyo, 2026, 3, 5)),
                                          UserCalendar::current());
    // A two-digit month and day beside the single digits of 5 March: neither text is padded with
    // zeros.
    const auto november = previousReviewCard(summary(QString(), QString(), 0, 0, zonedTime(kTokyo, 2026, 11, 12)),
                                             UserCalendar::current());
    english.reset();
    EXPECT_EQ(s(march->day), "3月5日");
    EXPECT_EQ(s(november->day), "11月12日");
}

TEST(PlanningLearningHintsPanelTest, ShowsForAReviewASuggestionOrAConfirmation)
{
    ScopedUserCalendar tokyo(kTokyo);
    // These strings and the timer list are captured by reference in the panel's callbacks, so they
    // are declared before the panel and outlive it.
    QString hidden;
    QString dismissed;
    std::vector<std::function<void()>> timers;
    const EstimateSuggestions::StoredText hiddenText{[&] { return hidden; }, [&](const QString &v) { hidden = v; }};
    const EstimateSuggestions::StoredText dismissedText{[&] { return dismissed; },
                                                        [&](const QString &v) { dismissed = v; }};
    using Card = EstimateSuggestions::Card;
    // Both cards read and write the same two strings here. The first operation adopts for tasks
    // and succeeds by returning an undo; the second adopts for routines and refuses by returning
    // an empty optional. The scheduler only stores the work, so a wait ends when the test calls
    // it, not when time passes.
    Panel panel(
        {hiddenText, dismissedText}, {hiddenText, dismissedText},
        [](const QUuid &, qint64, qint64) { return std::optional<Card::Undo>(Card::Undo([] { return true; })); },
        [](const QUuid &, qint64, qint64) { return std::optional<Card::Undo>(); },
        [&](std::chrono::milliseconds, std::function<void()> work) { timers.push_back(std::move(work)); },
        [] { return QStringLiteral("2026-12-14"); });

    LearningInsights::TaskEstimate task;
    task.taskID = QUuid::createUuid();
    task.taskTitle = QStringLiteral("資料");
    task.observationStartDate = tokyoOn(1, 9);
    task.observationEndDate = tokyoOn(13, 9);
    LearningInsights::RoutineEstimate routine;
    routine.routineID = QUuid::createUuid();
    routine.observationStartDate = tokyoOn(1, 9);
    routine.observationEndDate = tokyoOn(13, 9);
    const UserCalendar &calendar = UserCalendar::current();

    // The inputs are the previous review, the routine estimates and the task estimates, in that
    // order. With none of them there is nothing to show.
    panel.setInputs(std::nullopt, {}, {}, calendar);
    EXPECT_FALSE(panel.isShown());
    // A review with blank texts is enough to show the panel, since its card still has the numbers
    // and the empty note.
    panel.setInputs(summary(QString(), QString(), 1, 1), {}, {}, calendar);
    EXPECT_TRUE(panel.isShown());
    EXPECT_TRUE(panel.previousReview());
    panel.setInputs(std::nullopt, {routine}, {}, calendar);
    EXPECT_TRUE(panel.isShown());

    // Hidden suggestions still count: the heading stays although no card shows a row.
    panel.setInputs(std::nullopt, {}, {task}, calendar);
    panel.taskCard().hide(task.taskID);
    EXPECT_TRUE(panel.isShown());
    EXPECT_FALSE(panel.taskCard().presentation().shown);

    // After the only suggestion is adopted (and so gone from the list), the confirmation keeps the
    // panel until it ends.
    hidden.clear();
    panel.taskCard().adopt(task.taskID);
    panel.setInputs(std::nullopt, {}, {}, calendar);
    EXPECT_TRUE(panel.isShown());
    // One adoption schedules one wait. The check also guards the index on the next line.
    ASSERT_EQ(timers.size(), 1u);
    // Ends the confirmation by hand. The inputs are already empty, so nothing else can keep the
    // panel.
    timers[0]();
    EXPECT_FALSE(panel.isShown());

    // A routine adoption that the operation refuses shows nothing.
    panel.setInputs(std::nullopt, {routine}, {}, calendar);
    panel.routineCard().adopt(routine.routineID);
    EXPECT_FALSE(panel.shared().hasAppliedFeedback());
    // The one entry is still the task's, so a refused adoption schedules no wait.
    EXPECT_TRUE(timers.size() == 1u);
}

// A task adoption at t0 and a routine adoption at t0+5 s: the task's wait ends at t0+8 s, and the
// routine's confirmation with its undo must stay, and keep the panel, until t0+13 s.
TEST(PlanningLearningHintsPanelTest, EachAdoptionKeepsThePanelForItsOwnConfirmation)
{
    ScopedUserCalendar tokyo(kTokyo);
    // Four separate strings, so that the task card and the routine card have no stored text in
    // common and cannot affect each other through one.
    QString stored[4];
    // The index is captured by value because the parameter is gone once this lambda returns, while
    // the callbacks live on in the panel. The array is captured by reference and outlives them.
    const auto text = [&](int i) {
        return EstimateSuggestions::StoredText{[&stored, i] { return stored[i]; },
                                               [&stored, i](const QString &v) { stored[i] = v; }};
    };
    std::vector<std::function<void()>> timers;
    int routineUndos = 0;
    using Card = EstimateSuggestions::Card;
    Panel panel(
        {text(0), text(1)}, {text(2), text(3)},
        [](const QUuid &, qint64, qint64) { return std::optional<Card::Undo>(Card::Undo([] { return true; })); },
        [&routineUndos](const QUuid &, qint64, qint64) {
            // Counting the calls shows that undo reaches the closure which the adoption returned,
            // and that it does so once.
            return std::optional<Card::Undo>(Card::Undo([&routineUndos] {
                ++routineUndos;
                return true;
            }));
        },
        [&](std::chrono::milliseconds, std::function<void()> work) { timers.push_back(std::move(work)); },
        [] { return QStringLiteral("2026-12-14"); });

    LearningInsights::TaskEstimate task;
    task.taskID = QUuid::createUuid();
    task.observationStartDate = tokyoOn(1, 9);
    task.observationEndDate = tokyoOn(13, 9);
    LearningInsights::RoutineEstimate routine;
    routine.routineID = QUuid::createUuid();
    routine.observationStartDate = tokyoOn(1, 9);
    routine.observationEndDate = tokyoOn(13, 9);
    const UserCalendar &calendar = UserCalendar::current();

    panel.setInputs(std::nullopt, {routine}, {task}, calendar);
    // The order of the adoptions fixes the order of the waits: timers[0] belongs to the task and
    // timers[1] to the routine.
    panel.taskCard().adopt(task.taskID);
    panel.routineCard().adopt(routine.routineID);
    // Both estimates now match what was learned: no suggestion is left to keep the panel.
    panel.setInputs(std::nullopt, {}, {}, calendar);
    // Two entries mean that the second adoption started a wait of its own instead of sharing the
    // first one.
    ASSERT_EQ(timers.size(), 2u);

    timers[0](); // the task's 8 seconds
    EXPECT_FALSE(panel.taskCard().hasConfirmation());
    // Only the routine's confirmation can hold the panel now, as the inputs are empty and the
    // task's confirmation has ended. A single wait shared by both cards would close the panel
    // here, 5 seconds too early for the routine.
    EXPECT_TRUE(panel.isShown());
    // Read before undo() is called, because undo ends the confirmation.
    const auto confirmation = panel.routineCard().presentation().confirmation;
    ASSERT_TRUE(confirmation);
    EXPECT_TRUE(confirmation->undoable);
    // Undo takes the confirmation away at once, so the panel closes without waiting for the
    // routine's timer.
    panel.routineCard().undo();
    EXPECT_EQ(routineUndos, 1);
    EXPECT_FALSE(panel.isShown());

    // Undo does not take the work out of the list, so the callback has to cope with a confirmation
    // that is already gone.
    timers[1](); // the routine's wait, after its undo, changes nothing
    EXPECT_FALSE(panel.isShown());
}
