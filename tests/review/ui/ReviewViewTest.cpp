/*
 * Drives the end-of-day review sheet through the real main window and checks both what it shows
 * and what reaches the day's records. A test first fills the day with tasks and timed work, then
 * openReview() clicks the summary bar's button and hands back the open sheet. From there widgets
 * are found by object name, with task rows keyed by task id, so those names are part of the
 * contract with the sheet. Edits gather in the sheet's session, and the stored day changes on
 * saving, not on cancelling. Calls to settle() sit between an action and the checks that depend on
 * it.
 */
#include "review/ui/ReviewView.h"

#include "app/shell/ui/FeedbackToast.h"
#include "app/shell/ui/MainWindow.h"
#include "kit/MotionSystem.h"
#include "kit/ui/DesignSystem.h"
#include "model/TextHelpers.h"
#include "review/ui/DisclosureSection.h"
#include "support/AccessibleNames.h"
#include "support/TabOrder.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The main window over a started day; the review sheet is opened as the user opens it.
class ReviewSheet : public WindowFixture
{
public:
    // The base fixture has to be set up first, because startDay() works on what it prepared.
    void SetUp() override
    {
        WindowFixture::SetUp();
        startDay();
    }
    // Opens the sheet from the summary bar's "一日を終える".
    ReviewView *openReview()
    {
        // The window is made on first use, so a test can add tasks and run the clock before any
        // view exists.
        if (!window)
            showWindow();
        auto *button = window->findChild<QPushButton *>(QStringLiteral("summary.closeDay"));
        EXPECT_TRUE(button);
        // An ASSERT macro returns void and cannot be used in a function with a result. The helper
        // therefore records the failure with EXPECT and returns null, and callers stop on that
        // with their own ASSERT_TRUE(sheet).
        if (!button)
            return nullptr;
        EXPECT_EQ(button->text(), QStringLiteral("一日を終える"));
        button->click();
        settle();
        auto *sheet = qobject_cast<ReviewView *>(window->openSheet());
        EXPECT_TRUE(sheet);
        return sheet;
    }
    // Looks up the task's row by id and then the named part inside it, since the part names repeat
    // from row to row. The result is null when the row is absent, when the part is absent, or when
    // the part is not a W.
    template<class W>
    W *rowPart(ReviewView *sheet, const TaskItem *task, const char *name)
    {
        QWidget *row = sheet->findChild<QWidget *>(QStringLiteral("review.row.") + uuidText(task->id()));
        return row ? row->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    }
    // A missing label gives "<missing>" instead of a crash, so the comparison in the test fails
    // with readable text. The parent widget itself must not be null.
    QString label(QWidget *in, const char *name)
    {
        auto *l = in->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing>");
    }
};

} // namespace

