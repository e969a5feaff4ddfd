#include "kit/ui/AccessibilityEventChain.h"
#include "kit/ui/QtInternals.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What reached a point of a chain: the name of the point, the event's type and its object.
struct ChainTestVisit
{
    std::string at;
    QAccessible::Event type;
    const QObject *object;
    bool operator==(const ChainTestVisit &other) const = default;
};

using ChainTestVisits = std::vector<ChainTestVisit>;

// A filter that notes each event it takes, then passes it on unless it keeps events of that type.
class ChainTestFilter : public AccessibilityEventFilter
{
public:
    ChainTestFilter(std::string name, ChainTestVisits &visits)
        : m_name(std::move(name))
        , m_visits(visits)
    {
    }
    void take(QAccessibleEvent *event, const AccessibilityEventRoute &route) override
    {
        m_visits.push_back({m_name, event->type(), event->object()});
        if (keeps.contains(event->type()))
            return;
        if (resendsOnce && event->type() == QAccessible::NameChanged) {
            resendsOnce = false;
            QAccessibleEvent again(event->object(), QAccessible::DescriptionChanged);
            route.chain().sendFromTop(&again);
        }
        route.passOn(event);
    }
    QList<QAccessible::Event> keeps;
    // Sends a description change from the top as it takes the first name change.
    bool resendsOnce = false;

private:
    std::string m_name;
    ChainTestVisits &m_visits;
};

AccessibilityEventChain::Sink chainTestSink(ChainTestVisits &visits)
{
    return [&visits](QAccessibleEvent *event) { visits.push_back({"sink", event->type(), event->object()}); };
}

TEST(AccessibilityEventChainTest, AnEventPassesEachFilterInOrderUntilOneKeepsIt)
{
    QObject object;
    struct Case
    {
        const char *what;
        QList<QAccessible::Event> firstKeeps;
        QList<QAccessible::Event> secondKeeps;
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        {"none keeps it", {}, {}, {"first", "second", "sink"}},
        {"the second keeps it", {}, {QAccessible::NameChanged}, {"first", "second"}},
        {"the first keeps it", {QAccessible::NameChanged}, {}, {"first"}},
        {"another type is kept", {QAccessible::Focus}, {QAccessible::Focus}, {"first", "second", "sink"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChainTestVisits visits;
        ChainTestFilter first("first", visits);
        ChainTestFilter second("second", visits);
        first.keeps = c.firstKeeps;
        second.keeps = c.secondKeeps;
        const AccessibilityEventChain chain({&first, &second}, chainTestSink(visits));
        QAccessibleEvent event(&object, QAccessible::NameChanged);
        chain.sendFromTop(&event);
        std::vector<std::string> reached;
        for (const ChainTestVisit &visit : visits) {
            EXPECT_EQ(visit.type, QAccessible::NameChanged);
            reached.push_back(visit.at);
        }
        EXPECT_EQ(reached, c.reached);
    }
}

// An event a filter sends while it handles another goes through the filters above it as well.
TEST(AccessibilityEventChainTest, AnEventSentFromAFilterStartsAtTheTop)
{
    QObject object;
    ChainTestVisits visits;
    ChainTestFilter top("top", visits);
    ChainTestFilter sender("sender", visits);
    sender.resendsOnce = true;
    const AccessibilityEventChain chain({&top, &sender}, chainTestSink(visits));
    QAccessibleEvent event(&object, QAccessible::NameChanged);
    chain.sendFromTop(&event);
    const ChainTestVisits expected{
        {"top", QAccessible::NameChanged, &object},         {"sender", QAccessible::NameChanged, &object},
        {"top", QAccessible::DescriptionChanged, &object},  {"sender", QAccessible::DescriptionChanged, &object},
        {"sink", QAccessible::DescriptionChanged, &object}, {"sink", QAccessible::NameChanged, &object},
    };
    EXPECT_EQ(visits, expected);
}

// The focus filter between a filter that notes everything at the top and one that keeps the caret
// events once `keepCarets` is set (as the import's does for the widgets it keeps untold).
class FocusBeforeCaretTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
        beneath.keeps.clear();
        other->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return other->hasFocus(); }, kHangGuardMs));
        tellFocus(other);
        // The focus moves to the field; its focus event has not gone out yet.
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return field->hasFocus(); }, kHangGuardMs));
        visits.clear();
    }

    void tellFocus(QWidget *widget)
    {
        QAccessibleEvent focus(widget, QAccessible::Focus);
        chain.sendFromTop(&focus);
    }

    void moveCaret(QWidget *widget)
    {
        QAccessibleTextCursorEvent caret(widget, 1);
        chain.sendFromTop(&caret);
    }

    std::vector<std::string> pointsReached(QAccessible::Event type) const
    {
        std::vector<std::string> points;
        for (const ChainTestVisit &visit : visits) {
            if (visit.type == type)
                points.push_back(visit.at);
        }
        return points;
    }

    QWidget window;
    QLineEdit *field = new QLineEdit(QStringLiteral("経費精算"));
    QLineEdit *other = new QLineEdit;
    ChainTestVisits visits;
    ChainTestFilter top{"top", visits};
    ChainTestFilter beneath{"beneath", visits};
    const std::unique_ptr<AccessibilityEventFilter> focusBeforeCaret = QtInternals::focusBeforeTheCaret();
    const AccessibilityEventChain chain{{&top, &beneath, focusBeforeCaret.get()}, chainTestSink(visits)};
};

