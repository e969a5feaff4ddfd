#include "app/today/ui/TodayPane.h"
#include "app/today/ui/FocusBar.h"
#include "app/today/ui/InterruptionRecoveryBanner.h"
#include "app/today/ui/QuickAddBar.h"
#include "app/today/ui/SummaryBar.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayCalendarBlockRow.h"
#include "app/today/ui/TodaySection.h"
#include "kit/MotionSystem.h"
#include "kit/ThemeTokens.h"
#include "kit/ui/AccessibleLists.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/TextWidgets.h"
#include "model/TextHelpers.h"
#include "support/Announcements.h"
#include "support/EngineFixture.h"
#include "support/QStringPrinter.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

// The Today pane over a real root and store, driven through its widgets.
class TodayPaneTest : public EngineFixture
{
protected:
    std::unique_ptr<TodayPane> pane;

    void TearDown() override { pane.reset(); }

    void makePane()
    {
        pane = std::make_unique<TodayPane>(root->todayOperations(), *root, *windowState);
        pane->resize(1180, 720);
        pane->show();
        settle();
    }

    // Lets the root's and the context's coalesced change signals reach the pane.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void advance(qint64 seconds)
    {
        tick(seconds);
        settle();
    }

    template<class T>
    T *child(const QString &name)
    {
        T *found = pane->findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    static QString rowName(const TaskItem *task, const char *part = nullptr)
    {
        QString name = QStringLiteral("row.task.") + uuidText(task->id());
        if (part)
            name += u'.' + QString::fromLatin1(part);
        return name;
    }

    QString rowText(const TaskItem *task, const char *part) { return child<QLabel>(rowName(task, part))->text(); }

    void type(const QString &field, const QString &text)
    {
        auto *edit = child<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Japanese arrives through the input method as committed text.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }

    void click(QAbstractButton *button)
    {
        settle();
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // The actions of a menu as "text", disabled ones as "text (disabled)", separators as "-".
    static QStringList describe(const QMenu *menu)
    {
        QStringList out;
        for (const QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
        return out;
    }

    QString selectedTitle()
    {
        const std::optional<QUuid> id = root->day().selectedTaskID();
        for (const TaskItem *task : root->day().tasks.records()) {
            if (id && task->id() == *id)
                return task->title();
        }
        return QStringLiteral("(none)");
    }

    static QAction *action(const QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions()) {
            if (a->text() == text)
                return a;
        }
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
};

TEST_F(TodayPaneTest, QuickAddStartTickStopCompleteAndReopen)
{
    startDay();
    makePane();

    type(QStringLiteral("quickAdd.title"), QStringLiteral("企画書を書く"));
    type(QStringLiteral("quickAdd.minutes"), QStringLiteral("30"));
    EXPECT_EQ(windowState->newTaskTitle(), QStringLiteral("企画書を書く"));
    click(child<QPushButton>(QStringLiteral("quickAdd.add")));

    TaskItem *task = taskNamed(QStringLiteral("企画書を書く"));
    ASSERT_TRUE(task);
    const QUuid id = task->id();
    EXPECT_EQ(task->estimatedMinutes(), 30);
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("quickAdd.title"))->text(), QString());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("quickAdd.minutes"))->text(), QStringLiteral("25"));
    TaskRow *row = pane->timelineRow(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->objectName(), rowName(task));
    EXPECT_EQ(rowText(task, "status"), QStringLiteral("未着手"));
    EXPECT_EQ(rowText(task, "plannedStart"), QStringLiteral("9:00"));
    EXPECT_EQ(rowText(task, "plannedEnd"), QStringLiteral("→ 9:30"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("focus.next.title"))->text(), QStringLiteral("企画書を書く"));

    auto *primary = child<QToolButton>(rowName(task, "primary"));
    EXPECT_EQ(primary->toolTip(), QStringLiteral("開始"));
    click(primary);
    EXPECT_EQ(task->status(), TaskStatus::running);
    EXPECT_EQ(rowText(task, "status"), QStringLiteral("実行中 00:00"));
    EXPECT_EQ(primary->toolTip(), QStringLiteral("停止"));

    advance(65);
    EXPECT_TRUE(task->hasStarted());
    EXPECT_EQ(rowText(task, "status"), QStringLiteral("実行中 01:05"));
    EXPECT_EQ(rowText(task, "remaining"), QStringLiteral("29分"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("focus.running.title"))->text(), QStringLiteral("企画書を書く"));
    EXPECT_EQ(pane->timelineRow(id), row) << "a tick rewrites the row in place";

    click(primary);
    EXPECT_EQ(task->status(), TaskStatus::paused);
    EXPECT_EQ(rowText(task, "status"), QStringLiteral("着手済み"));
    EXPECT_EQ(rowText(task, "actual"), QStringLiteral("1分"));
    EXPECT_EQ(primary->toolTip(), QStringLiteral("再開"));

    QAction *complete = action(row->moreMenu(), QStringLiteral("完了"));
    ASSERT_TRUE(complete);
    ASSERT_TRUE(complete->isEnabled());
    complete->trigger();
    settle();
    EXPECT_EQ(task->status(), TaskStatus::completed);
    EXPECT_FALSE(pane->timelineRow(id));
    TaskRow *done = pane->completedSection()->row(id);
    ASSERT_TRUE(done);
    EXPECT_EQ(rowText(task, "status"), QStringLiteral("完了"));
    EXPECT_EQ(child<CapsuleLabel>(QStringLiteral("section.completed.count"))->text(), QStringLiteral("1"));

    pane.reset();
    reopen();
    TaskItem *stored = taskNamed(QStringLiteral("企画書を書く"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id(), id);
    EXPECT_EQ(stored->status(), TaskStatus::completed);
    EXPECT_TRUE(stored->hasStarted());
    EXPECT_EQ(stored->actualSeconds(), 65);
    EXPECT_EQ(stored->estimatedMinutes(), 30);
    const auto entries = entriesOf(stored);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->durationSeconds(), 65);
    EXPECT_TRUE(entries[0]->endedAt());
}

