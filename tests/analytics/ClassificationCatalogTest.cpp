/*
 * Checks how projects and tags are created and deleted, and what a deletion does to the tasks,
 * routines and backlog items that name them. A test sets up records in the model context, calls
 * the catalog and, except where saving is made to fail, reopens the store so that the checks see
 * what was written. Ids rather than pointers are carried across a reopen, and the records are
 * looked up again. The fixture's clock is advanced by hand, so updatedAt shows whether a task was
 * touched.
 */
#include "analytics/ClassificationCatalog.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"
#include "support/UnreadableHistory.h"

namespace {

// The helpers go through `root` on every call and keep nothing, so they work the same after
// reopen(). Names come back in the order the collections hold them, which the expected lists rely
// on.
class CatalogTest : public EngineFixture
{
public:
    ClassificationCatalog &catalog() { return root->classificationCatalog(); }

    QStringList projectNames()
    {
        QStringList out;
        for (const ProjectItem *p : root->day().projects.records())
            out << p->name();
        return out;
    }
    QStringList tagNames()
    {
        QStringList out;
        for (const TagItem *t : root->day().tags.records())
            out << t->name();
        return out;
    }
    // Finds soft-deleted tasks as well. Gives null when no task has the id, so callers assert
    // before using the result.
    TaskItem *taskWithId(const QUuid &id)
    {
        for (TaskItem *t : root->modelContext().records<TaskItem>()) {
            if (t->id() == id)
                return t;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(CatalogTest, CreateTrimsAndRefusesBlankAndCaseDuplicateNames)
{
    // Inserted through the context, not the catalog, to have two names in place first: one of an
    // archived project, which still blocks a new one, and one with a composed accent.
    ProjectItem *archived = root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("Alpha")));
    archived->setIsArchived(true);
    root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("Caf\u00e9")));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));

    struct Case
    {
        const char *what;
        QString typed;
        bool created;
    };
    // The order of the rows matters: the first creates Beta, and the later "Beta" and " BETA" are
    // refused because of it. The accent row types E followed by a combining accent, which is the
    // same text as the stored é once composition and case are set aside.
    const std::vector<Case> cases = {
        {"surrounding blanks and a trailing line break", QStringLiteral("  Beta \n"), true},
        {"another case of an archived project's name", QStringLiteral("alpha"), false},
        {"the same name", QStringLiteral("Beta"), false},
        {"upper case", QStringLiteral(" BETA"), false},
        {"a decomposed accent", QStringLiteral("CAFE\u0301"), false},
        {"full-width letters are other letters", QStringLiteral("\uff22\uff45\uff54\uff41"), true},
        {"blanks and line breaks only", QStringLiteral(" \t\n\u3000"), false},
    };
    for (const Case &c : cases) {
        ProjectItem *project = catalog().createProject(c.typed);
        EXPECT_EQ(project != nullptr, c.created) << c.what;
        EXPECT_FALSE(root->modelContext().hasChanges()) << c.what; // saved at once, or nothing to save
    }
    // A tag may share a project's name: each catalog is compared only with itself.
    EXPECT_TRUE(catalog().createTag(QStringLiteral("alpha\n")));
    // Refused because of the tag made just before, whose line break was trimmed off, so that it is
    // stored as "alpha".
    EXPECT_FALSE(catalog().createTag(QStringLiteral("ALPHA")));

    reopen();
    // The two projects from the setup and the two accepted rows; Beta is stored without its
    // blanks.
    EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta", "Caf\u00e9", "\uff22\uff45\uff54\uff41"}));
    EXPECT_EQ(tagNames(), QStringList{"alpha"});
    for (const ProjectItem *p : root->day().projects.records()) {
        if (p->name() == u"Beta") {
            EXPECT_FALSE(p->isArchived());
            EXPECT_EQ(p->createdAt(), clock.current());
            EXPECT_EQ(p->updatedAt(), clock.current());
        }
    }
    // A refused name is not a failed save, so the refusals above leave no message.
    EXPECT_FALSE(windowState->persistenceErrorMessage());
}

