// The planning sheet end to end in the main window: opening at launch, the keys, the sections'
// actions and the three ways out, checked on the store.

#include "planning/ui/PlanningWorkspaceView.h"

#include "app/shell/ui/MainWindow.h"
#include "integration/CalendarIntegration.h"
#include "kit/MotionSystem.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/StatusPill.h"
#include "model/BacklogItem.h"
#include "model/TextHelpers.h"
#include "planning/PlanningSession.h"
#include "planning/ui/CarriedTaskRows.h"
#include "planning/ui/PlanningTaskRow.h"
#include "support/Announcements.h"
#include "support/BusyDay.h"
#include "support/ButtonOperations.h"
#include "support/FakeCalendarStore.h"
#include "support/PartsInView.h"
#include "support/PlanningSheetFixture.h"
#include "support/QStringPrinter.h"
#include "support/TabOrder.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

class PlanningSheetTest : public PlanningSheetFixture
{
public:
    template<class W>
    W *part(const char *name) const
    {
        return sheet() ? sheet()->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    }
    void click(const char *name)
    {
        auto *button = part<QAbstractButton>(name);
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        settle();
    }
    // The keyboard, after a row it was on went away, rests on a showing control of the sheet's
    // sections, never on the footer, where a second Space would end the session.
    void expectLandedInTheSections(const QWidget *landed) const
    {
        ASSERT_TRUE(landed);
        EXPECT_TRUE(landed->isVisibleTo(sheet())) << s(landed->objectName());
        EXPECT_TRUE(part<QWidget>("planning.column")->isAncestorOf(landed)) << s(landed->objectName());
        for (const char *footer : {"planning.cancel", "planning.save", "planning.start"})
            EXPECT_NE(landed, part<QWidget>(footer));
    }
    QStringList activeTitles()
    {
        QStringList titles;
        for (const TaskItem *task : root->day().activeTasks())
            titles << task->title();
        return titles;
    }
    BacklogItem *addBacklog(const QString &title, const QString &note = {}, qint64 estimate = 25)
    {
        auto *item = root->modelContext().insert(
            std::make_unique<BacklogItem>(title, note, QString(), estimate, std::nullopt, QList<QUuid>{}));
        return item;
    }
    DayReview *addClosedReview(int day, qint64 postponed, qint64 estimated, qint64 actual)
    {
        auto *review = root->modelContext().insert(std::make_unique<DayReview>(
            at(day, 0), QStringLiteral("ふりかえり"), postponed, estimated, actual, QString()));
        review->setClosedAt(at(day, 19));
        return review;
    }
    void typeInto(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        // Typed as one key event carrying the whole text: key clicks take ASCII only.
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
    }
};

} // namespace

TEST_F(PlanningSheetTest, OpensAtLaunchOnAnUnplannedDayAndCannotBeClosedByTheWindow)
{
    PlanningWorkspaceView *view = launch();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_GE(view->minimumWidth(), 780);
    EXPECT_GE(view->minimumHeight(), 640);
    EXPECT_EQ(part<QLabel>("planning.footer.target")->text(), QStringLiteral("終了目標 18:00"));

    // The window's close button changes nothing.
    view->close();
    settle();
    EXPECT_EQ(sheet(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(windowState->showingPlan());

    // No task yet: only the empty state stands in the list's place.
    auto *empty = part<ContentUnavailableView>("planning.empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisibleTo(view));
    EXPECT_EQ(empty->title(), QStringLiteral("今日の流れはまだ空です"));
    EXPECT_FALSE(part<QWidget>("planning.list")->isVisibleTo(view));

    // Every interactive widget is named for accessibility.
    for (QWidget *w : view->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w);
            ASSERT_TRUE(accessible);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
        }
    }
}

// The footer's symbol stands beside its text "終了目標 18:00", on the text's middle line, in the
// row of tall buttons: what is painted of each (their ink) has the same vertical centre.
TEST_F(PlanningSheetTest, TheFooterSymbolSitsOnTheMiddleOfItsText)
{
    PlanningWorkspaceView *view = launch();
    ASSERT_TRUE(view);
    auto *target = part<QLabel>("planning.footer.target");
    ASSERT_TRUE(target);
    QLabel *icon = nullptr;
    for (QLabel *label : target->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (!label->pixmap().isNull())
            icon = label;
    ASSERT_TRUE(icon);
    QWidget *footer = part<QWidget>("planning.footer");
    const QImage picture = footer->grab().toImage();
    const QRgb background = picture.pixel(target->mapTo(footer, QPoint(0, 0)));
    // The rows, in the footer, holding pixels of `widget` that differ from the background.
    const auto inkRows = [&](const QWidget *widget) {
        const QRect box(widget->mapTo(footer, QPoint(0, 0)), widget->size());
        int top = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = box.left(); x <= box.right() && x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                if (qAbs(qGray(pixel) - qGray(background)) > 48) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
            }
        }
        return std::pair{top, bottom};
    };
    const auto [iconTop, iconBottom] = inkRows(icon);
    const auto [textTop, textBottom] = inkRows(target);
    ASSERT_GE(iconTop, 0) << "no symbol painted";
    ASSERT_GE(textTop, 0) << "no text painted";
    EXPECT_LE(qAbs((iconTop + iconBottom) - (textTop + textBottom)), 3)
        << "symbol rows " << iconTop << "–" << iconBottom << ", text rows " << textTop << "–" << textBottom;
}

