// The Today pane's replanning banner: when it shows, its toggle, and what each candidate button
// changes in the store.

#include "app/today/ui/ReplanningSupportView.h"

#include "app/today/ui/TodayPane.h"
#include "kit/MotionSystem.h"
#include "model/BacklogItem.h"
#include "planning/TodayReplanning.h"
#include "support/DrawnPicture.h"
#include "support/EngineFixture.h"
#include "support/QStringPrinter.h"
#include "support/ScopedProcessState.h"
#include "support/TextFit.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Runs a real TodayPane over the fixture's store on a day already started. SetUp builds no pane,
// so that a test can fill the store first; banner() and the helpers that use it dereference pane
// and need showPane() to have run.
class ReplanningBannerTest : public EngineFixture
{
public:
    // Declared before the pane, so that it goes after it.
    ScopedReduceMotion reducedMotion{true};
    std::unique_ptr<TodayPane> pane;

    void SetUp() override
    {
        EngineFixture::SetUp();
        startDay();
    }
    // Destroys the pane while root and windowState, which it was built on, still exist.
    void TearDown() override { pane.reset(); }
    // Several passes, so that work queued while one pass runs can be handled by a later one.
    // processEvents does not wait, so a timer that is not yet due stays pending.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void showPane()
    {
        // The assignment builds the new pane before it destroys the old one. A test that shows a
        // pane more than once therefore resets it first.
        pane = std::make_unique<TodayPane>(root->todayOperations(), *root, *windowState);
        pane->resize(1000, 800);
        pane->show();
        settle();
    }
    ReplanningSupportView *banner() const { return pane->replanningBanner(); }
    // Asks whether the banner would show inside the pane, whatever the state of the window itself.
    bool bannerShown() const { return banner()->isVisibleTo(pane.get()); }
    // From 9:00 against the 18:00 default: 8 hours, then "候補" (60) and a started task (30) end
    // at 18:30; without "候補" the day fits, so it is the one candidate.
    TaskItem *overfullDay()
    {
        addTask(QStringLiteral("大きな仕事"), 480, 0);
        TaskItem *candidate = addTask(QStringLiteral("候補"), 60, 1);
        TaskItem *started = addTask(QStringLiteral("着手済み"), 30, 2);
        // Paused and started, this task adds its 30 minutes to the projected end but is not
        // offered as a candidate, since the banner moves only tasks not yet started.
        started->setStatusRaw(QStringLiteral("paused"));
        started->setHasStarted(true);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(root->day().saveChanges(QStringLiteral("test")));
        return candidate;
    }
    // Null means that no such button exists or that it is hidden, so a collapsed banner yields
    // null as well. With several candidate rows the first visible match wins. Callers look the
    // button up when they need it instead of keeping the pointer across redraws.
    QPushButton *actionButton(const QString &title) const
    {
        for (QPushButton *button : banner()->findChildren<QPushButton *>(QStringLiteral("replanning.action"))) {
            if (button->text() == title && button->isVisibleTo(pane.get()))
                return button;
        }
        return nullptr;
    }
    QStringList activeTitles()
    {
        QStringList titles;
        for (const TaskItem *task : root->day().activeTasks())
            titles << task->title();
        return titles;
    }
};

} // namespace

TEST_F(ReplanningBannerTest, HiddenWhileTheDayFitsAndCollapsedWhenItAppears)
{
    TaskItem *small = addTask(QStringLiteral("小さな仕事"), 60, 0);
    showPane();
    EXPECT_FALSE(bannerShown());
    // Left in place, this hour would push the end from 18:30 to 19:30. Moving "候補" would then
    // still leave 18:30, past the 18:00 target.
    root->modelContext().remove(small);

    TaskItem *candidate = overfullDay();
    settle();
    ASSERT_TRUE(bannerShown());
    auto *compact = banner()->findChild<QLabel *>(QStringLiteral("replanning.compact"));
    EXPECT_TRUE(compact->isVisibleTo(pane.get()));
    EXPECT_EQ(compact->text(), QStringLiteral("1件の未着手タスクから調整できます。必要な時だけ候補を開けます。"));
    EXPECT_EQ(banner()->findChild<QLabel *>(QStringLiteral("replanning.projectedEnd"))->text(),
              QStringLiteral("終了見込み 18:30"));
    EXPECT_EQ(banner()->toggleButton()->text(), QStringLiteral("候補を見る"));
    EXPECT_FALSE(actionButton(QStringLiteral("後ろへ")));

    banner()->toggleButton()->click();
    settle();
    EXPECT_EQ(banner()->toggleButton()->text(), QStringLiteral("閉じる"));
    EXPECT_FALSE(compact->isVisibleTo(pane.get()));
    ASSERT_TRUE(actionButton(QStringLiteral("後ろへ")));
    auto *adjusted = banner()->findChild<QWidget *>(QStringLiteral("replanning.adjustedEnd"));
    ASSERT_TRUE(adjusted);
    // The 18:30 end less the candidate's 60 minutes gives 17:30. The sentence is in the last label
    // of the group.
    EXPECT_EQ(adjusted->findChildren<QLabel *>().last()->text(),
              QStringLiteral("候補を送ると、終了見込みは 17:30 です"));
    // The tick redraws without collapsing.
    tick(60);
    settle();
    EXPECT_EQ(banner()->toggleButton()->text(), QStringLiteral("閉じる"));

    // Once the candidate leaves, the day fits and the banner goes; it comes back collapsed.
    actionButton(QStringLiteral("明日へ送る"))->click();
    settle();
    EXPECT_FALSE(bannerShown());
    // Sending a task to tomorrow leaves the original in the store as carried over, so the pointer
    // is still good and the same task can be brought back.
    root->listEditing().restoreToToday(candidate);
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    settle();
    ASSERT_TRUE(bannerShown());
    EXPECT_EQ(banner()->toggleButton()->text(), QStringLiteral("候補を見る"));
}

