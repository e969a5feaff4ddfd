// "今日へのヒント" in the real planning sheet over a store whose history yields one task and one
// routine suggestion: the panel's order, adopting and undoing (checked on the store), "後で" until
// the day changes, and hiding across a restart.

#include "learning/ui/PlanningLearningHintsView.h"

#include "app/shell/ui/MainWindow.h"
#include "learning/ui/EstimateSuggestionCardView.h"
#include "model/BacklogItem.h"
#include "model/TextHelpers.h"
#include "planning/ui/PlanningWorkspaceView.h"
#include "support/Announcements.h"
#include "support/DrawnPicture.h"
#include "support/PlanningSheetFixture.h"
#include "support/QStringPrinter.h"
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class PlanningLearningHintsViewTest : public PlanningSheetFixture
{
public:
    RoutineItem *routine = nullptr;
    TaskItem *report = nullptr;

    void SetUp() override
    {
        PlanningSheetFixture::SetUp();
        // Three finished weekly reports of 40, 45 and 50 minutes: today's, estimated at 30, gets 45.
        for (const auto &[day, minutes] : {std::pair{10, 40}, {11, 45}, {12, 50}})
            finished(QStringLiteral("週次レポート"), day, minutes);
        report = addTask(QStringLiteral("週次レポート"), 30, 0);
        // A daily routine of 10 minutes whose tasks took 15, 20 and 25: it gets 20. The start-up
        // generates today's task of it.
        routine = root->modelContext().insert(
            std::make_unique<RoutineItem>(QStringLiteral("朝のメール"), 10, RecurrenceType::daily, 2));
        for (const auto &[day, minutes] : {std::pair{11, 15}, {12, 20}, {13, 25}})
            finished(QStringLiteral("朝のメール"), day, minutes)->setRoutineId(routine->id());
        auto *review = root->modelContext().insert(
            std::make_unique<DayReview>(at(13, 0), QStringLiteral("午前は集中できた"), 1, 90, 125, QString()));
        review->setClosedAt(at(13, 19));
        root->modelContext().insert(std::make_unique<BacklogItem>(QStringLiteral("読みたい記事"), QString(), QString(),
                                                                  30, std::nullopt, QList<QUuid>{}));
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    }

    TaskItem *finished(const QString &title, int day, qint64 minutes)
    {
        TaskItem *task = addTask(title, 30, 0, at(day, 10));
        task->setStatus(TaskStatus::completed);
        task->setActualSeconds(minutes * 60);
        return task;
    }
    PlanningLearningHintsView *hints() const { return sheet() ? sheet()->learningHints() : nullptr; }
    QList<SuggestionRowView *> rows(EstimateSuggestionCardView *card) const
    {
        QList<SuggestionRowView *> shown;
        for (SuggestionRowView *row : card->findChildren<SuggestionRowView *>()) {
            if (row->isVisibleTo(card))
                shown << row;
        }
        return shown;
    }
    void click(QWidget *in, const char *name)
    {
        auto *button = in->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isVisibleTo(hints())) << name;
        button->click();
        settle();
    }
    TaskItem *todaysRoutineTask()
    {
        for (TaskItem *task : root->day().activeTasks()) {
            if (task->routineId() == routine->id())
                return task;
        }
        return nullptr;
    }
    int y(QWidget *w) const { return w->mapTo(sheet(), QPoint(0, 0)).y(); }
};

} // namespace

