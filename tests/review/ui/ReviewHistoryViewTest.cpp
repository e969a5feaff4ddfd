/*
 * Drives the real main window over the fixture's store and checks the history page: its list,
 * detail, empty state, weekly strip and note editor. A test inserts reviews, openHistory saves
 * them and brings the page up, and tap and openEditor then act on it as a user would, settling
 * before anything is read. The chosen id and the review shown are separate: the id can name a
 * review that has left the list, while the page falls back to the newest one.
 */
#include "review/ui/ReviewHistoryView.h"
#include "support/AccessibleNames.h"
#include "support/Announcements.h"

#include "app/shell/ui/MainWindow.h"
#include "kit/MotionSystem.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/DesignSystem.h"
#include "learning/ui/WeeklyLearningStrip.h"
#include "review/ui/ReviewDraftEditor.h"
#include "review/ui/ReviewHistoryDetail.h"
#include "review/ui/ReviewHistoryList.h"
#include "support/QStringPrinter.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// The main window over a store of closed reviews; the history is chosen in the sidebar as the user
// chooses it.
class ReviewHistoryViewTest : public WindowFixture
{
public:
    // Inserts a review of the given December day. A negative closedHour leaves it unclosed, which
    // keeps it out of the history. The model context takes ownership and the returned pointer is
    // borrowed; openHistory does the saving.
    DayReview *review(int day, int closedHour = 20, const QString &text = QStringLiteral("気づき"),
                      qint64 estimated = 60, qint64 actual = 75)
    {
        auto r = std::make_unique<DayReview>(at(day, 0), text, 1, estimated, actual, QStringLiteral("差異のメモ"));
        if (closedHour >= 0)
            r->setClosedAt(at(day, closedHour));
        // A fixed time, later than the default closing hour, so a test can tell whether an edit
        // touched the record.
        r->setUpdatedAt(at(day, 21));
        return root->modelContext().insert(std::move(r));
    }
    void choose(TodaySidebarItem item)
    {
        windowState->setSelectedSidebarItem(item);
        settle();
    }
    // Opens the window on the history.
    ReviewHistoryView *openHistory()
    {
        // ADD_FAILURE and not an ASSERT, because the fatal assertions of GoogleTest need a
        // function returning void.
        if (!root->modelContext().save())
            ADD_FAILURE() << "the fixture's records were not saved";
        // The window is built once, after the records are saved, so it starts up over a filled
        // store. A later call would just choose the history again.
        if (!window) {
            window = std::make_unique<MainWindow>(*root, *windowState);
            window->resize(1440, 900);
            window->show();
            // Visibility checks and mouse clicks further on need a window that is really on
            // screen.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
        }
        choose(TodaySidebarItem::review);
        return history();
    }
    // Null when another page is current, which is why the tests assert the result before using it.
    ReviewHistoryView *history() const
    {
        return qobject_cast<ReviewHistoryView *>(window->destinations()->currentWidget());
    }
    QStringList listedDays(ReviewHistoryView *view)
    {
        QStringList days;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            days << view->model()->index(row).data().toString();
        return days;
    }
    // visualRect is in viewport coordinates, so the click is sent to the viewport and not to the
    // list. The row has to be scrolled into view for its centre to be hit.
    void tap(ReviewHistoryView *view, int row)
    {
        const QRect rect = view->list()->visualRect(view->model()->index(row));
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }
    // Clicks the detail's edit button and returns the editor, or null if none opened. Call it
    // again after an editor has closed; the old pointer must not be reused.
    ReviewDraftEditor *openEditor(ReviewHistoryView *view)
    {
        view->detail()->editButton()->click();
        settle();
        return view->editor();
    }
};

TEST_F(ReviewHistoryViewTest, WithoutAClosedReviewTheHistoryShowsTheStripAndTheEmptyState)
{
    review(12, -1); // not closed
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->strip()->isVisible());
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_EQ(view->emptyState()->title(), QStringLiteral("まだふりかえりはありません"));
    EXPECT_EQ(view->emptyState()->description(),
              QStringLiteral("一日を終えると、その日の見積・実績・気づきがここに残ります。"));
    EXPECT_FALSE(view->detail()->isVisible());
    EXPECT_FALSE(view->list()->isVisible());
    // Nothing was listed when the page opened, so no choice was made. The review arriving later
    // does not make one either, and so it is shown without a highlight.
    EXPECT_FALSE(view->selectedReviewID());
    EXPECT_FALSE(view->shownReview());

    // A review closed meanwhile (an import, say) is shown as the fallback, but not highlighted.
    DayReview *arrived = review(13);
    settle();
    EXPECT_TRUE(view->detail()->isVisible());
    EXPECT_EQ(view->shownReview(), arrived);
    EXPECT_EQ(view->list()->highlightedRow(), -1);
}