TEST_F(PlanningSheetTest, ReturnAddsFromTheTitleOnlyAndStartsTheDayElsewhere)
{
    ASSERT_TRUE(launch());
    auto *title = part<QLineEdit>("planning.entry.title");
    auto *minutes = part<QLineEdit>("planning.entry.minutes");
    ASSERT_TRUE(title && minutes);
    EXPECT_EQ(minutes->text(), QStringLiteral("25"));
    EXPECT_FALSE(part<QPushButton>("planning.entry.add")->isEnabled());

    // Return in an empty title adds nothing and does not start the day.
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    EXPECT_TRUE(root->day().activeTasks().empty());
    EXPECT_TRUE(windowState->showingPlan());

    typeInto(title, QStringLiteral("資料を読む"));
    typeInto(minutes, QStringLiteral(" 30 "));
    settle();
    EXPECT_TRUE(part<QPushButton>("planning.entry.add")->isEnabled());
    // Return in the minutes field neither adds the task nor starts the day.
    minutes->setFocus();
    QTest::keyClick(minutes, Qt::Key_Return);
    settle();
    EXPECT_TRUE(root->day().activeTasks().empty());
    EXPECT_TRUE(windowState->showingPlan());

    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    ASSERT_EQ(activeTitles(), (QStringList{"資料を読む"}));
    EXPECT_EQ(root->day().activeTasks()[0]->estimatedMinutes(), 30);
    EXPECT_TRUE(windowState->showingPlan());
    EXPECT_EQ(title->text(), QString());
    EXPECT_EQ(minutes->text(), QStringLiteral("25"));
    ASSERT_TRUE(sheet()->taskRow(root->day().activeTasks()[0]->id()));

    // Return in a row's estimate field commits the estimate and nothing else.
    QLineEdit *estimate = sheet()->taskRow(root->day().activeTasks()[0]->id())->estimateField();
    typeInto(estimate, QStringLiteral("0"));
    QTest::keyClick(estimate, Qt::Key_Return);
    settle();
    EXPECT_EQ(root->day().activeTasks()[0]->estimatedMinutes(), 1); // raised to at least 1
    EXPECT_EQ(activeTitles().size(), 1);
    EXPECT_TRUE(windowState->showingPlan());

    // Elsewhere Return starts the day.
    auto *scroll = part<QWidget>("planning.scroll");
    scroll->setFocus();
    QTest::keyClick(scroll, Qt::Key_Return);
    settle();
    EXPECT_FALSE(windowState->showingPlan());
    ASSERT_TRUE(root->day().todayPlan());
    EXPECT_TRUE(root->day().todayPlan()->dayStartedAt());
    EXPECT_FALSE(sheet());
}

// Each task added from the entry shows its row at once, although the list has grown past the
// bottom of the sheet: at the narrowest sheet (the flow below the other sections, the sheet
// scrolls) and a wide one (the flow beside them scrolls on its own, and the entry, where the focus
// stays for the next task, stays in view: one scroll area for both columns scrolled it away).
// A sheet whose sections fit shows no scroll bar (an empty plan at full size showed one whose
// handle filled its track); once they no longer fit, it does, on the part that does not fit.
TEST_F(PlanningSheetTest, AScrollBarOnlyWhereTheSectionsDoNotFit)
{
    ASSERT_TRUE(launch());
    auto *scroll = part<QScrollArea>("planning.scroll");
    auto *flow = part<QScrollArea>("planning.flowScroll");
    ASSERT_TRUE(scroll && flow);
    sheet()->resize(1080, 760);
    settle();
    ASSERT_LE(scroll->widget()->minimumSizeHint().height(), scroll->viewport()->height())
        << "an empty plan's sections fit the sheet";
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(flow->verticalScrollBar()->isVisible());

    for (int i = 0; i < 12; ++i)
        addTask(QStringLiteral("朝からある作業 %1").arg(i + 1), 10, i);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->verticalScrollBar()->maximum() > 0; }, kHangGuardMs));
    EXPECT_TRUE(flow->verticalScrollBar()->isVisible());
    // The sections beside the flow still fit.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

    // Below the sections, the flow is as tall as its rows and the sheet scrolls.
    sheet()->resize(PlanningWorkspaceView::kMinimumWidth, PlanningWorkspaceView::kMinimumHeight);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, kHangGuardMs));
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(flow->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(flow->height(), flow->widget()->minimumSizeHint().height());
}