// Follows one day from decisions to stored records. Three tasks are left to decide on (one closed,
// one sent on with a new estimate, one running and left at its default), one is completed, and a
// calendar event has to stay out of the counts.
TEST_F(ReviewSheet, SavingHandsTheDecisionsAndNotesToTheCloseOfTheDay)
{
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("朝の整理"), 30, RecurrenceType::daily, 1));
    TaskItem *toClose = addTask(QStringLiteral("資料のレビュー"), 30, 0);
    TaskItem *toTomorrow = addTask(QStringLiteral("経費精算"), 20, 1, {}, TaskSource::routine);
    // The link to the routine is what later makes the routine checkbox appear in this row. The
    // routine starts at 30 minutes and the task at 20, so a change to either can be told apart.
    toTomorrow->setRoutineId(routine->id());
    TaskItem *worked = addTask(QStringLiteral("企画書"), 45, 2);
    TaskItem *done = addTask(QStringLiteral("メール"), 10, 3);
    addTask(QStringLiteral("定例"), 60, 4, {}, TaskSource::calendar);
    root->execution().start(done);
    // 125 seconds give 2 whole minutes for the completed task. The 3 minutes ticked below belong
    // to a stretch that is still open when the sheet appears, so the summary says 2 minutes while
    // the saved review says 5.
    tick(125);
    root->execution().complete(done);
    root->execution().start(worked);
    tick(3 * 60);
    // The ids are copied now because the records are looked up again by id after reopen(), not
    // through these pointers.
    const QUuid closeId = toClose->id(), tomorrowId = toTomorrow->id(), routineId = routine->id();

    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_GE(sheet->minimumWidth(), 820);
    EXPECT_GE(sheet->minimumHeight(), 520);
    EXPECT_EQ(label(sheet, "review.date"), QStringLiteral("12/14 ・ メモなしでも保存できます"));
    // The running task counts as started; its current stretch is recorded only when it stops.
    EXPECT_EQ(label(sheet, "review.summary.message"),
              QStringLiteral("2件に着手し、2分の記録があります。残ったものは標準で明日に送ります。"));
    // Both sections start closed; the first counts its decisions, the second the non-calendar tasks.
    EXPECT_FALSE(sheet->taskHandling()->isExpanded());
    EXPECT_FALSE(sheet->taskHandling()->body()->isVisible());
    // The three are the task to close, the one for tomorrow and the running one. The completed
    // task needs no decision but has a log, which makes four in the other section.
    EXPECT_EQ(sheet->taskHandling()->countText(), QStringLiteral("3件"));
    EXPECT_EQ(sheet->detailedLogs()->countText(), QStringLiteral("4件"));
    sheet->taskHandling()->header()->click();
    settle();
    ASSERT_TRUE(sheet->taskHandling()->body()->isVisible());

    auto *disposition = rowPart<QComboBox>(sheet, toClose, "review.row.disposition");
    ASSERT_TRUE(disposition);
    EXPECT_EQ(disposition->count(), 2);
    EXPECT_EQ(disposition->itemText(0), QStringLiteral("明日へ送る"));
    // Choosing by text keeps the step independent of the order of the entries. Closing a task
    // leaves nothing to plan for tomorrow, so its estimate field has to disappear.
    disposition->setCurrentIndex(disposition->findText(QStringLiteral("今日の記録として閉じる")));
    settle();
    EXPECT_FALSE(rowPart<QLineEdit>(sheet, toClose, "review.row.estimate")->isVisibleTo(sheet));
    // Only a routine task offers to change its routine.
    EXPECT_FALSE(rowPart<QCheckBox>(sheet, worked, "review.row.routine")->isVisibleTo(sheet));
    auto *estimate = rowPart<QLineEdit>(sheet, toTomorrow, "review.row.estimate");
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->text(), QStringLiteral("20"));
    // Selecting the old text makes the typed 0 replace "20"; without it the digit would be added
    // to what is there. Return then commits the edit.
    estimate->selectAll();
    QTest::keyClicks(estimate, QStringLiteral("0"));
    QTest::keyClick(estimate, Qt::Key_Return);
    settle();
    EXPECT_TRUE(sheet->isVisible()); // Return presses no button
    // The session keeps the typed 0 as it is. The lower limit of one minute shows only in what is
    // stored: the carried copy and the routine both end at 1 below.
    EXPECT_EQ(sheet->session().action(tomorrowId)->nextEstimateMinutes, 0);
    auto *routineBox = rowPart<QCheckBox>(sheet, toTomorrow, "review.row.routine");
    ASSERT_TRUE(routineBox && routineBox->isVisibleTo(sheet));
    routineBox->click();
    // The spaces around this note and the line break in the next one are deliberate: both texts
    // must be stored exactly as typed, without trimming.
    sheet->findChild<QPlainTextEdit *>(QStringLiteral("review.reviewText"))
        ->insertPlainText(QStringLiteral(" 集中できた "));
    sheet->findChild<QPlainTextEdit *>(QStringLiteral("review.varianceSummary"))
        ->insertPlainText(QStringLiteral("会議が長い\n"));
    sheet->findChild<QPushButton *>(QStringLiteral("review.save"))->click();
    settle();

    EXPECT_FALSE(window->openSheet());
    EXPECT_FALSE(windowState->showingReview());
    auto *toast = window->findChild<FeedbackToast *>(QStringLiteral("feedbackToast"));
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), QStringLiteral("今日の記録を保存しました"));
    auto *bar = window->findChild<QPushButton *>(QStringLiteral("summary.closeDay"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), QStringLiteral("今日の記録を見る"));

    // The window goes before reopen(), and the checks below read the records afresh through root,
    // so they cover what was stored and not what the sheet still held.
    window.reset();
    reopen();
    std::map<QString, QString> statuses;
    std::optional<qint64> copyEstimate;
    // A task sent on exists twice afterwards: the original, found by its id, and the copy, found
    // by the id it was carried over from. Without a copy copyEstimate stays empty and its
    // comparison with 1 fails.
    for (const TaskItem *t : root->day().tasks.records()) {
        if (t->id() == closeId || t->id() == tomorrowId)
            statuses[t->title()] = t->statusRaw();
        if (t->carriedOverFromTaskId() == tomorrowId)
            copyEstimate = t->estimatedMinutes();
    }
    EXPECT_EQ(statuses, (std::map<QString, QString>{{"資料のレビュー", "closedToday"}, {"経費精算", "carriedOver"}}));
    EXPECT_EQ(copyEstimate, 1);
    ASSERT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(root->day().routines.records()[0]->id(), routineId);
    EXPECT_EQ(root->day().routines.records()[0]->estimatedMinutes(), 1);
    ASSERT_EQ(root->day().dayReviews.records().size(), 1u);
    const DayReview *review = root->day().dayReviews.records()[0];
    EXPECT_EQ(review->reviewText(), QStringLiteral(" 集中できた "));
    EXPECT_EQ(review->varianceSummary(), QStringLiteral("会議が長い\n"));
    // Counted before the decisions: the closed task was still planned and unstarted.
    EXPECT_EQ(review->postponedCount(), 2);
    // The 60 minutes of the calendar event are left out, which gives 105.
    EXPECT_EQ(review->totalEstimatedMinutes(), 30 + 20 + 45 + 10);
    // Closing the day also counts the stretch that was still running: 2 minutes from the completed
    // task and 3 from this one.
    EXPECT_EQ(review->totalActualMinutes(), 2 + 3);
    EXPECT_TRUE(review->closedAt());
}

