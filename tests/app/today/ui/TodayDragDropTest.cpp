#include "app/today/ui/DropZone.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayPane.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

// Reordering the Today list by dropping a task's UUID text on the zones between rows, with the
// drag events synthesized as Qt delivers them.
class TodayDragDropTest : public EngineFixture
{
protected:
    std::unique_ptr<TodayPane> pane;
    TaskItem *a = nullptr;
    TaskItem *b = nullptr;
    TaskItem *c = nullptr;

    void SetUp() override
    {
        EngineFixture::SetUp();
        startDay();
        a = addTask(QStringLiteral("A"), 30, 0);
        b = addTask(QStringLiteral("B"), 30, 1);
        c = addTask(QStringLiteral("C"), 30, 2);
        pane = std::make_unique<TodayPane>(root->todayOperations(), *root, *windowState);
        pane->resize(1180, 720);
        pane->show();
        settle();
    }

    void TearDown() override { pane.reset(); }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    DropZone *before(const TaskItem *task) { return pane->dropZone(TaskDropTarget::before(task->id())); }
    DropZone *end() { return pane->dropZone(TaskDropTarget::end()); }

    static std::unique_ptr<QMimeData> text(const QString &payload)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(payload);
        return mime;
    }

    static bool enter(DropZone *zone, const QMimeData &mime)
    {
        QDragEnterEvent event(QPoint(20, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &event);
        return event.isAccepted();
    }

    static void leave(DropZone *zone)
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(zone, &event);
    }

    static bool drop(DropZone *zone, const QMimeData &mime)
    {
        QDropEvent event(QPointF(20, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &event);
        return event.isAccepted();
    }

    // Enter, then drop: what a drag that ends on the zone delivers.
    bool dragOnto(DropZone *zone, const QString &payload)
    {
        const auto mime = text(payload);
        EXPECT_TRUE(enter(zone, *mime));
        const bool taken = drop(zone, *mime);
        settle();
        return taken;
    }

    QStringList order() { return titles(root->day().activeTasks()); }

    QStringList shownOrder()
    {
        QStringList out;
        for (const QUuid &id : pane->timelineTaskIDs()) {
            for (TaskItem *t : {a, b, c}) {
                if (t->id() == id)
                    out << t->title();
            }
        }
        return out;
    }
};

TEST_F(TodayDragDropTest, ZonesStandBeforeEachRowAndAfterTheLast)
{
    for (TaskItem *t : {a, b, c}) {
        DropZone *zone = before(t);
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->height(), DropZone::kRestingHeight);
        // Directly above the task's row.
        EXPECT_EQ(zone->geometry().bottom() + 1, pane->timelineRow(t->id())->geometry().top());
    }
    ASSERT_TRUE(end());
    EXPECT_EQ(pane->timelineRow(c->id())->geometry().bottom() + 1, end()->geometry().top());
    EXPECT_TRUE(pane->timelineRow(a->id())->isDraggable());
}

TEST_F(TodayDragDropTest, DroppingMovesTheTask)
{
    struct Case
    {
        const char *name;
        const char *dragged;
        const char *zone; // a title, or "end"
        QStringList order;
    };
    const std::vector<Case> cases{
        {"the first of three in front of the third", "A", "C", {"B", "A", "C"}},
        {"the first onto the end zone", "A", "end", {"B", "C", "A"}},
        {"onto the zone above its own row: nothing moves", "B", "B", {"A", "B", "C"}},
        {"onto the zone above the next task: the order stays", "A", "B", {"A", "B", "C"}},
        {"the last in front of the first", "C", "A", {"C", "A", "B"}},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        // Back to A, B, C.
        root->executionOrder().reorder(uuidText(a->id()), TaskDropTarget::before(b->id()));
        root->executionOrder().reorder(uuidText(c->id()), TaskDropTarget::end());
        settle();
        ASSERT_EQ(order(), (QStringList{"A", "B", "C"}));

        TaskItem *dragged = taskNamed(QString::fromUtf8(cs.dragged));
        DropZone *zone = QString::fromUtf8(cs.zone) == u"end" ? end() : before(taskNamed(QString::fromUtf8(cs.zone)));
        ASSERT_TRUE(zone);
        EXPECT_TRUE(dragOnto(zone, uuidText(dragged->id())));
        EXPECT_EQ(order(), cs.order);
        EXPECT_EQ(shownOrder(), cs.order);
        EXPECT_FALSE(windowState->activeDropTarget());
    }
}

