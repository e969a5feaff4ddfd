#pragma once

#include "model/ModelContext.h"

#include <QString>

class DayState;

// Adds and removes the entries of the two small catalogs that tasks, routines and backlog items
// point to by id: projects and tags. Owned by the root, built with the day's state (its context and
// its labelled save); each operation ends by saving under "プロジェクト" or "タグ" and shows no message of its own
// (a failed save is reported by the root's save). Renaming is no operation: the managers' rows write
// the name straight into the entry.
class ClassificationCatalog
{
public:
    explicit ClassificationCatalog(DayState &day);

    // Adds a project named by the text without white space and line breaks at its ends, and saves.
    // Nothing happens when that leaves nothing, or when a project (archived ones included) already
    // bears the name but for letter case. Returns the new project, or null.
    ProjectItem *createProject(const QString &text);
    // The same over the tags.
    TagItem *createTag(const QString &text);

    // Clears the project from every task that points to it, soft-deleted ones included, stamping
    // each such task's updatedAt, deletes the project for good and saves. Routines and backlog items
    // keep the id. Nothing changes when the history cannot be read (tasks it holds would keep the id).
    void deleteProject(ProjectItem *project);
    // Removes every occurrence of the tag from the tag list of each task that carries it (the list is
    // written back as read, so empty and invalid pieces go too, and updatedAt is stamped), deletes
    // the tag for good and saves. Tasks without the tag are not written; routines and backlog items
    // keep the id. Nothing changes when the history cannot be read.
    void deleteTag(TagItem *tag);

    // Whether two names are the same but for letter case (composed and decomposed accents alike),
    // as the create operations compare them.
    static bool sameNameIgnoringCase(const QString &a, const QString &b);

private:
    template<class T>
    T *create(const QString &text, const QString &label);

    DayState &m_day;
};
