/*
 * Checks how a backlog item, together with the lists of projects and tags, is turned into what the
 * row and the inspector show and what the search finds. It needs no store and no window: the
 * fixture owns a few plain objects and the tests pass pointers to them. The order of those lists
 * decides the order on screen, while the ids stored on an item only say which entries it carries.
 * An id that matches nothing is not shown but stays on the item.
 */
#include "backlog/BacklogPresenter.h"
#include "model/BacklogItem.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Joining the names lets one comparison cover both content and order; an empty list gives an empty
// string.
std::string names(const QList<BacklogTag> &tags)
{
    QStringList list;
    for (const BacklogTag &tag : tags)
        list.append(tag.name);
    return s(list.join(u','));
}

// A small catalogue: three tags and three projects (one archived), in name order as the root's
// queries hand them over.
class BacklogPresenterTest : public ::testing::Test
{
public:
    ScopedUserCalendar calendar{"Asia/Tokyo", 2};
    // The items made below take their stamps from this clock, which moves only when a test
    // advances it.
    FixedClock clock{zonedTime("Asia/Tokyo", 2026, 1, 5, 9, 7)};
    // These two vectors own the objects; the two below hold the plain pointers that the presenter
    // takes. Both pairs are filled in the same order, so an index means the same entry in each.
    std::vector<std::unique_ptr<ProjectItem>> ownedProjects;
    std::vector<std::unique_ptr<TagItem>> ownedTags;
    std::vector<ProjectItem *> projects;
    std::vector<TagItem *> tags;

    void SetUp() override
    {
        for (const char *name : {"家事", "仕事", "旧案件"}) {
            ownedProjects.push_back(std::make_unique<ProjectItem>(QString::fromUtf8(name)));
            projects.push_back(ownedProjects.back().get());
        }
        // Index 2 is the archived project: rows and search still use its name, the inspector does
        // not offer it.
        ownedProjects[2]->setIsArchived(true);
        for (const char *name : {"急ぎ", "買い物", "電話"}) {
            ownedTags.push_back(std::make_unique<TagItem>(QString::fromUtf8(name)));
            tags.push_back(ownedTags.back().get());
        }
    }

    // Indexes follow the catalogue: 0 is 急ぎ, 1 is 買い物, 2 is 電話.
    QUuid tag(int i) const { return tags[i]->id(); }
    QUuid project(int i) const { return projects[i]->id(); }

    // The caller owns the item and must keep it alive while a list of plain pointers refers to it.
    std::unique_ptr<BacklogItem> item(const QString &title, OptionalUuid projectId = {}, QList<QUuid> tagIDs = {})
    {
        return std::make_unique<BacklogItem>(title, QString(), QString(), 25, projectId, tagIDs);
    }
};