TEST_F(TodayPaneTest, RowsAreKeptByIdAndRebuiltOnlyWhenTheListChanges)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("B"), 20, 1);
    makePane();
    TaskRow *rowA = pane->timelineRow(a->id());
    TaskRow *rowB = pane->timelineRow(b->id());
    ASSERT_TRUE(rowA && rowB);
    EXPECT_EQ(pane->timelineTaskIDs(), (QList<QUuid>{a->id(), b->id()}));
    EXPECT_EQ(rowText(b, "plannedStart"), QStringLiteral("9:30"));

    // The planned times follow the clock without new widgets.
    advance(60);
    EXPECT_EQ(rowText(a, "plannedStart"), QStringLiteral("9:01"));
    EXPECT_EQ(rowText(b, "plannedStart"), QStringLiteral("9:31"));
    EXPECT_EQ(pane->timelineRow(a->id()), rowA);

    // A new task and a new order reuse the rows that stay.
    TaskItem *c = addTask(QStringLiteral("C"), 10, -1);
    settle();
    EXPECT_EQ(pane->timelineTaskIDs(), (QList<QUuid>{c->id(), a->id(), b->id()}));
    EXPECT_EQ(pane->timelineRow(a->id()), rowA);
    EXPECT_EQ(pane->timelineRow(b->id()), rowB);
    EXPECT_EQ(rowText(a, "plannedStart"), QStringLiteral("9:11"));
}

TEST_F(TodayPaneTest, AListOfManyRowsIsBuiltOverSeveralTurnsInItsOrder)
{
    // More open and completed tasks than one redraw makes rows for (a day crowded with calendar
    // events): the first redraw shows the first rows in order, and the rest follow from the
    // event loop without anything else happening.
    startDay();
    const int perRedraw = TodayPane::kNewRowsPerRedraw;
    QList<QUuid> open;
    for (int i = 0; i < 2 * perRedraw + 5; ++i)
        open << addTask(QStringLiteral("open %1").arg(i), 5, i)->id();
    std::vector<TaskItem *> done;
    for (int i = 0; i < perRedraw + 3; ++i) {
        TaskItem *task = addTask(QStringLiteral("done %1").arg(i), 5, 1000 + i);
        task->setStatus(TaskStatus::completed);
        task->setCompletedAt(at(14, 8, i % 60));
        done.push_back(task);
    }
    windowState->setCompletedExpanded(true);
    pane = std::make_unique<TodayPane>(root->todayOperations(), *root, *windowState);
    EXPECT_EQ(pane->timelineTaskIDs(), open.mid(0, perRedraw));
    EXPECT_TRUE(pane->completedSection()->rowIDs().empty());

    pane->resize(1180, 720);
    pane->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pane->timelineTaskIDs().size() == open.size()
                && pane->completedSection()->rowIDs().size() == done.size();
        },
        kHangGuardMs)); // the rows come within a few turns
    EXPECT_EQ(pane->timelineTaskIDs(), open);
    for (const QUuid &id : open)
        ASSERT_TRUE(pane->timelineRow(id)) << "a row for every task";
    std::vector<QUuid> completedIDs;
    for (const TaskItem *task : root->day().completedTasks())
        completedIDs.push_back(task->id());
    EXPECT_EQ(pane->completedSection()->rowIDs(), completedIDs);

    // A new task at the top takes one new row; the others stay as they were.
    TaskRow *last = pane->timelineRow(open.back());
    TaskItem *first = addTask(QStringLiteral("first"), 5, -1);
    settle();
    EXPECT_EQ(pane->timelineTaskIDs().size(), open.size() + 1);
    EXPECT_EQ(pane->timelineTaskIDs().front(), first->id());
    EXPECT_EQ(pane->timelineRow(open.back()), last);
}

TEST_F(TodayPaneTest, SelectingARowSelectsTheTaskAndOpensTheInspector)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    makePane();
    TaskRow *row = pane->timelineRow(a->id());
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(400, 30));
    settle();
    EXPECT_EQ(root->day().selectedTaskID(), a->id());
    EXPECT_TRUE(windowState->isInspectorVisible());
    EXPECT_TRUE(row->presentation().background.selectionColor);
    EXPECT_EQ(row->presentation().accentBar.width, 2);
}

