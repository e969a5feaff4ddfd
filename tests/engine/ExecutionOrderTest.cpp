/*
 * Covers the ways to reorder the active tasks: moving the selected task, moving a given task, and
 * dropping one on a target. Each ends with positions renumbered from 0, but they differ in saving:
 * only moveTask leaves the context without pending changes. The tests tell them apart by the
 * resulting order, the attribute writes and hasChanges().
 */
#include "model/TextHelpers.h"
#include "support/EngineDayFixture.h"

using ExecutionOrderTest = EngineDayFixture;

TEST_F(ExecutionOrderTest, ToolbarMovesSwapAndRenumberOnlyWhatChanged)
{
    TaskItem *a = addTask(QStringLiteral("a"), 5, 0);
    TaskItem *b = addTask(QStringLiteral("b"), 5, 1);
    TaskItem *c = addTask(QStringLiteral("c"), 5, 7);
    // At -3 this task sorts ahead of "a", but it is completed and takes no part: "a" still counts
    // as the first and cannot move up.
    addTask(QStringLiteral("done"), 5, -3)->setStatus(TaskStatus::completed);
    EXPECT_FALSE(root->executionOrder().canMoveSelectedTask(1)); // nothing selected
    root->day().setSelectedTaskID(a->id());
    EXPECT_FALSE(root->executionOrder().canMoveSelectedTask(-1));
    EXPECT_TRUE(root->executionOrder().canMoveSelectedTask(1));

    // Collects one item per write of sortOrder, so its size tells how many tasks were really
    // renumbered.
    QList<Record *> written;
    auto connection = QObject::connect(&root->modelContext(), &ModelContext::attributeWritten,
                                       [&written](Record *r, int attribute) {
                                           if (attribute == TaskItem::Attr::sortOrder)
                                               written << r;
                                       });
    root->executionOrder().moveSelectedTask(1);
    EXPECT_EQ(titles(root->day().activeTasks()), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(written.size(), 3); // 1→0, 0→1, 7→2: every value changed
    written.clear();
    root->executionOrder().moveSelectedTask(-1);
    EXPECT_EQ(titles(root->day().activeTasks()), (QStringList{"a", "b", "c"}));
    // "c" already holds 2 from the first move, so only the swapped pair is written.
    EXPECT_EQ(written.size(), 2);
    QObject::disconnect(connection);
    EXPECT_TRUE(root->modelContext().hasChanges()); // no save of its own

    // moveTask writes every position and saves; the last cannot move further down.
    root->executionOrder().moveTask(c, 1);
    // The refused move does not save either: the changes left by the toolbar moves are still
    // pending.
    EXPECT_TRUE(root->modelContext().hasChanges());
    root->executionOrder().moveTask(c, -1);
    EXPECT_EQ(titles(root->day().activeTasks()), (QStringList{"a", "c", "b"}));
    // The selection was on "a"; moving a task this way also selects it.
    EXPECT_EQ(root->day().selectedTaskID(), c->id());
    EXPECT_FALSE(root->modelContext().hasChanges());
    (void)b;
}

TEST_F(ExecutionOrderTest, DropsReorderAsTheTargetSays)
{
    const struct
    {
        const char *name;
        int dragged; // index among a, b, c; -1 for a text that is no UUID
        int before;  // index to drop in front of; -1 for the end zone
        const char *order;
        bool changed;
    } cases[] = {
        {"first before third", 0, 2, "b a c", true},  {"first to the end", 0, -1, "b c a", true},
        {"in front of itself", 1, 1, "a b c", false}, {"in front of its follower", 0, 1, "a b c", true},
        {"not a uuid", -1, 0, "a b c", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Iterates over a copy, since the records are removed from the list being read.
        for (TaskItem *t : std::vector<TaskItem *>(root->day().tasks.records()))
            root->modelContext().remove(t);
        std::vector<TaskItem *> tasks{addTask(QStringLiteral("a"), 5, 0), addTask(QStringLiteral("b"), 5, 1),
                                      addTask(QStringLiteral("c"), 5, 2)};
        // Saving first clears the pending changes from the setup, so that hasChanges() below
        // reports on the drop alone.
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("x")));
        const TaskDropTarget target = c.before < 0 ? TaskDropTarget::end()
                                                   : TaskDropTarget::before(tasks[size_t(c.before)]->id());
        presentation.setActiveDropTarget(target);
        clock.advanceSeconds(1);
        root->executionOrder().reorder(
            c.dragged < 0 ? QStringLiteral("not-a-uuid") : uuidText(tasks[size_t(c.dragged)]->id()), target);
        EXPECT_EQ(titles(root->day().activeTasks()).join(u' '), QLatin1String(c.order));
        EXPECT_EQ(root->modelContext().hasChanges(), c.changed);
        // An accepted drop clears the highlighted target, even when the order comes out the same,
        // as with "a" dropped in front of "b". A drop on itself or a text that is no UUID leaves
        // it in place.
        EXPECT_EQ(presentation.dropTarget.has_value(), !c.changed);
        if (c.changed) {
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(root->day().activeTasks()[i]->sortOrder(), double(i));
        }
    }
}