TEST_F(PlanningSheetTest, AnAddedTaskScrollsItsRowIntoView)
{
    for (int i = 0; i < 12; ++i)
        addTask(QStringLiteral("朝からある作業 %1").arg(i + 1), 10, i);
    ASSERT_TRUE(launch());
    auto *sheetScroll = part<QScrollArea>("planning.scroll");
    auto *title = part<QLineEdit>("planning.entry.title");
    ASSERT_TRUE(sheetScroll && title);
    // Each size with the scroll area that moves the flow's rows there.
    const std::pair<QSize, const char *> cases[] = {
        {QSize(PlanningWorkspaceView::kMinimumWidth, PlanningWorkspaceView::kMinimumHeight), "planning.scroll"},
        {QSize(1080, 760), "planning.flowScroll"},
        {QSize(PlanningWorkspaceView::kSideBySideWidth, PlanningWorkspaceView::kMinimumHeight), "planning.flowScroll"},
    };
    for (const auto &[size, areaName] : cases) {
        SCOPED_TRACE(testing::Message() << size.width() << "×" << size.height());
        sheet()->resize(size);
        settle();
        ASSERT_EQ(sheet()->size(), size);
        auto *scroll = part<QScrollArea>(areaName);
        ASSERT_TRUE(scroll);
        sheetScroll->verticalScrollBar()->setValue(0);
        scroll->verticalScrollBar()->setValue(0);
        const bool besideTheEntry = scroll != sheetScroll;
        for (int i = 1; i <= 2; ++i) {
            const QString name = QStringLiteral("%1幅で追加した作業 %2").arg(size.width()).arg(i);
            typeInto(title, name);
            settle();
            if (besideTheEntry)
                QTest::keyClick(title, Qt::Key_Return);
            else
                click("planning.entry.add");
            settle();
            TaskItem *added = taskNamed(name);
            ASSERT_TRUE(added) << s(name);
            PlanningTaskRow *row = sheet()->taskRow(added->id());
            ASSERT_TRUE(row) << s(name);
            // Past the first screenful of the sheet: only the scrolling can show it.
            EXPECT_GT(row->mapTo(scroll->widget(), QPoint()).y(), scroll->viewport()->height()) << s(name);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return scroll->viewport()->rect().contains(
                        QRect(row->mapTo(scroll->viewport(), QPoint()), row->size()));
                },
                kHangGuardMs))
                << s(name) << " at y " << row->mapTo(scroll->viewport(), QPoint()).y() << " in a viewport "
                << scroll->viewport()->height() << " high";
            if (besideTheEntry) {
                // The entry keeps the focus for the next task, in view.
                EXPECT_EQ(sheet()->focusWidget(), title) << s(name);
                const QRect entry(title->mapTo(sheetScroll->viewport(), QPoint()), title->size());
                EXPECT_TRUE(sheetScroll->viewport()->rect().contains(entry))
                    << s(name) << ": the entry at y " << entry.y() << " in a viewport "
                    << sheetScroll->viewport()->height() << " high";
            }
        }
    }
}

// A long day typed in task after task with Return, planned again on a busy day (yesterday's log,
// hints and backlog candidates make the sections taller than the sheet), at the sizes the sheet
// opens at in a laptop's window (1366 × 768 and 1440 × 900) and below the width for two columns:
// every column keeps one scroll bar, whole in view, and each new row shows whole where the user
// looks. The flow's area grew as tall as the sections beside it, below the sheet's view, with a
// second bar whose end was cut off, and the rows it scrolled to stayed out of sight.
TEST_F(PlanningSheetTest, ALongDayKeepsOneWholeBarPerColumnAndEachNewRowInView)
{
    fillABusyDay(*this);
    showWindow();
    root->planningSession().presentPlanning();
    settle();
    ASSERT_TRUE(sheet());
    auto *title = part<QLineEdit>("planning.entry.title");
    ASSERT_TRUE(title);
    struct SheetSize
    {
        const char *window;
        QSize sheet;
        int tasks;
    };
    const SheetSize sizes[] = {
        {"1440×900", QSize(1080, 760), 40},
        {"1366×768", QSize(1080, 728), 40},
        {"the sheet's least", QSize(PlanningWorkspaceView::kMinimumWidth, PlanningWorkspaceView::kMinimumHeight), 12},
    };
    int added = 0;
    for (const SheetSize &size : sizes) {
        SCOPED_TRACE(size.window);
        sheet()->resize(size.sheet);
        settle();
        ASSERT_EQ(sheet()->size(), size.sheet);
        for (int i = 0; i < size.tasks; ++i) {
            const QString name = QStringLiteral("長い一日の作業 %1").arg(++added);
            typeInto(title, name);
            QTest::keyClick(title, Qt::Key_Return);
            settle();
            TaskItem *task = taskNamed(name);
            ASSERT_TRUE(task) << s(name);
            PlanningTaskRow *row = sheet()->taskRow(task->id());
            ASSERT_TRUE(row) << s(name);
            ASSERT_TRUE(QTest::qWaitFor([&] { return wholeInView(row, sheet()); }, kHangGuardMs))
                << s(name) << ": " << partInView(row, sheet()).height() << " px of its " << row->height() << " in view";
            const QStringList bars = cutOrNestedScrollBars(sheet());
            ASSERT_TRUE(bars.isEmpty()) << s(name) << ": " << bars.join(QStringLiteral("; ")).toStdString();
            ASSERT_EQ(sheet()->focusWidget(), title) << s(name);
            if (sheet()->width() >= PlanningWorkspaceView::kSideBySideWidth) {
                ASSERT_TRUE(wholeInView(title, sheet())) << s(name) << ": the entry beside the flow";
            }
        }
    }
}