TEST_F(TodayPaneTest, TheMoreMenuShowsTheTaskAsItIsWhenItOpensAndHoldsStillWhileOpen)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    root->execution().start(a);
    makePane();
    auto *menu = child<QMenu>(QStringLiteral("row.task.") + uuidText(a->id()) + QStringLiteral(".moreMenu"));
    ASSERT_TRUE(menu);

    // Just started: nothing to complete yet.
    menu->popup(pane->mapToGlobal(QPoint(20, 20)));
    settle();
    ASSERT_TRUE(menu->isVisible());
    const QStringList justStarted{"完了 (disabled)", "明日へ送る", "今日から外す", "-", "削除"};
    EXPECT_EQ(describe(menu), justStarted);

    // The task counts as begun while the menu is open: its entries stay under the pointer.
    advance(5 * 60);
    ASSERT_TRUE(a->hasStarted());
    EXPECT_EQ(describe(menu), justStarted);

    // Opened again once the pane has caught up (it waits for the menu to close), it offers to
    // complete the task.
    menu->hide();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TaskRow *row = pane->timelineRow(a->id());
            return row && row->presentation().moreMenu.front().enabled;
        },
        kHangGuardMs));
    menu->popup(pane->mapToGlobal(QPoint(20, 20)));
    settle();
    EXPECT_EQ(describe(menu), (QStringList{"完了", "明日へ送る", "今日から外す", "-", "削除"}));
    menu->hide();
}

// 削除 from the chosen row's menu with the keyboard in the list: the row just leaves, so the pane
// says which task went, and the choice goes on to the row that took its place (the one before,
// once the last went), with the keyboard still in the list.
TEST_F(TodayPaneTest, DeletingFromTheRowMenuSaysSoAndChoosesTheRowThatTakesItsPlace)
{
    startDay();
    TaskItem *first = addTask(QStringLiteral("先"), 20, 0);
    TaskItem *middle = addTask(QStringLiteral("中"), 20, 1);
    TaskItem *last = addTask(QStringLiteral("後"), 20, 2);
    makePane();
    QApplication::setActiveWindow(pane.get());
    SentAnnouncements spoken(pane.get());
    auto *list = child<QWidget>(QStringLiteral("today.list"));
    const struct
    {
        TaskItem *deleted;
        TaskItem *chosenAfter;
    } cases[] = {{middle, last}, {last, first}};
    for (const auto &c : cases) {
        const QString title = c.deleted->title();
        const QString after = c.chosenAfter->title();
        SCOPED_TRACE(s(title));
        root->day().setSelectedTaskID(c.deleted->id());
        list->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(list->hasFocus());
        spoken.take();
        TaskRow *row = pane->timelineRow(c.deleted->id());
        ASSERT_TRUE(row);
        // What the row's menu sends for its 削除.
        Q_EMIT row->actionRequested(c.deleted->id(), TaskAction::deleteTask);
        settle();
        EXPECT_EQ(spoken.take(), QStringList{u'「' + title + QStringLiteral("」を削除しました")});
        EXPECT_EQ(selectedTitle(), after);
        EXPECT_TRUE(list->hasFocus());
    }
}

TEST_F(TodayPaneTest, MenusHoldTheEntriesOfTheTaskAndCallTheRoot)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    makePane();
    TaskRow *row = pane->timelineRow(a->id());
    ASSERT_TRUE(row);
    EXPECT_EQ(describe(row->moreMenu()), (QStringList{"完了 (disabled)", "明日へ送る", "今日から外す", "-", "削除"}));
    QMenu context;
    row->populateContextMenu(&context);
    EXPECT_EQ(describe(&context),
              (QStringList{"開始", "完了 (disabled)", "-", "明日へ送る", "今日から外す", "-", "削除"}));

    // Taking the task off today moves it to the adjusted section, which appears closed.
    EXPECT_FALSE(pane->adjustedSection()->isVisibleTo(pane.get()));
    action(row->moreMenu(), QStringLiteral("今日から外す"))->trigger();
    settle();
    EXPECT_EQ(a->status(), TaskStatus::removedFromToday);
    EXPECT_FALSE(pane->timelineRow(a->id()));
    TodaySection *adjusted = pane->adjustedSection();
    EXPECT_TRUE(adjusted->isVisibleTo(pane.get()));
    EXPECT_FALSE(adjusted->isExpanded());
    EXPECT_EQ(child<CapsuleLabel>(QStringLiteral("section.adjusted.count"))->text(), QStringLiteral("1"));

    // Its row there offers the way back.
    TaskRow *sectionRow = adjusted->row(a->id());
    ASSERT_TRUE(sectionRow);
    EXPECT_FALSE(sectionRow->isDraggable());
    EXPECT_EQ(describe(sectionRow->moreMenu()),
              (QStringList{"完了 (disabled)", "明日へ送る (disabled)", "今日に戻す", "-", "削除"}));
    action(sectionRow->moreMenu(), QStringLiteral("今日に戻す"))->trigger();
    settle();
    EXPECT_EQ(a->status(), TaskStatus::planned);
    EXPECT_TRUE(pane->timelineRow(a->id()));
    EXPECT_FALSE(pane->adjustedSection()->isVisibleTo(pane.get()));
}

TEST_F(TodayPaneTest, SectionsOpenAndCloseThroughTheRoot)
{
    startDay();
    TaskItem *done = addTask(QStringLiteral("済"), 30, 0);
    done->setStatus(TaskStatus::completed);
    done->setHasStarted(true);
    TaskItem *away = addTask(QStringLiteral("外"), 30, 1);
    away->setStatus(TaskStatus::carriedOver);
    makePane();

    TodaySection *completed = pane->completedSection();
    TodaySection *adjusted = pane->adjustedSection();
    EXPECT_TRUE(completed->isExpanded());
    EXPECT_FALSE(adjusted->isExpanded());
    EXPECT_TRUE(completed->row(done->id())->isVisibleTo(pane.get()));
    EXPECT_FALSE(adjusted->row(away->id())->isVisibleTo(pane.get()));

    // A click anywhere in the header, its empty right end included.
    QAbstractButton *header = completed->headerButton();
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 5, header->height() / 2));
    settle();
    EXPECT_FALSE(windowState->completedExpanded());
    EXPECT_FALSE(completed->isExpanded());
    EXPECT_FALSE(completed->row(done->id())->isVisibleTo(pane.get()));

    click(adjusted->headerButton());
    EXPECT_TRUE(windowState->adjustedExpanded());
    EXPECT_TRUE(adjusted->row(away->id())->isVisibleTo(pane.get()));

    // The completed section stays, empty, when nothing is completed.
    done->setStatus(TaskStatus::paused);
    settle();
    EXPECT_TRUE(completed->isVisibleTo(pane.get()));
    EXPECT_FALSE(completed->row(done->id()));
}

