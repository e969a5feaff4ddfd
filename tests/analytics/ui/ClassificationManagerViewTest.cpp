#include "analytics/ui/ClassificationManagerView.h"
#include "analytics/ClassificationManager.h"
#include "analytics/ui/AnalysisRow.h"
#include "analytics/ui/ClassificationChart.h"
#include "analytics/ui/ClassificationChartSlot.h"
#include "analytics/ui/ClassificationDestination.h"
#include "analytics/ui/ClassificationEmptyState.h"
#include "analytics/ui/ClassificationManagerShell.h"
#include "analytics/ui/ClassificationWidgets.h"
#include "app/shell/ui/MainWindow.h"
#include "kit/MotionSystem.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/SegmentedControl.h"
#include "model/TextHelpers.h"
#include "support/Announcements.h"
#include "support/EngineFixture.h"
#include "support/LongNames.h"
#include "support/ScopedProcessState.h"
#include "support/UnreadableHistory.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

class ManagerViewTest : public EngineFixture
{
public:
    // The system's setting as the desktop's files give it in the tests, until a test says
    // otherwise; declared before the view, so that it goes after it.
    ScopedReduceMotion reducedMotion{false};
    std::unique_ptr<ClassificationManagerView> view;

    void TearDown() override { view.reset(); }

    ClassificationManagerView &show(ClassificationKind kind)
    {
        view = std::make_unique<ClassificationManagerView>(root->day(), root->classificationCatalog(), *root, kind);
        view->resize(1000, 900);
        view->show();
        settle();
        return *view;
    }
    ClassificationManagerShell &shell() { return *view->shell(); }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    ProjectItem *addProject(const QString &name)
    {
        return root->modelContext().insert(std::make_unique<ProjectItem>(name));
    }
    QStringList tileValues()
    {
        QStringList out;
        for (const OverviewValue *tile : shell().tiles())
            out << tile->value();
        return out;
    }
    QStringList rowNames()
    {
        QStringList out;
        for (const AnalysisRow *row : view->rows())
            out << row->nameField()->text();
        return out;
    }
    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Types at the cursor one character at a time, as a keyboard or an input method delivers it
    // (QTest::keyClicks takes Latin-1 alone).
    static void typeAt(QLineEdit *field, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
};

} // namespace

TEST_F(ManagerViewTest, WithoutProjectsTheTableShowsTheEmptyStateAndNoAnalysis)
{
    show(ClassificationKind::project);
    ClassificationEmptyState *empty = view->emptyState();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), QStringLiteral("プロジェクトはまだありません"));
    EXPECT_EQ(empty->icon(), QStringLiteral("folder.badge.plus"));
    EXPECT_EQ(empty->description(), QStringLiteral("上の入力欄から最初の項目を追加してください。"));
    EXPECT_GE(empty->height(), 180);
    EXPECT_TRUE(view->rows().empty());
    EXPECT_EQ(tileValues(), (QStringList{"0件", "0件", "0分", "0分", "0分"}));
    EXPECT_EQ(shell().tiles()[0]->title(), QStringLiteral("プロジェクト"));
    EXPECT_FALSE(shell().analysisSection()->isVisible());
    EXPECT_FALSE(shell().tagNote());
    EXPECT_FALSE(shell().closeButton());
    EXPECT_EQ(shell().addField()->placeholderText(), QStringLiteral("プロジェクトを追加"));
    EXPECT_FALSE(shell().addButton()->isEnabled());

    view.reset();
    show(ClassificationKind::tag);
    ASSERT_TRUE(view->emptyState());
    EXPECT_EQ(view->emptyState()->title(), QStringLiteral("タグはまだありません"));
    EXPECT_EQ(view->emptyState()->icon(), QStringLiteral("tag.slash"));
    ASSERT_TRUE(shell().tagNote());
    EXPECT_FALSE(shell().tagNote()->isVisible());
}

