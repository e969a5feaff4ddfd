/*
 * Keeps a backlog item's values in their stored form and converts them on the way in and out: a
 * blank first action is stored as absent and read back as empty text, and tags are kept as one
 * formatted text. The setters here also renew the update time.
 */
#include "BacklogItem.h"

#include "Clock.h"
#include "TextHelpers.h"

namespace {
OptionalText trimmedOrAbsent(const QString &text)
{
    const QString trimmed = trimmedText(text);
    return trimmed.isEmpty() ? OptionalText() : OptionalText(trimmed);
}
} // namespace

BacklogItem::BacklogItem(QString title, QString note, const QString &firstAction, qint64 estimatedMinutes,
                         OptionalUuid projectId, const QList<QUuid> &tagIDs)
{
    m_id = QUuid::createUuid();
    m_title = std::move(title);
    m_note = std::move(note);
    m_firstActionStorage = trimmedOrAbsent(firstAction);
    // At least one minute: 0 or -5 becomes 1, while 25 stays 25.
    m_estimatedMinutes = estimatedMinutes < 1 ? 1 : estimatedMinutes;
    m_projectId = std::move(projectId);
    m_tagIDsRaw = formatTagList(tagIDs);
    m_createdAt = Clock::now();
    m_updatedAt = Clock::now();
}

QString BacklogItem::firstAction() const
{
    return firstActionStorage().value_or(QString());
}

void BacklogItem::setFirstAction(const QString &firstAction)
{
    setFirstActionStorage(trimmedOrAbsent(firstAction));
    setUpdatedAt(Clock::now());
}

QList<QUuid> BacklogItem::tagIDs() const
{
    return parseTagList(tagIDsRaw().value_or(QString()));
}

void BacklogItem::setTagIDs(const QList<QUuid> &ids)
{
    setTagIDsRaw(formatTagList(ids));
    setUpdatedAt(Clock::now());
}

void BacklogItem::toggleTag(const QUuid &id)
{
    QList<QUuid> ids = tagIDs();
    // removeOne() reports whether it found the tag: toggling B in [A, B] leaves [A], and toggling
    // it again appends it.
    if (!ids.removeOne(id))
        ids.append(id);
    setTagIDs(ids);
}