TEST_F(ReplanningBannerTest, EachButtonChangesTheStore)
{
    struct Case
    {
        const char *button;
        // Runs twice for each button, before and after the store is reopened. It must therefore
        // find its tasks afresh by name or id through the fixture it is given, and hold no task
        // pointer from before.
        std::function<void(ReplanningBannerTest &, const QUuid &)> check;
    };
    const std::vector<Case> cases{
        {"後ろへ",
         [](ReplanningBannerTest &t, const QUuid &) {
             // Moved behind the started task, so to the very end and not just one place down.
             EXPECT_EQ(t.activeTitles(), (QStringList{"大きな仕事", "着手済み", "候補"}));
         }},
        {"見積を短く",
         [](ReplanningBannerTest &t, const QUuid &) {
             // One press takes 10 minutes off the 60.
             EXPECT_EQ(t.taskNamed(QStringLiteral("候補"))->estimatedMinutes(), 50);
         }},
        {"今日から外す",
         [](ReplanningBannerTest &t, const QUuid &) {
             EXPECT_EQ(t.taskNamed(QStringLiteral("候補"))->status(), TaskStatus::removedFromToday);
         }},
        {"バックログへ",
         [](ReplanningBannerTest &t, const QUuid &) {
             // The task is only marked deleted and can still be found by name, while a backlog
             // item with its title takes its place.
             EXPECT_EQ(t.taskNamed(QStringLiteral("候補"))->isDeleted(), true);
             // Stops this check before the index below can reach into an empty list.
             ASSERT_EQ(t.root->day().backlogItems.records().size(), 1u);
             EXPECT_EQ(t.root->day().backlogItems.records()[0]->title(), QStringLiteral("候補"));
         }},
        {"明日へ送る",
         [](ReplanningBannerTest &t, const QUuid &id) {
             TaskItem *original = nullptr;
             qsizetype copies = 0;
             // The original is found by its id, and its copy by the id it says it was carried over
             // from. Counting the copies catches a task that was sent twice.
             for (TaskItem *task : t.root->day().tasks.records()) {
                 if (task->id() == id)
                     original = task;
                 else if (task->carriedOverFromTaskId() == std::optional<QUuid>(id))
                     ++copies;
             }
             ASSERT_TRUE(original);
             EXPECT_EQ(original->status(), TaskStatus::carriedOver);
             EXPECT_EQ(copies, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // A fresh store for each button.
        pane.reset();
        // Iterates over a copy, since removing a task changes the records being walked. The
        // backlog loop does the same.
        for (TaskItem *task : std::vector<TaskItem *>(root->day().tasks.records()))
            root->modelContext().remove(task);
        for (BacklogItem *item : std::vector<BacklogItem *>(root->day().backlogItems.records()))
            root->modelContext().remove(item);
        // The id is kept instead of the pointer because it stays valid across the reopening below.
        const QUuid id = overfullDay()->id();
        showPane();
        banner()->toggleButton()->click();
        settle();
        QPushButton *button = actionButton(QString::fromUtf8(c.button));
        ASSERT_TRUE(button);
        button->click();
        settle();
        c.check(*this, id);
        // Saved: the store read again holds the same.
        pane.reset();
        // The pane is already gone at this point, as it was built on the engine whose store is now
        // reopened.
        reopen();
        c.check(*this, id);
    }
}

TEST_F(ReplanningBannerTest, NothingReactsOnceTheReviewIsClosed)
{
    overfullDay();
    showPane();
    // Expanded first, so that there is a visible action for the closing to take away.
    banner()->toggleButton()->click();
    settle();
    ASSERT_TRUE(actionButton(QStringLiteral("今日から外す")));
    auto *review = root->modelContext().insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()));
    // The closing time is what closes the day; the review is created without one.
    review->setClosedAt(clock.current());
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    settle();
    // A closed day gets no suggestion: the late day's reason stays, disabled, with nothing to move
    // and no projected end of a suggestion.
    ASSERT_TRUE(bannerShown());
    EXPECT_FALSE(banner()->isEnabled());
    EXPECT_FALSE(actionButton(QStringLiteral("今日から外す")));
    EXPECT_FALSE(banner()->findChild<QLabel *>(QStringLiteral("replanning.projectedEnd"))->isVisibleTo(pane.get()));
    auto *empty = banner()->findChild<QLabel *>(QStringLiteral("replanning.empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(),
              QStringLiteral("動かせる未着手タスクがありません。見積もりや終了目標を見直してみてください。"));
    // Children of a disabled widget are disabled too, so the click has no effect. Had it worked,
    // the banner would have collapsed and the button would read "候補を見る".
    QTest::mouseClick(banner()->toggleButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(banner()->toggleButton()->text(), QStringLiteral("閉じる"));
    // The operations themselves refuse as well.
    root->listEditing().removeSuggestedTaskFromToday(taskNamed(QStringLiteral("候補"))->id());
    shortenSuggestedTaskEstimate(root->day(), root->listEditing(), taskNamed(QStringLiteral("候補"))->id());
    // Had either call gone through, the status would be removedFromToday or the estimate 50, as
    // the buttons do on an open day.
    EXPECT_EQ(taskNamed(QStringLiteral("候補"))->status(), TaskStatus::planned);
    EXPECT_EQ(taskNamed(QStringLiteral("候補"))->estimatedMinutes(), 60);
}

// Draws the expanded banner over a day that runs late and checks the picture: the banner open
// inside it, its reasons, every candidate row and every action drawn, and no text cut. The picture
// is written only when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(ReplanningBannerTest, Screenshot)
{
    overfullDay();
    addTask(
        QStringLiteral("とても長いタイトルのタスクでも一行に収まり、はみ出した分は省略されることを確かめるための行"),
        45, 3);
    // overfullDay() saved before the long task was added, so that task needs a save of its own.
    // Its 45 minutes move the projected end from 18:30 to 19:15.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    showPane();
    banner()->toggleButton()->click();
    settle();
    const QImage image = pane->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(bannerShown());
    auto *expanded = banner()->findChild<QWidget *>(QStringLiteral("replanning.expanded"));
    auto *reasons = banner()->findChild<QWidget *>(QStringLiteral("replanning.reasons"));
    ASSERT_TRUE(expanded && reasons);
    ASSERT_TRUE(expanded->isVisibleTo(pane.get()));
    // These three are expected in any case; visible rows and actions join them below, and each
    // part must then have left something in the picture.
    std::vector<QWidget *> drawn{banner(), banner()->toggleButton(), reasons};
    QStringList rowTitles;
    for (QWidget *row : banner()->findChildren<QWidget *>(QStringLiteral("replanning.row"))) {
        if (!row->isVisibleTo(pane.get()))
            continue;
        drawn.push_back(row);
        // Reads the label's full text, so a title shortened on screen would still be found.
        rowTitles << row->findChild<ElidedLabel *>(QStringLiteral("replanning.row.title"))->text();
    }
    EXPECT_TRUE(rowTitles.contains(QStringLiteral("候補"))) << s(rowTitles.join(u'|'));
    for (QPushButton *action : banner()->findChildren<QPushButton *>(QStringLiteral("replanning.action"))) {
        if (action->isVisibleTo(pane.get()))
            drawn.push_back(action);
    }
    ASSERT_GT(drawn.size(), 4U); // at least one row and one of its actions
    for (const QWidget *part : drawn)
        EXPECT_TRUE(drawsSomethingAt(image, pane.get(), part)) << s(part->objectName());
    // Compared with an empty list instead of checking for emptiness, so that a failure prints the
    // entries found.
    EXPECT_EQ(labelsShowingLessThanTheirText(banner()), QStringList());
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // QImage::save does not create folders, so the named one must already exist or the test
        // fails here.
        ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("replanning-banner.png"))));
    }
}