TEST_F(ManagerViewTest, AddingTrimsRefusesDuplicatesAndAlwaysClearsTheField)
{
    show(ClassificationKind::project);
    QLineEdit *field = shell().addField();
    type(field, QStringLiteral("  Alpha  "));
    EXPECT_TRUE(shell().addButton()->isEnabled());
    QTest::mouseClick(shell().addButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rowNames(), QStringList{"Alpha"});
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(view->emptyState());
    EXPECT_TRUE(shell().analysisSection()->isVisible());

    // A name that differs only in letter case: nothing is created, and the field is cleared all the same.
    type(field, QStringLiteral("ALPHA"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(rowNames(), QStringList{"Alpha"});
    EXPECT_EQ(field->text(), QString());

    // Blanks: the button is off and Return does nothing, not even clearing.
    type(field, QStringLiteral("   "));
    EXPECT_FALSE(shell().addButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("   "));
    EXPECT_EQ(root->day().projects.records().size(), 1u);
    EXPECT_FALSE(root->modelContext().hasChanges());
}

// A 40-character project name shows from its first character in its row, as the row opens and
// when it is renamed elsewhere; typing in the field keeps the cursor where the user puts it.
TEST_F(ManagerViewTest, ALongNameShowsFromItsFirstCharacter)
{
    ProjectItem *project = addProject(LongNames::kProject);
    show(ClassificationKind::project);
    view->resize(900, 900);
    settle();
    ASSERT_EQ(view->rows().size(), 1);
    QLineEdit *name = view->rows()[0]->nameField();
    EXPECT_TRUE(LongNames::showsItsBeginning(name, LongNames::kProject));
    EXPECT_EQ(name->toolTip(), LongNames::kProject);

    const QString renamed = QStringLiteral("改名：") + LongNames::kProject;
    project->setName(renamed);
    settle();
    EXPECT_TRUE(LongNames::showsItsBeginning(view->rows()[0]->nameField(), renamed));

    name = view->rows()[0]->nameField();
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("X"));
    settle();
    EXPECT_EQ(project->name(), renamed + QStringLiteral("X"));
    EXPECT_EQ(view->rows()[0]->nameField()->cursorPosition(), renamed.size() + 1);
}

// The user renames a project and moves on: the row shows the name from its start again, cut at its
// end with "…", as it does a name it was given (it kept the end in view, or clipped the name
// through the middle of a character).
TEST_F(ManagerViewTest, ANameShowsFromItsStartCutWithAnEllipsisOnceTheUserMovesOn)
{
    for (const ClassificationKind kind : {ClassificationKind::project, ClassificationKind::tag}) {
        SCOPED_TRACE(int(kind));
        const QString longName = kind == ClassificationKind::project ? LongNames::kProject : LongNames::kTag;
        if (kind == ClassificationKind::project)
            addProject(longName);
        else
            root->modelContext().insert(std::make_unique<TagItem>(longName));
        show(kind);
        view->resize(900, 900);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
        settle();
        ASSERT_EQ(view->rows().size(), 1);
        QLineEdit *name = view->rows()[0]->nameField();
        EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(name));

        name->setFocus(Qt::MouseFocusReason);
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("X"));
        QTest::keyClick(name, Qt::Key_Return);
        shell().addField()->setFocus(Qt::MouseFocusReason);
        settle();
        name = view->rows()[0]->nameField();
        ASSERT_FALSE(name->hasFocus());
        EXPECT_TRUE(LongNames::showsItsBeginning(name, longName + QStringLiteral("X")));
        EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(name));
    }
}