TEST_F(ReviewHistoryViewTest, ReviewsGivenOldestFirstAreListedNewestFirstAndTheNewestIsChosen)
{
    // Inserted oldest first, so a list that merely kept the order of insertion would fail.
    review(10, 20, QStringLiteral("一番古い"));
    review(12, 20, QStringLiteral("まんなか"), 150, 130);
    DayReview *newest = review(14, 18, QStringLiteral("今日"));
    review(15); // tomorrow: not listed
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    EXPECT_EQ(listedDays(view),
              (QStringList{QStringLiteral("2026年12月14日 (月)"), QStringLiteral("2026年12月12日 (土)"),
                           QStringLiteral("2026年12月10日 (木)")}));
    // The figures come from 150 estimated and 130 actual minutes: 130 is 2時間10分, and 130 - 150 is
    // -20分.
    EXPECT_EQ(view->model()->index(1).data(ReviewHistoryModel::ActualRole).toString(),
              QStringLiteral("実績 2時間10分"));
    EXPECT_EQ(view->model()->index(1).data(ReviewHistoryModel::VarianceRole).toString(), QStringLiteral("差異 -20分"));
    // Counts the listed reviews, not the stored ones: four are stored, and the one of the 15th is
    // left out.
    EXPECT_EQ(view->countBadge()->text(), QStringLiteral("3"));
    EXPECT_EQ(view->selectedReviewID(), newest->id());
    EXPECT_EQ(view->shownReview(), newest);
    EXPECT_EQ(view->list()->highlightedRow(), 0);
    EXPECT_EQ(view->detail()->findChild<QLabel *>(QStringLiteral("reviewHistory.detail.day"))->text(),
              QStringLiteral("2026年12月14日 (月)"));
    EXPECT_EQ(view->detail()->reviewTextLabel()->text(), QStringLiteral("今日"));
    // A screen reader hears each note under its section title: labelled by the title, named by
    // the note, which its text interface gives too.
    for (const auto &[name, title] : {std::pair{"reviewHistory.reviewText", "この日にわかったこと"},
                                      std::pair{"reviewHistory.varianceSummary", "見積と実績の差"}}) {
        auto *note = view->detail()->findChild<QLabel *>(QLatin1String(name));
        ASSERT_TRUE(note) << name;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(note);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), note->text());
        ASSERT_TRUE(accessible->textInterface());
        EXPECT_EQ(accessible->textInterface()->text(0, -1), note->text());
        // Asks for the objects that label the note. Exactly one is expected, and the ASSERT on the
        // size protects the access to the first.
        const auto labels = accessible->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), QString::fromUtf8(title));
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->detail()->reviewTextLabel())->text(QAccessible::Name),
              QStringLiteral("今日"));
    EXPECT_GE(view->detail()->width(), ReviewHistoryDetail::kMinimumWidth);
    // The list's parent is the pane around it, which carries both the fixed width and the
    // accessible name.
    EXPECT_EQ(view->list()->parentWidget()->width(), ReviewHistoryView::kListWidth);
    EXPECT_EQ(view->list()->parentWidget()->accessibleName(), QStringLiteral("過去のふりかえり記録"));
    EXPECT_EQ(view->detail()->accessibleName(), QStringLiteral("2026年12月14日 (月)"));
    // Widgets that are hidden or cannot take the focus are skipped, since the keyboard does not
    // reach them.
    for (const QWidget *w : view->findChildren<QWidget *>()) {
        if (w->isVisible() && w->focusPolicy() != Qt::NoFocus)
            expectAccessibleName(const_cast<QWidget *>(w));
    }
}