// Covers the estimate field's handling of odd input, the picker's accessible name and text, and
// leaving with Escape. The task keeps its 25 minutes throughout, as the edits live only in the
// session.
TEST_F(ReviewSheet, TheEstimateFieldKeepsItsValueOnTextThatIsNotANumberAndEscapeStoresNothing)
{
    TaskItem *task = addTask(QStringLiteral("資料"), 25, 0);
    root->day().saveChanges(QStringLiteral("準備"));
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->taskHandling()->setExpanded(true);
    settle();
    auto *estimate = rowPart<QLineEdit>(sheet, task, "review.row.estimate");
    ASSERT_TRUE(estimate);
    const struct
    {
        // The rows depend on their order, because rejected text falls back to the value the row
        // before it left. "abc" keeps the initial 25, "-5" is a whole number and is taken, the
        // empty text and "12.5" then fall back to -5, and "40" is taken again.
        const char *typed;
        qint64 kept;
    } cases[] = {{"abc", 25}, {"-5", -5}, {"", -5}, {"12.5", -5}, {"40", 40}};
    for (const auto &c : cases) {
        // The field is emptied explicitly because the row with empty text sends no keys at all;
        // without del() it would commit the old number instead of an empty field.
        estimate->selectAll();
        estimate->del();
        QTest::keyClicks(estimate, QString::fromUtf8(c.typed));
        QTest::keyClick(estimate, Qt::Key_Return);
        EXPECT_EQ(sheet->session().action(task->id())->nextEstimateMinutes, c.kept) << c.typed;
        EXPECT_EQ(estimate->text(), QString::number(c.kept)) << c.typed;
    }
    EXPECT_TRUE(sheet->isVisible());
    // Switching away and back keeps the minutes and the flag.
    auto *disposition = rowPart<QComboBox>(sheet, task, "review.row.disposition");
    // A screen reader hears the picker as the task's "扱い" with its choice as its text, also on
    // Linux, where a combo box would otherwise be named by its choice.
    QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(disposition);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->textInterface());
    const QString name = task->title() + QStringLiteral("の扱い");
    EXPECT_EQ(picker->text(QAccessible::Name), name);
    EXPECT_EQ(picker->textInterface()->text(0, -1), disposition->itemText(0));
    disposition->setCurrentIndex(1);
    EXPECT_EQ(picker->text(QAccessible::Name), name);
    EXPECT_EQ(picker->textInterface()->text(0, -1), disposition->itemText(1));
    EXPECT_EQ(picker->childCount(), 1);
    // Setting the index it already has is no change for the combo box; the step back to 0 is the
    // one that shows the estimate field again, with the 40 from the last row.
    disposition->setCurrentIndex(1);
    disposition->setCurrentIndex(0);
    settle();
    EXPECT_EQ(estimate->text(), QStringLiteral("40"));

    // Escape drops the session: the 40 minutes typed above do not reach the task, no review is
    // stored, and the day stays open for work.
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window->openSheet());
    EXPECT_FALSE(windowState->showingReview());
    EXPECT_TRUE(root->day().dayReviews.records().empty());
    EXPECT_EQ(task->statusRaw(), QStringLiteral("planned"));
    EXPECT_EQ(task->estimatedMinutes(), 25);
    EXPECT_TRUE(root->day().canExecuteToday());
}