TEST_F(ManagerViewTest, TypingInARowRenamesAndStampsOncePerKeystroke)
{
    ProjectItem *project = addProject(QStringLiteral("Alpha"));
    ProjectItem *other = addProject(QStringLiteral("Beta"));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    const QDateTime created = project->updatedAt();
    int stamps = 0;
    int passes = 0;
    QObject::connect(&root->modelContext(), &ModelContext::attributeWritten, [&](Record *r, int attribute) {
        stamps += r == project && attribute == ProjectItem::Attr::updatedAt;
    });
    show(ClassificationKind::project);
    passes = view->manager().statistics().passCount();
    EXPECT_EQ(stamps, 0) << "showing the row stamps nothing";
    EXPECT_EQ(project->updatedAt(), created);

    AnalysisRow *row = view->rows()[0];
    clock.advanceSeconds(5);
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), QStringLiteral("Zed"));
    settle();
    EXPECT_EQ(project->name(), QStringLiteral("Zed"));
    EXPECT_EQ(stamps, 3);
    EXPECT_EQ(project->updatedAt(), clock.current());
    EXPECT_EQ(row->deleteButton()->accessibleName(), QStringLiteral("「Zed」を削除"));
    // The new name sorts after Beta: the row moves, keeping its field and the cursor in it.
    EXPECT_EQ(rowNames(), (QStringList{"Beta", "Zed"}));
    EXPECT_EQ(view->rows()[1], row);
    EXPECT_EQ(row->nameField()->cursorPosition(), 3);
    EXPECT_EQ(view->manager().statistics().passCount(), passes) << "a rename computes no statistics";

    // Clearing the field leaves the project listed with an empty name.
    row->nameField()->selectAll();
    QTest::keyClick(row->nameField(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(project->name(), QString());
    EXPECT_EQ(row->deleteButton()->accessibleName(), QStringLiteral("を削除"));

    // A name changed elsewhere (an import) shows, and keeps the change time it came with.
    const int before = stamps;
    other->setName(QStringLiteral("Gamma"));
    settle();
    EXPECT_TRUE(rowNames().contains(QStringLiteral("Gamma")));
    EXPECT_EQ(stamps, before);
}

// The add field empties and a row may be out of view, a rename is typed into a field that says
// nothing of the name it replaced, and a deleted row just goes: each change is spoken once it is
// made, in either manager, and nothing is said for what changed nothing or while the name is typed.
TEST_F(ManagerViewTest, AddingRenamingAndDeletingAreAnnounced)
{
    for (const ClassificationKind kind : {ClassificationKind::project, ClassificationKind::tag}) {
        SCOPED_TRACE(kind == ClassificationKind::project ? "projects" : "tags");
        show(kind);
        SentAnnouncements sent(view.get());
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
        QLineEdit *field = shell().addField();

        // Added by Return and by the button, under the name stored (trimmed).
        type(field, QStringLiteral(" kyoutsuu "));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(sent.take(), QStringList{"「kyoutsuu」を追加しました"});
        field->setFocus();
        typeAt(field, QStringLiteral("別件"));
        QTest::mouseClick(shell().addButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(sent.take(), QStringList{"「別件」を追加しました"});
        // A name already there but for letter case adds nothing, and nothing is said to have been added.
        type(field, QStringLiteral("KYOUTSUU"));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(sent.take(), QStringList());

        // A rename is spoken when the field is left, not at each keystroke, from the name it had.
        ASSERT_EQ(rowNames(), (QStringList{"kyoutsuu", "別件"}));
        AnalysisRow *row = view->rows()[0];
        QLineEdit *name = row->nameField();
        name->setFocus(Qt::TabFocusReason);
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("2x"));
        QTest::keyClick(name, Qt::Key_Backspace);
        settle();
        EXPECT_EQ(sent.take(), QStringList());
        QTest::keyClick(name, Qt::Key_Return);
        settle();
        EXPECT_EQ(sent.take(), QStringList{"「kyoutsuu」の名前を「kyoutsuu2」に変更しました"});
        // Return again, or leaving the field after typing back what it had: nothing new to say.
        QTest::keyClick(name, Qt::Key_Return);
        QTest::keyClicks(name, QStringLiteral("3"));
        QTest::keyClick(name, Qt::Key_Backspace);
        row->deleteButton()->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(sent.take(), QStringList());
        // Left by Tab after a change: spoken from the name it had when the field was entered.
        name->setFocus(Qt::TabFocusReason);
        name->selectAll();
        typeAt(name, QStringLiteral("共通"));
        settle();
        QTest::keyClick(name, Qt::Key_Tab);
        settle();
        EXPECT_EQ(sent.take(), QStringList{"「kyoutsuu2」の名前を「共通」に変更しました"});

        // The trash: the name it had is said.
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(sent.take(), QStringList{"「共通」を削除しました"});
        EXPECT_EQ(rowNames(), QStringList{"別件"});
        view.reset();
    }
}

TEST_F(ManagerViewTest, RowsShowTheFiguresOfThePeriodAndTheTrashDeletesAtOnce)
{
    ProjectItem *project = addProject(QStringLiteral("Alpha"));
    addProject(QStringLiteral("Idle"));
    TaskItem *today = addTask(QStringLiteral("today"), 45, 0);
    today->setProjectId(project->id());
    today->setActualMinutes(30);
    today->setHasStarted(true);
    TaskItem *old = addTask(QStringLiteral("old"), 30, 1, at(14, 9).addDays(-30));
    old->setProjectId(project->id());
    old->setActualMinutes(90);
    old->setStatusRaw(QStringLiteral("completed"));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    show(ClassificationKind::project);

    // The last 30 days, as the screen starts: only today's task.
    ASSERT_EQ(view->rows().size(), 2u);
    AnalysisRow *row = view->rows()[0];
    QStringList cells;
    for (int i = 0; i < 6; ++i) {
        cells << row->cell(i)->text();
        EXPECT_EQ(row->cell(i)->accessibleDescription(), row->cell(i)->text());
    }
    EXPECT_EQ(cells, (QStringList{"1", "1", "0", "45分", "30分", "-15分"}));
    QStringList titles;
    for (int i = 0; i < 6; ++i)
        titles << row->cell(i)->accessibleName();
    EXPECT_EQ(titles, (QStringList{"タスク", "着手", "完了", "見積", "実績", "差分"}));
    EXPECT_EQ(row->cell(1)->width(), 62);
    EXPECT_EQ(row->cell(5)->width(), 82);
    EXPECT_EQ(row->deleteButton()->width(), 28);
    EXPECT_EQ(row->deleteButton()->accessibleName(), QStringLiteral("「Alpha」を削除"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(view->rows()[1]->cell(i)->text(), i < 3 ? QStringLiteral("0") : QStringLiteral("0分"));
    EXPECT_EQ(tileValues(), (QStringList{"2件", "1件", "45分", "30分", "-15分"}));

    // "すべて" takes in the older task too: estimated 75 and actual 120.
    SegmentedControl *period = shell().periodPicker();
    EXPECT_EQ(period->titles(), (QStringList{"すべて", "今日", "7日", "30日"}));
    EXPECT_EQ(period->currentIndex(), 3);
    EXPECT_LE(period->maximumWidth(), 260);
    QTest::mouseClick(period->segment(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->manager().period(), ClassificationPeriod::all);
    EXPECT_EQ(row->cell(5)->text(), QStringLiteral("45分"));
    EXPECT_EQ(tileValues(), (QStringList{"2件", "2件", "1時間15分", "2時間", "45分"}));

    clock.advanceSeconds(60);
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rowNames(), QStringList{"Idle"});
    EXPECT_EQ(root->day().projects.records().size(), 1u);
    EXPECT_FALSE(today->projectId());
    EXPECT_EQ(today->updatedAt(), clock.current());
    EXPECT_FALSE(root->modelContext().hasChanges());
}

// Deleting a project from the keyboard leaves the focus in the table: on the name of the row that
// takes the deleted one's place (the next, or the one before when the last went), or on the add field
// when none is left; never on a control Qt picks by the window's Tab order. The tag manager shares
// the table.
TEST_F(ManagerViewTest, DeletingByKeyboardLeavesTheFocusOnTheRowThatTakesItsPlace)
{
    struct DeleteCase
    {
        const char *name;
        int projects;
        int deleted;
        int focusedRow; // -1: the add field
    };
    const DeleteCase cases[] = {
        {"the first of three: the next", 3, 0, 0},
        {"the middle one: the next", 3, 1, 1},
        {"the last of three: the one before", 3, 2, 1},
        {"the only one: the add field", 1, 0, -1},
    };
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        for (ProjectItem *left : root->day().projects.records())
            root->modelContext().remove(left);
        for (int i = 0; i < c.projects; ++i)
            addProject(QStringLiteral("P%1").arg(i));
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
        show(ClassificationKind::project);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
        ASSERT_EQ(view->rows().size(), size_t(c.projects));

        QToolButton *trash = view->rows()[size_t(c.deleted)]->deleteButton();
        trash->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), trash);
        QTest::keyClick(trash, Qt::Key_Space);
        settle();
        ASSERT_EQ(view->rows().size(), size_t(c.projects - 1));
        QWidget *expected = c.focusedRow < 0 ? static_cast<QWidget *>(shell().addField())
                                             : view->rows()[size_t(c.focusedRow)]->nameField();
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(focused, expected) << (focused ? focused->objectName().toStdString() : "nothing");
    }
}