TEST_F(ReviewHistoryViewTest, ATapChoosesAReviewAndTheChosenReviewLeavingFallsBackToTheNewest)
{
    DayReview *oldest = review(10);
    DayReview *middle = review(12, 20, QStringLiteral("まんなかの気づき"));
    DayReview *newest = review(14);
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    // Rows run 14th, 12th, 10th, so row 1 is the middle review.
    tap(view, 1);
    EXPECT_EQ(view->selectedReviewID(), middle->id());
    EXPECT_EQ(view->shownReview(), middle);
    EXPECT_EQ(view->list()->highlightedRow(), 1);
    EXPECT_EQ(view->detail()->reviewTextLabel()->text(), QStringLiteral("まんなかの気づき"));
    tap(view, 1); // again: nothing changes
    EXPECT_EQ(view->shownReview(), middle);
    EXPECT_EQ(view->list()->highlightedRow(), 1);

    // The chosen review is reopened elsewhere and leaves the history.
    middle->setClosedAt(std::nullopt);
    settle();
    EXPECT_EQ(view->countBadge()->text(), QStringLiteral("2"));
    EXPECT_EQ(view->shownReview(), newest);
    // The chosen id still names the review that left, so no row matches it. The newest is shown as
    // a fallback and gets no highlight.
    EXPECT_EQ(view->list()->highlightedRow(), -1);
    EXPECT_EQ(view->selectedReviewID(), middle->id());
    // The list is now 14th and 10th, so the same row number reaches the oldest review.
    tap(view, 1);
    EXPECT_EQ(view->shownReview(), oldest);
    EXPECT_EQ(view->list()->highlightedRow(), 1);
}

TEST_F(ReviewHistoryViewTest, LeavingTheHistoryDropsTheChoiceAndTheEditor)
{
    review(10);
    DayReview *newest = review(14);
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    tap(view, 1);
    // Leaving the page may delete the editor. The QPointer then becomes null, where a raw pointer
    // would dangle in the check below.
    QPointer<ReviewDraftEditor> editor = openEditor(view);
    ASSERT_TRUE(editor);
    editor->reviewTextEditor()->setPlainText(QStringLiteral("書きかけ"));
    choose(TodaySidebarItem::today);
    // Either outcome is accepted: the editor deleted, or still there but hidden.
    EXPECT_TRUE(!editor || !editor->isVisible());
    choose(TodaySidebarItem::review);
    // Fetched again, because the page may have been rebuilt while another destination was shown.
    view = history();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->editor());
    // The 10th had been chosen before leaving; coming back starts over with the newest, this time
    // as a real choice with its row highlighted.
    EXPECT_EQ(view->shownReview(), newest);
    EXPECT_EQ(view->list()->highlightedRow(), 0);
    EXPECT_EQ(newest->reviewText(), QStringLiteral("気づき"));
}

