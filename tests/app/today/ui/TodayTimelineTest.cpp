// Today's timeline on its own over a bare list widget: the rows and insertion targets it puts in
// the list, what it keeps across a new order, the rows it leaves for later, and what the rows ask
// for passed on.

#include "app/today/ui/TodayTimeline.h"

#include "app/today/ui/DropZone.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayCalendarBlockRow.h"
#include "engine/Presentation.h"
#include "support/EngineFixture.h"

#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Holds a timeline over a bare QWidget with no window around it, so a test hands over the items
// with arrange, fills the rows with present, and reads the result straight from the layout or
// through row and dropZone.
class TodayTimelineTest : public EngineFixture
{
protected:
    // The timeline gets a raw pointer to this widget, so the widget has to live longer; TearDown
    // drops the timeline before the members are destroyed.
    QWidget list;
    std::unique_ptr<TodayTimeline> timeline;

    void SetUp() override
    {
        EngineFixture::SetUp();
        startDay();
        timeline = std::make_unique<TodayTimeline>(&list, root->day(), root->todayOperations().order, *windowState);
    }
    void TearDown() override { timeline.reset(); }

    // Goes through buildTimelineItems with the day's own clock instead of making items by hand.
    // Blocks default to none, so a later call that leaves them out also takes the event off the
    // list.
    std::vector<TodayTimelineItem> itemsOf(const std::vector<TaskItem *> &tasks,
                                           const QList<CalendarBlock> &blocks = {})
    {
        return buildTimelineItems(tasks, blocks, root->day().now());
    }

    // The list's widgets from the top, by kind: "zone", "row <title>", "event", "end".
    QStringList shown(const std::vector<TaskItem *> &tasks) const
    {
        // The tasks serve only to turn a row's id into a title. A row whose task is not passed in
        // adds nothing to the result, so pass every task that may still have a row.
        QStringList out;
        QLayout *layout = list.layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *widget = layout->itemAt(i)->widget();
            if (auto *row = qobject_cast<TaskRow *>(widget)) {
                for (const TaskItem *task : tasks) {
                    if (task->id() == row->taskID())
                        out << QStringLiteral("row ") + task->title();
                }
            } else if (qobject_cast<TodayCalendarBlockRow *>(widget)) {
                out << QStringLiteral("event");
            } else if (widget == timeline->dropZone(TaskDropTarget::end())) {
                // The end target is a DropZone too, so it is compared by pointer before the
                // general cast below; the other way round it would be listed as a plain "zone".
                out << QStringLiteral("end");
            } else if (qobject_cast<DropZone *>(widget)) {
                out << QStringLiteral("zone");
            }
        }
        return out;
    }
};

} // namespace

TEST_F(TodayTimelineTest, PutsAZoneBeforeEachRowAndKeepsTheRowsOfTasksThatStay)
{
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("B"), 30, 1);
    CalendarBlock meeting;
    meeting.id = QStringLiteral("meeting");
    meeting.title = QStringLiteral("定例");
    // Four hours ahead is well past the two 30-minute tasks, one hour in all, so the event is
    // expected below both of them.
    meeting.startDate = root->day().now().addSecs(4 * 3600);
    meeting.endDate = meeting.startDate.addSecs(1800);
    // arrange takes the budget by reference and lowers it by one for each task row it makes. A and
    // B bring 40 down to 38; the event and the zones cost nothing.
    int budget = 40;
    ASSERT_TRUE(timeline->arrange(itemsOf({a, b}, {meeting}), true, budget));
    // The event has no zone of its own: zones stand before task rows, and one more target closes
    // the list.
    EXPECT_EQ(shown({a, b}), (QStringList{"zone", "row A", "zone", "row B", "event", "end"}));
    EXPECT_EQ(timeline->taskIDs(), (QList<QUuid>{a->id(), b->id()}));
    EXPECT_EQ(timeline->dropZone(TaskDropTarget::before(b->id()))->target().taskID, b->id());
    // Kept as pointers so the checks below compare the widgets themselves; equal content in a new
    // widget would not do.
    TaskRow *rowA = timeline->row(a->id());
    DropZone *zoneA = timeline->dropZone(TaskDropTarget::before(a->id()));

    // The same tasks in a new order: the same widgets in their new places.
    ASSERT_TRUE(timeline->arrange(itemsOf({b, a}), true, budget));
    EXPECT_EQ(shown({a, b}), (QStringList{"zone", "row B", "zone", "row A", "end"}));
    EXPECT_EQ(timeline->row(a->id()), rowA);
    EXPECT_EQ(timeline->dropZone(TaskDropTarget::before(a->id())), zoneA);
    EXPECT_EQ(budget, 38) << "only the first arrangement made rows";

    // A task that leaves takes its row and zone with it; with none left, the last zone goes too.
    ASSERT_TRUE(timeline->arrange(itemsOf({b}), true, budget));
    EXPECT_EQ(timeline->row(a->id()), nullptr);
    EXPECT_EQ(timeline->dropZone(TaskDropTarget::before(a->id())), nullptr);
    ASSERT_TRUE(timeline->arrange({}, false, budget));
    EXPECT_TRUE(shown({a, b}).isEmpty());
    EXPECT_EQ(timeline->dropZone(TaskDropTarget::end()), nullptr);
}