// A project added or renamed into another place in the table takes its place in the Tab order too:
// Tab goes from the add section down the rows as they are drawn.
TEST_F(ManagerViewTest, TabGoesDownTheTableAsItIsDrawn)
{
    addProject(QStringLiteral("M"));
    ProjectItem *renamed = addProject(QStringLiteral("N"));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    show(ClassificationKind::project);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
    // One added before the rows there, one renamed from the second place to the last.
    type(shell().addField(), QStringLiteral("A"));
    QTest::keyClick(shell().addField(), Qt::Key_Return);
    settle();
    view->manager().rename(renamed, QStringLiteral("Z"));
    settle();
    ASSERT_EQ(rowNames(), (QStringList{"A", "M", "Z"}));
    type(shell().addField(), QStringLiteral("x")); // the add button takes the focus while enabled
    QList<QWidget *> expected{shell().addButton()};
    for (const AnalysisRow *row : view->rows())
        expected << row->nameField() << row->deleteButton();
    QList<QWidget *> reached;
    shell().addField()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, expected);
}

TEST_F(ManagerViewTest, TheOverviewDifferenceIsActualMinusEstimate)
{
    ProjectItem *project = addProject(QStringLiteral("Alpha"));
    TaskItem *task = addTask(QStringLiteral("t"), 90, 0);
    task->setProjectId(project->id());
    task->setActualMinutes(30);
    // A task of a project that is not listed counts nowhere.
    addTask(QStringLiteral("stray"), 500, 1)->setProjectId(QUuid::createUuid());
    show(ClassificationKind::project);
    EXPECT_EQ(tileValues(), (QStringList{"1件", "1件", "1時間30分", "30分", "-1時間"}));
    QStringList titles;
    for (const OverviewValue *tile : shell().tiles())
        titles << tile->title();
    EXPECT_EQ(titles, (QStringList{"プロジェクト", "関連タスク", "見積", "実績", "差分"}));
}