TEST_F(ReviewHistoryViewTest, AnEditIsSavedAsTypedUnderItsLabelAndShownAtOnce)
{
    // The leading spaces would disappear if the notes were trimmed on loading or saving.
    DayReview *older = review(12, 20, QStringLiteral("  前の気づき"));
    review(14);
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    tap(view, 1);
    // The button gets the focus before the sheet opens, so that the check after saving can see the
    // focus return to it.
    view->detail()->editButton()->setFocus(Qt::TabFocusReason);
    ReviewDraftEditor *editor = openEditor(view);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->size(), QSize(ReviewDraftEditor::kWidth, ReviewDraftEditor::kHeight));
    EXPECT_EQ(editor->findChild<QLabel *>(QStringLiteral("reviewDraftEditor.day"))->text(),
              QStringLiteral("2026年12月12日 (土)"));
    EXPECT_EQ(editor->reviewTextEditor()->toPlainText(), QStringLiteral("  前の気づき"));
    EXPECT_GE(editor->reviewTextEditor()->minimumHeight(), 110);
    for (QWidget *w : editor->findChildren<QWidget *>()) {
        if (w->focusPolicy() != Qt::NoFocus && (qobject_cast<QPushButton *>(w) || qobject_cast<QPlainTextEdit *>(w))) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }

    // Return inside a note is a new line, not a save.
    editor->reviewTextEditor()->setFocus();
    // With the cursor at the end, Return appends the line break instead of splitting the text.
    editor->reviewTextEditor()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->reviewTextEditor(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(editor->reviewTextEditor()->toPlainText(), QStringLiteral("  前の気づき\n"));
    editor->varianceSummaryEditor()->setPlainText(QStringLiteral(" 会議が延びた\n"));

    // Set up before the click, so that an announcement made during the save is not missed.
    SentAnnouncements announcements(window.get());
    // Moves the clock to a time that no fixture record carries, so updatedAt shows that the save
    // set it.
    clock.set(at(14, 10, 15));
    editor->saveButton()->click();
    settle();
    EXPECT_FALSE(view->editor());
    // The save is told with the day the notes are of, once the window is back; the keyboard is
    // back on 編集, which the sheet was opened from.
    QStringList told;
    // Announcements are gathered over several polls, since the confirmation may arrive some
    // event-loop turns after the save. The wait ends at the first one or when the guard time runs
    // out.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            told << announcements.take();
            return !told.isEmpty();
        },
        kHangGuardMs));
    EXPECT_EQ(told, QStringList{QStringLiteral("「2026年12月12日 (土)」のふりかえりを保存しました")});
    EXPECT_EQ(window->focusWidget(), view->detail()->editButton());
    EXPECT_TRUE(view->detail()->editButton()->isVisible());
    EXPECT_EQ(older->reviewText(), QStringLiteral("  前の気づき\n"));
    EXPECT_EQ(older->varianceSummary(), QStringLiteral(" 会議が延びた\n"));
    EXPECT_EQ(older->updatedAt(), at(14, 10, 15));
    // Editing changes the notes and updatedAt but not the closing time, so the review stays closed
    // and keeps its row.
    EXPECT_EQ(older->closedAt(), at(12, 20));
    // No pending changes and no alert together show that the edit reached the store.
    EXPECT_FALSE(root->modelContext().hasChanges());
    EXPECT_FALSE(window->alert());
    EXPECT_EQ(view->shownReview(), older);
    EXPECT_EQ(view->list()->highlightedRow(), 1);
    EXPECT_EQ(view->detail()->varianceSummaryLabel()->text(), QStringLiteral(" 会議が延びた\n"));

    // Cleared notes show the placeholders.
    editor = openEditor(view);
    ASSERT_TRUE(editor);
    // An ideographic space and a line break: stored exactly as typed, but blank for display, so
    // the placeholder is shown instead.
    editor->reviewTextEditor()->setPlainText(QStringLiteral("\u3000\n"));
    editor->varianceSummaryEditor()->clear();
    editor->saveButton()->click();
    settle();
    EXPECT_EQ(older->reviewText(), QStringLiteral("\u3000\n"));
    EXPECT_EQ(view->detail()->reviewTextLabel()->text(), QStringLiteral("ふりかえりメモはありません。"));
    EXPECT_EQ(view->detail()->varianceSummaryLabel()->text(), QStringLiteral("差異についてのメモはありません。"));
}

TEST_F(ReviewHistoryViewTest, CancellingChangesNothing)
{
    DayReview *newest = review(14);
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    // Without this save, the hasChanges checks in the loop could report changes that have nothing
    // to do with the editor.
    ASSERT_TRUE(root->modelContext().save()); // what the window's start-up made
    // Both ways out run against the same review. The second pass relies on the first having
    // changed nothing, since it expects the same text and time.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "キャンセル");
        ReviewDraftEditor *editor = openEditor(view);
        ASSERT_TRUE(editor);
        editor->reviewTextEditor()->setPlainText(QStringLiteral("捨てる文"));
        // The key goes to the note field, where the user would be typing, so Escape has to close
        // the sheet from inside a text editor.
        if (escape)
            QTest::keyClick(editor->reviewTextEditor(), Qt::Key_Escape);
        else
            editor->cancelButton()->click();
        settle();
        EXPECT_FALSE(view->editor());
        EXPECT_EQ(newest->reviewText(), QStringLiteral("気づき"));
        EXPECT_EQ(newest->updatedAt(), at(14, 21));
        EXPECT_FALSE(root->modelContext().hasChanges());
    }
}