TEST_F(PlanningSheetTest, ArrowsReorderAndTheMenuSendsAway)
{
    addTask(QStringLiteral("a"), 20, 0);
    addTask(QStringLiteral("b"), 20, 1);
    addTask(QStringLiteral("c"), 20, 2);
    ASSERT_TRUE(launch());
    EXPECT_EQ(sheet()->taskRowIDs().size(), 3);
    PlanningTaskRow *first = sheet()->taskRow(taskNamed(QStringLiteral("a"))->id());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->findChild<QToolButton *>(QStringLiteral("planning.row.up"))->isEnabled());
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("planning.row.position"))->text(), QStringLiteral("1"));

    first->findChild<QToolButton *>(QStringLiteral("planning.row.down"))->click();
    settle();
    EXPECT_EQ(activeTitles(), (QStringList{"b", "a", "c"}));
    // The row widget is kept and shows its new place.
    EXPECT_EQ(sheet()->taskRow(taskNamed(QStringLiteral("a"))->id()), first);
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("planning.row.position"))->text(), QStringLiteral("2"));

    PlanningTaskRow *last = sheet()->taskRow(taskNamed(QStringLiteral("c"))->id());
    EXPECT_FALSE(last->findChild<QToolButton *>(QStringLiteral("planning.row.down"))->isEnabled());
    last->findChild<QToolButton *>(QStringLiteral("planning.row.up"))->click();
    settle();
    EXPECT_EQ(activeTitles(), (QStringList{"b", "c", "a"}));

    QMenu *menu = last->findChild<QToolButton *>(QStringLiteral("planning.row.menu"))->menu();
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"明日へ送る", "今日から外す"}));
    menu->actions().at(1)->trigger();
    settle();
    EXPECT_EQ(activeTitles(), (QStringList{"b", "a"}));
    EXPECT_FALSE(sheet()->taskRow(taskNamed(QStringLiteral("c"))->id()));
}

TEST_F(PlanningSheetTest, SavingThePlanTakesTheBacklogItemAndCancellingPutsTheStoreBack)
{
    addTask(QStringLiteral("既存"), 30, 0);
    addBacklog(QStringLiteral("古い項目"), QStringLiteral("  "));
    BacklogItem *item = addBacklog(QStringLiteral("新しい項目"), QStringLiteral("メモ"), 90);
    item->setUpdatedAt(clock.current().addSecs(10));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    ASSERT_TRUE(launch());

    const auto backlogRows = [&] { return sheet()->findChildren<QWidget *>(QStringLiteral("planning.backlog.row")); };
    ASSERT_EQ(backlogRows().size(), 2);
    QWidget *firstRow = backlogRows().at(0);
    EXPECT_EQ(firstRow->findChild<QLabel *>(QStringLiteral("planning.candidate.detail"))->text(),
              QStringLiteral("見積 1時間30分"));
    EXPECT_TRUE(firstRow->findChild<QWidget *>(QStringLiteral("planning.backlog.note")));
    EXPECT_FALSE(backlogRows().at(1)->findChild<QWidget *>(QStringLiteral("planning.backlog.note")));
    auto *add = firstRow->findChild<QPushButton *>(QStringLiteral("planning.backlog.add"));
    EXPECT_EQ(add->accessibleName(), QStringLiteral("新しい項目を今日へ追加"));
    add->click();
    settle();
    EXPECT_EQ(activeTitles(), (QStringList{"既存", "新しい項目"}));
    ASSERT_EQ(backlogRows().size(), 1); // the pending item is no longer offered
    EXPECT_EQ(root->day().backlogItems.records().size(), 2u);

    click("planning.save");
    EXPECT_FALSE(windowState->showingPlan());
    EXPECT_FALSE(sheet());
    reopen();
    ASSERT_TRUE(root->day().persistedPlan(root->day().now()));
    EXPECT_EQ(root->day().persistedPlan(root->day().now())->plannedAt(), std::optional<QDateTime>(clock.current()));
    EXPECT_FALSE(root->day().persistedPlan(root->day().now())->dayStartedAt());
    ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
    EXPECT_EQ(root->day().backlogItems.records()[0]->title(), QStringLiteral("古い項目"));
    EXPECT_EQ(activeTitles(), (QStringList{"既存", "新しい項目"}));

    // Reopened from the Today screen and cancelled: the store is as it was.
    root->settings().setHasCompletedOnboarding(true);
    showWindow();
    auto *review = window->findChild<QPushButton *>(QStringLiteral("summary.reviewPlan"));
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->isEnabled());
    review->click();
    settle();
    ASSERT_TRUE(sheet());
    typeInto(part<QLineEdit>("planning.entry.title"), QStringLiteral("あとで消える"));
    QTest::keyClick(part<QLineEdit>("planning.entry.title"), Qt::Key_Return);
    settle();
    part<QPushButton>("planning.backlog.add")->click();
    settle();
    sheet()->taskRow(taskNamed(QStringLiteral("既存"))->id())->findChild<QToolButton *>("planning.row.down")->click();
    settle();
    EXPECT_EQ(activeTitles(), (QStringList{"新しい項目", "既存", "あとで消える", "古い項目"}));
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(windowState->showingPlan());
    EXPECT_FALSE(sheet());
    EXPECT_EQ(activeTitles(), (QStringList{"既存", "新しい項目"}));
    window.reset();
    reopen();
    EXPECT_EQ(activeTitles(), (QStringList{"既存", "新しい項目"}));
    ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
}

