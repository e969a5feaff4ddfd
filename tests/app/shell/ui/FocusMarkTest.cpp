#include "app/shell/SidebarModel.h"
#include "app/shell/ui/MainWindow.h"
#include "backlog/ui/BacklogInspector.h"
#include "backlog/ui/BacklogRowList.h"
#include "backlog/ui/BacklogView.h"
#include "kit/ui/DesignSystem.h"
#include "model/BacklogItem.h"
#include "model/Models.h"
#include "review/ui/ReviewDraftEditor.h"
#include "review/ui/ReviewHistoryView.h"
#include "support/BusyDay.h"
#include "support/FocusMarks.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

namespace {

class FocusMarkWalk : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The application's look: Fusion with the kit's focus mark, the light palette and the font.
        applyDesignSystem(*qApp);
        fillABusyDay(*this);
        showWindow();
        window->resize(1280, 820);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
        settle();
    }

    // Walks the Tab stops from `start` and expects each to show its focus mark and to be in sight.
    // With `drawnOrder`, Tab must also go through the stops in the order they are drawn; the stops
    // inside `apart` (the backlog's list, whose rows' controls come after its inspector) in the order
    // they are drawn among themselves, and the others among theirs.
    void expectEveryStopMarked(QWidget *start, const char *where, bool drawnOrder = false,
                               const QWidget *apart = nullptr)
    {
        QList<QWidget *> visited;
        const QStringList problems = focusWalkProblems(
            start, [this] { settle(); }, &visited);
        EXPECT_GE(visited.size(), 2) << where;
        for (const QString &problem : problems)
            ADD_FAILURE() << where << ": " << problem.toStdString();
        if (!drawnOrder)
            return;
        QList<QWidget *> inside;
        QList<QWidget *> outside;
        for (QWidget *stop : std::as_const(visited))
            (apart && apart != stop && apart->isAncestorOf(stop) ? inside : outside) << stop;
        for (const QList<QWidget *> &part : {outside, inside}) {
            for (const QString &problem : tabOrderAgainstDrawing(part))
                ADD_FAILURE() << where << ": Tab order: " << problem.toStdString();
        }
    }
};

} // namespace

// The checks themselves: a 2-pixel ring in the kit's focus colour passes, a 1-pixel ring or a pale
// one fails, and a filled change without a ring (a selection) fails too.
TEST(FocusRingCheck, TellsARingThatStandsOutFromOneThatDoesNot)
{
    struct RingCase
    {
        const char *name;
        QColor colour;
        int width; // 0: the whole box filled instead of a ring
        bool passes;
    };
    const RingCase cases[] = {
        {"2 px in the focus colour", QColor(0x00, 0x28, 0x6E), 2, true},
        {"3 px in the focus colour", QColor(0x00, 0x28, 0x6E), 3, true},
        {"1 px in the focus colour", QColor(0x00, 0x28, 0x6E), 1, false},
        {"2 px in Fusion's pale blue", QColor(0xBF, 0xD5, 0xF2), 2, false},
        {"a dark fill", QColor(0x00, 0x28, 0x6E), 0, true},
        {"a fill in a light tint", QColor(0xB3, 0xD7, 0xFF), 0, false},
    };
    for (const RingCase &c : cases) {
        SCOPED_TRACE(c.name);
        QImage unfocused(60, 30, QImage::Format_RGB32);
        unfocused.fill(QColor(0xEC, 0xEC, 0xEC));
        {
            QPainter p(&unfocused);
            p.fillRect(QRect(6, 6, 48, 18), Qt::white);
        }
        QImage focused = unfocused.copy();
        {
            QPainter p(&focused);
            if (c.width == 0) {
                p.fillRect(QRect(6, 6, 48, 18), c.colour);
            } else {
                for (int i = 0; i < c.width; ++i)
                    p.fillRect(QRect(6 + i, 6 + i, 48 - 2 * i, 18 - 2 * i), c.colour);
                p.fillRect(QRect(6 + c.width, 6 + c.width, 48 - 2 * c.width, 18 - 2 * c.width), Qt::white);
            }
        }
        EXPECT_EQ(focusRingProblem(unfocused, focused).isEmpty(), c.passes)
            << focusRingProblem(unfocused, focused).toStdString();
    }
    // A filled box is a mark that stands out (a chosen row), as long as it contrasts with what is
    // around it.
    QImage plain(40, 40, QImage::Format_RGB32);
    plain.fill(Qt::white);
    EXPECT_FALSE(focusRingProblem(plain, plain).isEmpty());
}

// The drawn order the Tab order is held to: a column before the one to its right, each from the
// top, whatever stop a round starts at.
TEST(TabOrderCheck, GoesDownEachColumnFromTheLeft)
{
    QWidget window;
    window.resize(300, 200);
    auto *left = new QWidget(&window);
    left->setGeometry(0, 0, 100, 200);
    auto *right = new QWidget(&window);
    right->setGeometry(150, 10, 100, 190);
    auto *a = new QPushButton(left);
    a->setGeometry(0, 0, 50, 20);
    auto *b = new QPushButton(left);
    b->setGeometry(0, 150, 50, 20);
    auto *c = new QPushButton(right);
    c->setGeometry(0, 0, 50, 20); // above b on the screen, but in the next column
    EXPECT_TRUE(tabOrderAgainstDrawing({a, b, c}).isEmpty());
    EXPECT_TRUE(tabOrderAgainstDrawing({b, c, a}).isEmpty()) << "the same round from b";
    EXPECT_EQ(tabOrderAgainstDrawing({a, c, b}).size(), 1);
}