// The live and the soft-deleted task both lose the project and get a new updatedAt; the other two
// tasks keep theirs. The routine and the backlog item go on holding the id of a project that is
// gone, so whatever reads them has to expect that.
TEST_F(CatalogTest, DeletingAProjectClearsItFromEveryTaskAndNothingElse)
{
    ModelContext &context = root->modelContext();
    ProjectItem *project = context.insert(std::make_unique<ProjectItem>(QStringLiteral("Alpha")));
    const QUuid id = project->id();
    const QUuid other = QUuid::createUuid();
    TaskItem *live = addTask(QStringLiteral("live"), 10, 0);
    live->setProjectId(id);
    TaskItem *deleted = addTask(QStringLiteral("deleted"), 10, 1, at(1, 9));
    deleted->setProjectId(id);
    deleted->softDelete(at(2, 9));
    TaskItem *elsewhere = addTask(QStringLiteral("elsewhere"), 10, 2);
    elsewhere->setProjectId(other);
    TaskItem *none = addTask(QStringLiteral("none"), 10, 3);
    auto *routine = context.insert(
        std::make_unique<RoutineItem>(QStringLiteral("routine"), 15, RecurrenceType::daily, 2));
    routine->setProjectId(id);
    context.insert(
        std::make_unique<BacklogItem>(QStringLiteral("later"), QString(), QString(), 20, id, QList<QUuid>{}));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    const QDateTime before = clock.current();
    const QUuid liveId = live->id(), deletedId = deleted->id(), elsewhereId = elsewhere->id(), noneId = none->id();

    // Ten minutes pass between the setup and the deletion, so a new updatedAt can be told from
    // `before`.
    clock.advanceSeconds(600);
    catalog().deleteProject(project);
    reopen();

    EXPECT_TRUE(root->day().projects.records().empty());
    struct Expect
    {
        QUuid task;
        std::optional<QUuid> project;
        QDateTime updatedAt;
    };
    for (const Expect &e :
         {Expect{liveId, std::nullopt, clock.current()}, Expect{deletedId, std::nullopt, clock.current()},
          Expect{elsewhereId, other, before}, Expect{noneId, std::nullopt, before}}) {
        TaskItem *task = taskWithId(e.task);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->projectId(), e.project) << qPrintable(task->title());
        EXPECT_EQ(task->updatedAt(), e.updatedAt) << qPrintable(task->title());
    }
    // Clearing the project does not bring a soft-deleted task back.
    EXPECT_TRUE(taskWithId(deletedId)->isDeleted());
    ASSERT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(root->day().routines.records().front()->projectId(), id);
    ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
    EXPECT_EQ(root->day().backlogItems.records().front()->projectId(), id);
}

// A list that carries the tag is rebuilt from the valid ids left in it, in their order: with t
// deleted, "t,u,t,v" becomes "u,v". A list without the tag is not tidied: "junk,,u" keeps its
// invalid piece and its updatedAt.
TEST_F(CatalogTest, DeletingATagRewritesOnlyTheListsThatCarryIt)
{
    ModelContext &context = root->modelContext();
    TagItem *tag = context.insert(std::make_unique<TagItem>(QStringLiteral("focus")));
    // Kept as text because the tag object is not used after deleteTag(), while the checks at the
    // end still need its id.
    const QString t = uuidText(tag->id());
    const QString u = uuidText(QUuid::createUuid());
    const QString v = uuidText(QUuid::createUuid());
    struct Case
    {
        const char *what;
        QString stored;
        bool softDeleted;
        QString expected; // the stored list afterwards
        bool written;
    };
    // The second row stores the tag's id in lower case, and it must still be found.
    const std::vector<Case> cases = {
        {"stored twice, the others keep their order", QStringLiteral("%1,%2,%1,%3").arg(t, u, v), false,
         QStringLiteral("%1,%2").arg(u, v), true},
        {"empty and invalid pieces go in the same step", QStringLiteral(",%1,,junk,%2").arg(t.toLower(), u), false, u,
         true},
        {"the only tag", t, true, QString(), true},
        {"not carried: left exactly as stored", QStringLiteral("junk,,%1").arg(u), false,
         QStringLiteral("junk,,%1").arg(u), false},
    };
    std::vector<QUuid> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        TaskItem *task = addTask(QString::fromLatin1(cases[i].what), 10, double(i));
        task->setTagIDsRaw(cases[i].stored);
        if (cases[i].softDeleted)
            task->softDelete(clock.current());
        ids.push_back(task->id());
    }
    auto *routine = context.insert(
        std::make_unique<RoutineItem>(QStringLiteral("routine"), 15, RecurrenceType::daily, 2));
    routine->setTagIDsRaw(t);
    context.insert(std::make_unique<BacklogItem>(QStringLiteral("later"), QString(), QString(), 20, std::nullopt,
                                                 QList<QUuid>{tag->id()}));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    const QDateTime before = clock.current();

    clock.advanceSeconds(600);
    catalog().deleteTag(tag);
    reopen();

    EXPECT_TRUE(root->day().tags.records().empty());
    for (size_t i = 0; i < cases.size(); ++i) {
        TaskItem *task = taskWithId(ids[i]);
        ASSERT_TRUE(task);
        // value_or() tells a task without a list from one with an empty list: taking off the only
        // tag leaves an empty list.
        EXPECT_EQ(task->tagIDsRaw().value_or(QStringLiteral("<none>")), cases[i].expected) << cases[i].what;
        EXPECT_EQ(task->updatedAt(), cases[i].written ? clock.current() : before) << cases[i].what;
    }
    // Routines and backlog items keep the deleted tag, as they keep a deleted project.
    EXPECT_EQ(root->day().routines.records().front()->tagIDsRaw(), t);
    EXPECT_EQ(root->day().backlogItems.records().front()->tagIDs(), QList<QUuid>{*parseUuid(t)});
}

