// The planning sheet's edits of today's list: estimates, reordering with its breadcrumb, learned
// estimates, and taking a backlog item into the plan.

#include "planning/PlanningEdits.h"
#include "planning/PlanningSession.h"
#include "platform/CrashReporter.h"
#include "support/EngineFixture.h"

namespace {

class PlanningEditsTest : public EngineFixture
{
protected:
    PlanningEdits &edits() { return root->planningEdits(); }

    // A review dated today with its closing time set is what makes the day count as closed. It is
    // inserted but not saved, so the closing holds for the open context.
    void closeToday()
    {
        auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
        review->setClosedAt(clock.current());
        root->modelContext().insert(std::move(review));
    }
    // Titles run A, B, C by index, so that a resulting order can be compared as one string such as
    // "BCA".
    std::vector<TaskItem *> addTasks(const std::vector<double> &sortOrders)
    {
        std::vector<TaskItem *> out;
        for (size_t i = 0; i < sortOrders.size(); ++i)
            out.push_back(addTask(QString(QChar(u'A' + int(i))), 30, sortOrders[i]));
        return out;
    }
    // A failed ASSERT leaves this helper and not the test that called it; the test goes on with
    // the failure recorded.
    void save() { ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備"))); }
};

// A started reporter with its folder of its own: the reorder breadcrumbs are read from its ring.
struct ScopedReporter
{
    // Declared before the reporter, since members are built in order and destroyed in reverse: the
    // folder exists before the reporter gets its path and outlives it.
    QTemporaryDir folder;
    CrashReporter reporter{folder.path()};
    ScopedReporter()
    {
        CrashReporterOptions options;
        configureCrashReporting(options);
        // Cleared after configureCrashReporting() has filled the options, so that nothing it set
        // there remains.
        options.dsn.clear();
        options.enableAppHangTracking = false;
        EXPECT_TRUE(reporter.start(options));
    }
    QStringList reorderMessages() const
    {
        QStringList out;
        for (const ReportBreadcrumb &b : reporter.breadcrumbs()) {
            // The empty data is part of the check: a reorder breadcrumb carrying any extra data is
            // left out here and the expected message is then not found.
            if (b.category == u"task.reorder" && b.level == ReportLevel::Info && b.data.isEmpty())
                out << b.message;
        }
        return out;
    }
};

} // namespace

TEST_F(PlanningEditsTest, AnEstimateIsAtLeastOneMinuteAndWaitsForTheSessionsSave)
{
    TaskItem *task = addTask(QStringLiteral("資料"), 30, 0);
    save();
    // The second pair stores 1 over the 1 left by the first, and the update time must move all the
    // same. The ten seconds before each edit give every pass a time of its own.
    for (const auto &[typed, stored] : {std::pair<qint64, qint64>{0, 1}, {-5, 1}, {45, 45}}) {
        clock.advanceSeconds(10);
        edits().updateEstimate(task, typed);
        EXPECT_EQ(task->estimatedMinutes(), stored) << typed;
        EXPECT_EQ(task->updatedAt(), clock.current());
    }
    // The store still has the 30 saved before the loop, since the 45 in memory was never written.
    reopen();
    EXPECT_EQ(taskNamed(QStringLiteral("資料"))->estimatedMinutes(), 30);
}

TEST_F(PlanningEditsTest, MovesFollowTheListMoveRuleAndRenumberOnlyWhatChanged)
{
    struct Case
    {
        const char *name;
        std::vector<double> sortOrders;
        std::set<qsizetype> from;
        qsizetype to;
        const char *order;
        const char *message;
    };
    // The target index counts places before the moved tasks are taken out. Moving {1} to 3 in
    // ABCDE takes out B and puts it back before D, giving ACBDE. Places are then numbered from 0,
    // so with {0, 3.01, 1000} the order stays ABC but two tasks get new numbers, hence 2/3.
    const std::vector<Case> cases{
        {"first to the end", {0, 1, 2}, {0}, 3, "BCA", "タスク並び替え: 3/3件を更新"},
        {"onto its own place", {0, 1, 2}, {1}, 1, "ABC", "タスク並び替え: 0/3件を更新"},
        {"one place down (index + 2)", {0, 1, 2, 3, 4}, {1}, 3, "ACBDE", "タスク並び替え: 2/5件を更新"},
        {"one place up", {0, 1, 2, 3, 4}, {3}, 2, "ABDCE", "タスク並び替え: 2/5件を更新"},
        {"gaps and fractions", {0, 3.01, 1000}, {2}, 3, "ABC", "タスク並び替え: 2/3件を更新"},
        {"two at once, kept in order", {0, 1, 2, 3}, {0, 2}, 4, "BDAC", "タスク並び替え: 4/4件を更新"},
        {"three of five", {0, 1, 2, 3, 4}, {0}, 3, "BCADE", "タスク並び替え: 3/5件を更新"},
    };
    ScopedReporter reporter;
    for (const Case &c : cases) {
        reopen(); // a fresh day for each case
        const std::vector<TaskItem *> tasks = addTasks(c.sortOrders);
        // One minute back, so that an untouched task can be told from one stamped by the move.
        const QDateTime earlier = clock.current().addSecs(-60);
        for (TaskItem *t : tasks)
            t->setUpdatedAt(earlier);
        clock.advanceSeconds(1);
        edits().movePlanTasks(c.from, c.to);

        QString order;
        const std::vector<TaskItem *> &active = root->day().activeTasks();
        for (size_t p = 0; p < active.size(); ++p) {
            order += active[p]->title();
            EXPECT_EQ(active[p]->sortOrder(), double(p)) << c.name;
        }
        EXPECT_EQ(order, QString::fromUtf8(c.order)) << c.name;
        for (size_t i = 0; i < tasks.size(); ++i) {
            // A task whose number came out the same must keep its old update time, even when its
            // neighbours moved.
            const bool moved = tasks[i]->sortOrder() != c.sortOrders[i];
            EXPECT_EQ(tasks[i]->updatedAt(), moved ? clock.current() : earlier) << c.name << " " << i;
        }
        // A move that changes nothing is recorded too, as 0/3.
        ASSERT_FALSE(reporter.reorderMessages().isEmpty());
        EXPECT_EQ(reporter.reorderMessages().last(), QString::fromUtf8(c.message)) << c.name;
    }

    // Once today is closed nothing moves and nothing is recorded.
    const qsizetype recorded = reporter.reorderMessages().size();
    // The last case left the order BCADE. Had the move of index 0 gone through, C would now be
    // first, so B in front shows that it was refused.
    closeToday();
    edits().movePlanTasks({0}, 5);
    EXPECT_EQ(reporter.reorderMessages().size(), recorded);
    EXPECT_EQ(root->day().activeTasks().front()->title(), QStringLiteral("B"));
}

TEST_F(PlanningEditsTest, ALearnedEstimateReachesOnlyTodaysUntouchedTasks)
{
    startDay();
    TaskItem *planned = addTask(QStringLiteral("未着手"), 30, 0);
    TaskItem *started = addTask(QStringLiteral("着手済み"), 30, 1);
    started->setHasStarted(true);
    TaskItem *completed = addTask(QStringLiteral("完了"), 30, 2);
    completed->setStatus(TaskStatus::completed);
    TaskItem *adjusted = addTask(QStringLiteral("明日へ"), 30, 3);
    adjusted->setStatus(TaskStatus::carriedOver);
    TaskItem *yesterday = addTask(QStringLiteral("昨日"), 30, 0, at(13, 9));
    save();

    failSaves(QStringLiteral("disk full")); // any save shows up as the alert
    // Each of the four fails one condition: started, completed, carried over, or planned for
    // another day. The unknown id below is refused in the same way.
    for (TaskItem *refused : {started, completed, adjusted, yesterday}) {
        EXPECT_FALSE(edits().applyTaskEstimate(refused->id(), 10)) << refused->title().toStdString();
        EXPECT_EQ(refused->estimatedMinutes(), 30) << refused->title().toStdString();
    }
    EXPECT_FALSE(edits().applyTaskEstimate(QUuid::createUuid(), 10));
    // With saves set to fail, a missing alert proves that none of the five refusals tried to save.
    EXPECT_EQ(windowState->persistenceErrorMessage(), std::nullopt);

    // A failed save is no refusal: the value stays in memory, the alert speaks, and the caller is
    // told that the estimate was written.
    EXPECT_TRUE(edits().applyTaskEstimate(planned->id(), 12));
    EXPECT_EQ(planned->estimatedMinutes(), 12);
    EXPECT_TRUE(windowState->persistenceErrorMessage());
    windowState->setPersistenceErrorMessage(std::nullopt);

    failSaves(std::nullopt);
    clock.advanceSeconds(30);
    // Zero is raised to one minute, as updateEstimate() does, and the call still reports success.
    EXPECT_TRUE(edits().applyTaskEstimate(planned->id(), 0));
    EXPECT_EQ(planned->estimatedMinutes(), 1);
    EXPECT_EQ(planned->updatedAt(), clock.current());
    reopen();
    EXPECT_EQ(taskNamed(QStringLiteral("未着手"))->estimatedMinutes(), 1); // saved

    closeToday();
    EXPECT_FALSE(edits().applyTaskEstimate(taskNamed(QStringLiteral("未着手"))->id(), 20));
    // updateEstimate() returns nothing, so its refusal on a closed day shows just in the value,
    // which stays 1 and does not become 20.
    edits().updateEstimate(taskNamed(QStringLiteral("未着手")), 20);
    EXPECT_EQ(taskNamed(QStringLiteral("未着手"))->estimatedMinutes(), 1);
}

TEST_F(PlanningEditsTest, ABacklogItemBecomesALinkedTaskOncePerSessionWhileTheSheetShows)
{
    // Sort order 4 with a single task tells the two ways of numbering apart: the new task must get
    // 5, one past the highest, and not 1, the number of tasks.
    addTask(QStringLiteral("既存"), 30, 4);
    const QUuid project = QUuid::createUuid();
    const QList<QUuid> tags{QUuid::createUuid()};
    BacklogItem *item = root->modelContext().insert(std::make_unique<BacklogItem>(
        QStringLiteral("整理"), QStringLiteral("机の上"), QStringLiteral("棚を見る"), 40, project, tags));

    edits().addBacklogItemToPlan(*item); // the sheet is closed
    EXPECT_EQ(root->day().tasks.records().size(), 1u);

    root->planningSession().presentPlanning();
    edits().addBacklogItemToPlan(*item);
    // The second call finds the item already pending and adds nothing, so the day holds two tasks
    // and not three.
    edits().addBacklogItemToPlan(*item);
    ASSERT_EQ(root->day().tasks.records().size(), 2u);
    TaskItem *task = taskNamed(QStringLiteral("整理"));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->planningBacklogSourceId(), item->id());
    EXPECT_EQ(task->source(), TaskSource::planned);
    EXPECT_EQ(task->status(), TaskStatus::planned);
    EXPECT_EQ(task->estimatedMinutes(), 40);
    EXPECT_EQ(task->note(), QStringLiteral("机の上"));
    EXPECT_EQ(task->firstAction(), QStringLiteral("棚を見る"));
    EXPECT_EQ(task->projectId(), project);
    EXPECT_EQ(task->tagIDs(), tags);
    EXPECT_EQ(task->sortOrder(), 5.0);
    EXPECT_EQ(task->plannedDate(), root->day().now());
    EXPECT_EQ(root->day().selectedTaskID(), task->id());
    // The item is noted as pending and stays in the backlog; it leaves when the session is
    // committed.
    EXPECT_EQ(root->planningSession().planningBacklogMoves().pendingItemIDs.count(item->id()), 1u);

    // Saved at once, the item still in the backlog.
    reopen();
    EXPECT_TRUE(taskNamed(QStringLiteral("整理")));
    EXPECT_EQ(root->day().backlogItems.records().size(), 1u);
}
