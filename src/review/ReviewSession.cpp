/*
 * Holds the sheet's decisions from seeding until the day is closed. seed() has to run first, since
 * the setters change only decisions that exist, and save() hands the notes and decisions over in
 * one call. m_closedOnly remembers from seeding which tasks may not go to tomorrow, so later edits
 * need only an id.
 */
#include "ReviewSession.h"

#include "review/ReviewPresenter.h"

#include <algorithm>

ReviewSession::ReviewSession(DailyLifecycle &lifecycle)
    : m_lifecycle(lifecycle)
{
}

void ReviewSession::seed(const std::vector<TaskItem *> &todayTasks)
{
    if (m_seeded)
        return;
    // Set even for an empty list, so a later call with tasks adds no decisions.
    m_seeded = true;
    m_actions = ReviewPresenter::seedActions(todayTasks);
    for (const TaskItem *task : todayTasks) {
        const auto choices = ReviewPresenter::choicesFor(*task);
        if (std::find(choices.begin(), choices.end(), ReviewDisposition::tomorrow) == choices.end())
            m_closedOnly.push_back(task->id());
    }
}

namespace {
// Shared by find() and action(): the return type follows the vector, giving a pointer to const for
// a const one. It points into the vector.
template<class Actions>
auto findIn(Actions &actions, const QUuid &taskID) -> decltype(&*actions.begin())
{
    auto it = std::find_if(actions.begin(), actions.end(),
                           [&taskID](const ReviewTaskAction &a) { return a.taskID == taskID; });
    return it == actions.end() ? nullptr : &*it;
}
} // namespace

ReviewTaskAction *ReviewSession::find(const QUuid &taskID)
{
    return findIn(m_actions, taskID);
}

const ReviewTaskAction *ReviewSession::action(const QUuid &taskID) const
{
    return findIn(m_actions, taskID);
}

void ReviewSession::setDisposition(const QUuid &taskID, ReviewDisposition disposition)
{
    if (disposition == ReviewDisposition::tomorrow
        && std::find(m_closedOnly.begin(), m_closedOnly.end(), taskID) != m_closedOnly.end())
        return;
    if (ReviewTaskAction *a = find(taskID))
        a->disposition = disposition;
}

void ReviewSession::setNextEstimateMinutes(const QUuid &taskID, qint64 minutes)
{
    if (ReviewTaskAction *a = find(taskID))
        a->nextEstimateMinutes = minutes;
}

void ReviewSession::setUpdateRoutine(const QUuid &taskID, bool value)
{
    if (ReviewTaskAction *a = find(taskID))
        a->updateRoutine = value;
}

bool ReviewSession::save()
{
    if (m_lifecycle.closeDay(m_reviewText, m_varianceSummary, m_actions)) {
        // Clears the message of an earlier refused attempt.
        m_refusal.reset();
        return true;
    }
    m_refusal = QStringLiteral("日付が変わったため、この記録は保存できませんでした。メモはコピーできます。");
    return false;
}