// An item added from the keyboard: said with its title, since its row just leaves the panel, and the
// keyboard goes to the add button that takes the row's place, then, with the last item, to a
// showing control of the sheet's sections, never to the footer.
TEST_F(PlanningSheetTest, AddingABacklogItemSaysSoAndKeepsTheKeyboardInTheSections)
{
    addTask(QStringLiteral("既存"), 30, 0);
    BacklogItem *older = addBacklog(QStringLiteral("古い項目"));
    BacklogItem *newer = addBacklog(QStringLiteral("新しい項目"));
    newer->setUpdatedAt(clock.current().addSecs(10));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    ASSERT_TRUE(launch());
    QApplication::setActiveWindow(sheet());
    SentAnnouncements spoken(window.get());
    const auto addButtons = [&] {
        QList<QPushButton *> shown;
        for (auto *add : sheet()->findChildren<QPushButton *>(QStringLiteral("planning.backlog.add"))) {
            if (add->isVisibleTo(sheet()))
                shown << add;
        }
        return shown;
    };
    for (const BacklogItem *item : {newer, older}) {
        const QString title = item->title();
        SCOPED_TRACE(s(title));
        ASSERT_FALSE(addButtons().isEmpty());
        QPushButton *add = addButtons().at(0);
        ASSERT_EQ(add->accessibleName(), title + QStringLiteral("を今日へ追加"));
        add->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
        settle();
        EXPECT_EQ(spoken.take(), QStringList{u'「' + title + QStringLiteral("」を追加しました")});
        QWidget *landed = QApplication::focusWidget();
        expectLandedInTheSections(landed);
        if (!addButtons().isEmpty()) {
            EXPECT_EQ(landed, addButtons().at(0));
        }
    }
    EXPECT_TRUE(addButtons().isEmpty());
    EXPECT_EQ(activeTitles(), (QStringList{"既存", "新しい項目", "古い項目"}));
}

// A typed estimate dies with the session it was typed in: the row still holds the focus when the
// sheet closes, and losing it then must not write the typed minutes over the restored ones.
TEST_F(PlanningSheetTest, CancellingFromAFocusedEstimateLeavesTheTaskAsFound)
{
    struct CancelCase
    {
        const char *name;
        bool returnFirst;
        bool throughAccessibility;
    };
    const CancelCase cases[] = {
        {"typed, then Escape", false, false},
        {"committed with Return, then Escape", true, false},
        {"typed, then キャンセル pressed by a screen reader", false, true},
        {"committed with Return, then キャンセル pressed by a screen reader", true, true},
    };
    addTask(QStringLiteral("メール返信"), 25, 0);
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    for (const CancelCase &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        reopen();
        root->settings().setHasCompletedOnboarding(true);
        const QDateTime savedAt = taskNamed(QStringLiteral("メール返信"))->updatedAt();
        clock.advanceSeconds(60);
        ASSERT_TRUE(launch());
        // The field's focus is real, so that closing the sheet takes it away.
        QApplication::setActiveWindow(sheet());
        const QUuid id = taskNamed(QStringLiteral("メール返信"))->id();
        QLineEdit *estimate = sheet()->taskRow(id)->estimateField();
        typeInto(estimate, QStringLiteral("40"));
        if (c.returnFirst) {
            QTest::keyClick(estimate, Qt::Key_Return);
            settle();
            ASSERT_EQ(taskNamed(QStringLiteral("メール返信"))->estimatedMinutes(), 40);
        }
        ASSERT_TRUE(estimate->hasFocus());
        if (c.throughAccessibility) {
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(part<QPushButton>("planning.cancel"));
            ASSERT_TRUE(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            QTest::keyClick(estimate, Qt::Key_Escape);
        }
        // The accessibility press clicks the way an animated click does, a moment later.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet(); }, kHangGuardMs));
        settle();
        EXPECT_EQ(taskNamed(QStringLiteral("メール返信"))->estimatedMinutes(), 25);
        EXPECT_EQ(taskNamed(QStringLiteral("メール返信"))->updatedAt(), savedAt);
        window.reset();
        reopen();
        EXPECT_EQ(taskNamed(QStringLiteral("メール返信"))->estimatedMinutes(), 25);
        EXPECT_EQ(taskNamed(QStringLiteral("メール返信"))->updatedAt(), savedAt);
    }
}

// Return and Enter press the focused button, as Space does, instead of starting the day.
TEST_F(PlanningSheetTest, ReturnOnAFocusedFooterButtonPressesThatButton)
{
    struct FocusedButtonCase
    {
        const char *button;
        Qt::Key key;
        bool planned;
        bool started;
    };
    const FocusedButtonCase cases[] = {
        {"planning.cancel", Qt::Key_Return, false, false},
        {"planning.cancel", Qt::Key_Enter, false, false},
        {"planning.save", Qt::Key_Return, true, false},
        {"planning.start", Qt::Key_Return, true, true},
    };
    int store = 0;
    for (const FocusedButtonCase &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.key == Qt::Key_Enter ? " Enter" : " Return"));
        // Each case on a fresh store, whose day is not planned yet.
        window.reset();
        queued.clear(); // work queued by a root dies with it
        ++store;
        StoreOpenError error;
        makeRoot(ModelContext::open(dir.filePath(QStringLiteral("focus%1.sqlite").arg(store)), &error),
                 std::make_unique<AppSettings>(dir.filePath(QStringLiteral("focus%1.conf").arg(store))));
        root->setScheduler([this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
        root->settings().setHasCompletedOnboarding(true);
        addTask(QStringLiteral("a"), 20, 0);
        ASSERT_TRUE(launch());
        QApplication::setActiveWindow(sheet());
        auto *button = part<QPushButton>(c.button);
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, c.key);
        settle();
        EXPECT_FALSE(windowState->showingPlan());
        const DayPlan *plan = root->day().persistedPlan(root->day().now());
        EXPECT_EQ(plan && plan->plannedAt(), c.planned);
        EXPECT_EQ(plan && plan->dayStartedAt(), c.started);
    }
}