TEST_F(FocusBeforeCaretTest, ACaretWaitsForItsFocusAndGoesOutFromTheTop)
{
    moveCaret(field);
    EXPECT_EQ(pointsReached(QAccessible::TextCaretMoved), (std::vector<std::string>{"top", "beneath"}));
    tellFocus(field);
    const ChainTestVisits expected{
        {"top", QAccessible::TextCaretMoved, field},
        {"beneath", QAccessible::TextCaretMoved, field},
        {"top", QAccessible::Focus, field},
        {"beneath", QAccessible::Focus, field},
        {"sink", QAccessible::Focus, field},
        {"top", QAccessible::TextCaretMoved, field},
        {"beneath", QAccessible::TextCaretMoved, field},
        {"sink", QAccessible::TextCaretMoved, field},
    };
    EXPECT_EQ(visits, expected);
    // Told now: the field's caret goes straight on.
    visits.clear();
    moveCaret(field);
    EXPECT_EQ(pointsReached(QAccessible::TextCaretMoved), (std::vector<std::string>{"top", "beneath", "sink"}));
}

TEST_F(FocusBeforeCaretTest, ACaretHeldBackMeetsTheFiltersAboveAsTheyAreWhenItGoesOut)
{
    moveCaret(field);
    // A filter above begins to keep carets while this one is held.
    beneath.keeps = {QAccessible::TextCaretMoved};
    tellFocus(field);
    EXPECT_EQ(pointsReached(QAccessible::TextCaretMoved),
              (std::vector<std::string>{"top", "beneath", "top", "beneath"}));
    EXPECT_EQ(pointsReached(QAccessible::Focus), (std::vector<std::string>{"top", "beneath", "sink"}));
}

TEST_F(FocusBeforeCaretTest, ACaretWhoseFocusIsNeverToldGoesOutAsTheTurnEnds)
{
    moveCaret(field);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return pointsReached(QAccessible::TextCaretMoved).size() == 5; }, kHangGuardMs));
    EXPECT_EQ(pointsReached(QAccessible::TextCaretMoved),
              (std::vector<std::string>{"top", "beneath", "top", "beneath", "sink"}));
}

// Only caret and selection events wait: the rest of what the field tells meanwhile goes on.
TEST_F(FocusBeforeCaretTest, OtherEventsGoStraightOnMeanwhile)
{
    for (const QAccessible::Event type : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
        SCOPED_TRACE(type);
        visits.clear();
        QAccessibleEvent event(field, type);
        chain.sendFromTop(&event);
        EXPECT_EQ(pointsReached(type), (std::vector<std::string>{"top", "beneath", "sink"}));
    }
}

} // namespace
