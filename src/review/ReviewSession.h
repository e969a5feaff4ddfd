#pragma once

#include "engine/DailyLifecycle.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// The end-of-day review's own state while its sheet is open: the two notes, one decision per
// unfinished task (kept by task id, in the order they were made) and whether the hand-over was
// refused. Nothing here reaches the store; `save` hands everything to the day's close
// (`DailyLifecycle::closeDay`), which applies it.
class ReviewSession
{
public:
    explicit ReviewSession(DailyLifecycle &lifecycle);

    // Makes the decisions from today's tasks the first time only: a sheet shown again (a window
    // restored) keeps what the user changed.
    void seed(const std::vector<TaskItem *> &todayTasks);
    bool isSeeded() const { return m_seeded; }

    const std::vector<ReviewTaskAction> &actions() const { return m_actions; }
    const ReviewTaskAction *action(const QUuid &taskID) const;
    // Each edit replaces one field of the decision kept under the id; an id without a decision is
    // ignored. A task that cannot go to tomorrow (see ReviewPresenter::choicesFor) keeps its
    // decision closed.
    void setDisposition(const QUuid &taskID, ReviewDisposition disposition);
    void setNextEstimateMinutes(const QUuid &taskID, qint64 minutes);
    void setUpdateRoutine(const QUuid &taskID, bool value);

    // The notes, held exactly as typed.
    const QString &reviewText() const { return m_reviewText; }
    void setReviewText(const QString &text) { m_reviewText = text; }
    const QString &varianceSummary() const { return m_varianceSummary; }
    void setVarianceSummary(const QString &text) { m_varianceSummary = text; }

    // Hands the notes and the decisions over; returns whether the day was closed. When the close
    // refuses (the day changed meanwhile), everything stays as it was and `refusal` says why.
    bool save();
    const std::optional<QString> &refusal() const { return m_refusal; }

private:
    ReviewTaskAction *find(const QUuid &taskID);

    DailyLifecycle &m_lifecycle;
    std::vector<ReviewTaskAction> m_actions;
    std::vector<QUuid> m_closedOnly;
    QString m_reviewText;
    QString m_varianceSummary;
    std::optional<QString> m_refusal;
    bool m_seeded = false;
};