TEST_F(PlanningSheetTest, StartingTheDayFromTheFooter)
{
    addTask(QStringLiteral("a"), 20, 0);
    ASSERT_TRUE(launch());
    click("planning.start");
    EXPECT_FALSE(windowState->showingPlan());
    ASSERT_TRUE(root->day().todayPlan());
    EXPECT_EQ(root->day().todayPlan()->dayStartedAt(), std::optional<QDateTime>(clock.current()));
    EXPECT_TRUE(root->day().todayPlan()->plannedAt());
    reopen();
    EXPECT_TRUE(root->day().persistedPlan(root->day().now())->dayStartedAt());
}

TEST_F(PlanningSheetTest, SectionsFollowTheStoreAndTheTick)
{
    addClosedReview(13, 2, 60, 75);
    TaskItem *carried = addTask(QStringLiteral("昨日の続き"), 40, 0, {}, TaskSource::carryOver);
    addTask(QStringLiteral("予定"), 500, 1);
    ASSERT_TRUE(launch());

    EXPECT_EQ(part<QLabel>("planning.previousLog.postponed")->text(), QStringLiteral("先送り 2件"));
    EXPECT_EQ(part<QLabel>("planning.previousLog.difference")->text(), QStringLiteral("差異 15分"));
    EXPECT_EQ(part<QLabel>("planning.previousLog.day")->text(), QStringLiteral("前回 12月13日"));
    ASSERT_EQ(sheet()->findChildren<QWidget *>(QStringLiteral("planning.previousLog.row")).size(), 1);

    // 9:00 to 18:00 is 540 minutes against 540 of tasks: a margin of 0, no guidance.
    auto *pill = part<StatusPill>("planning.capacity.pill");
    EXPECT_EQ(pill->title(), QStringLiteral("あと0分調整できます"));
    EXPECT_FALSE(part<QWidget>("planning.guidance")->isVisibleTo(sheet()));
    EXPECT_EQ(part<QLabel>("planning.capacity.metric2")->text(), QStringLiteral("18:00"));
    // A screen reader hears each figure under its heading: labelled by the heading, named by the
    // figure, which its text interface gives too (tests/app/shell/desktop reads it over AT-SPI).
    const QStringList metricHeadings{"今から使える時間", "タスクの見積", "予測終了"};
    for (int i = 0; i < 3; ++i) {
        auto *value = part<QLabel>(QStringLiteral("planning.capacity.metric%1").arg(i).toLatin1().constData());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(value);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(value->text().isEmpty());
        EXPECT_EQ(accessible->text(QAccessible::Name), value->text());
        ASSERT_TRUE(accessible->textInterface());
        EXPECT_EQ(accessible->textInterface()->text(0, -1), value->text());
        const auto labels = accessible->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), metricHeadings[i]);
    }

    // The tick moves the figures in place.
    QWidget *rowBefore = sheet()->taskRow(carried->id());
    tick(30 * 60);
    settle();
    EXPECT_EQ(pill->title(), QStringLiteral("30分ぶん整えると収まります"));
    EXPECT_TRUE(part<QWidget>("planning.guidance")->isVisibleTo(sheet()));
    EXPECT_EQ(part<QLabel>("planning.guidance.capacity")->text(),
              QStringLiteral("使える時間を30分ほど超える見込みです。今日から外す必要はありませんが、"
                             "順番や見積を少し整えると始めやすくなります。"));
    EXPECT_EQ(sheet()->taskRow(carried->id()), rowBefore);

    // "明日へ" sends the carried task on and saves at once; the review's line stays.
    sheet()->findChild<QPushButton *>(QStringLiteral("planning.previousLog.tomorrow"))->click();
    settle();
    EXPECT_EQ(activeTitles(), (QStringList{"予定"}));
    EXPECT_TRUE(sheet()->findChildren<QWidget *>(QStringLiteral("planning.previousLog.row")).isEmpty());
    EXPECT_TRUE(part<QLabel>("planning.previousLog.empty"));

    // The condition picker writes today's plan; the caption follows.
    auto *picker = part<SegmentedControl>("planning.condition.picker");
    EXPECT_EQ(picker->currentIndex(), 1);
    picker->segment(0)->click();
    settle();
    EXPECT_EQ(root->lifecycle().dayCondition(), DayCondition::light);
    EXPECT_EQ(part<QLabel>("planning.condition.caption")->text(),
              QStringLiteral("今日は余白を多めに取り、候補を絞る日として計画します。"));
}