TEST_F(TodayPaneTest, QuickAddFollowsTheEntryAndTheDay)
{
    root->lifecycle().ensureTodayPlan();
    makePane();
    auto *add = child<QPushButton>(QStringLiteral("quickAdd.add"));
    auto *interruption = child<QPushButton>(QStringLiteral("quickAdd.interruption"));
    auto *title = child<QLineEdit>(QStringLiteral("quickAdd.title"));

    type(QStringLiteral("quickAdd.title"), QStringLiteral("   "));
    settle();
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    EXPECT_TRUE(root->day().tasks.records().empty());

    type(QStringLiteral("quickAdd.title"), QStringLiteral("メモ"));
    type(QStringLiteral("quickAdd.minutes"), QStringLiteral("1.5"));
    settle();
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    EXPECT_TRUE(root->day().tasks.records().empty());

    type(QStringLiteral("quickAdd.minutes"), QString());
    settle();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(interruption->isEnabled()) << "the day is not started";
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    ASSERT_TRUE(taskNamed(QStringLiteral("メモ")));
    EXPECT_EQ(taskNamed(QStringLiteral("メモ"))->estimatedMinutes(), 25);

    startDay();
    type(QStringLiteral("quickAdd.title"), QStringLiteral("次"));
    settle();
    EXPECT_TRUE(interruption->isEnabled());

    auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
    review->setClosedAt(clock.current());
    root->modelContext().insert(std::move(review));
    settle();
    EXPECT_FALSE(child<QuickAddBar>(QStringLiteral("quickAdd"))->isEnabled());
    EXPECT_FALSE(child<FocusBar>(QStringLiteral("focusBar"))->isEnabled());
}

TEST_F(TodayPaneTest, InterruptionBannerOffersTheWayBack)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("設計"), 30, 0);
    makePane();
    click(child<QToolButton>(rowName(a, "primary")));
    ASSERT_EQ(a->status(), TaskStatus::running);

    type(QStringLiteral("quickAdd.title"), QStringLiteral("電話"));
    click(child<QPushButton>(QStringLiteral("quickAdd.interruption")));
    TaskItem *call = taskNamed(QStringLiteral("電話"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->status(), TaskStatus::running);
    EXPECT_EQ(pane->timelineTaskIDs().front(), call->id());
    auto *banner = child<InterruptionRecoveryBanner>(QStringLiteral("interruptionBanner"));
    EXPECT_FALSE(banner->isVisibleTo(pane.get()));

    // The focus bar stops the interruption; the banner asks about the task it interrupted.
    advance(30);
    EXPECT_EQ(child<QLabel>(QStringLiteral("focus.running.title"))->text(), QStringLiteral("電話"));
    click(child<QPushButton>(QStringLiteral("focus.running.button")));
    EXPECT_EQ(call->status(), TaskStatus::planned);
    EXPECT_TRUE(banner->isVisibleTo(pane.get()));
    EXPECT_EQ(banner->question(), QStringLiteral("「設計」に戻りますか？"));

    click(child<QPushButton>(QStringLiteral("interruptionBanner.resume")));
    EXPECT_EQ(a->status(), TaskStatus::running);
    EXPECT_TRUE(call->interruptionRecoveryResolvedAt());
    EXPECT_FALSE(banner->isVisibleTo(pane.get()));
}

TEST_F(TodayPaneTest, SummaryBarDayButtonsAndFooter)
{
    root->lifecycle().ensureTodayPlan();
    addTask(QStringLiteral("A"), 90, 0);
    makePane();
    EXPECT_EQ(child<QLabel>(QStringLiteral("summary.metric.0.value"))->text(), QStringLiteral("1時間30分"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("summary.projectedEnd"))->text(), QStringLiteral("10:30"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("summary.projectedEndCaption"))->text(), QStringLiteral("タスクから計算"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("today.footer.count"))->text(),
              QStringLiteral("タスク 1件・カレンダーブロック 0件"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("today.footer.minutes"))->text(),
              QStringLiteral("見積残り 1時間30分 / 実績 0分"));
    // Without a planning sheet plugged in, "計画を見直す" has nothing to open.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("summary.reviewPlan"))->isEnabled());
    bool planOpened = false;
    pane->setReviewPlanAction([&] { planOpened = true; });
    click(child<QPushButton>(QStringLiteral("summary.reviewPlan")));
    EXPECT_TRUE(planOpened);

    click(child<QPushButton>(QStringLiteral("summary.startDay")));
    EXPECT_TRUE(root->day().todayPlan()->dayStartedAt());
    click(child<QPushButton>(QStringLiteral("summary.closeDay")));
    EXPECT_TRUE(windowState->showingReview());
    EXPECT_FALSE(pane->findChild<QPushButton *>(QStringLiteral("summary.startDay")));
}