TEST_F(ReviewHistoryViewTest, AFailedSaveShowsTheAlertAndKeepsTheNotesOnScreen)
{
    DayReview *newest = review(14);
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    ReviewDraftEditor *editor = openEditor(view);
    ASSERT_TRUE(editor);
    editor->reviewTextEditor()->setPlainText(QStringLiteral("保存できない気づき"));
    // Comes after openHistory, which itself needs a working save.
    failSaves(QStringLiteral("disk I/O error"));
    SentAnnouncements announcements(window.get());
    editor->saveButton()->click();
    settle();
    EXPECT_FALSE(view->editor());
    ASSERT_TRUE(window->alert());
    // The alert puts the store's own error text on a second line under the fixed sentence.
    EXPECT_EQ(window->alert()->text(), QStringLiteral("ふりかえりを保存できませんでした。\ndisk I/O error"));
    // A failed save does not roll the record back: the new text stays in memory and in the detail,
    // so the user loses nothing that was typed.
    EXPECT_EQ(newest->reviewText(), QStringLiteral("保存できない気づき"));
    EXPECT_EQ(view->detail()->reviewTextLabel()->text(), QStringLiteral("保存できない気づき"));
    // The alert tells what happened; nothing says it was saved, neither with it nor after it.
    ASSERT_FALSE(window->alert()->buttons().isEmpty());
    window->alert()->buttons().first()->click();
    // A confirmation of a save comes once the window is active again, so the window is activated
    // here to give a wrong one its chance to appear.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    // A short wait: a confirmation would come within a turn or two of the window's return.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !announcements.take().isEmpty(); }, 500));
}

TEST_F(ReviewHistoryViewTest, TheStripFollowsTheStoreAndNamesItsFigures)
{
    // Three reviewed days out of seven give the 3/7日 expected below.
    for (int day : {9, 11, 13})
        review(day);
    TaskItem *task = addTask(QStringLiteral("資料の確認"), 30, 0, at(12, 10));
    task->setStatusRaw(QStringLiteral("completed")); // finished: the start-up carries nothing over
    task->setHasStarted(true);
    // 43 actual minutes against an estimate of 30 give the 13分 error, and one started task out of
    // one gives 100%.
    task->setActualMinutes(43);
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    const WeeklyLearningStrip *strip = view->strip();
    EXPECT_EQ(strip->content().startRate, QStringLiteral("100%"));
    EXPECT_EQ(strip->content().estimateError, QStringLiteral("13分"));
    EXPECT_EQ(strip->content().reviewDays, QStringLiteral("3/7日"));
    EXPECT_EQ(strip->accessibleName(), QStringLiteral("週次ふりかえり、着手率100%、見積誤差13分、割り込み0分"));

    // A planned task that was never started lowers the rate as soon as it is stored.
    addTask(QStringLiteral("未着手の作業"), 30, 1, at(13, 10));
    settle();
    // One started task out of two. The same view is read again without reopening the page, so the
    // strip must have refreshed by itself.
    EXPECT_EQ(strip->content().startRate, QStringLiteral("50%"));
}

TEST_F(ReviewHistoryViewTest, ScreenshotOfTheHistoryWithTheStrip)
{
    // Applied to the application object, so the picture is drawn in the app's own style.
    applyDesignSystem(*qApp);
    // Actual time grows with the day against a fixed 90 minutes, so both signs of the difference
    // appear: 65 on the 1st is 25 under, and 120 on the 12th is 30 over.
    for (int day : {1, 3, 4, 7, 9, 11, 12, 14})
        review(day, 20,
               day == 12 ? QStringLiteral("午前に集中すると見積どおりに進んだ。\n午後の会議は短く切り上げる。")
                         : QStringLiteral("気づき"),
               90, 60 + day * 5);
    // One task a day from the 9th to the 13th: the first four are started, with 25, 35, 45 and 0
    // minutes, and the last is not, which gives the strip mixed figures.
    for (int i = 0; i < 5; ++i) {
        TaskItem *task = addTask(QStringLiteral("作業"), 30, i, at(9 + i, 10));
        task->setHasStarted(i < 4);
        task->setActualMinutes(i < 3 ? 25 + i * 10 : 0);
    }
    ReviewHistoryView *view = openHistory();
    ASSERT_TRUE(view);
    // Row 1 is the 12th, the review with the two-line note.
    tap(view, 1);
    // The destination fades in; the page's opacity effect goes when the fade ends.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !window->destinations()->currentWidget()->graphicsEffect(); }, kHangGuardMs));
    // No picture is written unless the variable names a folder; the rest of the test runs either
    // way.
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("review-history.png"))));
    }
    EXPECT_TRUE(view->list()->isVisible());
}

} // namespace