// An open task offers two choices, but one already closed for today offers just the closing one.
// The session has to start with that decision too, since the user has nothing to pick.
TEST_F(ReviewSheet, ATaskClosedForTodayCannotBeSentToTomorrow)
{
    TaskItem *closed = addTask(QStringLiteral("閉じた"), 15, 0);
    closed->setStatus(TaskStatus::closedToday);
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->taskHandling()->setExpanded(true);
    settle();
    auto *disposition = rowPart<QComboBox>(sheet, closed, "review.row.disposition");
    ASSERT_TRUE(disposition);
    EXPECT_EQ(disposition->count(), 1);
    EXPECT_EQ(disposition->currentText(), QStringLiteral("今日の記録として閉じる"));
    EXPECT_FALSE(rowPart<QLineEdit>(sheet, closed, "review.row.estimate")->isVisibleTo(sheet));
    EXPECT_EQ(sheet->session().action(closed->id())->disposition, ReviewDisposition::closeToday);
}

// The session must outlive hiding and showing the sheet, and must also cope with a task that is
// deleted elsewhere while the sheet is open.
TEST_F(ReviewSheet, ShowingTheSheetAgainKeepsTheEditsAndADeletedTaskLosesItsRow)
{
    TaskItem *kept = addTask(QStringLiteral("残す"), 15, 0);
    TaskItem *deleted = addTask(QStringLiteral("消す"), 15, 1);
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->taskHandling()->setExpanded(true);
    settle();
    // Index 1 is the choice to close the task. It differs from the default of sending it to
    // tomorrow, so a session started anew on show would be noticed below.
    rowPart<QComboBox>(sheet, kept, "review.row.disposition")->setCurrentIndex(1);
    sheet->findChild<QPlainTextEdit *>(QStringLiteral("review.reviewText"))->insertPlainText(QStringLiteral("メモ"));
    // A window minimised and restored shows the sheet again.
    sheet->hide();
    settle();
    sheet->show();
    settle();
    EXPECT_EQ(sheet->session().action(kept->id())->disposition, ReviewDisposition::closeToday);
    EXPECT_EQ(sheet->session().reviewText(), QStringLiteral("メモ"));

    root->listEditing().deleteTask(deleted);
    settle();
    EXPECT_FALSE(sheet->findChild<QWidget *>(QStringLiteral("review.row.") + uuidText(deleted->id())));
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("review.row.") + uuidText(kept->id())));
    // Saving after the deletion checks that the decision held for the missing task does not stop
    // the close or the remaining decision.
    sheet->findChild<QPushButton *>(QStringLiteral("review.save"))->click();
    settle();
    EXPECT_EQ(root->day().dayReviews.records().size(), 1u);
    EXPECT_EQ(kept->status(), TaskStatus::closedToday);
}

// A review belongs to the day it was opened for. Once the date has changed, saving must be refused
// without losing the typed note, and another sheet must not replace this one until the user leaves
// it.
TEST_F(ReviewSheet, ARefusedCloseKeepsTheSheetAndThePlanningSheetWaitsForIt)
{
    addTask(QStringLiteral("資料"), 15, 0);
    root->day().saveChanges(QStringLiteral("準備"));
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->findChild<QPlainTextEdit *>(QStringLiteral("review.reviewText"))
        ->insertPlainText(QStringLiteral("残したい"));
    // Midnight passes while the sheet is open; the new day asks for its planning sheet.
    clock.set(at(15, 0, 1));
    // The request only sets the flag for now. The open review sheet stays in front, and the
    // planning sheet appears after the cancel at the end.
    windowState->setShowingPlan(true);
    settle();
    EXPECT_EQ(window->openSheet(), sheet);
    sheet->findChild<QPushButton *>(QStringLiteral("review.save"))->click();
    settle();
    EXPECT_EQ(window->openSheet(), sheet);
    ASSERT_TRUE(sheet->isVisible());
    // The refusal is shown inside the sheet, which stays open so that the note can still be
    // copied.
    auto *refusal = sheet->findChild<QLabel *>(QStringLiteral("review.refusal"));
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_EQ(refusal->text(),
              QStringLiteral("日付が変わったため、この記録は保存できませんでした。メモはコピーできます。"));
    EXPECT_EQ(sheet->findChild<QPlainTextEdit *>(QStringLiteral("review.reviewText"))->toPlainText(),
              QStringLiteral("残したい"));
    EXPECT_TRUE(root->day().dayReviews.records().empty());

    sheet->findChild<QPushButton *>(QStringLiteral("review.cancel"))->click();
    settle();
    EXPECT_FALSE(windowState->showingReview());
    ASSERT_TRUE(window->openSheet());
    // Some sheet is open again and it is not the review, which together with the flag below shows
    // that the waiting request was taken up.
    EXPECT_FALSE(qobject_cast<ReviewView *>(window->openSheet()));
    EXPECT_TRUE(windowState->showingPlan());
}

