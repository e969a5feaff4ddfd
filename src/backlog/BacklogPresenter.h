#pragma once

#include "inspector/TaskInspectorPresenter.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <unordered_map>
#include <vector>

class BacklogItem;
class ProjectItem;
class TagItem;

// What the backlog screen, its rows and its inspector show, as plain values. Their edits go
// through `BacklogOperations`.

// ---- The row

struct BacklogTag
{
    QUuid id;
    QString name;
    bool operator==(const BacklogTag &) const = default;
};

struct BacklogRowPresentation
{
    QString title;
    QString firstAction; // empty: no first-action line
    QString estimateText;
    std::optional<QString> projectName;
    QList<BacklogTag> chips;    // the catalogue tags the item carries, in catalogue order
    QList<BacklogTag> menuTags; // the others, in catalogue order; empty: no tag menu
    // The project and tag line shows when there is a project name or the catalogue has tags.
    bool showsSecondLine = false;

    bool operator==(const BacklogRowPresentation &) const = default;
};

BacklogRowPresentation presentBacklogRow(const BacklogItem &item, const std::vector<ProjectItem *> &projects,
                                         const std::vector<TagItem *> &tags);

// The name of the first project in the list carrying the item's project id, archived ones
// included; absent without a project id or a match.
std::optional<QString> backlogProjectName(const BacklogItem &item, const std::vector<ProjectItem *> &projects);

// ---- The screen

// The items whose title, note, project name or a tag name contains the trimmed search text,
// letter case ignored; every item for a blank search. The order stays.
std::vector<BacklogItem *> filterBacklogItems(const std::vector<BacklogItem *> &items, const QString &searchText,
                                              const std::vector<ProjectItem *> &projects,
                                              const std::vector<TagItem *> &tags);

// The same search for a screen that runs it on every keystroke: what it reads of each item (the
// tag ids parsed from the item's stored list) is kept between searches and read again only when
// that list changed. The names of the projects and tags are matched once per search, not once per
// item.
class BacklogSearch
{
public:
    std::vector<BacklogItem *> filter(const std::vector<BacklogItem *> &items, const QString &searchText,
                                      const std::vector<ProjectItem *> &projects, const std::vector<TagItem *> &tags);
    // The tag ids of an item as its stored list reads now.
    const QList<QUuid> &tagIDs(const BacklogItem &item);

private:
    struct TagList
    {
        std::optional<QString> raw; // the stored text it was parsed from, shared with the item's
        QList<QUuid> ids;
    };
    std::unordered_map<const BacklogItem *, TagList> m_tagLists;
};

enum class BacklogContent { emptyBacklog, noResults, list };
// The empty backlog shows its own state whatever the search.
BacklogContent backlogContent(bool backlogEmpty, bool resultsEmpty);

// The quick add accepts a title that is not blank.
bool canAddBacklogTitle(const QString &text);

// ---- The inspector

struct BacklogInspectorPresentation
{
    QString title;
    QList<InspectorProjectOption> projectOptions; // "なし", then the projects not archived, in order
    int projectIndex = 0;                         // -1 when the item's project is not offered
    qint64 estimatedMinutes = 0;
    QString firstAction;
    QString note;
    QList<InspectorTagChip> tags; // empty: the hint instead of the grid
    QString createdText;
    QString updatedText;

    bool operator==(const BacklogInspectorPresentation &) const = default;
};

BacklogInspectorPresentation presentBacklogInspector(const BacklogItem &item,
                                                     const std::vector<ProjectItem *> &projects,
                                                     const std::vector<TagItem *> &tags);