TEST_F(TodayDragDropTest, HighlightFollowsTheDragAndAlwaysClears)
{
    const auto mime = text(uuidText(a->id()));
    DropZone *first = before(b);
    DropZone *second = before(c);

    EXPECT_TRUE(enter(first, *mime));
    EXPECT_TRUE(first->isActive());
    settle();
    EXPECT_EQ(first->height(), DropZone::kActiveHeight);

    // On to the next zone, as Qt delivers it: a leave for the old zone, an enter for the new one.
    leave(first);
    EXPECT_FALSE(windowState->activeDropTarget());
    EXPECT_TRUE(enter(second, *mime));
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(first->height(), DropZone::kRestingHeight);
    EXPECT_EQ(second->height(), DropZone::kActiveHeight);

    // A late leave of the old zone, after the new zone took over, leaves the new one lit. Qt's own
    // dispatch sends a leave to the zone that last had an enter, so the old zone gets it directly.
    QDragLeaveEvent lateLeave;
    static_cast<QObject *>(first)->event(&lateLeave);
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(second->height(), DropZone::kActiveHeight);

    // A leave of the zone that holds the highlight clears it.
    leave(second);
    EXPECT_FALSE(windowState->activeDropTarget());
    EXPECT_EQ(second->height(), DropZone::kRestingHeight);

    // After a drop Qt sends no leave; the highlight still goes.
    EXPECT_TRUE(enter(second, *mime));
    EXPECT_TRUE(drop(second, *mime));
    settle();
    EXPECT_FALSE(windowState->activeDropTarget());
    EXPECT_EQ(second->height(), DropZone::kRestingHeight);

    // A text that names no open task is taken and changes nothing.
    const QStringList before = order();
    EXPECT_TRUE(dragOnto(end(), QStringLiteral("Hello from another application")));
    EXPECT_EQ(order(), before);
    EXPECT_FALSE(windowState->activeDropTarget());
    EXPECT_EQ(end()->height(), DropZone::kRestingHeight);
}

TEST_F(TodayDragDropTest, RefusedDropsChangeNothing)
{
    // A drag without text is not taken at all.
    QMimeData noText;
    noText.setData(QStringLiteral("application/octet-stream"), QByteArray("x"));
    EXPECT_FALSE(enter(end(), noText));
    EXPECT_FALSE(windowState->activeDropTarget());
    EXPECT_FALSE(drop(end(), noText));
    EXPECT_EQ(order(), (QStringList{"A", "B", "C"}));

    // On a closed day the zones still light up, but the drop is refused and the highlight clears.
    auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
    review->setClosedAt(clock.current());
    root->modelContext().insert(std::move(review));
    settle();
    const std::vector<double> sortOrders{a->sortOrder(), b->sortOrder(), c->sortOrder()};
    const auto mime = text(uuidText(a->id()));
    EXPECT_TRUE(enter(end(), *mime));
    EXPECT_TRUE(end()->isActive());
    EXPECT_FALSE(drop(end(), *mime));
    settle();
    EXPECT_EQ(order(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ((std::vector<double>{a->sortOrder(), b->sortOrder(), c->sortOrder()}), sortOrders);
    EXPECT_FALSE(windowState->activeDropTarget());
    EXPECT_EQ(end()->height(), DropZone::kRestingHeight);
}

TEST_F(TodayDragDropTest, NoEndZoneWithoutActiveTasks)
{
    for (TaskItem *t : {a, b, c})
        t->setStatus(TaskStatus::closedToday);
    settle();
    EXPECT_FALSE(end());
    EXPECT_TRUE(pane->timelineTaskIDs().isEmpty());
    EXPECT_FALSE(before(a));
}