TEST_F(PlanningLearningHintsViewTest, ThePanelStandsInOrderAndAdoptingWritesTheStore)
{
    ASSERT_TRUE(launch());
    ASSERT_TRUE(todaysRoutineTask());
    PlanningLearningHintsView *panel = hints();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisibleTo(sheet()));

    // Between the previous log and the backlog; heading, previous review, tasks, routines.
    auto *previousLog = sheet()->findChild<QWidget *>(QStringLiteral("planning.previousLog"));
    auto *backlog = sheet()->findChild<QWidget *>(QStringLiteral("planning.backlog"));
    auto *previousReview = panel->findChild<QWidget *>(QStringLiteral("learning.previousReview"));
    ASSERT_TRUE(previousLog && backlog && previousReview);
    const std::vector<QWidget *> order{
        previousLog,          panel->findChild<QWidget *>(QStringLiteral("learning.heading")),
        previousReview,       panel->taskCard(),
        panel->routineCard(), backlog};
    for (size_t i = 1; i < order.size(); ++i) {
        ASSERT_TRUE(order[i]->isVisibleTo(sheet())) << i;
        EXPECT_LT(y(order[i - 1]), y(order[i])) << i;
    }
    EXPECT_EQ(previousReview->findChild<QLabel *>(QStringLiteral("learning.previousReview.day"))->text(),
              QStringLiteral("12月13日"));
    EXPECT_EQ(previousReview->findChild<QLabel *>(QStringLiteral("learning.previousReview.text"))->text(),
              QStringLiteral("午前は集中できた"));
    EXPECT_EQ(previousReview->findChild<QLabel *>(QStringLiteral("learning.previousReview.difference"))->text(),
              QStringLiteral("差異 35分"));
    EXPECT_EQ(previousReview->accessibleName(), QStringLiteral("前回のふりかえり"));

    // One row each; the task card's opens first.
    ASSERT_EQ(rows(panel->taskCard()).size(), 1);
    ASSERT_EQ(rows(panel->routineCard()).size(), 1);
    SuggestionRowView *taskRow = rows(panel->taskCard())[0];
    SuggestionRowView *routineRow = rows(panel->routineCard())[0];
    EXPECT_TRUE(taskRow->details()->isVisibleTo(panel));
    EXPECT_FALSE(routineRow->details()->isVisibleTo(panel));
    EXPECT_EQ(taskRow->findChild<QLabel *>(QStringLiteral("learning.suggestion.change"))->text(),
              QStringLiteral("30分 → 45分"));
    EXPECT_TRUE(taskRow->findChild<QLabel *>(QStringLiteral("learning.suggestion.evidence"))
                    ->text()
                    .endsWith(QStringLiteral(
                        "の同じ名前の実績3回は40分〜50分、中央値は45分でした。この未着手タスクだけに反映します。")));
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(taskRow->toggleButton());
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->role(), QAccessible::Button);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("週次レポートの見積提案"));
    EXPECT_EQ(toggle->text(QAccessible::Value), QStringLiteral("現在30分から45分"));
    EXPECT_EQ(toggle->text(QAccessible::Description), QStringLiteral("詳細を閉じます"));
    for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << button->objectName().toStdString();
    }

    // Opening the routine row closes the task row: one open row in the whole panel.
    routineRow->toggleButton()->click();
    settle();
    EXPECT_TRUE(routineRow->details()->isVisibleTo(panel));
    EXPECT_FALSE(taskRow->details()->isVisibleTo(panel));
    EXPECT_EQ(toggle->text(QAccessible::Description), QStringLiteral("根拠と操作を表示します"));

    // Adopting the routine's estimate gives it to the routine and today's task; undo puts both back.
    click(routineRow, "learning.suggestion.adopt");
    EXPECT_EQ(routine->estimatedMinutes(), 20);
    EXPECT_EQ(todaysRoutineTask()->estimatedMinutes(), 20);
    auto *confirmation = panel->routineCard()->findChild<QLabel *>(QStringLiteral("learning.confirmation.text"));
    ASSERT_TRUE(confirmation->isVisibleTo(panel));
    EXPECT_EQ(confirmation->text(), QStringLiteral("見積を20分に更新しました"));
    EXPECT_TRUE(rows(panel->routineCard()).isEmpty()); // put off for today
    click(panel->routineCard(), "learning.confirmation.undo");
    EXPECT_EQ(routine->estimatedMinutes(), 10);
    EXPECT_EQ(todaysRoutineTask()->estimatedMinutes(), 10);
    EXPECT_FALSE(panel->routineCard()->isVisibleTo(sheet()));

    // Adopting the task's estimate; it is written to the store.
    click(rows(panel->taskCard())[0], "learning.suggestion.toggle");
    click(rows(panel->taskCard())[0], "learning.suggestion.adopt");
    EXPECT_EQ(report->estimatedMinutes(), 45);
    EXPECT_TRUE(panel->isVisibleTo(sheet()));
    const QUuid reportID = report->id();
    window.reset();
    reopen();
    const auto stored = std::find_if(root->day().tasks.records().begin(), root->day().tasks.records().end(),
                                     [&](const TaskItem *task) { return task->id() == reportID; });
    ASSERT_NE(stored, root->day().tasks.records().end());
    EXPECT_EQ((*stored)->estimatedMinutes(), 45);
    ASSERT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(root->day().routines.records()[0]->estimatedMinutes(), 10);
}

