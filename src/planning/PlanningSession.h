#pragma once

#include "engine/Services.h"
#include "planning/PlanningBacklogMoveSession.h"
#include "planning/PlanningSessionSnapshot.h"

#include <QMetaObject>
#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

class DayState;

// One planning session over the live store: the planning sheet edits the records directly, so
// every change shows in the Today screen at once, and this object keeps what is needed to end the
// session in any of its three ways (saving the plan, starting the day, cancelling) or to repair it
// after it was cut short. The root owns it and plugs it in as its planning hooks.
//
// Closed: the sheet hidden, no snapshot, nothing pending. Open: the sheet shown, both snapshots
// taken, backlog moves pending as items are taken into the plan. Nothing of this state is stored:
// what survives a crash is only what was saved, and the repair works from that alone.
//
// The snapshot is not a copy of every record taken at the opening: while a session is open the
// session hears of every change before it is made (ModelContext::aboutToChange) and keeps the
// state of each task, routine and backlog item just before its first change, and it notes every
// task inserted meanwhile. That is exactly what a copy of everything would have to put back, of
// whatever day and by whoever changed it, and opening and cancelling cost what the session
// changed rather than what the store holds.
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
    ~PlanningSession() override;
    PlanningSession(const PlanningSession &) = delete;
    PlanningSession &operator=(const PlanningSession &) = delete;

    const std::optional<PlanningSessionSnapshot> &planningSnapshot() const { return m_snapshot; }
    const std::optional<EntryTexts> &planningEntrySnapshot() const { return m_entrySnapshot; }
    const PlanningBacklogMoveSession &planningBacklogMoves() const { return m_moves; }

    // After start-up: onboarding for a first launch without data of the user's own, else the
    // planning sheet when today has not been planned yet (which also counts as onboarding done).
    void launchPresentationCheck() override;
    // Opens the sheet (or opens it afresh) with a new, empty snapshot and no pending moves; nothing
    // once today's review is closed.
    void presentPlanning() override;
    // The second phase of the session's backlog moves: the items leave the backlog and their tasks
    // lose the link. No save; the caller saves with the day plan.
    void commitPlanningBacklogMoves() override;
    void closePlanningSession() override;
    // Puts back what the snapshot holds onto the records still stored, removes every task made
    // meanwhile, brings back backlog items removed meanwhile, gives the entry texts back, closes
    // the sheet and saves; then mirrors the calendar's events already read onto the day again, so
    // that the calendar tasks stay (the calendar saves its pass as usual).
    void cancelPlanning();
    // Settles the tasks of a session that ended without saving or cancelling.
    void reconcileInterruptedPlanningBacklogMoves() override;

    // The first phase of a backlog move: marks the item as taken into today. False when it already
    // was in this session.
    bool notePendingMove(const QUuid &itemID);

    // Whether the store holds anything of the user's own, tested in this order: a task that is not
    // deleted, a time entry, a routine, a day plan that was planned or started or carries a review
    // note (untrimmed: a note of one space counts), a review, a project, a tag, a backlog item. The
    // plan that start-up makes for today alone does not count. Reads the context's records, every
    // day of them: this is the one place the launch check reads the whole history. A history that
    // cannot be read counts as data.
    static bool hasMeaningfulExistingData(const ModelContext &context);

private:
    void watchChanges();
    void stopWatching();
    // Keeps the record's state before its first change of the session (see the class comment).
    void keepBeforeChange(Record *record);
    void noteInserted(Record *record);

    DayState &m_day;
    std::optional<PlanningSessionSnapshot> m_snapshot;
    // What the session has heard of since the sheet opened: the records kept in the snapshot (in
    // the order they first changed) and the tasks inserted meanwhile; a record is in one of them at
    // most, and a record inserted meanwhile is never kept.
    std::unordered_set<const Record *> m_seen;
    std::vector<TaskItem *> m_keptTasks;
    std::vector<RoutineItem *> m_keptRoutines;
    std::vector<BacklogItem *> m_keptBacklogItems;
    std::vector<TaskItem *> m_insertedTasks;
    QMetaObject::Connection m_changeWatch;
    QMetaObject::Connection m_insertWatch;
    std::optional<EntryTexts> m_entrySnapshot;
    PlanningBacklogMoveSession m_moves;
};