TEST_F(TodayPaneTest, OutsideTextsStayPlainAndOnOneLine)
{
    startDay();
    TaskItem *meeting = addTask(QStringLiteral("<b>取引先</b>\n<a href=\"x\">リンク</a>"), 30, 0, {},
                                TaskSource::calendar);
    meeting->setScheduledStartAt(at(14, 10));
    meeting->setScheduledEndAt(at(14, 11));
    meeting->setCalendarName(QStringLiteral("<i>共有</i>"));
    meeting->setFirstAction(QStringLiteral("<u>資料</u>"));
    makePane();
    ASSERT_TRUE(pane->timelineRow(meeting->id()));
    for (const char *part : {"title", "calendarName", "firstAction"}) {
        auto *label = child<QLabel>(rowName(meeting, part));
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << part;
    }
    EXPECT_EQ(rowText(meeting, "title"), meeting->title());
    EXPECT_EQ(rowText(meeting, "calendarName"), QStringLiteral("<i>共有</i>"));
    // A line break in a title does not make the title taller than one line.
    auto *title = child<QLabel>(rowName(meeting, "title"));
    EXPECT_EQ(title->sizeHint().height(), title->fontMetrics().height());
    EXPECT_EQ(pane->timelineRow(meeting->id())->height(), 60);
    EXPECT_EQ(child<QLabel>(QStringLiteral("focus.next.title"))->textFormat(), Qt::PlainText);
}

// A change of the task's status carries the row's status colours over in an ease-out of 0.16
// seconds (0.12 under reduced motion); a tick that changes only the texts starts nothing.
TEST(TaskRowStatus, AChangeOfStatusAnimatesTheRowsColours)
{
    TaskRowPresentation planned;
    planned.status = TaskStatus::planned;
    planned.statusText = QStringLiteral("未着手");
    planned.statusColor = ThemeColor::plannedStatus;
    TaskRowPresentation running = planned;
    running.status = TaskStatus::running;
    running.statusText = QStringLiteral("実行中 00:01");
    running.statusColor = ThemeColor::blue;
    running.background = {false, ThemeColor::blue, 0.075};
    TaskRowPresentation later = running;
    later.statusText = QStringLiteral("実行中 00:02");

    ScopedMotionPolicy policy(AppMotionPolicy{});
    for (const bool reduced : {false, true}) {
        policy.set(AppMotionPolicy{reduced});
        TaskRow row(QUuid::createUuid());
        row.setPresentation(planned);
        row.show();
        EXPECT_NE(row.statusAnimation()->state(), QAbstractAnimation::Running); // nothing to animate from
        auto *status = row.findChild<QLabel *>(row.objectName() + QStringLiteral(".status"));
        ASSERT_TRUE(status);
        const QColor plannedColor = AppTheme::color(ThemeColor::plannedStatus);
        const QColor runningColor = AppTheme::color(ThemeColor::blue);
        EXPECT_EQ(status->palette().color(QPalette::WindowText), plannedColor);

        row.setPresentation(running);
        ASSERT_EQ(row.statusAnimation()->state(), QAbstractAnimation::Running);
        EXPECT_EQ(row.statusAnimation()->duration(), reduced ? 120 : 160);
        EXPECT_EQ(row.statusAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
        EXPECT_NE(status->palette().color(QPalette::WindowText), runningColor); // still on its way
        row.setPresentation(later); // a tick: the animation runs on, not anew
        EXPECT_EQ(row.statusAnimation()->state(), QAbstractAnimation::Running);
        EXPECT_TRUE(QTest::qWaitFor([&row] { return row.statusAnimation()->state() != QAbstractAnimation::Running; },
                                    kHangGuardMs));
        EXPECT_EQ(status->palette().color(QPalette::WindowText), runningColor);
        EXPECT_EQ(status->text(), QStringLiteral("実行中 00:02"));
    }
}

// While the focus is in the list, a chosen row that leaves the rows the keyboard goes through (sent
// to tomorrow, finished while the finished ones are closed away, its section closed) hands the
// selection to the row that took its place, else the one before it, so that the focus mark stays in
// the list; with the focus elsewhere the selection stays on its task.
TEST_F(TodayPaneTest, TheSelectionMovesToARowStillInTheListWhenItsRowLeaves)
{
    struct LeavingCase
    {
        const char *how;
        const char *chosen;
        std::function<void(TodayPaneTest &, TaskItem *)> leave;
        const char *expected; // the selection afterwards
        bool focusInList = true;
    };
    const LeavingCase cases[] = {
        {"sent to tomorrow", "b",
         [](TodayPaneTest &t, TaskItem *task) { t.root->listEditing().carryOverTomorrow(task); }, "c"},
        {"the last open row sent to tomorrow", "c",
         [](TodayPaneTest &t, TaskItem *task) { t.root->listEditing().carryOverTomorrow(task); }, "done"},
        {"finished with the finished ones closed", "a",
         [](TodayPaneTest &t, TaskItem *task) {
             t.windowState->setCompletedExpanded(false);
             task->setStatus(TaskStatus::completed);
             task->setHasStarted(true);
         },
         "b"},
        {"its section closed", "done", [](TodayPaneTest &t, TaskItem *) { t.windowState->setCompletedExpanded(false); },
         "c"},
        {"sent to tomorrow from elsewhere", "b",
         [](TodayPaneTest &t, TaskItem *task) { t.root->listEditing().carryOverTomorrow(task); }, "b", false},
    };
    for (const LeavingCase &c : cases) {
        SCOPED_TRACE(c.how);
        pane.reset();
        const std::vector<TaskItem *> earlier = root->day().tasks.records();
        for (TaskItem *task : earlier)
            root->modelContext().remove(task);
        windowState->setCompletedExpanded(true);
        startDay();
        // Removed tasks may linger in the live lists until their change is told: found by name here.
        QHash<QString, TaskItem *> named;
        for (const char *title : {"a", "b", "c", "done"})
            named.insert(QString::fromLatin1(title), addTask(QString::fromLatin1(title), 10, double(named.size())));
        named[QStringLiteral("done")]->setStatus(TaskStatus::completed);
        named[QStringLiteral("done")]->setHasStarted(true);
        makePane();
        pane->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get(), kHangGuardMs));
        TaskItem *chosen = named.value(QString::fromLatin1(c.chosen));
        root->day().setSelectedTaskID(chosen->id());
        settle();
        if (c.focusInList)
            pane->list()->setFocus(Qt::TabFocusReason);
        else
            child<QLineEdit>(QStringLiteral("quickAdd.title"))->setFocus(Qt::TabFocusReason);
        settle();
        c.leave(*this, chosen);
        settle();
        settle();
        const TaskItem *expected = named.value(QString::fromLatin1(c.expected));
        EXPECT_EQ(root->day().selectedTaskID(), std::optional<QUuid>(expected->id()))
            << "selected: " << selectedTitle().toStdString();
        if (c.focusInList) {
            auto *row = pane->findChild<TaskRow *>(rowName(expected));
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->isVisibleTo(pane.get()));
            EXPECT_TRUE(row->isFocusMarked());
        }
    }
}