TEST_F(ManagerViewTest, TheChartNoteAppearsWhenMoreThanTenItemsExist)
{
    for (int i = 1; i <= 10; ++i)
        addProject(QStringLiteral("Project %1").arg(i));
    show(ClassificationKind::project);
    EXPECT_FALSE(shell().chartNote()->isVisible());

    addProject(QStringLiteral("Project 11"));
    settle();
    EXPECT_EQ(view->rows().size(), 11u);
    EXPECT_EQ(view->manager().chartData().size(), 10u);
    ASSERT_TRUE(shell().chartNote()->isVisible());
    EXPECT_EQ(shell().chartNote()->label()->text(),
              QStringLiteral("実績の絶対値が大きい上位10件を表示しています。詳細には全件を表示します。"));
    // The note names the metric shown, whichever it is.
    QTest::mouseClick(shell().metricPicker()->segment(4), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->manager().metric(), ClassificationMetric::completed);
    EXPECT_TRUE(shell().chartNote()->label()->text().startsWith(QStringLiteral("完了率の絶対値")));

    // Without actual minutes the ring shows its empty state, and no note stands under it.
    QTest::mouseClick(shell().metricPicker()->segment(6), Qt::LeftButton);
    settle();
    ASSERT_EQ(view->manager().metric(), ClassificationMetric::timeShare);
    EXPECT_FALSE(shell().chartNote()->isVisible());
    TaskItem *task = addTask(QStringLiteral("t"), 30, 0);
    task->setProjectId(root->day().projects.records().front()->id());
    task->setActualMinutes(20);
    settle();
    EXPECT_TRUE(shell().chartNote()->isVisible());
}

TEST_F(ManagerViewTest, TheTagScreenOffersSixMetricsAndItsNote)
{
    root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("focus")));
    show(ClassificationKind::tag);
    EXPECT_EQ(shell().metricPicker()->titles(),
              (QStringList{"実績", "見積/実績", "差分", "着手率", "完了率", "状態内訳"}));
    EXPECT_EQ(shell().metricPicker()->accessibleName(), QStringLiteral("表示する指標"));
    EXPECT_EQ(shell().metricPicker()->accessibleDescription(), QStringLiteral("分析軸に応じたグラフを切り替えます"));
    EXPECT_EQ(shell().periodPicker()->accessibleName(), QStringLiteral("期間"));
    EXPECT_EQ(shell().periodPicker()->accessibleDescription(), QStringLiteral("分析対象にする期間を切り替えます"));
    ASSERT_TRUE(shell().tagNote());
    EXPECT_TRUE(shell().tagNote()->isVisible());
    EXPECT_EQ(shell().tagNote()->label()->text(),
              QStringLiteral(
                  "タグ別集計は、複数タグを持つタスクを各タグに含めます。概要の関連タスク数は重複を除いています。"));
    // Between the analysis section and the add section.
    EXPECT_GT(shell().tagNote()->y(), shell().analysisSection()->y());
    EXPECT_LT(shell().tagNote()->mapTo(shell().widget(), QPoint()).y(),
              shell().addField()->mapTo(shell().widget(), QPoint()).y());
    EXPECT_EQ(shell().tiles()[0]->title(), QStringLiteral("タグ"));

    view.reset();
    addProject(QStringLiteral("Alpha"));
    show(ClassificationKind::project);
    EXPECT_EQ(shell().metricPicker()->titles(),
              (QStringList{"実績", "見積/実績", "差分", "着手率", "完了率", "状態内訳", "時間配分"}));
}

