// The values a planning session keeps: the snapshot, the restore of a backlog item, and the rule
// that settles an interrupted session's backlog moves.

#include "planning/PlanningBacklogReconciliation.h"
#include "planning/PlanningSessionSnapshot.h"

#include "model/Clock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

// GCC 12 takes an empty optional<QString> moved into a record's setter for uninitialised storage
// once the setter is inlined; it is not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

const QDateTime kMorning = zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0);

// The status is given as text, so that a test can store one the enum does not have.
std::unique_ptr<TaskItem> task(const QString &title, const QString &statusRaw, double sortOrder)
{
    auto t = std::make_unique<TaskItem>(title, 30, kMorning, TaskSource::planned, sortOrder);
    t->setStatusRaw(statusRaw);
    return t;
}

// The project id is new on each call, so two items never share one; the note and the 20 minutes
// are the same for all.
std::unique_ptr<BacklogItem> item(const QString &title, const QString &firstAction, const QList<QUuid> &tags)
{
    return std::make_unique<BacklogItem>(title, QStringLiteral("メモ"), firstAction, 20, QUuid::createUuid(), tags);
}

} // namespace

TEST(PlanningSessionSnapshot, KeepsWhatASessionCanChangeAsStored)
{
    // Must stand before the items are made: they take their creation and update times from the
    // clock, and the snapshot is expected to hold kMorning for both.
    FixedClock clock(kMorning);
    // A status no enum value stands for. The snapshot must keep the text itself, because going
    // through the enum would lose it and a restore would write something else.
    auto odd = task(QStringLiteral("資料"), QStringLiteral("someday"), 2.5);
    // Ten minutes before the clock's time, to show that the snapshot copies the record's own
    // stamp.
    odd->setUpdatedAt(kMorning.addSecs(-600));
    auto deleted = task(QStringLiteral("消した"), QStringLiteral("planned"), 1);
    deleted->softDelete(kMorning);
    RoutineItem routine(QStringLiteral("日報"), 15, RecurrenceType::daily, 2);
    auto plain = item(QStringLiteral("読書"), QString(), {});
    // An unset tag list is not the same as an empty one, and the snapshot has to keep the two
    // apart.
    plain->setTagIDsRaw(std::nullopt);
    // The spaces round the first action are gone by the time it reaches the snapshot, which is
    // expected to hold the bare text.
    auto full = item(QStringLiteral("整理"), QStringLiteral(" 棚を見る "), {QUuid::createUuid()});

    const PlanningSessionSnapshot snapshot({odd.get(), deleted.get()}, {&routine}, {plain.get(), full.get()});

    ASSERT_EQ(snapshot.tasks.size(), 2u);
    EXPECT_EQ(snapshot.tasks.value(odd->id()),
              (PlanningSessionSnapshot::TaskState{QStringLiteral("資料"), 30, QStringLiteral("someday"), 2.5,
                                                  kMorning.addSecs(-600)}));
    // A soft-deleted task is copied like the others; the snapshot does not filter its input.
    EXPECT_EQ(snapshot.tasks.value(deleted->id()).title, QStringLiteral("消した"));
    EXPECT_EQ(snapshot.routines.value(routine.id()), (PlanningSessionSnapshot::RoutineState{15, routine.updatedAt()}));
    const auto p = snapshot.backlog.value(plain->id());
    EXPECT_EQ(p.firstAction, QString());
    EXPECT_FALSE(p.tagIDsRaw.has_value());
    EXPECT_EQ(snapshot.backlog.value(full->id()),
              (PlanningSessionSnapshot::BacklogState{QStringLiteral("整理"), QStringLiteral("メモ"),
                                                     QStringLiteral("棚を見る"), 20, full->projectId(),
                                                     full->tagIDsRaw(), kMorning, kMorning}));
}

TEST(PlanningSessionSnapshot, EmptyListsAndSharedIds)
{
    const PlanningSessionSnapshot empty({}, {}, {});
    EXPECT_TRUE(empty.tasks.empty() && empty.routines.empty() && empty.backlog.empty());

    // The store does not forbid two records with one id: the snapshot still builds, one entry each.
    auto first = task(QStringLiteral("一つ目"), QStringLiteral("planned"), 0);
    auto second = task(QStringLiteral("二つ目"), QStringLiteral("running"), 1);
    // With one id for both records, the one that comes first in the list wins, here and for the
    // backlog items below.
    second->setId(first->id());
    auto a = item(QStringLiteral("A"), QString(), {});
    auto b = item(QStringLiteral("B"), QString(), {});
    b->setId(a->id());
    const PlanningSessionSnapshot shared({first.get(), second.get()}, {}, {a.get(), b.get()});
    ASSERT_EQ(shared.tasks.size(), 1u);
    EXPECT_EQ(shared.tasks.value(first->id()).title, QStringLiteral("一つ目"));
    ASSERT_EQ(shared.backlog.size(), 1u);
    EXPECT_EQ(shared.backlog.value(a->id()).title, QStringLiteral("A"));
}