// A failed save does not turn creation into a refusal: the new item is returned all the same. The
// message is made of the catalog's label, a line break and the reason the save gave.
TEST_F(CatalogTest, FailedSavesAreReportedUnderTheCatalogsLabels)
{
    failSaves(QStringLiteral("disk I/O error"));
    ProjectItem *project = catalog().createProject(QStringLiteral("Alpha"));
    ASSERT_TRUE(project);
    EXPECT_EQ(windowState->persistenceErrorMessage(),
              QStringLiteral("プロジェクトを保存できませんでした。\ndisk I/O error"));
    // Nothing is rolled back: the project stays in the context.
    EXPECT_EQ(projectNames(), QStringList{"Alpha"});
    TagItem *tag = catalog().createTag(QStringLiteral("focus"));
    ASSERT_TRUE(tag);
    catalog().deleteTag(tag);
    // Creating and deleting a tag report under the same label, and this message has taken the
    // place of the project's. The tag is gone from memory although its deletion could not be
    // saved.
    EXPECT_EQ(windowState->persistenceErrorMessage(), QStringLiteral("タグを保存できませんでした。\ndisk I/O error"));
    EXPECT_TRUE(root->day().tags.records().empty());
}

// A project or tag is taken off every task that carries it before it goes. While the history those
// tasks may be in cannot be read, taking it off the recent ones alone would leave the old ones
// naming an item that no longer exists: the deletion waits, says why, and changes nothing, in
// memory or in the store.
TEST_F(CatalogTest, DeletingWaitsForAHistoryThatCannotBeRead)
{
    ProjectItem *project = catalog().createProject(QStringLiteral("Alpha"));
    TagItem *tag = catalog().createTag(QStringLiteral("focus"));
    ASSERT_TRUE(project && tag);
    const QUuid projectID = project->id();
    const QUuid tagID = tag->id();
    // Both tasks carry the project and the tag, one planned 200 days back and one today. A store
    // opened with StoreLoading::recent holds only one of them in memory.
    for (const int daysAgo : {200, 0}) {
        TaskItem *task = addTask(QStringLiteral("%1日前").arg(daysAgo), 30, 0, clock.current().addDays(-daysAgo));
        task->setProjectId(projectID);
        task->setTagIDs({tagID});
        task->setStatus(TaskStatus::completed); // the old one stays in the history
    }
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));

    struct Case
    {
        const char *what;
        std::function<void()> remove;
        std::function<bool(const TaskItem &)> carries;
        QString alert;
    };
    // The item to delete is looked up when the lambda runs, since each pass reopens the store
    // first; `project` and `tag` from above belong to the setup.
    const std::vector<Case> cases = {
        {"project", [&] { catalog().deleteProject(root->day().projects.records().front()); },
         [&](const TaskItem &t) { return t.projectId() == projectID; },
         QStringLiteral("プロジェクトを保存できませんでした。\n保存されている過去の記録を読み込めません")},
        {"tag", [&] { catalog().deleteTag(root->day().tags.records().front()); },
         [&](const TaskItem &t) { return t.tagIDs().contains(tagID); },
         QStringLiteral("タグを保存できませんでした。\n保存されている過去の記録を読み込めません")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reopen(StoreLoading::recent);
        // Set up after the reopen, so the store opens first, and in force until the end of this
        // pass, so the next reopen comes after it has gone.
        TableAway entries(storePath(), QStringLiteral("TimeEntry"));
        c.remove();
        EXPECT_EQ(projectNames(), QStringList{"Alpha"});
        EXPECT_EQ(tagNames(), QStringList{"focus"});
        // Only one of the two stored tasks is in memory. A deletion that stopped half way would
        // show here as a task already without its project or tag.
        const auto &inMemory = root->modelContext().loadedRecords<TaskItem>();
        ASSERT_EQ(inMemory.size(), 1u);
        EXPECT_TRUE(c.carries(*inMemory.front()));
        EXPECT_FALSE(root->modelContext().hasChanges());
        EXPECT_EQ(windowState->persistenceErrorMessage(), c.alert);
        // An ordinary save still goes through while the history cannot be read. The checks after
        // the loop show that it wrote nothing of the refused deletion.
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("確認")));
    }

    // The store still holds both items and every task with them.
    reopen();
    EXPECT_EQ(projectNames(), QStringList{"Alpha"});
    EXPECT_EQ(tagNames(), QStringList{"focus"});
    // This reopen is not limited to recent records, so the old task is back beside today's and
    // both can be checked.
    const auto &tasks = root->modelContext().records<TaskItem>();
    ASSERT_EQ(tasks.size(), 2u);
    for (const TaskItem *task : tasks) {
        EXPECT_EQ(task->projectId(), projectID) << task->title().toStdString();
        EXPECT_EQ(task->tagIDs(), QList<QUuid>{tagID}) << task->title().toStdString();
    }
}