TEST_F(TodayTimelineTest, LeavesTheRowsBeyondTheBudgetForLater)
{
    std::vector<TaskItem *> tasks;
    for (int i = 0; i < 5; ++i)
        tasks.push_back(addTask(QStringLiteral("T%1").arg(i), 10, i));
    int budget = 2;
    // False means that some rows are still to be made. The budget of 2 goes to the first tasks in
    // order, T0 and T1.
    EXPECT_FALSE(timeline->arrange(itemsOf(tasks), true, budget));
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(timeline->taskIDs(), (QList<QUuid>{tasks[0]->id(), tasks[1]->id()}));

    // The same items again make the rest, keeping the rows already made.
    TaskRow *first = timeline->row(tasks[0]->id());
    budget = 40;
    EXPECT_TRUE(timeline->arrange(itemsOf(tasks), true, budget));
    EXPECT_EQ(timeline->taskIDs().size(), 5);
    EXPECT_EQ(timeline->row(tasks[0]->id()), first);
    // 40 less the three rows for T2, T3 and T4; the two rows kept from the first call are not
    // charged again.
    EXPECT_EQ(budget, 37);
}

TEST_F(TodayTimelineTest, DrawsTheRowsAndPassesOnWhatTheyAskFor)
{
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("B"), 30, 1);
    int budget = 40;
    const std::vector<TodayTimelineItem> items = itemsOf({a, b});
    ASSERT_TRUE(timeline->arrange(items, true, budget));
    // arrange has only placed the rows; this call gives them their content. The id passed here
    // decides the selection, so B is marked and A is not.
    timeline->present(items, root->day().now(), b->id(), RowGates{true, true});
    EXPECT_EQ(timeline->row(a->id())->presentation().title, QStringLiteral("A"));
    EXPECT_FALSE(timeline->row(a->id())->presentation().isSelected);
    EXPECT_TRUE(timeline->row(b->id())->presentation().isSelected);

    QSignalSpy selected(timeline.get(), &TodayTimeline::selectRequested);
    QSignalSpy acted(timeline.get(), &TodayTimeline::actionRequested);
    QSignalSpy menuClosed(timeline.get(), &TodayTimeline::pointerMenuClosed);
    TaskRow *row = timeline->row(b->id());
    // The row's signals are emitted directly instead of by clicks, which leaves only the
    // timeline's forwarding under test.
    Q_EMIT row->selectRequested(b->id());
    Q_EMIT row->actionRequested(b->id(), TaskAction::complete);
    Q_EMIT row->pointerMenuClosed(b->id());
    // A fatal check, since first() must not be called on an empty spy.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().at(0).toUuid(), b->id());
    ASSERT_EQ(acted.size(), 1);
    // The spy keeps a signal's arguments in order, so the action is at index 1, after the task id.
    EXPECT_EQ(acted.first().at(1).value<TaskAction>(), TaskAction::complete);
    ASSERT_EQ(menuClosed.size(), 1);
    EXPECT_EQ(menuClosed.first().at(0).toUuid(), b->id());
}