TEST(PlanningSessionSnapshot, RestoreGivesTheItemExactlyItsSavedValues)
{
    struct Case
    {
        const char *name;
        const char *firstAction;
        bool tags;
        bool project;
    };
    for (const Case &c :
         {Case{"bare", "", false, false}, Case{"full", "電話する", true, true}, Case{"tags only", "", true, false}}) {
        // Made anew for each case, because the body moves the time on by 600 seconds.
        FixedClock clock(kMorning);
        auto original = item(QStringLiteral("元"), QString::fromUtf8(c.firstAction),
                             c.tags ? QList<QUuid>{QUuid::createUuid(), QUuid::createUuid()} : QList<QUuid>{});
        // A bare item has its tags and project unset, not empty, so the restore has to put back
        // the absence of a value.
        if (!c.tags)
            original->setTagIDsRaw(std::nullopt);
        if (!c.project)
            original->setProjectId(std::nullopt);
        original->setUpdatedAt(kMorning.addSecs(-3600));
        const PlanningSessionSnapshot saved({}, {}, {original.get()});
        const PlanningSessionSnapshot::BacklogState state = saved.backlog.value(original->id());

        // Everything changes in the session; the clock moves so the first action's setter stamps a
        // later time on its way.
        original->setTitle(QStringLiteral("変更"));
        original->setNote(QStringLiteral("別"));
        original->setFirstAction(QStringLiteral("別の一歩"));
        original->setEstimatedMinutes(90);
        original->setProjectId(QUuid::createUuid());
        // An empty text still counts as a value. In the bare case the check on tagIDsRaw() passes
        // only if the restore unsets it again.
        original->setTagIDsRaw(QStringLiteral(""));
        original->setCreatedAt(kMorning.addDays(3));
        clock.advanceSeconds(600);
        original->setUpdatedAt(clock.current());

        // The update time has to be written after the first action, whose setter stamps the
        // clock's time. The other way round the item would end at 09:10 and not at its saved
        // 08:00.
        state.restore(*original);
        // A second snapshot of the restored item compares all the fields of its state in one step.
        const PlanningSessionSnapshot after({}, {}, {original.get()});
        EXPECT_EQ(after.backlog.value(original->id()), state) << c.name;
        EXPECT_EQ(original->updatedAt(), kMorning.addSecs(-3600)) << c.name;
        // An item without a first action must go back to having none stored, not to an empty text.
        EXPECT_EQ(original->firstActionStorage().has_value(), c.firstAction[0] != 0) << c.name;
        EXPECT_EQ(original->tagIDsRaw().has_value(), c.tags) << c.name;
    }
}

TEST(PlanningBacklogReconciliation, SortsLinkedTasksByWhetherTheirItemIsStillStored)
{
    const QUuid stored = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    auto unlinked = task(QStringLiteral("なし"), QStringLiteral("planned"), 0);
    auto pending = task(QStringLiteral("未確定"), QStringLiteral("planned"), 1);
    pending->setPlanningBacklogSourceId(stored);
    // A second task linked to the same item, and a completed one: neither spares it from deletion,
    // since the item is still in the backlog and can be taken again.
    auto samePending = task(QStringLiteral("同じ元"), QStringLiteral("completed"), 2);
    samePending->setPlanningBacklogSourceId(stored);
    auto deletedPending = task(QStringLiteral("削除済み"), QStringLiteral("planned"), 3);
    deletedPending->setPlanningBacklogSourceId(stored);
    // Soft deletion does not hide a linked task from the plan; it is listed for deletion with the
    // others.
    deletedPending->softDelete(kMorning);
    auto committed = task(QStringLiteral("確定済み"), QStringLiteral("paused"), 4);
    // Its item has left the backlog, as after a commit. The task is then the one remaining copy of
    // the work and is released, which means it stays and loses its link.
    committed->setPlanningBacklogSourceId(gone);

    using Ids = std::unordered_set<QUuid, UuidHash>;
    struct Case
    {
        const char *name;
        std::vector<TaskItem *> tasks;
        Ids backlog;
        Ids toDelete;
        Ids toRelease;
    };
    // The link and the stored items decide alone. The pending task is to be deleted while its item
    // is stored, and in the last row, with an empty backlog, the same task is to be released.
    const std::vector<Case> cases{
        {"nothing", {}, {stored}, {}, {}},
        {"no links", {unlinked.get()}, {stored}, {}, {}},
        {"all kinds",
         {unlinked.get(), pending.get(), samePending.get(), deletedPending.get(), committed.get()},
         {stored},
         {pending->id(), samePending->id(), deletedPending->id()},
         {committed->id()}},
        {"every item gone", {pending.get(), committed.get()}, {}, {}, {pending->id(), committed->id()}},
    };
    for (const Case &c : cases) {
        const auto plan = PlanningBacklogReconciliation::plan(c.tasks, c.backlog);
        EXPECT_EQ(plan.taskIDsToDelete, c.toDelete) << c.name;
        EXPECT_EQ(plan.taskIDsToRelease, c.toRelease) << c.name;
    }
}