// A list's accessible children are the items its layout places, in that order, and nothing else it
// holds: a calendar band is an item between the task rows, the gaps beside it are not, and each
// item's index is its place, the "n of m" a screen reader says.
TEST(TodayListAccessibility, AListsChildrenAreItsItemsInTheirOrder)
{
    QWidget list;
    list.setAccessibleName(QStringLiteral("今日のタスク"));
    makeAccessibleList(&list);
    auto *layout = new QVBoxLayout(&list);
    auto *gap = new QWidget(&list);
    // Made before the band it follows: the layout's order counts, not the order of the widgets.
    auto *lunch = new TodayCalendarBlockRow(&list);
    lunch->setPresentation({QStringLiteral("12:00 - 13:00"), QStringLiteral("昼食"), QStringLiteral("1時間"), {}});
    auto *meeting = new TodayCalendarBlockRow(&list);
    meeting->setPresentation({QStringLiteral("9:00 - 10:30"), QStringLiteral("定例会議"), QStringLiteral("1時間30分"),
                              QStringLiteral("仕事")});
    auto *inner = new QHBoxLayout;
    layout->addWidget(gap);
    layout->addWidget(meeting);
    layout->addWidget(new QWidget(&list));
    layout->addLayout(inner);
    inner->addWidget(lunch);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::List);
    ASSERT_EQ(iface->childCount(), 2);
    const QWidget *expected[] = {meeting, lunch};
    const QString names[] = {QStringLiteral("定例会議、予定、9:00から10:30、1時間30分、仕事"),
                             QStringLiteral("昼食、予定、12:00から13:00、1時間")};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface *item = iface->child(i);
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->object(), expected[i]) << i;
        EXPECT_EQ(item->role(), QAccessible::ListItem) << i;
        EXPECT_EQ(item->text(QAccessible::Name), names[i]) << i;
        EXPECT_EQ(iface->indexOfChild(item), i);
        EXPECT_EQ(item->parent(), iface) << i;
    }
    EXPECT_EQ(iface->child(2), nullptr);
    EXPECT_EQ(iface->indexOfChild(QAccessible::queryAccessibleInterface(gap)), -1);
}

// Up and Down on a section's header go to what stands before or after it in Today's list (the
// section's rows while it is open, the next header while it is closed), never out of the list: at
// either end the focus stays on the header.
TEST_F(TodayPaneTest, UpAndDownOnASectionHeaderStayInTheList)
{
    struct HeaderCase
    {
        const char *how;
        bool completedOpen;
        bool adjustedOpen;
        bool fromAdjusted; // else from the completed section's header
        Qt::Key key;
        const char *expected; // a task to be selected with the focus in the list, else a header
    };
    const HeaderCase cases[] = {
        {"down into the open section", true, false, false, Qt::Key_Down, "済1"},
        {"up to the timeline's last row", true, false, false, Qt::Key_Up, "b"},
        {"down past the closed section to the next header", false, false, false, Qt::Key_Down, "section.adjusted"},
        {"down at the end of the list", false, false, true, Qt::Key_Down, "section.adjusted"},
        {"down into the last section", false, true, true, Qt::Key_Down, "外"},
        {"up to the open section's last row", true, false, true, Qt::Key_Up, "済2"},
        {"up past a closed section to its header", false, false, true, Qt::Key_Up, "section.completed"},
    };
    startDay();
    QHash<QString, TaskItem *> named;
    for (const char *title : {"a", "b", "済1", "済2", "外"})
        named.insert(QString::fromUtf8(title), addTask(QString::fromUtf8(title), 10, double(named.size())));
    for (const char *title : {"済1", "済2"}) {
        named[QString::fromUtf8(title)]->setStatus(TaskStatus::completed);
        named[QString::fromUtf8(title)]->setHasStarted(true);
    }
    named[QStringLiteral("外")]->setStatus(TaskStatus::carriedOver);
    makePane();
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get(), kHangGuardMs));
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.how);
        windowState->setCompletedExpanded(c.completedOpen);
        windowState->setAdjustedExpanded(c.adjustedOpen);
        root->day().setSelectedTaskID(named[QStringLiteral("a")]->id());
        settle();
        QAbstractButton *header = (c.fromAdjusted ? pane->adjustedSection() : pane->completedSection())->headerButton();
        header->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(header->hasFocus());
        QTest::keyClick(header, c.key);
        settle();
        const QString expected = QString::fromUtf8(c.expected);
        if (TaskItem *task = named.value(expected)) {
            EXPECT_EQ(selectedTitle(), expected);
            QWidget *focused = QApplication::focusWidget();
            EXPECT_EQ(focused, pane->list()) << (focused ? focused->objectName().toStdString() : "nothing");
            EXPECT_TRUE(pane->findChild<TaskRow *>(rowName(task))->isFocusMarked());
        } else {
            QWidget *focused = QApplication::focusWidget();
            EXPECT_EQ(focused ? focused->objectName() : QString(), expected + QStringLiteral(".header"));
            EXPECT_EQ(selectedTitle(), QStringLiteral("a"));
        }
    }
}