TEST_F(BacklogPresenterTest, RowShowsProjectChipsAndMenuInCatalogueOrder)
{
    const QUuid dangling = QUuid::createUuid();
    const struct
    {
        const char *name;
        // The fixture's ids are not spelled out in the table: a null id marks one of its projects,
        // chosen in the loop by the expected name.
        OptionalUuid projectId;
        QList<int> carried; // tag indexes, in stored order
        bool dangling;
        bool emptyCatalogue;
        std::optional<std::string> project;
        std::string chips;
        std::string menu;
        // The second line is missing only when there is no project name, no chip and no tag left
        // to offer. A row without project and chips still has it as long as the menu holds tags.
        bool secondLine;
    } cases[] = {
        {"no project, no tags carried", {}, {}, false, false, {}, "", "急ぎ,買い物,電話", true},
        {"stored order is not shown order", {}, {2, 0}, false, false, {}, "急ぎ,電話", "買い物", true},
        {"every tag carried: no menu", {}, {1, 2, 0}, false, false, {}, "急ぎ,買い物,電話", "", true},
        {"a dangling id shows nowhere", {}, {1}, true, false, {}, "買い物", "急ぎ,電話", true},
        {"archived project is named", QUuid(), {}, false, false, "旧案件", "", "急ぎ,買い物,電話", true},
        {"unknown project, empty catalogue", QUuid::createUuid(), {}, false, true, {}, "", "", false},
        {"project, empty catalogue", QUuid(), {}, false, true, "家事", "", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OptionalUuid projectId = c.projectId;
        if (projectId && projectId->isNull())
            projectId = c.project == std::optional<std::string>("旧案件") ? project(2) : project(0);
        QList<QUuid> ids;
        for (int i : c.carried)
            ids.append(tag(i));
        // Put first, so that an unmatched id would shift or blank the chips if it were not passed
        // over.
        if (c.dangling)
            ids.prepend(dangling);
        // With stored tags 2 and 0 the chips read 急ぎ,電話 and the menu keeps the remaining 買い物: the
        // two lists split the catalogue between them.
        const auto backlogItem = item(QStringLiteral("牛乳"), projectId, ids);
        const BacklogRowPresentation p = presentBacklogRow(*backlogItem, projects,
                                                           c.emptyCatalogue ? std::vector<TagItem *>() : tags);
        EXPECT_EQ(p.projectName ? std::optional<std::string>(s(*p.projectName)) : std::nullopt, c.project);
        EXPECT_EQ(names(p.chips), c.chips);
        EXPECT_EQ(names(p.menuTags), c.menu);
        EXPECT_EQ(p.showsSecondLine, c.secondLine);
    }
}

TEST_F(BacklogPresenterTest, RowTextsAndTheFirstProjectWithAnId)
{
    auto twin = std::make_unique<ProjectItem>(QStringLiteral("同じ id の二つ目"));
    // Shares its id with 仕事 and comes after it in the list, so the row has to name 仕事.
    twin->setId(project(1));
    std::vector<ProjectItem *> withTwin = projects;
    withTwin.push_back(twin.get());
    const auto backlogItem = item(QStringLiteral("長い\nタイトル"), project(1));
    backlogItem->setEstimatedMinutes(90);
    BacklogRowPresentation p = presentBacklogRow(*backlogItem, withTwin, tags);
    // The line break in the title passes through unchanged.
    EXPECT_EQ(s(p.title), "長い\nタイトル");
    EXPECT_EQ(s(p.estimateText), "1時間30分");
    EXPECT_EQ(s(p.projectName.value_or(QString())), "仕事");
    EXPECT_TRUE(p.firstAction.isEmpty());
    backlogItem->setFirstAction(QStringLiteral("  ファイルを開く "));
    backlogItem->setEstimatedMinutes(0);
    // A presentation is a snapshot of the item, so it is made again after the edits. The first
    // action comes out trimmed, and 0 minutes still gets a text.
    p = presentBacklogRow(*backlogItem, withTwin, tags);
    EXPECT_EQ(s(p.firstAction), "ファイルを開く");
    EXPECT_EQ(s(p.estimateText), "0分");
}

TEST_F(BacklogPresenterTest, ToggledTagLandsAtItsCataloguePlaceAndStamps)
{
    const QUuid dangling = QUuid::createUuid();
    // The item starts with an unmatched id and 電話. Switching 急ぎ on shows it before 電話, as in the
    // catalogue; switching 電話 off then returns it to the menu.
    const auto backlogItem = item(QStringLiteral("牛乳"), {}, {dangling, tag(2)});
    clock.advanceSeconds(300);
    backlogItem->toggleTag(tag(0));
    EXPECT_EQ(backlogItem->updatedAt(), clock.current());
    BacklogRowPresentation p = presentBacklogRow(*backlogItem, projects, tags);
    EXPECT_EQ(names(p.chips), "急ぎ,電話");
    EXPECT_EQ(names(p.menuTags), "買い物");
    clock.advanceSeconds(60);
    backlogItem->toggleTag(tag(2));
    EXPECT_EQ(backlogItem->updatedAt(), clock.current());
    p = presentBacklogRow(*backlogItem, projects, tags);
    EXPECT_EQ(names(p.chips), "急ぎ");
    EXPECT_EQ(names(p.menuTags), "買い物,電話");
    // The id that matches no tag survives both toggles.
    EXPECT_EQ(backlogItem->tagIDs(), (QList<QUuid>{dangling, tag(0)}));
}

TEST_F(BacklogPresenterTest, SearchMatchesTitleNoteProjectAndTagNamesOnly)
{
    auto abc = item(QStringLiteral("abc を調べる"));
    auto noted = item(QStringLiteral("メモ付き"));
    // The full-width letters are on purpose: "ABC" must not find this note, while "ａｂｃ" must,
    // whatever the case.
    noted->setNote(QStringLiteral("参照リンク ＡＢＣ"));
    auto housework = item(QStringLiteral("洗濯"), project(0));
    auto archived = item(QStringLiteral("古い"), project(2));
    auto tagged = item(QStringLiteral("連絡"), {}, {tag(2)});
    auto firstOnly = item(QStringLiteral("手順"));
    // Contains 電話 and 開く, so a search that looked at first actions would find this item for either
    // query.
    firstOnly->setFirstAction(QStringLiteral("電話帳を開く"));
    // The matches come back in the order of this list, which the expected strings rely on.
    const std::vector<BacklogItem *> items{abc.get(),      noted.get(),  housework.get(),
                                           archived.get(), tagged.get(), firstOnly.get()};
    const struct
    {
        const char *query;
        std::string found;
    } cases[] = {
        {"", "abc を調べる,メモ付き,洗濯,古い,連絡,手順"},
        {"   ", "abc を調べる,メモ付き,洗濯,古い,連絡,手順"},
        {"ABC", "abc を調べる"},     // letter case ignored, full-width letters not folded
        {"  abc\n", "abc を調べる"}, // trimmed
        {"ａｂｃ", "メモ付き"},      // full-width matches full-width (case ignored)
        {"家事", "洗濯"},
        {"旧案", "古い"},
        {"電話", "連絡"}, // the tag, not the first action
        {"開く", ""},
        {"25", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        QStringList found;
        // A blank query filters nothing out. "25" finds nothing although each item has an estimate
        // of 25 minutes, because numbers are not searched.
        for (const BacklogItem *match : filterBacklogItems(items, QString::fromUtf8(c.query), projects, tags))
            found.append(match->title());
        EXPECT_EQ(s(found.join(u',')), c.found);
    }
}

TEST_F(BacklogPresenterTest, AKeptSearchSeesEditsMadeBetweenSearches)
{
    auto milk = item(QStringLiteral("牛乳"), {}, {tag(1)});
    auto call = item(QStringLiteral("連絡"));
    const std::vector<BacklogItem *> items{milk.get(), call.get()};
    // One search object serves all the queries below, with the same item, project and tag pointers
    // throughout. Whatever it keeps from one call to the next must not hide a change made in those
    // objects.
    BacklogSearch search;
    const auto found = [&](const char *query) {
        QStringList titles;
        for (const BacklogItem *match : search.filter(items, QString::fromUtf8(query), projects, tags))
            titles.append(match->title());
        return s(titles.join(u','));
    };
    EXPECT_EQ(found("買い物"), "牛乳");
    EXPECT_EQ(found("電話"), "");

    // Tags edited after the lists were read: the search goes by the new lists.
    call->toggleTag(tag(2));
    // Now 電話 is carried by the second item only and 買い物 by none, so both earlier answers have to
    // turn round.
    milk->toggleTag(tag(1));
    EXPECT_EQ(found("電話"), "連絡");
    EXPECT_EQ(found("買い物"), "");
    // Replaces the whole list at once, where the toggles change one tag.
    milk->setTagIDs({tag(0), tag(1)});
    EXPECT_EQ(found("買い物"), "牛乳");
    EXPECT_EQ(found("急ぎ"), "牛乳");

    // A title, a note, a project and the catalogue's names changed in place.
    call->setTitle(QStringLiteral("折り返し"));
    EXPECT_EQ(found("折り返し"), "折り返し");
    EXPECT_EQ(found("連絡"), "");
    milk->setNote(QStringLiteral("低脂肪"));
    EXPECT_EQ(found("脂肪"), "牛乳");
    // The item gains the project's name as searchable text without a change to its own title or
    // note.
    milk->setProjectId(project(1));
    EXPECT_EQ(found("仕事"), "牛乳");
    // The rename touches no item, so a search that watched only the items for changes would still
    // answer to the old name.
    projects[1]->setName(QStringLiteral("本業"));
    EXPECT_EQ(found("仕事"), "");
    EXPECT_EQ(found("本業"), "牛乳");
    // The second item has carried this tag since the toggle above, and its title is now 折り返し.
    tags[2]->setName(QStringLiteral("通話"));
    EXPECT_EQ(found("通話"), "折り返し");
    EXPECT_EQ(found("電話"), "");
}

TEST_F(BacklogPresenterTest, AnItemsProjectIsTheFirstOfItsIDInTheSearch)
{
    // Two projects sharing an id (an import may leave them): only the first one's name counts, as
    // on the row.
    auto twin = std::make_unique<ProjectItem>(QStringLiteral("別名"));
    twin->setId(project(0));
    // 家事 stands first, so it is the name that counts for the shared id; the twin's name finds
    // nothing.
    std::vector<ProjectItem *> withTwin{projects[0], twin.get()};
    auto washing = item(QStringLiteral("洗濯"), project(0));
    const std::vector<BacklogItem *> items{washing.get()};
    EXPECT_EQ(filterBacklogItems(items, QStringLiteral("家事"), withTwin, tags).size(), 1u);
    EXPECT_TRUE(filterBacklogItems(items, QStringLiteral("別名"), withTwin, tags).empty());
}

TEST_F(BacklogPresenterTest, ContentAndQuickAddStates)
{
    // When both flags are set the empty backlog wins, so a search without matches is reported only
    // if there was something to search.
    EXPECT_EQ(backlogContent(true, true), BacklogContent::emptyBacklog);
    EXPECT_EQ(backlogContent(false, true), BacklogContent::noResults);
    EXPECT_EQ(backlogContent(false, false), BacklogContent::list);
    EXPECT_FALSE(canAddBacklogTitle(QStringLiteral(" \n\t")));
    EXPECT_TRUE(canAddBacklogTitle(QStringLiteral(" x ")));
}

TEST_F(BacklogPresenterTest, InspectorOffersLiveProjectsAndMarksCarriedTags)
{
    const struct
    {
        const char *name;
        OptionalUuid projectId;
        // The place in the option list, where 0 is the entry for no project. Live projects
        // therefore sit one further on than in the fixture: project(1) is option 2. An archived or
        // unknown project is not among the options and gives -1.
        int index;
    } cases[] = {
        {"none", {}, 0},
        {"live project", QUuid(), 2},
        {"archived project", QUuid(), -1},
        {"unknown project", QUuid::createUuid(), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OptionalUuid projectId = c.projectId;
        // A null id again marks a fixture project: the live one if option 2 is expected, otherwise
        // the archived one.
        if (projectId && projectId->isNull())
            projectId = c.index == 2 ? project(1) : project(2);
        const auto backlogItem = item(QStringLiteral("牛乳"), projectId, {tag(1)});
        const BacklogInspectorPresentation p = presentBacklogInspector(*backlogItem, projects, tags);
        // The entry for no project and the two live ones; the archived project is left out even
        // when the item belongs to it.
        ASSERT_EQ(p.projectOptions.size(), 3);
        EXPECT_EQ(s(p.projectOptions[0].name), "なし");
        EXPECT_FALSE(p.projectOptions[0].id.has_value());
        EXPECT_EQ(s(p.projectOptions[1].name), "家事");
        EXPECT_EQ(s(p.projectOptions[2].name), "仕事");
        EXPECT_EQ(p.projectIndex, c.index);
        // The inspector lists the whole catalogue with a mark on the carried tags, where the row
        // splits it into chips and menu.
        ASSERT_EQ(p.tags.size(), 3);
        EXPECT_EQ(s(p.tags[1].name), "買い物");
        EXPECT_EQ((QList<bool>{p.tags[0].selected, p.tags[1].selected, p.tags[2].selected}),
                  (QList<bool>{false, true, false}));
        // Month, day and hour have no leading zero; the minutes have two digits.
        EXPECT_EQ(s(p.createdText), "2026年1月5日 9:07");
    }
}

} // namespace
