#include "BacklogPresenter.h"

#include "model/BacklogItem.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/Models.h"
#include "model/TextHelpers.h"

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

void toggleBacklogTag(BacklogItem &item, const QUuid &tagID)
{
    item.toggleTag(tagID);
    item.setUpdatedAt(Clock::now());
}

std::vector<BacklogItem *> filterBacklogItems(const std::vector<BacklogItem *> &items, const QString &searchText,
                                              const std::vector<ProjectItem *> &projects,
                                              const std::vector<TagItem *> &tags)
{
    const QString query = trimmedText(searchText);
    if (query.isEmpty())
        return items;
    const auto has = [&query](const QString &text) { return text.contains(query, Qt::CaseInsensitive); };
    std::vector<BacklogItem *> result;
    for (BacklogItem *item : items) {
        bool match = has(item->title()) || has(item->note())
            || has(backlogProjectName(*item, projects).value_or(QString()));
        if (!match) {
            const QList<QUuid> carried = item->tagIDs();
            match = std::any_of(tags.begin(), tags.end(),
                                [&](const TagItem *tag) { return carried.contains(tag->id()) && has(tag->name()); });
        }
        if (match)
            result.push_back(item);
    }
    return result;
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

void setBacklogNote(BacklogItem &item, const QString &note)
{
    item.setNote(note);
    item.setUpdatedAt(Clock::now());
}

void commitBacklogEstimate(BacklogItem &item)
{
    item.setEstimatedMinutes(std::max<qint64>(item.estimatedMinutes(), 1));
    item.setUpdatedAt(Clock::now());
}

void chooseBacklogProject(BacklogItem &item, const std::optional<QUuid> &projectID)
{
    item.setProjectId(projectID);
    item.setUpdatedAt(Clock::now());
}