TEST_F(ManagerViewTest, AnotherMetricFadesTheChartInUnlessMotionIsReduced)
{
    addProject(QStringLiteral("Alpha"));
    for (const bool reduced : {false, true}) {
        reducedMotion.set(reduced);
        show(ClassificationKind::project);
        QWidget *first = shell().chartSlot()->chart();
        ASSERT_TRUE(first);
        EXPECT_FALSE(shell().chartSlot()->fade()) << "the first chart appears at once";
        QTest::mouseClick(shell().metricPicker()->segment(2), Qt::LeftButton);
        settle();
        EXPECT_EQ(view->manager().metric(), ClassificationMetric::variance);
        EXPECT_NE(shell().chartSlot()->chart(), first);
        if (reduced) {
            EXPECT_FALSE(shell().chartSlot()->fade());
        } else {
            ASSERT_TRUE(shell().chartSlot()->fade());
            EXPECT_EQ(shell().chartSlot()->fade()->duration(), 160);
            EXPECT_EQ(shell().chartSlot()->fade()->easingCurve().type(), QEasingCurve::OutCubic);
        }
        view.reset();
    }
}

TEST_F(ManagerViewTest, EveryControlHasAnAccessibleName)
{
    addProject(QStringLiteral("Alpha"));
    show(ClassificationKind::project);
    const auto buttons = view->findChildren<QAbstractButton *>();
    EXPECT_GE(buttons.size(), 13); // four periods, seven metrics, the add and the trash buttons
    for (const QAbstractButton *b : buttons)
        EXPECT_FALSE(b->accessibleName().isEmpty() && b->text().isEmpty()) << qPrintable(b->objectName());
    for (const QLineEdit *e : view->findChildren<QLineEdit *>())
        EXPECT_FALSE(e->accessibleName().isEmpty()) << qPrintable(e->objectName());
}

// The chart draws what the table below lists figure by figure: whichever metric it shows, it is no
// stop of the keyboard, and Tab goes from the metric picker on to the add field.
TEST_F(ManagerViewTest, TabGoesFromTheMetricPickerPastTheChartToTheAddField)
{
    addProject(QStringLiteral("Alpha"));
    root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("focus")));
    for (const ClassificationKind kind : {ClassificationKind::project, ClassificationKind::tag}) {
        show(kind);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
        SegmentedControl *metrics = shell().metricPicker();
        for (int i = 0; i < metrics->count(); ++i) {
            SCOPED_TRACE(metrics->titles().value(i).toStdString());
            QTest::mouseClick(metrics->segment(i), Qt::LeftButton);
            settle();
            ASSERT_EQ(QApplication::focusWidget(), metrics->segment(i));
            QTest::keyClick(metrics->segment(i), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), shell().addField());
            for (const QWidget *part : shell().chartSlot()->findChildren<QWidget *>())
                EXPECT_FALSE(part->focusPolicy() & Qt::TabFocus) << part->metaObject()->className();
        }
        view.reset();
    }
}

TEST_F(ManagerViewTest, TheMainWindowBuildsTheScreenAnewEachTimeItIsChosen)
{
    reducedMotion.set(true);
    auto window = std::make_unique<MainWindow>(*root, *windowState);
    window->show();
    settle();
    auto *projects = window->findChild<ClassificationDestination *>(QStringLiteral("destination.projects"));
    auto *tags = window->findChild<ClassificationDestination *>(QStringLiteral("destination.tags"));
    ASSERT_TRUE(projects && tags);
    EXPECT_FALSE(projects->screen());

    windowState->setSelectedSidebarItem(TodaySidebarItem::projects);
    settle();
    ASSERT_TRUE(projects->screen());
    EXPECT_EQ(window->destinations()->currentWidget(), projects);
    EXPECT_TRUE(projects->screen()->isVisible());
    projects->screen()->manager().setPeriod(ClassificationPeriod::today);
    projects->screen()->manager().setNewName(QStringLiteral("draft"));

    windowState->setSelectedSidebarItem(TodaySidebarItem::tags);
    settle();
    EXPECT_FALSE(projects->screen());
    ASSERT_TRUE(tags->screen());
    EXPECT_EQ(tags->screen()->manager().kind(), ClassificationKind::tag);

    windowState->setSelectedSidebarItem(TodaySidebarItem::projects);
    settle();
    ASSERT_TRUE(projects->screen());
    EXPECT_EQ(projects->screen()->manager().period(), ClassificationPeriod::last30Days);
    EXPECT_EQ(projects->screen()->manager().newName(), QString());
    EXPECT_EQ(projects->screen()->manager().metric(), ClassificationMetric::actual);
    window.reset();
}