// Three stretches cover the cases of the log: one of a task deleted later, one finished, and one
// still running.
TEST_F(ReviewSheet, TheLogsShowEveryEntryAndTheOpenOneFollowsTheTick)
{
    TaskItem *a = addTask(QStringLiteral("資料"), 30, 0);
    TaskItem *gone = addTask(QStringLiteral("消えたタスク"), 10, 1);
    root->execution().start(gone);
    tick(59);
    root->execution().stop(gone);
    // Deleting the task leaves its time entry in the day. The entry keeps its row under a
    // substitute title, but the task gets no card of its own.
    root->listEditing().deleteTask(gone);
    root->execution().start(a);
    tick(60);
    root->execution().stop(a);
    root->execution().start(a);
    tick(5);
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->detailedLogs()->header()->click();
    settle();
    QStringList rows;
    QLabel *openEnd = nullptr;
    QLabel *openDuration = nullptr;
    for (const TimeEntry *entry : root->day().todayEntries()) {
        auto *row = sheet->findChild<QWidget *>(QStringLiteral("review.entry.") + uuidText(entry->id()));
        ASSERT_TRUE(row);
        rows << label(row, "review.entry.title") + QLatin1Char('|') + label(row, "review.entry.end") + QLatin1Char('|')
                + label(row, "review.entry.duration");
        // The labels of the open entry are kept and read again after the next tick, so the sheet
        // has to update them in place and not build the row anew.
        if (!entry->endedAt()) {
            openEnd = row->findChild<QLabel *>(QStringLiteral("review.entry.end"));
            openDuration = row->findChild<QLabel *>(QStringLiteral("review.entry.duration"));
        }
    }
    // Seconds are cut off in the end times and used for durations below one minute. The first
    // stretch ends at 9:00:59 and shows 9:00 and 59 seconds; the second ends a minute later and
    // shows 9:01 and 1 minute.
    EXPECT_EQ(rows, (QStringList{"削除済みタスク|9:00|59秒", "資料|9:01|1分", "資料|実行中|5秒"}));
    ASSERT_TRUE(openEnd && openDuration);
    EXPECT_EQ(openEnd->palette().color(QPalette::WindowText), AppTheme::blue());
    // The open stretch grows from 5 to 65 seconds, so its label changes from seconds to one whole
    // minute.
    tick(60);
    settle();
    EXPECT_EQ(openDuration->text(), QStringLiteral("1分"));
    auto *card = sheet->findChild<QWidget *>(QStringLiteral("review.card.") + uuidText(a->id()));
    ASSERT_TRUE(card);
    // The actual time counts just the finished stretch of 60 seconds. With the 65 open seconds it
    // would be 2 minutes; as it is, 1 - 30 gives -29.
    EXPECT_EQ(label(card, "review.card.metrics"), QStringLiteral("見積 30分  実績 1分  差異 -29分"));
    EXPECT_FALSE(sheet->findChild<QWidget *>(QStringLiteral("review.card.") + uuidText(gone->id())));
}

TEST_F(ReviewSheet, EveryInteractiveWidgetHasAnAccessibleName)
{
    TaskItem *routineTask = addTask(QStringLiteral("ルーチン"), 15, 0, {}, TaskSource::routine);
    routineTask->setRoutineId(QUuid::createUuid());
    addTask(QStringLiteral("資料"), 15, 1);
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->taskHandling()->setExpanded(true);
    sheet->detailedLogs()->setExpanded(true);
    settle();
    // The count guards against an empty pass: if the search found few or no widgets, the loop
    // alone would still succeed.
    int checked = 0;
    for (QWidget *w : visibleInteractiveWidgets(sheet)) {
        ++checked;
        expectAccessibleName(w);
        // In a dialog, Return presses a default or auto-default button. Here Return commits an
        // estimate, so no button may claim it.
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            EXPECT_FALSE(button->autoDefault() || button->isDefault()) << button->objectName().toStdString();
        }
    }
    EXPECT_GE(checked, 11);
}