// Each segment of the condition picker writes today's condition whichever way it is operated;
// toggling the chosen segment again changes nothing.
TEST_F(PlanningSheetTest, ConditionSegmentsActTheSameWhicheverWayTheyAreOperated)
{
    addTask(QStringLiteral("a"), 20, 0);
    ASSERT_TRUE(launch());
    auto *picker = part<SegmentedControl>("planning.condition.picker");
    ASSERT_TRUE(picker);
    for (const ButtonOperation how : kEveryButtonOperation) {
        SCOPED_TRACE(buttonOperationName(how));
        for (const DayCondition condition :
             {DayCondition::light, DayCondition::ambitious, DayCondition::ambitious, DayCondition::normal}) {
            const int index = PlanningSheet::conditionPicker(condition).selectedIndex;
            operateButton(picker->segment(index), how);
            settle();
            EXPECT_EQ(root->lifecycle().dayCondition(), condition);
            EXPECT_EQ(picker->currentIndex(), index);
            EXPECT_EQ(part<QLabel>("planning.condition.caption")->text(),
                      PlanningSheet::conditionPicker(condition).caption);
        }
    }
}

TEST_F(PlanningSheetTest, CalendarEventsListedAboveTheRowsAndTheirTaskEstimateIsReadOnly)
{
    auto state = std::make_shared<FakeCalendarState>();
    state->status = CalendarAuthorizationStatus::fullAccess;
    const CalendarStoreCalendar work{QStringLiteral("work"), QStringLiteral("仕事"), QString()};
    state->calendars = {work};
    state->events = {fakeEvent("定例", work, at(14, 13), 90), fakeEvent("朝会", work, at(14, 8, 30), 30)};
    StoreOpenError error;
    makeRoot(ModelContext::open(dir.filePath(QStringLiteral("calendar.sqlite")), &error),
             std::make_unique<AppSettings>(dir.filePath(QStringLiteral("calendar.conf"))),
             std::make_unique<CalendarManager>(std::make_unique<FakeCalendarStore>(state)));
    root->setScheduler([this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
    root->settings().setHasCompletedOnboarding(true);
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    settle();
    ASSERT_TRUE(launch());

    // The event that ended before 9:00 is not upcoming.
    const QList<QLabel *> starts = sheet()->findChildren<QLabel *>(QStringLiteral("planning.calendar.start"));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0]->text(), QStringLiteral("13:00"));
    EXPECT_EQ(part<QLabel>("planning.calendar.end")->text(), QStringLiteral("〜 14:30"));

    TaskItem *event = nullptr;
    for (TaskItem *task : root->day().activeTasks()) {
        if (task->source() == TaskSource::calendar)
            event = task;
    }
    ASSERT_TRUE(event);
    PlanningTaskRow *row = sheet()->taskRow(event->id());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("planning.row.source"))->text(), QStringLiteral("Calendar"));
    EXPECT_TRUE(row->estimateField()->isReadOnly());
    EXPECT_TRUE(row->findChild<QToolButton *>(QStringLiteral("planning.row.menu"))->isEnabled());
    EXPECT_TRUE(part<QWidget>("planning.calendar")->isVisibleTo(sheet()));

    // With no active task left, the empty state stands alone: no calendar summary, although the
    // event is still ahead.
    for (TaskItem *task : std::vector<TaskItem *>(root->day().activeTasks()))
        root->listEditing().deleteTask(task);
    settle();
    EXPECT_TRUE(part<QWidget>("planning.empty")->isVisibleTo(sheet()));
    EXPECT_FALSE(part<QWidget>("planning.calendar")->isVisibleTo(sheet()));
    EXPECT_FALSE(root->calendarIntegration().visibleCalendarBlocks().isEmpty());
}

// Draws the sheet with tasks, an event, a backlog item and the previous review; the picture is
// written only when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(PlanningSheetTest, Screenshot)
{
    auto state = std::make_shared<FakeCalendarState>();
    state->status = CalendarAuthorizationStatus::fullAccess;
    const CalendarStoreCalendar work{QStringLiteral("work"), QStringLiteral("仕事"), QString()};
    state->calendars = {work};
    state->events = {fakeEvent("定例ミーティング", work, at(14, 13), 60)};
    StoreOpenError error;
    makeRoot(ModelContext::open(dir.filePath(QStringLiteral("shot.sqlite")), &error),
             std::make_unique<AppSettings>(dir.filePath(QStringLiteral("shot.conf"))),
             std::make_unique<CalendarManager>(std::make_unique<FakeCalendarStore>(state)));
    root->setScheduler([this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
    root->settings().setHasCompletedOnboarding(true);
    addClosedReview(13, 1, 120, 150);
    addTask(QStringLiteral("昨日の資料の続き"), 45, 0, {}, TaskSource::carryOver);
    addTask(QStringLiteral("企画書を書く"), 90, 1);
    addTask(QStringLiteral("メールの返信"), 20, 2);
    addBacklog(QStringLiteral("読みたい記事"), QStringLiteral("URLあり"), 30);
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    settle();
    ASSERT_TRUE(launch());
    sheet()->resize(860, 980);
    settle();
    const QImage image = sheet()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(part<QWidget>("planning.calendar")->isVisibleTo(sheet()));
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("planning-sheet.png"))));
    }
}