// The window on the project and tag managers over a few projects, tags and tasks. The pictures
// are written only when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(ManagerViewTest, TheManagersInTheWindow)
{
    applyDesignSystem(*qApp);
    reducedMotion.set(true);
    const QStringList names{QStringLiteral("新製品の企画"), QStringLiteral("採用"), QStringLiteral("社内勉強会")};
    QList<QUuid> tagIds;
    for (const QString &name : {QStringLiteral("集中"), QStringLiteral("会議"), QStringLiteral("連絡")})
        tagIds << root->modelContext().insert(std::make_unique<TagItem>(name))->id();
    for (int p = 0; p < names.size(); ++p) {
        ProjectItem *project = addProject(names[p]);
        for (int day = 0; day < 6; ++day) {
            TaskItem *task = addTask(QStringLiteral("作業"), 30 + 15 * p, day, at(14, 9).addDays(-day * 3));
            task->setProjectId(project->id());
            task->setActualMinutes(20 + 25 * ((day + p) % 3));
            task->setHasStarted(day % 2 == 0);
            task->setStatusRaw(day % 3 == 0 ? QStringLiteral("completed") : QStringLiteral("planned"));
            task->setTagIDs({tagIds[(day + p) % 3], tagIds[day % 2]});
        }
    }
    MainWindow window(*root, *windowState);
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    for (const auto &[item, file] : {std::pair{TodaySidebarItem::projects, "projects-window.png"},
                                     std::pair{TodaySidebarItem::tags, "tags-window.png"}}) {
        windowState->setSelectedSidebarItem(item);
        // The switch shows the destination on the next turn of the event loop and fades it in; the
        // page's opacity effect goes when the fade ends.
        ClassificationDestination *page = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&window, &page, item = item] {
                page = qobject_cast<ClassificationDestination *>(window.destinations()->currentWidget());
                return window.destinations()->currentIndex() == int(item) && page && page->screen()
                    && !page->graphicsEffect();
            },
            kHangGuardMs));
        ASSERT_EQ(page->screen()->rows().size(), 3u);
        for (const AnalysisRow *row : page->screen()->rows())
            EXPECT_TRUE(row->isVisible());
        if (!folder.isEmpty()) {
            EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QString::fromLatin1(file))));
        }
    }
}

