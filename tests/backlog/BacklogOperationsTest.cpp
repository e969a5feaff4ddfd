/*
 * Runs the backlog's operations (create, move to today or tomorrow, delete, field edits) on the
 * engine that EngineFixture sets up and checks what they leave behind. The usual path is to insert
 * items straight into the model context, call one operation, then reopen() and read the records
 * again, so that the checks see what was saved. Pointers taken before a reopen() are not used
 * after it; an id that is needed later is copied first. The window state shows the other half of
 * the result: the toast, the save alert, the sidebar page.
 */
#include "backlog/BacklogOperations.h"
#include "model/DateHelpers.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Adds to the engine fixture what these tests share: short ways to reach the operations, to put
// items in the backlog and to make saves fail.
class BacklogOperationsTest : public EngineFixture
{
public:
    // Goes through root on each call, so no reference is held across a reopen().
    BacklogOperations &ops() { return root->backlog(); }

    BacklogItem *addItem(const QString &title)
    {
        // Bypasses createBacklogItem(), so the title is stored untrimmed and nothing is saved: a
        // test that needs the item in the store calls save() itself. The context takes ownership
        // and the returned pointer only borrows.
        return root->modelContext().insert(
            std::make_unique<BacklogItem>(title, QString(), QString(), 25, std::nullopt, QList<QUuid>()));
    }

