#include "app/shell/ui/DestinationStack.h"
#include "app/shell/SidebarModel.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// The destinations' pages as the sidebar chooses them: which are built when, what becomes of the
// page a new one replaces, the keyboard that was on the screen that went, and the fade.
namespace {

// A stack whose pages are plain ones with a field each, counted by destination as they are built.
class DestinationStackTest : public ::testing::Test
{
public:
    std::map<TodaySidebarItem, int> built;
    std::unique_ptr<QWidget> window;
    QLineEdit *outside = nullptr;
    DestinationStack *stack = nullptr;

    // A window with a field outside the stack, and the stack opening on `shownFirst`.
    void makeStack(TodaySidebarItem shownFirst)
    {
        built.clear();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        outside = new QLineEdit(window.get());
        layout->addWidget(outside);
        stack = new DestinationStack(
            [this](TodaySidebarItem item, QWidget *parent) {
                auto *page = new QWidget(parent);
                page->setObjectName(SidebarModel::rawValue(item) + u'.' + QString::number(++built[item]));
                (new QVBoxLayout(page))->addWidget(new QLineEdit(page));
                return page;
            },
            shownFirst, window.get());
        layout->addWidget(stack);
        stack->startOn(shownFirst);
    }
    void showWindow()
    {
        window->resize(400, 300);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    }
    QWidget *pageOf(TodaySidebarItem item) const { return stack->widget(int(item)); }
};

} // namespace

// Today, the projects and the tags are built with the stack; the backlog and the review history
// each time they are chosen, the one they replace going; the routine manager the first time it
// is chosen and kept after. The page the window opens on is built at once, whichever it is, and
// starting on it builds nothing more.
TEST_F(DestinationStackTest, EachPageIsBuiltWhenItsDestinationNeedsIt)
{
    struct BuildCase
    {
        TodaySidebarItem item;
        int atStart;        // built with the stack, opening on Today
        int afterTwoVisits; // chosen twice, with another screen between
    };
    const BuildCase cases[] = {
        {TodaySidebarItem::today, 1, 1},   {TodaySidebarItem::projects, 1, 1}, {TodaySidebarItem::tags, 1, 1},
        {TodaySidebarItem::backlog, 0, 2}, {TodaySidebarItem::review, 0, 2},   {TodaySidebarItem::routines, 0, 1},
    };
    makeStack(TodaySidebarItem::today);
    ASSERT_EQ(stack->count(), int(SidebarModel::kItems.size()));
    for (const BuildCase &c : cases) {
        SCOPED_TRACE(SidebarModel::rawValue(c.item).toStdString());
        EXPECT_EQ(built[c.item], c.atStart);
        const QPointer<QWidget> before = pageOf(c.item);
        stack->showDestination(c.item);
        const QPointer<QWidget> first = stack->currentWidget();
        EXPECT_EQ(stack->currentIndex(), int(c.item));
        stack->showDestination(c.item == TodaySidebarItem::today ? TodaySidebarItem::tags : TodaySidebarItem::today);
        stack->showDestination(c.item);
        EXPECT_EQ(built[c.item], c.afterTwoVisits);
        EXPECT_EQ(stack->currentWidget(), pageOf(c.item));
        const bool rebuilt = c.afterTwoVisits - c.atStart == 2;
        EXPECT_EQ(stack->currentWidget() != first.data(), rebuilt);
        // A page replaced goes once the turn is over.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(before.isNull(), c.afterTwoVisits > c.atStart);
        EXPECT_EQ(first.isNull(), rebuilt);
        EXPECT_EQ(stack->count(), int(SidebarModel::kItems.size()));
    }

    for (const TodaySidebarItem item : {TodaySidebarItem::backlog, TodaySidebarItem::routines}) {
        SCOPED_TRACE(SidebarModel::rawValue(item).toStdString());
        makeStack(item);
        EXPECT_EQ(built[item], 1);
        EXPECT_EQ(stack->currentWidget(), pageOf(item));
        EXPECT_EQ(stack->currentWidget()->objectName(), SidebarModel::rawValue(item) + QStringLiteral(".1"));
        // Chosen again while in front (the window's refresh), it stays.
        stack->showDestination(item);
        EXPECT_EQ(built[item], 1);
    }
}