TEST_F(ManagerViewTest, RenamingAnItemUpdatesTheChartShownInPlace)
{
    reducedMotion.set(true);
    ProjectItem *project = addProject(QStringLiteral("Alpha"));
    TaskItem *task = addTask(QStringLiteral("t"), 30, 0);
    task->setProjectId(project->id());
    task->setActualMinutes(45);
    show(ClassificationKind::project);
    ClassificationChart *chart = shell().chartSlot()->chart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->markLines(), QStringList{"Alpha: 実績 45分"});

    AnalysisRow *row = view->rows()[0];
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), QStringLiteral("Omega"));
    settle();
    EXPECT_EQ(shell().chartSlot()->chart(), chart) << "no keystroke builds the chart anew";
    EXPECT_EQ(chart->markLines(), QStringList{"Omega: 実績 45分"});

    // Another period updates the same chart too.
    QTest::mouseClick(shell().periodPicker()->segment(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(shell().chartSlot()->chart(), chart);
}

// Every metric's chart in the project manager over twelve projects, one of them below its estimate
// and two of one name. The pictures are written only when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(ManagerViewTest, EveryMetricsChartOverTwelveProjects)
{
    applyDesignSystem(*qApp);
    reducedMotion.set(true);
    for (int p = 0; p < 12; ++p) {
        const bool twin = p == 0 || p == 11;
        ProjectItem *project = addProject(twin ? QStringLiteral("新製品の企画")
                                               : QStringLiteral("プロジェクト %1").arg(p + 1));
        for (int t = 0; t <= p % 4; ++t) {
            TaskItem *task = addTask(QStringLiteral("作業"), 20 + 10 * p, t);
            task->setProjectId(project->id());
            // The third project stays below its estimate; the first is large enough to be shown.
            task->setActualMinutes(p == 2 ? 5 : p == 0 ? 300 : 15 + 12 * p);
            task->setHasStarted(t % 2 == 0);
            task->setStatusRaw(t == 0 ? QStringLiteral("completed") : QStringLiteral("planned"));
        }
    }
    show(ClassificationKind::project);
    view->resize(1200, 1100);
    settle();
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    const std::vector<ClassificationMetric> metrics = ClassificationPresentation::availableMetrics(
        ClassificationKind::project);
    for (size_t i = 0; i < metrics.size(); ++i) {
        const ClassificationMetric metric = metrics[i];
        QTest::mouseClick(shell().metricPicker()->segment(int(i)), Qt::LeftButton);
        settle();
        ClassificationChart *chart = shell().chartSlot()->chart();
        ASSERT_TRUE(chart);
        EXPECT_TRUE(chart->isVisible());
        EXPECT_FALSE(chart->accessibleName().isEmpty());
        // The chart shows ten of the twelve, and the two of one name are two rows.
        const int marksPerRow = metric == ClassificationMetric::comparison ? 2 : 1;
        const QStringList lines = chart->markLines();
        EXPECT_EQ(lines.size(), 10 * marksPerRow) << qPrintable(ClassificationMetrics::rawValue(metric));
        if (metric == ClassificationMetric::actual || metric == ClassificationMetric::variance
            || metric == ClassificationMetric::comparison || metric == ClassificationMetric::timeShare) {
            EXPECT_EQ(lines.filter(QStringLiteral("新製品の企画: ")).size(), 2 * marksPerRow)
                << qPrintable(ClassificationMetrics::rawValue(metric));
        }
        if (!folder.isEmpty()) {
            shell().ensureWidgetVisible(shell().chartSlot());
            EXPECT_TRUE(view->grab().save(QDir(folder).filePath(
                QStringLiteral("projects-chart-%1.png").arg(ClassificationMetrics::rawValue(metrics[i])))));
        }
    }
}

// "すべて" reads every task of the store. While the history cannot be read the screen says so in
// place of the figures it cannot know, rather than show those of the recent tasks as if they were
// all; the periods of recent days show their figures as ever, and deleting refuses.
TEST_F(ManagerViewTest, AnUnreadableHistoryShowsItsNoteInsteadOfTheWholeStoresFigures)
{
    ProjectItem *project = addProject(QStringLiteral("Alpha"));
    const QUuid projectID = project->id();
    for (const int daysAgo : {200, 0}) {
        TaskItem *task = addTask(QStringLiteral("%1日前").arg(daysAgo), 30, 0, clock.current().addDays(-daysAgo));
        task->setProjectId(projectID);
        task->setStatus(TaskStatus::completed); // the old one stays in the history
    }
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    reopen(StoreLoading::recent);
    TableAway entries(storePath(), QStringLiteral("TimeEntry"));
    show(ClassificationKind::project);
    const QString unknown = QStringLiteral("—");
    auto rowCells = [this] {
        QStringList cells;
        for (int i = 0; i < 6; ++i)
            cells << view->rows().at(0)->cell(i)->text();
        return cells;
    };
    CaptionNote *note = shell().historyNote();

    // The last 30 days are in memory.
    EXPECT_FALSE(note->isVisibleTo(view.get()));
    EXPECT_EQ(tileValues(), (QStringList{"1件", "1件", "30分", "0分", "-30分"}));

    QTest::mouseClick(shell().periodPicker()->segment(0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(note->isVisibleTo(view.get()));
    EXPECT_EQ(note->label()->text(), QStringLiteral("保存されている過去の記録を読み込めません"));
    EXPECT_EQ(tileValues(), (QStringList{"1件", unknown, unknown, unknown, unknown}));
    EXPECT_EQ(rowCells(), QStringList(6, unknown));
    EXPECT_FALSE(shell().chartSlot()->isVisibleTo(view.get()));
    // The period can still be changed back.
    EXPECT_TRUE(shell().periodPicker()->isVisibleTo(view.get()));
    // The picture is written only when LUMENRAKE_SCREENSHOT_DIR names a folder.
    if (const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(view->grab().save(QDir(folder).filePath(QStringLiteral("projects-history-unreadable.png"))));
    }

    QTest::mouseClick(view->rows().at(0)->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rowNames(), QStringList{"Alpha"});
    EXPECT_EQ(root->modelContext().loadedRecords<TaskItem>().front()->projectId(), projectID);
    EXPECT_TRUE(windowState->persistenceErrorMessage());

    QTest::mouseClick(shell().periodPicker()->segment(3), Qt::LeftButton);
    settle();
    EXPECT_FALSE(note->isVisibleTo(view.get()));
    EXPECT_TRUE(shell().chartSlot()->isVisibleTo(view.get()));
    EXPECT_EQ(rowCells(), (QStringList{"1", "0", "1", "30分", "0分", "-30分"}));

    // Once the history can be read, "すべて" counts both tasks.
    entries.restore();
    clock.advanceSeconds(ModelContext::kHistoryRetrySeconds);
    QTest::mouseClick(shell().periodPicker()->segment(0), Qt::LeftButton);
    settle();
    EXPECT_FALSE(note->isVisibleTo(view.get()));
    EXPECT_EQ(tileValues(), (QStringList{"1件", "2件", "1時間", "0分", "-1時間"}));
}