    // Gives the first match in the order of the records, or null when no item has the title.
    // Titles may repeat, so this fits only tests where the title is unique.
    BacklogItem *itemNamed(const QString &title)
    {
        for (BacklogItem *item : root->day().backlogItems.records()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    void failSaves()
    {
        // The function hands back an error text each time it is asked, so saves go on failing
        // until other faults are set. The text turns up again as the last line of the alert.
        root->modelContext().setFaults(
            StoreFaults{{}, [] { return std::optional<QString>(QStringLiteral("disk full")); }});
    }
};

TEST_F(BacklogOperationsTest, CreateStoresTrimmedTitlesAndIgnoresBlankOnes)
{
    const struct
    {
        QString typed;
        // No value means that nothing may be stored for what was typed.
        std::optional<QString> stored;
    } cases[] = {
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("  \n\t "), std::nullopt},
        {QStringLiteral("  牛乳を買う\n"), QStringLiteral("牛乳を買う")},
        {QStringLiteral("資料 を 読む"), QStringLiteral("資料 を 読む")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(c.typed));
        ops().createBacklogItem(c.typed);
        // Nothing pending means the operation saved (or had nothing to save).
        EXPECT_FALSE(root->modelContext().hasChanges());
        // Reading after a reopen shows what reached the store; the object in memory would look
        // right even without a save.
        reopen();
        ASSERT_EQ(root->day().backlogItems.records().size(), c.stored ? 1u : 0u);
        // A blank title left no record, so there is nothing further to read or to remove.
        if (!c.stored)
            continue;
        const BacklogItem *item = root->day().backlogItems.records().front();
        EXPECT_EQ(s(item->title()), s(*c.stored));
        EXPECT_EQ(item->estimatedMinutes(), 25);
        EXPECT_EQ(item->note(), QString());
        EXPECT_FALSE(item->firstActionStorage().has_value());
        EXPECT_FALSE(item->projectId().has_value());
        EXPECT_TRUE(item->tagIDs().isEmpty());
        // The clock has not been advanced since the create, so both stamps can be compared
        // exactly.
        EXPECT_EQ(item->createdAt(), clock.current());
        EXPECT_EQ(item->updatedAt(), clock.current());
        // Emptied and saved again, because the next case counts the records from zero.
        root->modelContext().remove(root->day().backlogItems.records().front());
        root->modelContext().save();
    }
}

TEST_F(BacklogOperationsTest, CreateAllowsDuplicatesAndPutsTheNewestFirst)
{
    ops().createBacklogItem(QStringLiteral("牛乳"));
    // The minute between the creates gives each item its own creation time, so newest first is a
    // definite order even for two items of the same title.
    clock.advanceSeconds(60);
    ops().createBacklogItem(QStringLiteral("牛乳"));
    clock.advanceSeconds(60);
    ops().createBacklogItem(QStringLiteral("卵"));
    // Creating an item is silent, unlike the moves, which show a toast.
    EXPECT_FALSE(windowState->feedbackMessage().has_value());
    reopen();
    ASSERT_EQ(root->day().backlogItems.records().size(), 3u);
    EXPECT_EQ(s(root->day().backlogItems.records()[0]->title()), "卵");
    EXPECT_EQ(s(root->day().backlogItems.records()[1]->title()), "牛乳");
    EXPECT_EQ(s(root->day().backlogItems.records()[2]->title()), "牛乳");
}

TEST_F(BacklogOperationsTest, MovesMakeATaskOfTheDayAndLeaveTheBacklog)
{
    const struct
    {
        const char *name;
        bool today;
        // Sort orders of the target day's tasks; the deleted one does not count.
        std::vector<double> live;
        std::optional<double> deleted;
        // One more than the highest order among the day's live tasks, or 0 when it has none. With
        // live orders 0 and 4 the new task gets 5; counting the tasks would give 2, the deleted 9
        // would give 10 and the other day's 50 would give 51.
        double expectedSort;
    } cases[] = {
        {"today, after the live tasks", true, {0, 4}, 9, 5},
        {"today, empty day", true, {}, std::nullopt, 0},
        {"tomorrow, after the live tasks", false, {2}, 7, 3},
        {"tomorrow, empty day", false, {}, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        // Walks a copy of the pointers, so the loop does not depend on the record list staying as
        // it is while remove() runs.
        for (TaskItem *task : std::vector<TaskItem *>(root->day().tasks.records()))
            root->modelContext().remove(task);
        for (BacklogItem *item : std::vector<BacklogItem *>(root->day().backlogItems.records()))
            root->modelContext().remove(item);
        const QDateTime day = c.today ? root->day().now() : addingDays(root->day().now(), 1);
        for (double order : c.live)
            addTask(QStringLiteral("既存"), 10, order, day);
        if (c.deleted)
            addTask(QStringLiteral("削除済み"), 10, *c.deleted, day)->softDelete(root->day().now());
        // Another day's higher order is not counted either.
        addTask(QStringLiteral("別の日"), 10, 50, addingDays(root->day().now(), 3));
        BacklogItem *item = addItem(QStringLiteral("牛乳"));
        addItem(QStringLiteral("卵"));
        ASSERT_TRUE(root->modelContext().save());
        // Starting on the backlog page makes the switch to today visible, and equally the absence
        // of one for tomorrow.
        windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
        const std::optional<QUuid> selectionBefore = root->day().selectedTaskID();

        if (c.today)
            ops().moveToToday(item);
        else
            ops().moveToTomorrow(item);

        EXPECT_FALSE(windowState->persistenceErrorMessage().has_value());
        EXPECT_EQ(s(windowState->feedbackMessage().value_or(QString())),
                  c.today ? "「牛乳」を今日へ移しました" : "「牛乳」を明日へ移しました");
        const TaskItem *made = taskNamed(QStringLiteral("牛乳"));
        ASSERT_TRUE(made);
        // Only a move to today follows the task: the sidebar changes page and the new task is
        // selected. A move to tomorrow leaves the user in the backlog with the selection as it
        // was.
        if (c.today) {
            EXPECT_EQ(windowState->selectedSidebarItem(), TodaySidebarItem::today);
            EXPECT_EQ(root->day().selectedTaskID(), made->id());
        } else {
            EXPECT_EQ(windowState->selectedSidebarItem(), TodaySidebarItem::backlog);
            EXPECT_EQ(root->day().selectedTaskID(), selectionBefore);
        }
        // Copied now, since the task is looked up anew after the reopen and must turn out to be
        // the same one.
        const QUuid madeID = made->id();
        reopen();
        const TaskItem *task = taskNamed(QStringLiteral("牛乳"));
        ASSERT_TRUE(task);
        EXPECT_EQ(task->id(), madeID);
        // Compares the full date and time: the task is planned for the moment of the move, or for
        // that time one day later.
        EXPECT_EQ(task->plannedDate(), day);
        EXPECT_EQ(task->sortOrder(), c.expectedSort);
        EXPECT_EQ(task->status(), TaskStatus::planned);
        EXPECT_EQ(task->source(), TaskSource::planned);
        // The moved item is gone and its neighbour is still there.
        ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
        EXPECT_EQ(s(root->day().backlogItems.records().front()->title()), "卵");
    }
}

TEST_F(BacklogOperationsTest, MoveCopiesTheFieldsUnchangedEvenWhenTheyPointNowhere)
{
    // Neither id belongs to a stored project or tag. The move has to carry them over as they are
    // instead of dropping what it cannot resolve.
    const QUuid goneProject = QUuid::createUuid();
    const QUuid goneTag = QUuid::createUuid();
    const struct
    {
        const char *name;
        QString note;
        QString firstAction;
        OptionalUuid projectId;
        // Kept as raw text, because the parsed list could not tell a missing value from an empty
        // one.
        OptionalText tagIDsRaw;
    } cases[] = {
        {"dangling ids", QStringLiteral("メモ\n二行目"), QStringLiteral("ファイルを開く"), goneProject,
         uuidText(goneTag) + u',' + uuidText(QUuid::createUuid())},
        {"nothing stored", QString(), QString(), std::nullopt, std::nullopt},
        {"empty tag list", QStringLiteral("メモ"), QString(), std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BacklogItem *item = addItem(QStringLiteral("写す"));
        item->setNote(c.note);
        // An empty text in the table stands for no first action stored at all.
        item->setFirstActionStorage(c.firstAction.isEmpty() ? OptionalText() : OptionalText(c.firstAction));
        item->setProjectId(c.projectId);
        item->setTagIDsRaw(c.tagIDsRaw);
        item->setEstimatedMinutes(40);
        ops().moveToTomorrow(item);
        reopen();
        TaskItem *task = taskNamed(QStringLiteral("写す"));
        ASSERT_TRUE(task);
        EXPECT_EQ(task->estimatedMinutes(), 40);
        EXPECT_EQ(s(task->noteStorage().value_or(QString())), s(c.note));
        // The item's note is a plain text and the task's is optional, so an empty note has to
        // arrive as no value.
        EXPECT_EQ(task->noteStorage().has_value(), !c.note.isEmpty());
        EXPECT_EQ(s(task->firstActionStorage().value_or(QString())), s(c.firstAction));
        EXPECT_EQ(task->projectId(), c.projectId);
        EXPECT_EQ(task->tagIDsRaw(), c.tagIDsRaw);
        // Each case uses the same title, so the task must go before taskNamed() is asked for the
        // next one.
        root->modelContext().remove(task);
        root->modelContext().save();
    }
}

// Across the switch to summer time the task keeps the wall-clock time of the move.
class BacklogDaylightSavingTest : public BacklogOperationsTest
{
public:
    // Being a member, the calendar is in place before SetUp() runs and stays until the fixture is
    // destroyed.
    ScopedUserCalendar berlin{"Europe/Berlin", 2};

    void SetUp() override
    {
        // Set before the base SetUp(), so that whatever it builds already starts on the day before
        // the clocks go forward.
        clock.set(zonedTime("Europe/Berlin", 2026, 3, 28, 10, 30));
        BacklogOperationsTest::SetUp();
    }
};

TEST_F(BacklogDaylightSavingTest, TomorrowKeepsTheTimeOfDayAndItsDaysOrder)
{
    const QDateTime tomorrow = zonedTime("Europe/Berlin", 2026, 3, 29, 10, 30);
    // Late on the short day, and early on the day after it: only the first counts.
    addTask(QStringLiteral("夜"), 10, 6, zonedTime("Europe/Berlin", 2026, 3, 29, 23, 30));
    // The 29th has only 23 hours. A day reckoned as 24 hours from its midnight would reach 01:00
    // on the 30th, take in this task at 00:30 and give the moved one order 21.
    addTask(QStringLiteral("翌朝"), 10, 20, zonedTime("Europe/Berlin", 2026, 3, 30, 0, 30));
    ops().moveToTomorrow(addItem(QStringLiteral("牛乳")));
    reopen();
    const TaskItem *task = taskNamed(QStringLiteral("牛乳"));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->plannedDate(), tomorrow);
    // From 10:30 winter time to 10:30 summer time is 23 hours; the sign is negative because the
    // count runs from the planned date back to now.
    EXPECT_EQ(task->plannedDate().secsTo(root->day().now()), -23 * 3600);
    // One after the order 6 of the task at 23:30.
    EXPECT_EQ(task->sortOrder(), 7);
}

TEST_F(BacklogOperationsTest, AFailedSaveShowsTheAlertAndNoToastButTheMoveStands)
{
    BacklogItem *item = addItem(QStringLiteral("牛乳"));
    // Saved while saving still works, so that the failure below belongs to the move alone.
    ASSERT_TRUE(root->modelContext().save());
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
    failSaves();
    ops().moveToToday(item);
    EXPECT_EQ(s(windowState->persistenceErrorMessage().value_or(QString())),
              "バックログから今日へ移動を保存できませんでした。\ndisk full");
    EXPECT_FALSE(windowState->feedbackMessage().has_value());
    const TaskItem *task = taskNamed(QStringLiteral("牛乳"));
    ASSERT_TRUE(task);
    // A failed save does not undo the move in memory: the item has left the backlog, and the task
    // exists and is selected.
    EXPECT_TRUE(root->day().backlogItems.records().empty());
    EXPECT_EQ(windowState->selectedSidebarItem(), TodaySidebarItem::today);
    EXPECT_EQ(root->day().selectedTaskID(), task->id());

    // These run in order and build on each other: the item that "create" adds stays in memory
    // although its save fails, and "tomorrow" then finds it by its title.
    const struct
    {
        const char *name;
        std::function<void()> run;
        const char *label;
    } others[] = {
        {"create", [this] { ops().createBacklogItem(QStringLiteral("卵")); }, "バックログの追加"},
        {"tomorrow", [this] { ops().moveToTomorrow(itemNamed(QStringLiteral("卵"))); }, "バックログから明日へ移動"},
        {"delete", [this] { ops().deleteBacklogItem(addItem(QStringLiteral("パン"))); }, "バックログの削除"},
    };
    for (const auto &o : others) {
        SCOPED_TRACE(o.name);
        // Cleared before each operation, so that an alert left by the one before cannot pass for
        // its own.
        windowState->setPersistenceErrorMessage(std::nullopt);
        o.run();
        EXPECT_EQ(s(windowState->persistenceErrorMessage().value_or(QString())),
                  std::string(o.label) + "を保存できませんでした。\ndisk full");
        EXPECT_FALSE(windowState->feedbackMessage().has_value());
    }
}

TEST_F(BacklogOperationsTest, DeleteRemovesOnlyThatItemSilently)
{
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    addItem(QStringLiteral("卵"));
    // A task with the same title as the item to be deleted; a deletion that went by title could
    // take it too.
    TaskItem *earlier = addTask(QStringLiteral("牛乳"), 25, 0);
    ASSERT_TRUE(root->modelContext().save());
    ops().deleteBacklogItem(milk);
    ops().deleteBacklogItem(milk); // a second call on the gone item changes nothing
    EXPECT_FALSE(windowState->feedbackMessage().has_value());
    EXPECT_FALSE(windowState->persistenceErrorMessage().has_value());
    const QUuid earlierID = earlier->id();
    reopen();
    ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
    EXPECT_EQ(s(root->day().backlogItems.records().front()->title()), "卵");
    ASSERT_TRUE(taskNamed(QStringLiteral("牛乳")));
    EXPECT_EQ(taskNamed(QStringLiteral("牛乳"))->id(), earlierID);
}

TEST_F(BacklogOperationsTest, MovingAnItemAlreadyGoneMakesNoSecondTask)
{
    BacklogItem *item = addItem(QStringLiteral("牛乳"));
    ops().moveToTomorrow(item);
    ops().moveToTomorrow(item);
    ops().moveToToday(item);
    // Counts over all tasks, whatever their day, since the three calls aim at both tomorrow and
    // today. Only the first may make a task.
    int count = 0;
    for (const TaskItem *task : root->day().tasks.records())
        count += task->title() == QStringLiteral("牛乳");
    EXPECT_EQ(count, 1);
}

// The row's and the inspector's edits: written at once, stamped unless they are the title or a
// number still being typed, and left to the autosave.
TEST_F(BacklogOperationsTest, FieldEditsWriteTheItemStampAsTheyShouldAndLeaveTheSave)
{
    BacklogItem *item = addItem(QStringLiteral("牛乳"));
    auto *project = root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("家事")));
    auto *tag = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("急ぎ")));
    const QUuid dangling = QUuid::createUuid();
    // An id that matches no tag, there to show that the toggles below leave it alone.
    item->setTagIDsRaw(formatTagList({dangling}));
    ASSERT_TRUE(root->modelContext().save());
    // The edits share one item and run in order, so each starts from what the last one left. The
    // typed 0 is kept as it is, the submit that follows reads that 0 and raises it to 1, and a
    // restored -3 is written unchanged.
    const struct
    {
        const char *edit;
        std::function<void()> act;
        std::function<bool()> written;
        // Whether the edit must set updatedAt to the current time; if not, the old stamp has to
        // stay.
        bool stamps;
    } edits[] = {
        {"title", [&] { ops().setTitle(*item, QStringLiteral(" 牛乳と卵")); },
         [&] { return item->title() == QStringLiteral(" 牛乳と卵"); }, false},
        {"estimate typed", [&] { ops().setEstimate(*item, 0, EstimateEntry::typed); },
         [&] { return item->estimatedMinutes() == 0; }, false},
        {"estimate submitted", [&] { ops().setEstimate(*item, item->estimatedMinutes()); },
         [&] { return item->estimatedMinutes() == 1; }, true},
        {"estimate restored", [&] { ops().setEstimate(*item, -3, EstimateEntry::restored); },
         [&] { return item->estimatedMinutes() == -3; }, true},
        {"estimate submitted again", [&] { ops().setEstimate(*item, 40, EstimateEntry::submitted); },
         [&] { return item->estimatedMinutes() == 40; }, true},
        {"first action", [&] { ops().setFirstAction(*item, QStringLiteral("  店へ ")); },
         [&] { return item->firstActionStorage() == QStringLiteral("店へ"); }, true},
        {"blank first action", [&] { ops().setFirstAction(*item, QStringLiteral("   ")); },
         [&] { return !item->firstActionStorage().has_value(); }, true},
        {"note", [&] { ops().setNote(*item, QStringLiteral(" 二本 ")); },
         [&] { return item->note() == QStringLiteral(" 二本 "); }, true},
        {"project", [&] { ops().setProject(*item, project->id()); }, [&] { return item->projectId() == project->id(); },
         true},
        {"no project", [&] { ops().setProject(*item, std::nullopt); }, [&] { return !item->projectId(); }, true},
        {"tag on", [&] { ops().toggleTag(*item, tag->id()); },
         [&] {
             // The tag joins the end of the list and the unmatched id keeps its place before it.
             return item->tagIDs() == QList<QUuid>{dangling, tag->id()};
         },
         true},
        {"tag off", [&] { ops().toggleTag(*item, tag->id()); },
         [&] { return item->tagIDs() == QList<QUuid>{dangling}; }, true},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.edit);
        // Without this step a new stamp could equal the old one, and the check could not tell
        // whether the edit stamped.
        clock.advanceSeconds(60);
        const QDateTime before = item->updatedAt();
        e.act();
        EXPECT_TRUE(e.written());
        EXPECT_EQ(item->updatedAt(), e.stamps ? clock.current() : before);
        // An edit that saved by itself would leave nothing pending here.
        EXPECT_TRUE(root->modelContext().hasChanges());
        EXPECT_FALSE(windowState->feedbackMessage().has_value());
    }
}

} // namespace