// A click anywhere in what scrolls gives the list the focus, and only the list (or its chosen row)
// then says it has it: a screen reader that looks for the focus from the window down must not
// meet the unnamed part that holds the list and its sections first.
TEST_F(TodayPaneTest, AClickBesideTheRowsGivesTheListTheFocusAndOnlyTheListSaysSo)
{
    startDay();
    TaskItem *open = addTask(QStringLiteral("a"), 10, 0);
    TaskItem *done = addTask(QStringLiteral("済1"), 10, 1);
    done->setStatus(TaskStatus::completed);
    done->setHasStarted(true);
    makePane();
    windowState->setCompletedExpanded(true);
    root->day().setSelectedTaskID(open->id());
    settle();
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get(), kHangGuardMs));
    auto *content = child<QWidget>(QStringLiteral("today.content"));
    ASSERT_TRUE(content);
    struct ClickCase
    {
        const char *where;
        std::function<std::pair<QWidget *, QPoint>()> at;
    };
    const ClickCase cases[] = {
        {"the space below the sections",
         [&] {
             return std::pair{content, QPoint(40, content->height() - 4)};
         }},
        {"a completed task's row",
         [&] {
             QWidget *row = pane->completedSection()->row(done->id());
             return std::pair{row, row ? QPoint(200, row->height() / 2) : QPoint()};
         }},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.where);
        auto *field = child<QLineEdit>(QStringLiteral("quickAdd.title"));
        ASSERT_TRUE(field);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
        const auto [widget, point] = c.at();
        ASSERT_TRUE(widget && widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
        settle();
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(focused, pane->list()) << (focused ? focused->objectName().toStdString() : "nothing");
        // Every object from the pane down that says it is focused: the list, or an item of it.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *object) {
            if (!object)
                return;
            if (object->state().focused) {
                const auto *widgetOf = qobject_cast<const QWidget *>(object->object());
                EXPECT_TRUE(widgetOf == pane->list() || object->role() == QAccessible::ListItem)
                    << (widgetOf ? widgetOf->objectName().toStdString() : "an object without a widget");
                EXPECT_FALSE(object->text(QAccessible::Name).isEmpty())
                    << (widgetOf ? widgetOf->objectName().toStdString() : "an object without a widget");
            }
            for (int i = 0; i < object->childCount(); ++i)
                walk(object->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(pane.get()));
        QAccessibleInterface *holder = QAccessible::queryAccessibleInterface(content);
        ASSERT_TRUE(holder);
        EXPECT_FALSE(holder->state().focusable);
    }
}

// However a task comes to be selected (planning selects each task it adds, so the last one far
// down the list after the day starts), its row comes into view, the rows made by the same redraw
// included; a selection already in view scrolls nothing.
TEST_F(TodayPaneTest, ANewlySelectedRowIsScrolledIntoView)
{
    startDay();
    std::vector<TaskItem *> tasks;
    for (int i = 0; i < 30; ++i)
        tasks.push_back(addTask(QStringLiteral("タスク%1").arg(i + 1), 10, i));
    makePane();
    auto *scroll = pane->findChild<QScrollArea *>(QStringLiteral("today.timeline"));
    ASSERT_TRUE(scroll);
    const auto inView = [&](const TaskItem *task) {
        const auto *row = pane->findChild<TaskRow *>(rowName(task));
        if (!row || !row->isVisibleTo(pane.get()))
            return false;
        const QRect place(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        return scroll->viewport()->rect().contains(place);
    };
    ASSERT_TRUE(inView(tasks.front()));
    ASSERT_FALSE(inView(tasks.back()));

    root->day().setSelectedTaskID(tasks.back()->id());
    settle();
    EXPECT_TRUE(inView(tasks.back()));

    // Added and selected in one turn, as planning adds a task, and so made by the same redraw.
    root->day().setSelectedTaskID(tasks.front()->id());
    settle();
    EXPECT_TRUE(inView(tasks.front()));
    TaskItem *added = addTask(QStringLiteral("追加"), 10, 30);
    root->day().setSelectedTaskID(added->id());
    settle();
    EXPECT_TRUE(inView(added));

    // A row already in view: the list stays where it is.
    const int position = scroll->verticalScrollBar()->value();
    TaskItem *visible = nullptr;
    for (TaskItem *task : tasks) {
        if (inView(task) && task != added) {
            visible = task;
            break;
        }
    }
    ASSERT_TRUE(visible);
    root->day().setSelectedTaskID(visible->id());
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
}

namespace {

// The widgets of a pane that a stretch of the event loop laid out or painted.
class TodayPaneRedraws : public QObject
{
public:
    explicit TodayPaneRedraws(QWidget *pane)
        : m_pane(pane)
    {
        qApp->installEventFilter(this);
    }
    ~TodayPaneRedraws() override { qApp->removeEventFilter(this); }

    QSet<QWidget *> laidOut;
    QSet<QWidget *> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == m_pane || m_pane->isAncestorOf(widget))) {
            if (event->type() == QEvent::LayoutRequest)
                laidOut.insert(widget);
            else if (event->type() == QEvent::Paint)
                painted.insert(widget);
        }
        return false;
    }