// Each card's suggestion adopted from the keyboard: the change is spoken with its task or routine,
// and the keyboard, whose row went with the suggestion, lands on "取り消す", named after the same
// title; taking it back, the keyboard goes on within the sheet's sections, never to its footer.
TEST_F(PlanningLearningHintsViewTest, AdoptingFromTheKeyboardSaysWhatChangedAndKeepsTheKeyboardInTheCard)
{
    ASSERT_TRUE(launch());
    QApplication::setActiveWindow(sheet());
    PlanningLearningHintsView *panel = hints();
    ASSERT_TRUE(panel);
    SentAnnouncements spoken(window.get());
    struct Case
    {
        EstimateSuggestionCardView *card;
        QString title;
        QString minutes;
    };
    for (const Case &c : {Case{panel->taskCard(), QStringLiteral("週次レポート"), QStringLiteral("45分")},
                          Case{panel->routineCard(), QStringLiteral("朝のメール"), QStringLiteral("20分")}}) {
        SCOPED_TRACE(s(c.title));
        ASSERT_EQ(rows(c.card).size(), 1);
        SuggestionRowView *row = rows(c.card)[0];
        if (!row->details()->isVisibleTo(panel)) {
            row->toggleButton()->click();
            settle();
        }
        auto *adopt = row->findChild<QPushButton *>(QStringLiteral("learning.suggestion.adopt"));
        ASSERT_TRUE(adopt && adopt->isVisibleTo(sheet()));
        adopt->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(adopt, Qt::Key_Space);
        settle();
        EXPECT_EQ(
            spoken.take(),
            QStringList{u'「' + c.title + QStringLiteral("」の見積を") + c.minutes + QStringLiteral("に更新しました")});
        auto *undo = c.card->findChild<QPushButton *>(QStringLiteral("learning.confirmation.undo"));
        ASSERT_TRUE(undo);
        EXPECT_EQ(QApplication::focusWidget(), undo);
        EXPECT_TRUE(undo->isVisibleTo(sheet()));
        EXPECT_EQ(undo->accessibleName(), u'「' + c.title + QStringLiteral("」の見積の更新を取り消す"));

        // Taken back, the suggestion stays put off for today: the card goes, and the keyboard with
        // it to what follows in the sheet's sections.
        QTest::keyClick(undo, Qt::Key_Space);
        settle();
        EXPECT_FALSE(c.card->isVisibleTo(sheet()));
        QWidget *landed = QApplication::focusWidget();
        ASSERT_TRUE(landed);
        EXPECT_TRUE(landed->isVisibleTo(sheet())) << s(landed->objectName());
        EXPECT_TRUE(sheet()->findChild<QWidget *>(QStringLiteral("planning.column"))->isAncestorOf(landed))
            << s(landed->objectName());
    }
}

// "後で" from the keyboard: the row leaves, and with the card's only row the card; the sheet says
// whose suggestion went, and the keyboard stays in the sheet's sections, off the footer.
TEST_F(PlanningLearningHintsViewTest, PuttingOffFromTheKeyboardSaysWhoseSuggestionWent)
{
    ASSERT_TRUE(launch());
    QApplication::setActiveWindow(sheet());
    PlanningLearningHintsView *panel = hints();
    ASSERT_TRUE(panel);
    SentAnnouncements spoken(window.get());
    for (EstimateSuggestionCardView *card : {panel->taskCard(), panel->routineCard()}) {
        ASSERT_EQ(rows(card).size(), 1);
        SuggestionRowView *row = rows(card)[0];
        const QString title = row->suggestion().title;
        SCOPED_TRACE(s(title));
        if (!row->details()->isVisibleTo(panel)) {
            row->toggleButton()->click();
            settle();
        }
        auto *later = row->findChild<QPushButton *>(QStringLiteral("learning.suggestion.later"));
        ASSERT_TRUE(later && later->isVisibleTo(sheet()));
        later->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(later, Qt::Key_Space);
        settle();
        EXPECT_TRUE(rows(card).isEmpty());
        EXPECT_EQ(spoken.take(), QStringList{u'「' + title + QStringLiteral("」の見積提案を明日まで表示しません")});
        QWidget *landed = QApplication::focusWidget();
        ASSERT_TRUE(landed);
        EXPECT_TRUE(landed->isVisibleTo(sheet())) << s(landed->objectName());
        EXPECT_TRUE(sheet()->findChild<QWidget *>(QStringLiteral("planning.column"))->isAncestorOf(landed))
            << s(landed->objectName());
    }
}

