/*
 * Drives a real onboarding sheet in a shown window and checks what the user, the keyboard and a
 * screen reader each get from it. The fixture gives each test a fresh sheet on the first card,
 * with two callbacks that do nothing but count. A test moves between cards with keys, clicks,
 * accessible actions or a direct selection, then reads the result from the view's accessors, from
 * child widgets found by object name, or from the accessible interfaces. The sheet refuses to
 * close until it is released, so teardown must release it before destroying it.
 */
#include "settings/ui/OnboardingView.h"
#include "kit/MotionSystem.h"
#include "kit/ui/DesignSystem.h"
#include "settings/OnboardingContent.h"
#include "support/ButtonOperations.h"
#include "support/QStringPrinter.h"
#include "support/ScopedProcessState.h"
#include "support/TextFit.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class OnboardingViewTest : public ::testing::Test
{
public:
    // Both counters start at zero in each test, because gtest builds a new fixture for each one.
    // The sheet's callbacks write to them, so they are declared before it and outlive it.
    int skips = 0;
    int starts = 0;
    // Declared before the sheet, so that it goes after it.
    ScopedMotionPolicy motionPolicy{AppMotionPolicy{}};
    std::unique_ptr<OnboardingSheet> sheet;

    void SetUp() override
    {
        sheet = std::make_unique<OnboardingSheet>([this] { ++skips; }, [this] { ++starts; });
        sheet->show();
        // A fatal failure here makes gtest skip the test body, so no test sends keys or clicks to
        // a window that never appeared. TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get(), kHangGuardMs));
    }
    void TearDown() override
    {
        // One test has already released the sheet by the time this runs, so a second release must
        // do no harm.
        sheet->release();
        sheet.reset();
    }

    OnboardingView *view() const { return sheet->view(); }
    // The label must exist under this object name, since the result is used without a null check.
    QString shownTitle() const { return view()->findChild<QLabel *>(QStringLiteral("onboarding.title"))->text(); }
    QAbstractButton *stepRow(int id) const
    {
        // The name carries the zero-based card id, so the fifth row is "onboarding.step.4". An id
        // with no row gives null.
        return view()->findChild<QAbstractButton *>(QStringLiteral("onboarding.step.%1").arg(id));
    }
    // The text the view last gave a screen reader to speak as a notification, if any.
    QString spoken() const
    {
        // A view without an announcer label counts as having spoken nothing.
        const auto *announcer = view()->findChild<QLabel *>(QStringLiteral("lumenrake.announcer"));
        return announcer ? announcer->text() : QString();
    }
    // Keys as the focused widget receives them (the forward button may not hold the focus).
    void press(Qt::Key key)
    {
        // Qt reports no focus widget while none of the application's windows is active. The sheet
        // then takes the key itself, so these tests don't depend on activation.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : sheet.get();
        QTest::keyClick(target, key);
    }
};

TEST_F(OnboardingViewTest, CardsAreTheFiveOfTheIntroduction)
{
    const QList<OnboardingCard> &cards = OnboardingContent::cards();
    // Fatal, because the loop below indexes the list up to 4.
    ASSERT_EQ(cards.size(), 5);
    const struct
    {
        const char *symbol;
        const char16_t *title;
        ThemeColor accent;
    } expected[] = {
        {"sparkles", u"まず1件だけ記録する", ThemeColor::blue},
        {"list.bullet.rectangle", u"今日の計画は3件以下", ThemeColor::green},
        {"play.circle.fill", u"1分だけ開始する", ThemeColor::blue},
        {"arrow.triangle.2.circlepath", u"崩れたら整える", ThemeColor::violet},
        {"moon.stars", u"一日を30秒で閉じる", ThemeColor::teal},
    };
    for (int i = 0; i < 5; ++i) {
        // Ids equal positions in the list. Other tests rely on this when they use one number as
        // card id, row name suffix and loop index.
        EXPECT_EQ(cards[i].id, i);
        EXPECT_EQ(cards[i].systemImage, QString::fromUtf8(expected[i].symbol));
        EXPECT_EQ(cards[i].title, QString::fromUtf16(expected[i].title));
        EXPECT_EQ(cards[i].accent, expected[i].accent);
        EXPECT_EQ(OnboardingContent::stepLabel(i), QStringLiteral("ステップ %1").arg(i + 1));
    }
    EXPECT_EQ(
        cards[4].message,
        QStringLiteral("メモは任意です。残ったものは明日に送るか今日の記録として閉じ、ログを翌日の計画へつなげます。"));
    EXPECT_EQ(OnboardingContent::card(9).id, 0); // an unknown id shows the first card
}

