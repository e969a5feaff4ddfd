#pragma once

#include "Models.h"

// The macro's lines are aligned by hand as a table.
// clang-format off
#define LUMENRAKE_BACKLOG_ITEM_ATTRIBUTES(X)                                                       \
    X(QUuid, id, setId)                                                                            \
    X(QString, title, setTitle)                                                                    \
    X(QString, note, setNote)                                                                      \
    X(OptionalText, firstActionStorage, setFirstActionStorage)                                     \
    X(qint64, estimatedMinutes, setEstimatedMinutes)                                               \
    X(OptionalUuid, projectId, setProjectId)                                                       \
    X(OptionalText, tagIDsRaw, setTagIDsRaw)                                                       \
    X(QDateTime, createdAt, setCreatedAt)                                                          \
    X(QDateTime, updatedAt, setUpdatedAt)
// clang-format on

// An undated task kept for later.
class BacklogItem final : public Record
{
    LUMENRAKE_RECORD(BacklogItem, LUMENRAKE_BACKLOG_ITEM_ATTRIBUTES)

public:
    // The first action is trimmed (absent when nothing is left) and an estimate below 1 becomes 1.
    BacklogItem(QString title, QString note, const QString &firstAction, qint64 estimatedMinutes,
                OptionalUuid projectId, const QList<QUuid> &tagIDs);
    explicit BacklogItem(LoadingRecord) {}

    QString firstAction() const;
    void setFirstAction(const QString &firstAction);
    QList<QUuid> tagIDs() const;
    void setTagIDs(const QList<QUuid> &ids);
    void toggleTag(const QUuid &id);
};
