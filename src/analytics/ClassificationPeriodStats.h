#pragma once

#include "ClassificationAnalytics.h"

#include "model/ModelContext.h"

#include <QHash>
#include <QUuid>

#include <array>
#include <span>
#include <vector>

// The statistics a project or tag manager shows for its period: those of each listed project (or
// tag) and the overview of all of them, from one pass over the period's tasks that are not
// soft-deleted. The pass reads the period's days from the context's day index (every task of the
// store only for the period `all`), and runs again only when a task changed, the period or the day
// moved, or other items are listed; renaming an item changes nothing here.
//
// A task belongs to a project when its projectId is the project's id, and to a tag when its stored
// tag list holds the tag's id (once or more: it counts once per tag). The overview counts every task
// that belongs to any listed item once; ids of items that are not listed count nowhere.
class ClassificationPeriodStats
{
public:
    ClassificationPeriodStats(ModelContext &context, ClassificationKind kind);

    // Brings the statistics up to date for the listed items' ids (in any order), the period and the
    // moment `now`; returns whether the pass over the tasks ran, or whether the statistics have just
    // become unknown.
    bool update(std::span<const QUuid> itemIDs, ClassificationPeriod period, const QDateTime &now);

    // Whether the period reaches into a history that cannot be read. The statistics are then
    // unknown (all zero here) rather than those of the tasks in memory, and the next update tries
    // again.
    bool isHistoryUnreadable() const { return m_historyUnreadable; }

    // The statistics of a listed item's tasks in the period (all zero when it has none).
    ClassificationStats statsOf(const QUuid &id) const;
    const ClassificationStats &overview() const { return m_overview; }

    // How many passes ran since construction.
    int passCount() const { return m_passes; }

private:
    // The listed tags by the 128 bits of their ids, in a small open-addressing table: a pass looks
    // every piece of a stored tag list up here, straight from its text, without making a UUID of it.
    class TagTable
    {
    public:
        void fill(const std::vector<QUuid> &ids);
        // The index of the listed tag the piece names, or -1.
        int find(QStringView piece) const;

    private:
        struct Slot
        {
            quint64 high = 0;
            quint64 low = 0;
            int index = -1;
        };
        static size_t hash(quint64 high, quint64 low);
        std::vector<Slot> m_slots;
        size_t m_mask = 0;
    };

    // What a pass read of one task's tag list: the stored text, held so that it is never changed or
    // freed while it is here (a task that still holds the very same text holds the same list), and
    // the listed tags it names. The texts lie all over memory, and reading them is most of what a
    // pass over years of tasks costs; the next pass reads only the texts that changed.
    struct TagListMemo
    {
        static constexpr quint8 kTooMany = 0xFF; // names more listed tags than fit: read every time
        const TaskItem *task = nullptr;
        QString text;
        std::array<quint16, 3> tags{};
        quint8 count = 0;
    };

    void runPass(const std::vector<TaskItem *> &tasks);
    void countForProject(const TaskItem &task);
    void countForTags(const TaskItem &task, TagListMemo &memo);
    void add(const TaskItem &task);

    ModelContext &m_context;
    ClassificationKind m_kind;

    // What the last pass was made for.
    bool m_current = false;
    quint64 m_generation = 0;
    ClassificationPeriod m_period = ClassificationPeriod::all;
    qint64 m_today = 0;
    std::vector<QUuid> m_sortedIDs; // the listed items; a tally's index is its item's place here

    QHash<QUuid, int> m_indexOf;
    std::vector<ClassificationTally> m_tallies;
    ClassificationTally m_overviewTally;
    ClassificationStats m_overview;
    TagTable m_tagTable;
    // In the order the pass meets the tasks; a task met at another place is read anew.
    std::vector<TagListMemo> m_memos;
    size_t m_visited = 0;
    std::vector<int> m_hits; // the tags one task counts for, reused between tasks
    int m_passes = 0;
    bool m_historyUnreadable = false;
};