TEST_F(OnboardingViewTest, OpensOnTheFirstCard)
{
    EXPECT_GE(view()->width(), OnboardingView::kMinimumWidth);
    EXPECT_GE(view()->height(), OnboardingView::kMinimumHeight);
    EXPECT_EQ(view()->findChild<QWidget *>(QStringLiteral("onboarding.steps"))->width(), 260);
    EXPECT_EQ(view()->selectedCardID(), 0);
    EXPECT_FALSE(view()->backButton()->isEnabled());
    EXPECT_EQ(view()->forwardButton()->text(), QStringLiteral("次へ"));
    EXPECT_TRUE(stepRow(0)->isChecked());
    EXPECT_FALSE(stepRow(1)->isChecked());
    EXPECT_EQ(view()->stepIndicators()->accessibleName(), QStringLiteral("オンボーディング 1 / 5"));
    EXPECT_EQ(shownTitle(), QStringLiteral("まず1件だけ記録する"));
    // What a screen reader reads with the sheet's title as it opens.
    EXPECT_EQ(
        sheet->accessibleDescription(),
        QStringLiteral("まず1件だけ記録する、ステップ 1 / 5。Lumenrakeは、最初から全部を整える道具ではありません。"
                       "今日やることを1件だけ置き、少し触れた事実を残します。"));
}

TEST_F(OnboardingViewTest, ReturnWalksTheCardsThenStartsPlanningOnce)
{
    // Four presses go from card 0 to card 4. The indicator counts from one, so card 1 reads "2 /
    // 5".
    for (int i = 1; i <= 4; ++i) {
        press(Qt::Key_Return);
        EXPECT_EQ(view()->selectedCardID(), i);
        EXPECT_EQ(view()->stepIndicators()->accessibleName(), QStringLiteral("オンボーディング %1 / 5").arg(i + 1));
    }
    EXPECT_EQ(view()->forwardButton()->text(), QStringLiteral("1件だけ始める準備へ"));
    EXPECT_EQ(starts, 0);
    // On the last card the same key calls the start callback instead of moving on, so the
    // selection stays at 4.
    press(Qt::Key_Return);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(skips, 0);
    EXPECT_EQ(view()->selectedCardID(), 4);
}

TEST_F(OnboardingViewTest, BackAndStepRowsMoveTheSelection)
{
    view()->forwardButton()->click();
    view()->backButton()->click();
    EXPECT_EQ(view()->selectedCardID(), 0);
    EXPECT_FALSE(view()->backButton()->isEnabled());
    // Jumps from card 0 straight to card 4. The forward button's text follows the card shown, not
    // the path taken to it.
    QTest::mouseClick(stepRow(4), Qt::LeftButton);
    EXPECT_EQ(view()->selectedCardID(), 4);
    EXPECT_TRUE(stepRow(4)->isChecked());
    EXPECT_FALSE(stepRow(0)->isChecked());
    EXPECT_EQ(view()->forwardButton()->text(), QStringLiteral("1件だけ始める準備へ"));
    EXPECT_EQ(shownTitle(), QStringLiteral("一日を30秒で閉じる"));
}

// A step row selects its card whichever way it is operated, and operating the selected row again
// leaves it selected.
TEST_F(OnboardingViewTest, StepRowsSelectWhicheverWayTheyAreOperated)
{
    for (const ButtonOperation how : kEveryButtonOperation) {
        SCOPED_TRACE(buttonOperationName(how));
        // The first 3 changes the card, the second operates the row already selected, and 0 goes
        // back, so that the next kind of operation starts with a real change again.
        for (const int id : {3, 3, 0}) {
            operateButton(stepRow(id), how);
            EXPECT_EQ(view()->selectedCardID(), id);
            for (int other = 0; other <= OnboardingContent::cards().back().id; ++other)
                EXPECT_EQ(stepRow(other)->isChecked(), other == id) << other;
            EXPECT_EQ(shownTitle(), OnboardingContent::card(id).title);
        }
    }
}

