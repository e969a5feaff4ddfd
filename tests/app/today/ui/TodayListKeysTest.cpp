// The keyboard of Today's list on its own, over a timeline and the two sections in a small scroll
// area: which rows the keys reach with sections open, folded or hidden, Up and Down on a section's
// header, and the chosen row kept among the reachable ones as rows leave.

#include "app/today/ui/TodayListKeys.h"

#include "app/today/TodaySections.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodaySection.h"
#include "app/today/ui/TodayTimeline.h"
#include "support/EngineFixture.h"
#include "support/QStringPrinter.h"
#include "support/Waits.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class TodayListKeysTest : public EngineFixture
{
protected:
    // A window with a field outside the list, and below it what the pane scrolls: the list with the
    // timeline's rows, then the completed and the adjusted sections.
    QWidget window;
    QLineEdit *outside = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *list = nullptr;
    TodaySection *completed = nullptr;
    TodaySection *adjusted = nullptr;
    std::unique_ptr<TodayTimeline> timeline;
    std::unique_ptr<TodayListKeys> keys;
    QHash<QString, TaskItem *> named;
    // The timeline's rows in most cases.
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

    void SetUp() override
    {
        EngineFixture::SetUp();
        startDay();
        for (const char *title : {"a", "b", "c", "済1", "済2", "外"})
            named.insert(QString::fromUtf8(title), addTask(QString::fromUtf8(title), 30, double(named.size())));

        auto *layout = new QVBoxLayout(&window);
        outside = new QLineEdit(&window);
        layout->addWidget(outside);
        scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        auto *content = new QWidget;
        list = new QWidget(content);
        list->setFocusPolicy(Qt::StrongFocus);
        completed = new TodaySection(QStringLiteral("section.completed"), content);
        adjusted = new TodaySection(QStringLiteral("section.adjusted"), content);
        auto *contentLayout = new QVBoxLayout(content);
        for (QWidget *part : {list, static_cast<QWidget *>(completed), static_cast<QWidget *>(adjusted)})
            contentLayout->addWidget(part);
        contentLayout->addStretch();
        scroll->setWidget(content);
        timeline = std::make_unique<TodayTimeline>(list, root->day(), root->todayOperations().order, *windowState);
        keys = std::make_unique<TodayListKeys>(*list, *scroll, *timeline,
                                               std::array<const TodaySection *, 2>{completed, adjusted}, root->day(),
                                               *windowState);
        // Shorter than the list, so that a row far from the last one chosen lies out of view.
        window.resize(640, 220);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
    }

    void TearDown() override
    {
        keys.reset();
        timeline.reset();
    }

    // The timeline holds `rows`; the completed section (済1, 済2) is open or folded; the adjusted
    // section (外) is shown or hidden, open or folded.
    void arrange(const QStringList &rows, bool completedOpen, bool adjustedShown = true, bool adjustedOpen = true)
    {
        std::vector<TaskItem *> tasks;
        for (const QString &title : rows)
            tasks.push_back(named.value(title));
        const std::vector<TodayTimelineItem> items = buildTimelineItems(tasks, {}, root->day().now());
        int budget = 40;
        ASSERT_TRUE(timeline->arrange(items, !tasks.empty(), budget));
        timeline->present(items, root->day().now(), root->day().selectedTaskID(), RowGates{true, true});
        const auto sectionRows = [&](std::initializer_list<const char *> titles) {
            std::vector<TodaySection::Row> out;
            for (const char *title : titles)
                out.push_back({named.value(QString::fromUtf8(title))->id(), {}});
            return out;
        };
        completed->setHeader(presentSectionHeader(kCompletedSectionTitle, 2, completedOpen), completedOpen);
        completed->setRows(sectionRows({"済1", "済2"}));
        adjusted->setVisible(adjustedShown);
        adjusted->setHeader(presentSectionHeader(kAdjustedSectionTitle, 1, adjustedOpen), adjustedOpen);
        adjusted->setRows(sectionRows({"外"}));
        // A new row shows from the event loop, as in the pane, and takes its place in the layouts
        // after: both are done before a key scrolls to it.
        const auto shown = [&] {
            for (const QUuid &id : timeline->taskIDs()) {
                if (!timeline->row(id)->isVisible())
                    return false;
            }
            for (const TodaySection *section : {completed, adjusted}) {
                for (const QUuid &id : section->rowIDs()) {
                    if (section->isVisible() && section->isExpanded() && !section->row(id)->isVisible())
                        return false;
                }
            }
            return true;
        };
        ASSERT_TRUE(QTest::qWaitFor(shown, kHangGuardMs));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    void choose(const char *title)
    {
        root->day().setSelectedTaskID(title ? std::optional(named.value(QString::fromUtf8(title))->id())
                                            : std::nullopt);
    }

    QString selectedTitle() const
    {
        const std::optional<QUuid> id = root->day().selectedTaskID();
        for (auto it = named.begin(); it != named.end(); ++it) {
            if (id && it.value()->id() == *id)
                return it.key();
        }
        return QStringLiteral("(none)");
    }

    TaskRow *rowOf(const QString &title) const
    {
        const QUuid id = named.value(title)->id();
        if (TaskRow *row = timeline->row(id))
            return row;
        return completed->row(id) ? completed->row(id) : adjusted->row(id);
    }

    static QString focusName()
    {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("(nothing)");
    }
};

} // namespace