TEST_F(PlanningLearningHintsViewTest, PutOffUntilTheDayChangesAndHiddenAcrossARestart)
{
    ASSERT_TRUE(launch());
    PlanningLearningHintsView *panel = hints();
    click(rows(panel->taskCard())[0], "learning.suggestion.later");
    EXPECT_TRUE(rows(panel->taskCard()).isEmpty());
    EXPECT_FALSE(panel->taskCard()->isVisibleTo(sheet()));
    EXPECT_EQ(root->settings().dismissedTaskEstimateSuggestionsToday(),
              QStringLiteral("2026-12-14|") + uuidText(report->id()));
    // The opening moves nowhere else: the task card had no other row.
    EXPECT_FALSE(rows(panel->routineCard())[0]->details()->isVisibleTo(panel));

    // The ticks of the same day keep it put off; once the clock's day changes it is back.
    tick(60);
    settle();
    EXPECT_TRUE(rows(panel->taskCard()).isEmpty());
    clock.set(at(15, 0, 0, 1));
    sheet()->refresh();
    settle();
    EXPECT_EQ(rows(panel->taskCard()).size(), 1);
    clock.set(at(14, 9, 2));

    // Hidden through the menu: gone, and still gone after a restart; the panel stays.
    SuggestionRowView *routineRow = rows(panel->routineCard())[0];
    routineRow->toggleButton()->click();
    settle();
    auto *more = routineRow->findChild<QToolButton *>(QStringLiteral("learning.suggestion.more"));
    ASSERT_TRUE(more && more->menu());
    EXPECT_EQ(more->accessibleName(), u'「' + routine->title() + QStringLiteral("」の提案のその他の操作"));
    ASSERT_EQ(more->menu()->actions().size(), 1);
    EXPECT_EQ(more->menu()->actions()[0]->text(), QStringLiteral("このルーチンの提案を表示しない"));
    more->menu()->actions()[0]->trigger();
    settle();
    EXPECT_TRUE(rows(panel->routineCard()).isEmpty());
    EXPECT_EQ(root->settings().hiddenRoutineEstimateSuggestionIDs(), uuidText(routine->id()));

    const QUuid routineID = routine->id();
    window.reset();
    reopen();
    ASSERT_TRUE(launch());
    EXPECT_TRUE(hints()->isVisibleTo(sheet()));
    EXPECT_TRUE(rows(hints()->routineCard()).isEmpty());
    EXPECT_EQ(root->settings().hiddenRoutineEstimateSuggestionIDs(), uuidText(routineID));
}

// The panel with the previous review, both cards and the task row open, and checks on the picture:
// each of them drawn inside it, the routine row closed, no text cut. The pictures are written only
// when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(PlanningLearningHintsViewTest, Screenshot)
{
    ASSERT_TRUE(launch());
    sheet()->resize(860, 1100);
    settle();
    PlanningLearningHintsView *panel = hints();
    const QImage image = panel->grab().toImage();
    ASSERT_FALSE(image.isNull());
    auto *heading = panel->findChild<QWidget *>(QStringLiteral("learning.heading"));
    auto *previousReview = panel->findChild<QWidget *>(QStringLiteral("learning.previousReview"));
    ASSERT_TRUE(heading && previousReview);
    ASSERT_EQ(rows(panel->taskCard()).size(), 1);
    ASSERT_EQ(rows(panel->routineCard()).size(), 1);
    SuggestionRowView *taskRow = rows(panel->taskCard())[0];
    SuggestionRowView *routineRow = rows(panel->routineCard())[0];
    ASSERT_TRUE(taskRow->details()->isVisibleTo(panel));
    EXPECT_FALSE(routineRow->details()->isVisibleTo(panel));
    const std::vector<const QWidget *> drawn{heading,
                                             previousReview,
                                             panel->taskCard(),
                                             taskRow,
                                             taskRow->details(),
                                             panel->routineCard(),
                                             routineRow,
                                             routineRow->toggleButton()};
    for (const QWidget *part : drawn) {
        EXPECT_TRUE(part->isVisibleTo(panel)) << s(part->objectName());
        EXPECT_TRUE(drawsSomethingAt(image, panel, part)) << s(part->objectName());
    }
    EXPECT_EQ(labelsShowingLessThanTheirText(panel), QStringList());
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("planning-learning-hints.png"))));
        ASSERT_TRUE(sheet()->grab().toImage().save(QDir(folder).filePath(QStringLiteral("planning-sheet-hints.png"))));
    }
}