// Each card that comes into view is spoken, whichever way it came: its title, its place among the
// cards and its text. The first card comes with the sheet, whose description it is as it opens,
// and only then.
TEST_F(OnboardingViewTest, EachNewCardIsSpokenWithItsPlaceAndItsText)
{
    EXPECT_EQ(spoken(), QString());
    view()->forwardButton()->click();
    EXPECT_EQ(spoken(),
              QStringLiteral("今日の計画は3件以下、ステップ 2 / 5。タイトルだけで追加できます。"
                             "見積は空でも25分として始められるので、入力より着手を優先できます。"));
    // Starts from card 1, reached by the click above. Back goes to the card with the next lower
    // id, not to the one shown before: after the jump from 1 to 4 it shows 3.
    const struct
    {
        const char *how;
        std::function<void()> act;
        int card;
    } steps[] = {
        {"Return", [this] { press(Qt::Key_Return); }, 2},
        {"戻る", [this] { view()->backButton()->click(); }, 1},
        {"a step row", [this] { QTest::mouseClick(stepRow(4), Qt::LeftButton); }, 4},
        {"戻る again", [this] { view()->backButton()->click(); }, 3},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.how);
        step.act();
        ASSERT_EQ(view()->selectedCardID(), step.card);
        const OnboardingCard &card = OnboardingContent::card(step.card);
        // Compares the whole text, so each announcement must replace the last one. For card 2 it
        // is the title, "、ステップ 3 / 5。" and the message.
        EXPECT_EQ(spoken(), card.title + QStringLiteral("、ステップ %1 / 5。").arg(step.card + 1) + card.message);
        EXPECT_EQ(sheet->accessibleDescription(), QString()) << "read around each notification, it would repeat";
    }
}

// The step list reads as the introduction's pages, the shown one selected, and not as check boxes
// of which the shown one is "checked".
TEST_F(OnboardingViewTest, TheStepListIsAListOfPagesWithTheShownOneSelected)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(
        view()->findChild<QWidget *>(QStringLiteral("onboarding.steps")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    for (const int shown : {0, 3}) {
        SCOPED_TRACE(shown);
        // Card 0 is already shown, so it is checked as the sheet opened. Card 3 is reached through
        // the row's accessible press action, the way assistive technology would do it.
        if (shown != view()->selectedCardID()) {
            QAccessibleInterface *row = QAccessible::queryAccessibleInterface(stepRow(shown));
            ASSERT_TRUE(row && row->actionInterface());
            row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            ASSERT_EQ(view()->selectedCardID(), shown);
        }
        EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("オンボーディング %1 / 5").arg(shown + 1));
        ASSERT_EQ(list->childCount(), 5);
        for (int id = 0; id < 5; ++id) {
            QAccessibleInterface *row = QAccessible::queryAccessibleInterface(stepRow(id));
            ASSERT_TRUE(row);
            // Qt keeps one accessible interface per object, so comparing pointers shows that the
            // list's children are the rows themselves, in card order.
            EXPECT_EQ(list->child(id), row);
            EXPECT_EQ(row->role(), QAccessible::PageTab);
            EXPECT_EQ(row->text(QAccessible::Name), OnboardingContent::card(id).title);
            EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("ステップ %1 / 5").arg(id + 1));
            EXPECT_EQ(bool(row->state().selected), id == shown) << id;
            // The row is still a checked button to the widget code; only its accessible state
            // leaves that out.
            EXPECT_FALSE(row->state().checkable) << id;
        }
    }
}