// The arrow keys, Home, End and Return go through the task rows as they show: past the sections'
// headers, never into a folded or hidden section, and no further than either end.
TEST_F(TodayListKeysTest, TheKeysGoThroughTheRowsThatShowAndStopAtTheEnds)
{
    struct ListKeysCase
    {
        const char *how;
        bool completedOpen;
        bool adjustedShown;
        bool adjustedOpen;
        const char *from; // the task chosen before the key, or none
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *expected; // the task chosen after it; nullptr: the list leaves the key to others
    };
    const ListKeysCase cases[] = {
        {"down over the open section's header", true, true, true, "c", Qt::Key_Down, Qt::NoModifier, "済1"},
        {"down over a folded section", false, true, true, "c", Qt::Key_Down, Qt::NoModifier, "外"},
        {"up over a folded section", false, true, true, "外", Qt::Key_Up, Qt::NoModifier, "c"},
        {"down at the end, the rows after folded or hidden", false, false, true, "c", Qt::Key_Down, Qt::NoModifier,
         "c"},
        {"end with the last section folded", true, true, false, "a", Qt::Key_End, Qt::NoModifier, "済2"},
        {"home from far down", true, true, true, "外", Qt::Key_Home, Qt::NoModifier, "a"},
        {"up at the top", true, true, true, "a", Qt::Key_Up, Qt::NoModifier, "a"},
        {"down with nothing chosen", true, true, true, nullptr, Qt::Key_Down, Qt::NoModifier, "a"},
        {"up with nothing chosen", true, true, true, nullptr, Qt::Key_Up, Qt::NoModifier, "外"},
        {"return with nothing chosen", true, true, true, nullptr, Qt::Key_Return, Qt::NoModifier, "a"},
        {"enter on the chosen row", true, true, true, "済2", Qt::Key_Enter, Qt::KeypadModifier, "済2"},
        {"down on the keypad", true, true, true, "b", Qt::Key_Down, Qt::KeypadModifier, "c"},
        {"a chosen row in a folded section counts as none", false, true, true, "済1", Qt::Key_Down, Qt::NoModifier,
         "a"},
        {"shift with an arrow", true, true, true, "b", Qt::Key_Down, Qt::ShiftModifier, nullptr},
        {"a letter", true, true, true, "b", Qt::Key_A, Qt::NoModifier, nullptr},
    };
    for (const ListKeysCase &c : cases) {
        SCOPED_TRACE(c.how);
        choose(c.from);
        arrange(abc, c.completedOpen, c.adjustedShown, c.adjustedOpen);
        windowState->setInspectorVisible(false);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        const bool taken = keys->handleKey(&press);
        EXPECT_EQ(taken, c.expected != nullptr);
        if (!c.expected) {
            EXPECT_EQ(selectedTitle(), QString::fromUtf8(c.from));
            EXPECT_FALSE(windowState->isInspectorVisible());
            continue;
        }
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(selectedTitle(), expected);
        EXPECT_TRUE(windowState->isInspectorVisible()) << "a row the keys choose opens the inspector";
        EXPECT_FALSE(rowOf(expected)->visibleRegion().isEmpty()) << "the chosen row is scrolled into view";
    }
}

// Space starts or stops the chosen row's task, as its button would; with no row chosen it does
// nothing, yet the list keeps it from the buttons around it.
TEST_F(TodayListKeysTest, SpaceActsOnTheChosenRowAlone)
{
    arrange({QStringLiteral("a"), QStringLiteral("b")}, true);
    QSignalSpy acted(timeline.get(), &TodayTimeline::actionRequested);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    choose(nullptr);
    EXPECT_TRUE(keys->handleKey(&space));
    EXPECT_TRUE(acted.isEmpty());
    choose("b");
    EXPECT_TRUE(keys->handleKey(&space));
    ASSERT_EQ(acted.size(), 1);
    EXPECT_EQ(acted.first().at(0).toUuid(), named.value(QStringLiteral("b"))->id());
    EXPECT_EQ(acted.first().at(1).value<TaskAction>(), TaskAction::start);
}