// The sheet over a realistic day with both sections open. The picture is written only when
// LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(ReviewSheet, Screenshot)
{
    applyDesignSystem(*qApp);
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("経費精算"), 15, RecurrenceType::daily, 1));
    TaskItem *running = addTask(QStringLiteral("企画書のドラフトを書く"), 45, 0);
    TaskItem *expenses = addTask(QStringLiteral("経費精算"), 15, 1, {}, TaskSource::routine);
    expenses->setRoutineId(routine->id());
    addTask(QStringLiteral("チーム定例"), 60, 2, {}, TaskSource::calendar);
    addTask(QStringLiteral("資料のレビューとコメントの返信をまとめて片付ける長いタイトルのタスク"), 30, 3);
    TaskItem *done = addTask(QStringLiteral("メール返信"), 10, 4);
    root->execution().start(done);
    tick(12 * 60);
    root->execution().complete(done);
    done->setVarianceComment(QStringLiteral("返信が多かった"));
    root->execution().start(running);
    // The stretch stays open, so the picture shows a running entry next to the finished one.
    tick(25 * 60 + 5);
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->resize(1000, 860);
    sheet->taskHandling()->setExpanded(true);
    sheet->detailedLogs()->setExpanded(true);
    settle();
    EXPECT_TRUE(sheet->detailedLogs()->body()->isVisible());
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // The folder must already exist, because save() creates none and its false result fails
        // the test.
        EXPECT_TRUE(sheet->grab().save(QDir(folder).filePath(QStringLiteral("review-sheet.png"))));
    }
}

// Tab follows what is drawn: the per-task controls of the left column come before the two note
// fields of the right one, although the rows are made after the notes, and right after their
// section's header "残ったものを調整", before "詳しいログを見る" drawn below them.
TEST_F(ReviewSheet, TabGoesThroughTheTasksBeforeTheNotes)
{
    TaskItem *first = addTask(QStringLiteral("資料のレビュー"), 30, 0);
    TaskItem *second = addTask(QStringLiteral("経費精算"), 20, 1);
    ReviewView *sheet = openReview();
    ASSERT_TRUE(sheet);
    sheet->taskHandling()->header()->click();
    settle();
    // Tab moves the focus only within the active window, so the sheet is made active before the
    // round.
    QApplication::setActiveWindow(sheet);
    auto *reviewText = sheet->findChild<QWidget *>(QStringLiteral("review.reviewText"));
    auto *variance = sheet->findChild<QWidget *>(QStringLiteral("review.varianceSummary"));
    ASSERT_TRUE(reviewText && variance);
    // One round, from the first note: the second note, then around through the header and the rows.
    const QList<QWidget *> order = tabRound(reviewText);
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.front(), variance);
    const qsizetype save = order.indexOf(sheet->findChild<QWidget *>(QStringLiteral("review.save")));
    // Position 0 is the second note, and indexOf() gives -1 for a widget that was not reached, so
    // this check rules out both.
    ASSERT_GT(save, 0);
    for (const TaskItem *task : {first, second}) {
        auto *disposition = rowPart<QWidget>(sheet, task, "review.row.disposition");
        ASSERT_TRUE(disposition) << task->title().toStdString();
        EXPECT_GT(order.indexOf(disposition), save) << task->title().toStdString();
    }
    const qsizetype handling = order.indexOf(sheet->taskHandling()->header());
    const qsizetype logs = order.indexOf(sheet->detailedLogs()->header());
    ASSERT_GT(handling, save);
    ASSERT_GT(logs, handling);
    // Any stop between the two headers must lie in the body of the first section. This loop would
    // also pass with no stops there, which is why the rows are checked for their place once more
    // below.
    for (qsizetype i = handling + 1; i < logs; ++i)
        EXPECT_TRUE(sheet->taskHandling()->body()->isAncestorOf(order[i])) << order[i]->objectName().toStdString();
    for (const TaskItem *task : {first, second}) {
        const qsizetype at = order.indexOf(rowPart<QWidget>(sheet, task, "review.row.disposition"));
        EXPECT_GT(at, handling) << task->title().toStdString();
        EXPECT_LT(at, logs) << task->title().toStdString();
    }
}
