#include "ClassificationCatalog.h"

#include "model/Clock.h"
#include "model/TextHelpers.h"

namespace {

const QString kProjectLabel = QStringLiteral("プロジェクト");
const QString kTagLabel = QStringLiteral("タグ");

} // namespace

ClassificationCatalog::ClassificationCatalog(ModelContext &context, SaveChanges saveChanges,
                                             RequireHistory requireHistory)
    : m_context(context)
    , m_saveChanges(std::move(saveChanges))
    , m_requireHistory(std::move(requireHistory))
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
    for (const T *existing : m_context.records<T>()) {
        if (sameNameIgnoringCase(existing->name(), name))
            return nullptr;
    }
    T *item = m_context.insert(std::make_unique<T>(name));
    m_saveChanges(label);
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
    if (!project || !project->isInContext() || !m_requireHistory(kProjectLabel))
        return;
    const QUuid id = project->id();
    const QDateTime stamp = Clock::now();
    for (TaskItem *task : m_context.records<TaskItem>()) {
        if (task->projectId() == id) {
            task->setProjectId(std::nullopt);
            task->setUpdatedAt(stamp);
        }
    }
    m_context.remove(project);
    m_saveChanges(kProjectLabel);
}

void ClassificationCatalog::deleteTag(TagItem *tag)
{
    if (!tag || !tag->isInContext() || !m_requireHistory(kTagLabel))
        return;
    const QUuid id = tag->id();
    for (TaskItem *task : m_context.records<TaskItem>()) {
        QList<QUuid> ids = task->tagIDs();
        if (ids.removeAll(id) > 0)
            task->setTagIDs(ids);
    }
    m_context.remove(tag);
    m_saveChanges(kTagLabel);
}
