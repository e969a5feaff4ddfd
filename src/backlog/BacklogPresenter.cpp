#include "BacklogPresenter.h"

#include "model/BacklogItem.h"
#include "model/DateHelpers.h"
#include "model/Models.h"
#include "model/TextHelpers.h"

#include <QSet>

#include <algorithm>

std::optional<QString> backlogProjectName(const BacklogItem &item, const std::vector<ProjectItem *> &projects)
{
    const OptionalUuid id = item.projectId();
    if (!id)
        return std::nullopt;
    for (const ProjectItem *project : projects) {
        if (project->id() == *id)
            return project->name();
    }
    return std::nullopt;
}

BacklogRowPresentation presentBacklogRow(const BacklogItem &item, const std::vector<ProjectItem *> &projects,
                                         const std::vector<TagItem *> &tags)
{
    BacklogRowPresentation p;
    p.title = item.title();
    p.firstAction = item.firstAction();
    p.estimateText = minutesText(item.estimatedMinutes());
    p.projectName = backlogProjectName(item, projects);
    const QList<QUuid> carried = item.tagIDs();
    for (const TagItem *tag : tags)
        (carried.contains(tag->id()) ? p.chips : p.menuTags).append({tag->id(), tag->name()});
    p.showsSecondLine = p.projectName.has_value() || !tags.empty();
    return p;
}

std::vector<BacklogItem *> filterBacklogItems(const std::vector<BacklogItem *> &items, const QString &searchText,
                                              const std::vector<ProjectItem *> &projects,
                                              const std::vector<TagItem *> &tags)
{
    BacklogSearch search;
    return search.filter(items, searchText, projects, tags);
}

std::vector<BacklogItem *> BacklogSearch::filter(const std::vector<BacklogItem *> &items, const QString &searchText,
                                                 const std::vector<ProjectItem *> &projects,
                                                 const std::vector<TagItem *> &tags)
{
    const QString query = trimmedText(searchText);
    if (query.isEmpty())
        return items;
    // Entries of items that left the backlog are checked before use like any other, so dropping
    // them only bounds the memory.
    if (m_tagLists.size() > 2 * items.size() + 64) {
        std::unordered_map<const BacklogItem *, TagList> kept;
        for (const BacklogItem *item : items) {
            if (auto found = m_tagLists.find(item); found != m_tagLists.end())
                kept.insert(std::move(*found));
        }
        m_tagLists = std::move(kept);
    }
    const auto has = [&query](const QString &text) { return text.contains(query, Qt::CaseInsensitive); };
    // An item's project is the first of the list with its id; the names are matched once here.
    QSet<QUuid> listedProjects;
    QSet<QUuid> matchingProjects;
    for (const ProjectItem *project : projects) {
        if (listedProjects.contains(project->id()))
            continue;
        listedProjects.insert(project->id());
        if (has(project->name()))
            matchingProjects.insert(project->id());
    }
    QSet<QUuid> matchingTags;
    for (const TagItem *tag : tags) {
        if (has(tag->name()))
            matchingTags.insert(tag->id());
    }
    std::vector<BacklogItem *> result;
    for (BacklogItem *item : items) {
        const OptionalUuid &project = item->projectId();
        bool match = has(item->title()) || has(item->note()) || (project && matchingProjects.contains(*project));
        if (!match && !matchingTags.isEmpty()) {
            const QList<QUuid> &carried = tagIDs(*item);
            match = std::any_of(carried.begin(), carried.end(),
                                [&matchingTags](const QUuid &id) { return matchingTags.contains(id); });
        }
        if (match)
            result.push_back(item);
    }
    return result;
}

const QList<QUuid> &BacklogSearch::tagIDs(const BacklogItem &item)
{
    TagList &list = m_tagLists[&item];
    const std::optional<QString> &raw = item.tagIDsRaw();
    // A tag edit writes a new list, so what was parsed is kept while the stored text stays.
    if (list.raw != raw) {
        list.ids = parseTagList(raw.value_or(QString()));
        list.raw = raw;
    }
    return list.ids;
}

BacklogContent backlogContent(bool backlogEmpty, bool resultsEmpty)
{
    if (backlogEmpty)
        return BacklogContent::emptyBacklog;
    return resultsEmpty ? BacklogContent::noResults : BacklogContent::list;
}

bool canAddBacklogTitle(const QString &text)
{
    return !trimmedText(text).isEmpty();
}

BacklogInspectorPresentation presentBacklogInspector(const BacklogItem &item,
                                                     const std::vector<ProjectItem *> &projects,
                                                     const std::vector<TagItem *> &tags)
{
    BacklogInspectorPresentation p;
    p.title = item.title();
    p.projectOptions.append({std::nullopt, QStringLiteral("なし")});
    for (const ProjectItem *project : projects) {
        if (!project->isArchived())
            p.projectOptions.append({project->id(), project->name()});
    }
    p.projectIndex = -1;
    for (qsizetype i = 0; i < p.projectOptions.size(); ++i) {
        if (p.projectOptions[i].id == item.projectId())
            p.projectIndex = int(i);
    }
    p.estimatedMinutes = item.estimatedMinutes();
    p.firstAction = item.firstAction();
    p.note = item.note();
    const QList<QUuid> carried = item.tagIDs();
    for (const TagItem *tag : tags)
        p.tags.append({tag->id(), tag->name(), carried.contains(tag->id())});
    p.createdText = inspectorFullDate(item.createdAt());
    p.updatedText = inspectorFullDate(item.updatedAt());
    return p;
}