// The stack is named after the screen it shows, so that a control reached from another pane is
// heard within its screen.
TEST_F(DestinationStackTest, TheStackIsNamedAfterTheScreenItShows)
{
    makeStack(TodaySidebarItem::today);
    for (const TodaySidebarItem item :
         {TodaySidebarItem::today, TodaySidebarItem::review, TodaySidebarItem::projects, TodaySidebarItem::today}) {
        stack->showDestination(item);
        EXPECT_EQ(stack->accessibleName(), SidebarModel::title(item));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(stack)->text(QAccessible::Name), SidebarModel::title(item));
    }
}

// A screen that had the keyboard as another was chosen gives it up, so that the new screen does
// not take it by itself, and the window is told on the next turn to place it. The keyboard
// elsewhere stays where it is, and nothing is to be placed.
TEST_F(DestinationStackTest, TheKeyboardOnTheScreenThatGoesIsToBePlacedAgain)
{
    makeStack(TodaySidebarItem::today);
    showWindow();
    QSignalSpy toPlace(stack, &DestinationStack::focusToPlace);

    auto *onScreen = pageOf(TodaySidebarItem::today)->findChild<QLineEdit *>();
    onScreen->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen->hasFocus(); }, kHangGuardMs));
    stack->showDestination(TodaySidebarItem::projects);
    EXPECT_FALSE(onScreen->hasFocus());
    EXPECT_FALSE(pageOf(TodaySidebarItem::projects)->isAncestorOf(window->focusWidget()));
    EXPECT_EQ(toPlace.count(), 0) << "told before the operation that chose the screen has finished";
    ASSERT_TRUE(toPlace.wait(kHangGuardMs));
    EXPECT_EQ(toPlace.count(), 1);

    outside->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outside->hasFocus(); }, kHangGuardMs));
    stack->showDestination(TodaySidebarItem::today);
    EXPECT_TRUE(outside->hasFocus());
    EXPECT_FALSE(toPlace.wait(100)); // short wait: nothing is to be placed
    EXPECT_EQ(toPlace.count(), 1);
}

// Where motion is allowed, the chosen page fades in from lighter, and the effect goes at the end
// or as another page is chosen; where it is reduced, the page shows at once with no effect.
TEST_F(DestinationStackTest, AChosenPageFadesInOnlyWhereMotionIsAllowed)
{
    const ScopedReduceMotion reduce(false);
    ScopedMotionPolicy policy(AppMotionPolicy{false});
    makeStack(TodaySidebarItem::today);
    showWindow();

    stack->showDestination(TodaySidebarItem::projects);
    QWidget *projects = stack->currentWidget();
    ASSERT_EQ(stack->fadingPage(), projects);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(projects->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), DestinationStack::kFadeStart);
    // Another page chosen mid-fade: the first shows as it is, the new one fades.
    stack->showDestination(TodaySidebarItem::tags);
    EXPECT_EQ(projects->graphicsEffect(), nullptr);
    QWidget *tags = stack->currentWidget();
    EXPECT_EQ(stack->fadingPage(), tags);
    ASSERT_TRUE(tags->graphicsEffect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stack->fadingPage(); }, kHangGuardMs));
    EXPECT_EQ(tags->graphicsEffect(), nullptr);

    policy.set(AppMotionPolicy{true});
    stack->showDestination(TodaySidebarItem::today);
    EXPECT_EQ(stack->fadingPage(), nullptr);
    EXPECT_EQ(stack->currentWidget()->graphicsEffect(), nullptr);
}