// Every Tab stop of each destination shows the kit's focus mark, lies in sight when Tab reaches it,
// and Tab goes through them in the order they are drawn: Today with the inspector of a task whose
// tags fill two rows of chips, the backlog with the inspector of such an item, the history and its
// editor of a review, the routines and the managers.
TEST_F(FocusMarkWalk, EveryStopOfEachDestinationShowsItsMarkInSight)
{
    QList<QUuid> tags;
    for (const TagItem *tag : root->day().tags.records())
        tags << tag->id();
    for (const QString &name :
         {QStringLiteral("資料"), QStringLiteral("午前中"), QStringLiteral("レビュー待ち"), QStringLiteral("外出")})
        tags << root->modelContext().insert(std::make_unique<TagItem>(name))->id();
    TaskItem *task = taskNamed(QStringLiteral("企画書のドラフトを書く"));
    task->setTagIDs(tags.mid(0, 4));
    BacklogItem *backlogItem = root->day().backlogItems.records().front();
    backlogItem->setTagIDs(tags.mid(1, 5));
    root->day().setSelectedTaskID(task->id());
    windowState->setInspectorVisible(true);
    for (const TodaySidebarItem item : SidebarModel::kItems) {
        windowState->setSelectedSidebarItem(item);
        settle();
        const std::string where = SidebarModel::title(item).toStdString();
        QWidget *screen = window->destinations()->currentWidget();
        if (auto *backlog = qobject_cast<BacklogView *>(screen)) {
            backlog->openInspector(backlogItem);
            settle();
            ASSERT_TRUE(backlog->inspector()->isVisible()) << where;
        }
        // The chips are there to be walked through, in both inspectors.
        if (item == TodaySidebarItem::today || item == TodaySidebarItem::backlog) {
            const QString chipName = item == TodaySidebarItem::today ? QStringLiteral("inspector.form.tag.")
                                                                     : QStringLiteral("backlogInspector.tag.");
            int chips = 0;
            for (const QPushButton *chip : window->findChildren<QPushButton *>()) {
                if (chip->objectName().startsWith(chipName) && chip->isVisible())
                    ++chips;
            }
            EXPECT_EQ(chips, 6) << where;
        }
        QWidget *start = firstTabStop(window.get());
        ASSERT_TRUE(start) << where;
        auto *backlog = qobject_cast<BacklogView *>(screen);
        expectEveryStopMarked(start, where.c_str(), true, backlog ? backlog->list() : nullptr);
        // The history's editor of a review is a sheet of its own.
        if (auto *history = qobject_cast<ReviewHistoryView *>(screen)) {
            history->editShownReview();
            settle();
            QDialog *editor = history->editor();
            ASSERT_TRUE(editor) << where;
            editor->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(editor, kHangGuardMs));
            settle();
            QWidget *first = editor->focusWidget() ? editor->focusWidget() : firstTabStop(editor);
            ASSERT_TRUE(first);
            expectEveryStopMarked(first, "the review's editor", true);
            editor->reject();
            ASSERT_TRUE(QTest::qWaitFor([history] { return !history->editor(); }, kHangGuardMs));
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
            settle();
        }
    }
}

// Every Tab stop of each sheet shows the kit's focus mark and lies in sight when Tab reaches it, and
// Tab goes through them in the order they are drawn (columns left to right, each from the top).
TEST_F(FocusMarkWalk, EveryStopOfEachSheetShowsItsMarkInSight)
{
    for (const auto &[name, show] : kEverySheetOfTheWindow) {
        SCOPED_TRACE(name);
        ((*windowState).*show)(true);
        settle();
        QDialog *sheet = window->openSheet();
        ASSERT_TRUE(sheet);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, kHangGuardMs));
        settle();
        QWidget *start = sheet->focusWidget() ? sheet->focusWidget() : firstTabStop(sheet);
        ASSERT_TRUE(start);
        expectEveryStopMarked(start, name, true);
        ((*windowState).*show)(false);
        settle();
    }
}

// Tab into the inspector of a task with many tags, from its header's "タスク詳細を閉じる" on through
// its fields: each field the focus reaches scrolls into view (the title field lay far above the
// scrolled content), and so does a field given the focus by code.
TEST_F(FocusMarkWalk, TheFocusedFieldScrollsIntoView)
{
    TaskItem *task = taskNamed(QStringLiteral("企画書のドラフトを書く"));
    QList<QUuid> tags;
    for (int i = 0; i < 40; ++i)
        tags << root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("タグ%1").arg(i)))->id();
    task->setTagIDs(tags);
    root->day().setSelectedTaskID(task->id());
    windowState->setInspectorVisible(true);
    window->resize(1280, 640);
    settle();
    auto *close = window->findChild<QWidget *>(QStringLiteral("inspector.close"));
    ASSERT_TRUE(close);
    // The inspector's content scrolled to its end, as after a look at the last tags.
    QWidget *inspector = window->findChild<QWidget *>(QStringLiteral("taskInspector"));
    ASSERT_TRUE(inspector);
    QScrollArea *area = nullptr;
    for (QScrollArea *a : inspector->findChildren<QScrollArea *>()) {
        if (a->isVisible() && a->verticalScrollBar()->maximum() > 0)
            area = a;
    }
    ASSERT_TRUE(area) << "the inspector's fields fit without scrolling";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    close->setFocus(Qt::TabFocusReason);
    settle();
    int reached = 0;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (!inspector->isAncestorOf(focused))
            break;
        ++reached;
        EXPECT_TRUE(focusMarkWidgetInSight(focused)) << focusMarkWidgetName(focused).toStdString();
    }
    EXPECT_GE(reached, 5);
}
