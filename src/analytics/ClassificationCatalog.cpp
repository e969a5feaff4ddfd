/*
 * Creates and deletes projects and tags in the day's context, and keeps tasks from pointing at a
 * deleted entry. Creation trims the name, compares it with the existing records and only then
 * inserts. Deletion clears the references first and removes the entry after that, so a single
 * labelled save covers both.
 */
#include "ClassificationCatalog.h"

#include "engine/DayState.h"

#include "model/Clock.h"
#include "model/TextHelpers.h"

namespace {

const QString kProjectLabel = QStringLiteral("プロジェクト");
const QString kTagLabel = QStringLiteral("タグ");

} // namespace

ClassificationCatalog::ClassificationCatalog(DayState &day)
    : m_day(day)
{
}

bool ClassificationCatalog::sameNameIgnoringCase(const QString &a, const QString &b)
{
    return QString::compare(a.normalized(QString::NormalizationForm_C), b.normalized(QString::NormalizationForm_C),
                            Qt::CaseInsensitive)
        == 0;
}

template<class T>
T *ClassificationCatalog::create(const QString &text, const QString &label)
{
    const QString name = trimmedText(text);
    if (name.isEmpty())
        return nullptr;
    for (const T *existing : m_day.context.records<T>()) {
        if (sameNameIgnoringCase(existing->name(), name))
            return nullptr;
    }
    T *item = m_day.context.insert(std::make_unique<T>(name));
    m_day.saveChanges(label);
    return item;
}

ProjectItem *ClassificationCatalog::createProject(const QString &text)
{
    return create<ProjectItem>(text, kProjectLabel);
}

TagItem *ClassificationCatalog::createTag(const QString &text)
{
    return create<TagItem>(text, kTagLabel);
}

void ClassificationCatalog::deleteProject(ProjectItem *project)
{
    // The history is asked for last, so a null or already removed project ends the call without
    // it.
    if (!project || !project->isInContext() || !m_day.requireHistory(kProjectLabel))
        return;
    const QUuid id = project->id();
    // Taken once, so the tasks changed by one deletion share the same time.
    const QDateTime stamp = Clock::now();
    for (TaskItem *task : m_day.context.records<TaskItem>()) {
        if (task->projectId() == id) {
            task->setProjectId(std::nullopt);
            task->setUpdatedAt(stamp);
        }
    }
    m_day.context.remove(project);
    m_day.saveChanges(kProjectLabel);
}

void ClassificationCatalog::deleteTag(TagItem *tag)
{
    if (!tag || !tag->isInContext() || !m_day.requireHistory(kTagLabel))
        return;
    const QUuid id = tag->id();
    for (TaskItem *task : m_day.context.records<TaskItem>()) {
        QList<QUuid> ids = task->tagIDs();
        // removeAll returns how many ids it took out; zero leaves the task unwritten.
        if (ids.removeAll(id) > 0)
            task->setTagIDs(ids);
    }
    m_day.context.remove(tag);
    m_day.saveChanges(kTagLabel);
}
