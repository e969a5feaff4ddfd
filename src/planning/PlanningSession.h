#pragma once

#include "engine/Services.h"
#include "planning/PlanningBacklogMoveSession.h"
#include "planning/PlanningSessionSnapshot.h"

#include <QString>

#include <optional>

class DayState;

// One planning session over the live store: the planning sheet edits the records directly, so
// every change shows in the Today screen at once, and this object keeps what is needed to end the
// session in any of its three ways (saving the plan, starting the day, cancelling) or to repair it
// after it was cut short. The root owns it and plugs it in as its planning hooks.
//
// Closed: the sheet hidden, no snapshot, nothing pending. Open: the sheet shown, both snapshots
// taken, backlog moves pending as items are taken into the plan. Nothing of this state is stored:
// what survives a crash is only what was saved, and the repair works from that alone.
class PlanningSession final : public PlanningHooks
{
public:
    // The quick-add texts as they were when the sheet opened (the Today screen's quick add and the
    // sheet's task entry share them, so a cancel gives them back).
    struct EntryTexts
    {
        QString title;
        QString estimate;
        bool operator==(const EntryTexts &) const = default;
    };

    explicit PlanningSession(DayState &day);

    const std::optional<PlanningSessionSnapshot> &planningSnapshot() const { return m_snapshot; }
    const std::optional<EntryTexts> &planningEntrySnapshot() const { return m_entrySnapshot; }
    const PlanningBacklogMoveSession &planningBacklogMoves() const { return m_moves; }

    // After start-up: onboarding for a first launch without data of the user's own, else the
    // planning sheet when today has not been planned yet (which also counts as onboarding done).
    void launchPresentationCheck() override;
    // Opens the sheet (or opens it afresh) with a new snapshot and no pending moves; nothing once
    // today's review is closed.
    void presentPlanning() override;
    // The second phase of the session's backlog moves: the items leave the backlog and their tasks
    // lose the link. No save; the caller saves with the day plan.
    void commitPlanningBacklogMoves() override;
    void closePlanningSession() override;
    // Puts back what the snapshot holds, removes every task made meanwhile, gives the entry texts
    // back, closes the sheet and saves.
    void cancelPlanning();
    // Settles the tasks of a session that ended without saving or cancelling.
    void reconcileInterruptedPlanningBacklogMoves() override;

    // The first phase of a backlog move: marks the item as taken into today. False when it already
    // was in this session.
    bool notePendingMove(const QUuid &itemID);

    // Whether the store holds anything of the user's own: a task that is not deleted, any time
    // entry, routine, review, project, tag or backlog item, or a day plan that was planned, started
    // or carries a review note. The plan start-up makes for today alone does not count.
    static bool hasMeaningfulExistingData(const ModelContext &context);

private:
    DayState &m_day;
    std::optional<PlanningSessionSnapshot> m_snapshot;
    // The session opened while the history was still in the store: tasks it brought later were never
    // in the snapshot, and are not the session's to remove.
    bool m_snapshotBeforeHistory = false;
    std::optional<EntryTexts> m_entrySnapshot;
    PlanningBacklogMoveSession m_moves;
};