// From the keyboard alone: the sheet opens on the title field, Space on "追加" brings the focus
// back to it for the next task (the button disables itself once the entry is empty, and the focus
// must not fall to "キャンセル"), and Tab goes through the day's flow before the footer.
TEST_F(PlanningSheetTest, TheKeyboardAddsTaskAfterTaskAndReachesTheFooterLast)
{
    addTask(QStringLiteral("朝からある作業"), 10, 0);
    ASSERT_TRUE(launch());
    QApplication::setActiveWindow(sheet());
    auto *title = part<QLineEdit>("planning.entry.title");
    auto *add = part<QPushButton>("planning.entry.add");
    ASSERT_TRUE(title && add);
    EXPECT_EQ(QApplication::focusWidget(), title);

    for (const QString &text : {QStringLiteral("一つ目"), QStringLiteral("二つ目")}) {
        SCOPED_TRACE(text.toStdString());
        typeInto(title, text);
        settle();
        ASSERT_TRUE(tabTo(add, 10));
        QTest::keyClick(add, Qt::Key_Space);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), title);
        EXPECT_FALSE(add->isEnabled());
    }
    EXPECT_EQ(activeTitles(), (QStringList{"朝からある作業", "一つ目", "二つ目"}));
    EXPECT_TRUE(windowState->showingPlan());

    // One round of Tab from the title field: the rows of the flow, then the footer's three buttons.
    const QList<QWidget *> order = tabRound(title);
    const QWidget *list = part<QWidget>("planning.list");
    qsizetype lastRowControl = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (list->isAncestorOf(order[i]))
            lastRowControl = i;
    }
    ASSERT_GE(lastRowControl, 0);
    const qsizetype cancel = order.indexOf(part<QWidget>("planning.cancel"));
    EXPECT_GT(cancel, lastRowControl);
    EXPECT_EQ(order.indexOf(part<QWidget>("planning.save")), cancel + 1);
    EXPECT_EQ(order.indexOf(part<QWidget>("planning.start")), cancel + 2);
    for (QWidget *w : order)
        EXPECT_FALSE(qobject_cast<QScrollArea *>(w)) << w->objectName().toStdString();
}

// Each action of the carried rows from the keyboard, on two rows: every button says which task it
// acts on; the action is spoken with its task once (the Today list behind the sheet says nothing
// of it as well), and the keyboard goes to the same button of the row that took the place, then,
// once the last row has gone, to a showing control of the sheet's sections, never to the footer
// that ends the sheet.
TEST_F(PlanningSheetTest, CarriedRowsSayTheirTaskAndKeepTheKeyboardInTheSections)
{
    using PlanningSheet::CarriedAction;
    addTask(QStringLiteral("予定"), 30, 0);
    ASSERT_TRUE(launch());
    QApplication::setActiveWindow(sheet());
    SentAnnouncements spoken(window.get());
    CarriedTaskRows *rows = sheet()->carriedRows();
    ASSERT_TRUE(rows);

    struct Case
    {
        CarriedAction action;
        const char *suffix;      // of the button's name
        const char *spokenAfter; // what the sheet says after the title; empty: the window's message does
        const char *message;     // the window's own message after the title; empty: none
    };
    const Case cases[] = {
        {CarriedAction::tomorrow, "を明日へ", "を明日へ送りました", ""},
        {CarriedAction::removeFromToday, "を今日から外す", "を今日から外しました", ""},
        {CarriedAction::backlog, "をバックログへ", "", "をバックログへ戻しました"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        const QString first = QStringLiteral("先%1").arg(round);
        const QString second = QStringLiteral("後%1").arg(round);
        ++round;
        TaskItem *a = addTask(first, 20, 10 + round, {}, TaskSource::carryOver);
        TaskItem *b = addTask(second, 20, 20 + round, {}, TaskSource::carryOver);
        root->modelContext().save();
        settle();
        ASSERT_EQ(rows->rowIDs(), (QList<QUuid>{a->id(), b->id()}));
        for (const TaskItem *task : {a, b}) {
            for (const CarriedAction action :
                 {CarriedAction::tomorrow, CarriedAction::removeFromToday, CarriedAction::backlog}) {
                QPushButton *button = rows->button(task->id(), action);
                ASSERT_TRUE(button);
                const QString name = button->accessibleName();
                EXPECT_TRUE(name.startsWith(u'「' + task->title() + u'」')) << s(name);
            }
            EXPECT_EQ(rows->button(task->id(), c.action)->accessibleName(),
                      u'「' + task->title() + u'」' + QString::fromUtf8(c.suffix));
        }

        const auto act = [&](const TaskItem *task) {
            QPushButton *button = rows->button(task->id(), c.action);
            button->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key_Space);
            settle();
        };
        const auto expectSpoken = [&](const QString &title) {
            const QStringList said = spoken.take();
            const QStringList expected = *c.spokenAfter
                ? QStringList{u'「' + title + u'」' + QString::fromUtf8(c.spokenAfter)}
                : QStringList{};
            EXPECT_EQ(said, expected);
            if (*c.message) {
                EXPECT_EQ(windowState->feedbackMessage(),
                          std::optional(u'「' + title + u'」' + QString::fromUtf8(c.message)));
            }
        };

        const QString firstTitle = a->title();
        act(a);
        ASSERT_EQ(rows->rowIDs(), QList<QUuid>{b->id()});
        expectSpoken(firstTitle);
        EXPECT_EQ(QApplication::focusWidget(), rows->button(b->id(), c.action));

        const QString secondTitle = b->title();
        act(b);
        ASSERT_TRUE(rows->rowIDs().isEmpty());
        expectSpoken(secondTitle);
        QWidget *landed = QApplication::focusWidget();
        expectLandedInTheSections(landed);
    }
}