// The step list is one Tab stop, as a tab bar is: Tab reaches the shown card's step alone, the
// arrow keys go to the neighbouring steps and show their cards, and the stop follows the card
// shown however it was chosen.
TEST_F(OnboardingViewTest, TheStepListIsOneTabStopMovedWithTheArrows)
{
    // Tab moves the focus, and Qt reports a focus widget, only in an active window.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get(), kHangGuardMs));
    // Collects the ids of the rows that Tab can reach. The test is on the Tab bit alone, so a row
    // that takes focus by click only is not counted.
    const auto stepStops = [this] {
        QList<int> stops;
        for (int id = 0; id < 5; ++id) {
            if (stepRow(id)->focusPolicy() & Qt::TabFocus)
                stops << id;
        }
        return stops;
    };
    EXPECT_EQ(stepStops(), QList<int>{0});
    // The skip button comes just before the step list in the Tab order, so one Tab from it enters
    // the list.
    view()->skipButton()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), stepRow(0));

    // The arrows stop at the ends and don't wrap: Down on card 4 stays on 4 and Up on card 0 stays
    // on 0. Right moves forward as Down does.
    const struct
    {
        Qt::Key key;
        int card;
    } moves[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, 4},
                 {Qt::Key_Down, 4}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0}, {Qt::Key_Right, 1}};
    for (const auto &move : moves) {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << int(move.key));
        press(move.key);
        EXPECT_EQ(QApplication::focusWidget(), stepRow(move.card));
        EXPECT_EQ(view()->selectedCardID(), move.card);
        EXPECT_EQ(stepStops(), QList<int>{move.card});
    }
    // Card 1 is shown here, so the back button is enabled and can take the focus. On card 0 it is
    // disabled.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view()->backButton()) << "Tab leaves the list at once";

    // Goes from card 1 to 2 with the focus outside the list, so the Tab stop has to follow the
    // selection without a key reaching a row.
    view()->forwardButton()->click();
    EXPECT_EQ(stepStops(), QList<int>{2});
    view()->skipButton()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), stepRow(2));
}

TEST_F(OnboardingViewTest, EscapeSkipsOnEveryCard)
{
    for (int card = 0; card < 5; ++card) {
        view()->select(card);
        press(Qt::Key_Escape);
        // One sheet serves all five cards: the callback only counts, so the total after card 2 is
        // 3.
        EXPECT_EQ(skips, card + 1);
        EXPECT_TRUE(sheet->isVisible()) << "closing is the presenter's work";
    }
    EXPECT_EQ(starts, 0);
}

TEST_F(OnboardingViewTest, OnlyTheTwoActionsEndTheSheet)
{
    // Closing and rejecting are both refused without calling either callback. After the release
    // below, the same close succeeds.
    EXPECT_FALSE(sheet->close());
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(skips + starts, 0);
    sheet->release();
    EXPECT_TRUE(sheet->close());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(OnboardingViewTest, CardChangesAnimateByTheMotionPolicy)
{
    view()->forwardButton()->click();
    EXPECT_EQ(view()->lastAnimationMs(), 160);
    // The sheet already exists when the policy changes, so the view has to look it up at each card
    // change and not keep the one it was built with.
    motionPolicy.set(AppMotionPolicy{true});
    view()->forwardButton()->click();
    EXPECT_EQ(view()->lastAnimationMs(), 120);
}

TEST_F(OnboardingViewTest, EveryButtonHasAnAccessibleNameOrText)
{
    // The search covers nested children too. A button fails only when both its name and its text
    // are empty.
    for (QAbstractButton *button : view()->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty())
            << button->objectName().toStdString();
}

// The first card at the sheet's smallest size, with the design system: every text, control and
// row shows whole. The picture is written when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(OnboardingViewTest, Screenshot)
{
    // Applied before the resize, so that the sizes checked below are those of the styled widgets.
    applyDesignSystem(*qApp);
    sheet->resize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
    const QSize smallest(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
    // The window system may apply a resize later, so the test waits for the size before it lets
    // the pending layout events run and measures.
    ASSERT_TRUE(QTest::qWaitFor([this, smallest] { return sheet->size() == smallest; }, kHangGuardMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownTitle(), OnboardingContent::cards().front().title);
    EXPECT_EQ(everythingNotFitting(sheet.get()), QStringList());
    const QImage picture = sheet->grab().toImage();
    // The grab is in device pixels. At a ratio of 2, a sheet 800 wide gives a picture 1600 wide,
    // which the division brings back to 800.
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), sheet->size());
    if (const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        // Saving doesn't create the folder, so a name that doesn't exist fails the test.
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("onboarding-card-0.png"))));
    }
}

} // namespace