// Up and Down on a section's header go to what stands beside it in the list: a row is chosen with
// the focus on the list, a header takes the focus itself; at either end, or from a header that
// does not show, nothing moves.
TEST_F(TodayListKeysTest, AHeaderStepsToTheRowOrHeaderBesideIt)
{
    struct HeaderStepCase
    {
        const char *how;
        bool completedOpen;
        bool adjustedShown;
        bool fromAdjusted; // else from the completed section's header
        int step;
        const char *expected; // a task chosen with the focus on the list, else the header keeping the focus
    };
    const HeaderStepCase cases[] = {
        {"down into the open section", true, true, false, 1, "済1"},
        {"up to the timeline's last row", true, true, false, -1, "c"},
        {"down past the folded section's rows", false, true, false, 1, "section.adjusted.header"},
        {"up past the folded section's rows", false, true, true, -1, "section.completed.header"},
        {"up to the open section's last row", true, true, true, -1, "済2"},
        {"down at the end of the list", true, true, true, 1, "section.adjusted.header"},
        {"down with the next section hidden", false, false, false, 1, "section.completed.header"},
    };
    for (const HeaderStepCase &c : cases) {
        SCOPED_TRACE(c.how);
        choose("a");
        arrange(abc, c.completedOpen, c.adjustedShown, false);
        TodaySection *from = c.fromAdjusted ? adjusted : completed;
        from->headerButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return from->headerButton()->hasFocus(); }, kHangGuardMs));
        keys->stepFromHeader(from, c.step);
        const QString expected = QString::fromUtf8(c.expected);
        if (named.contains(expected)) {
            EXPECT_EQ(selectedTitle(), expected);
            EXPECT_EQ(QApplication::focusWidget(), list) << focusName().toStdString();
            EXPECT_FALSE(rowOf(expected)->visibleRegion().isEmpty());
        } else {
            EXPECT_EQ(focusName(), expected);
            EXPECT_EQ(selectedTitle(), QStringLiteral("a"));
        }
    }

    // A hidden section's header is not in the list: a step from it goes nowhere.
    choose("a");
    arrange(abc, true, false, true);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, kHangGuardMs));
    keys->stepFromHeader(adjusted, -1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("a"));
    EXPECT_TRUE(list->hasFocus());
}

// After a redraw, a chosen row that the keys no longer reach hands the choice to the row that took
// its place, while the focus is in the list or its sections; with the focus elsewhere, or the row
// still reachable, the choice stays.
TEST_F(TodayListKeysTest, TheChoiceMovesOffARowThatLeavesWhileTheFocusIsInTheList)
{
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    const QStringList ac{QStringLiteral("a"), QStringLiteral("c")};
    struct LeavingRowCase
    {
        const char *how;
        const char *chosen;
        QStringList rowsAfter; // the timeline after the change
        bool completedOpenAfter;
        bool focusOnHeader; // else on the list
        bool focusOutside;
        const char *expected;
    };
    const LeavingRowCase cases[] = {
        {"its row left the timeline", "b", ac, true, false, false, "c"},
        {"the timeline's last row left", "c", ab, true, false, false, "済1"},
        {"its section folded, the focus on the header", "済2", abc, false, true, false, "c"},
        {"another row left", "a", ac, true, false, false, "a"},
        {"its row left with the focus outside the list", "b", ac, true, false, true, "b"},
    };
    for (const LeavingRowCase &c : cases) {
        SCOPED_TRACE(c.how);
        choose(c.chosen);
        arrange(abc, true, false);
        QWidget *focus = c.focusOutside ? outside : c.focusOnHeader ? completed->headerButton() : list;
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }, kHangGuardMs));
        keys->keepSelectionOnAKeyboardRow(); // the rows as they were
        arrange(c.rowsAfter, c.completedOpenAfter, false);
        keys->keepSelectionOnAKeyboardRow();
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(selectedTitle(), expected);
        if (expected != QString::fromUtf8(c.chosen)) {
            EXPECT_FALSE(rowOf(expected)->visibleRegion().isEmpty()) << "the row taking the place is in view";
        }
    }
}