private:
    QWidget *m_pane;
};

QStringList todayPaneWidgetNames(const QSet<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets)
        names << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                 : widget->objectName());
    names.sort();
    return names;
}

} // namespace

TEST_F(TodayPaneTest, ASecondOfACrowdedDayRedrawsOnlyTheRunningClock)
{
    // A day crowded with calendar events hands the pane dozens of rows, and the pane refreshes
    // every second: a second that changes nothing but the running task's clock must lay out no
    // row, not the list, and paint nothing but that clock and what lies behind it.
    startDay();
    TaskItem *work = addTask(QStringLiteral("作業"), 30, 0);
    for (int i = 0; i < 30; ++i) {
        TaskItem *meeting = addTask(QStringLiteral("予定 %1").arg(i), 15, 1 + i, {}, TaskSource::calendar);
        meeting->setScheduledStartAt(at(14, 11, i));
        meeting->setScheduledEndAt(at(14, 11, i + 15));
        meeting->setCalendarName(QStringLiteral("仕事"));
    }
    makePane();
    root->execution().start(work);
    advance(1);
    TaskRow *running = pane->timelineRow(work->id());
    ASSERT_TRUE(running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running->statusAnimation()->state() != QAbstractAnimation::Running; },
                                kHangGuardMs));
    auto *clock = child<QLabel>(rowName(work, "status"));
    const QString clockBefore = clock->text();
    // Whatever the start left to paint (the end of its colour change) is painted now, not below.
    pane->repaint();

    TodayPaneRedraws redraws(pane.get());
    advance(1);
    ASSERT_NE(clock->text(), clockBefore) << "the running clock moved";
    ASSERT_TRUE(QTest::qWaitFor([&] { return redraws.painted.contains(clock); }, kHangGuardMs));
    settle();

    // What may be laid out again: the clock's own cell, nothing around it.
    for (QWidget *widget : std::as_const(redraws.laidOut)) {
        EXPECT_EQ(widget, clock->parentWidget())
            << "laid out: " << todayPaneWidgetNames(redraws.laidOut).join(u' ').toStdString();
    }
    // What may be painted: the clock and what lies behind it.
    for (QWidget *widget : std::as_const(redraws.painted)) {
        EXPECT_TRUE(widget == clock || widget->isAncestorOf(clock))
            << "painted: " << todayPaneWidgetNames(redraws.painted).join(u' ').toStdString();
    }
}

// The chosen task sent on to tomorrow stands in the folded section of tasks taken out of today: the
// list that takes the keyboard marks no row as focused, since a screen reader would speak a row,
// and the folded list around it, that does not show; unfolded, the row shows and takes the mark.
TEST_F(TodayPaneTest, AChosenRowInAFoldedSectionTakesNoFocus)
{
    startDay();
    addTask(QStringLiteral("残す"), 20, 0);
    TaskItem *sent = addTask(QStringLiteral("送る"), 20, 1);
    makePane();
    QApplication::setActiveWindow(pane.get());
    root->listEditing().carryOverTomorrow(sent);
    settle();
    ASSERT_EQ(root->day().selectedTaskID(), std::optional(sent->id()));
    ASSERT_FALSE(windowState->adjustedExpanded());

    auto *list = child<QWidget>(QStringLiteral("today.list"));
    list->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(list->hasFocus());
    auto *row = pane->findChild<TaskRow *>(rowName(sent));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isVisibleTo(pane.get()));
    EXPECT_FALSE(row->isFocusMarked());

    windowState->setAdjustedExpanded(true);
    settle();
    row = pane->findChild<TaskRow *>(rowName(sent));
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->isVisibleTo(pane.get()));
    EXPECT_TRUE(row->isFocusMarked());
}

// What becomes of the chosen task is spoken by the pane, but not while the planning sheet stands
// over it: the sheet speaks for what its own controls did, once.
TEST_F(TodayPaneTest, TheChosenTasksChangeIsSpokenUnlessThePlanningSheetIsUp)
{
    startDay();
    makePane();
    SentAnnouncements spoken(pane.get());
    for (const bool planning : {false, true}) {
        SCOPED_TRACE(planning);
        TaskItem *task = addTask(planning ? QStringLiteral("計画中") : QStringLiteral("一覧"), 20, 0);
        settle();
        root->day().setSelectedTaskID(task->id());
        windowState->setShowingPlan(planning);
        settle();
        spoken.take();
        root->listEditing().carryOverTomorrow(task);
        settle();
        EXPECT_EQ(spoken.take(),
                  planning ? QStringList{}
                           : QStringList{u'「' + task->title() + QStringLiteral("」を明日へ送りました")});
    }
    windowState->setShowingPlan(false);
}
