// What an open over the recent part of the store reads of the older days: only the rows the day's
// work can reach (open time entries and their tasks, the tasks a carry-over can take), never the
// rest, and afterwards the history still arrives in full.

#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/StoreFixture.h"

#include <QTimeZone>

#include <algorithm>

namespace {

const QTimeZone kLoadingZone("Asia/Tokyo");
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 0), kLoadingZone);

QStringList titlesOf(const std::vector<TaskItem *> &tasks)
{
    QStringList titles;
    for (const TaskItem *task : tasks)
        titles << task->title();
    titles.sort();
    return titles;
}

class SqliteStoreLoading : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{"Asia/Tokyo", 2};
    FixedClock clock{kNow.toUTC()};
};

} // namespace

TEST_F(SqliteStoreLoading, OlderDaysGiveOnlyOpenWorkAndWhatCarryOverCanTake)
{
    struct Case
    {
        const char *title;
        int daysAgo;
        TaskStatus status;
        TaskSource source;
        bool deleted;
        bool copied;      // a later copy was carried over from it
        bool copyDeleted; // and that copy was deleted since
        bool openEntry;   // a time entry of it was never ended
        bool loaded;
    };
    const Case cases[] = {
        {"finished long ago", 200, TaskStatus::completed, TaskSource::planned, false, false, false, false, false},
        {"closed long ago", 200, TaskStatus::closedToday, TaskSource::planned, false, false, false, false, false},
        {"carried over long ago", 200, TaskStatus::carriedOver, TaskSource::planned, false, true, false, false, false},
        {"carried over, its copy gone", 300, TaskStatus::carriedOver, TaskSource::planned, false, false, false, false,
         true},
        {"carried over, its copy deleted", 300, TaskStatus::carriedOver, TaskSource::planned, false, true, true, false,
         false},
        {"brought back, its copy deleted", 300, TaskStatus::planned, TaskSource::planned, false, true, true, false,
         true},
        {"brought back, its copy kept", 300, TaskStatus::planned, TaskSource::planned, false, true, false, false,
         false},
        {"left planned long ago", 250, TaskStatus::planned, TaskSource::routine, false, false, false, false, true},
        {"left planned, deleted", 250, TaskStatus::planned, TaskSource::planned, true, false, false, false, false},
        {"a calendar task left open", 250, TaskStatus::planned, TaskSource::calendar, false, false, false, false,
         false},
        {"finished, its entry still open", 400, TaskStatus::completed, TaskSource::planned, false, false, false, true,
         true},
        {"finished yesterday", 1, TaskStatus::completed, TaskSource::planned, false, false, false, false, true},
    };
    {
        auto context = openStore();
        ASSERT_TRUE(context);
        for (const Case &c : cases) {
            const QDateTime day = kNow.addDays(-c.daysAgo).toUTC();
            auto *task = context->insert(
                std::make_unique<TaskItem>(QString::fromUtf8(c.title), 30, day, c.source, 1.0));
            task->setStatus(c.status);
            if (c.deleted)
                task->softDelete(day);
            auto *entry = context->insert(std::make_unique<TimeEntry>(task->id(), day, TimeEntryType::work));
            if (!c.openEntry)
                entry->setEndedAt(day.addSecs(600));
            if (c.copied) {
                auto *copy = context->insert(std::make_unique<TaskItem>(task->title() + QStringLiteral(" (copy)"), 30,
                                                                        day.addDays(1), TaskSource::carryOver, 1.0));
                copy->setStatus(TaskStatus::completed);
                copy->setCarriedOverFromTaskId(task->id());
                copy->setCarryOverRootTaskId(task->id());
                if (c.copyDeleted)
                    copy->softDelete(day.addDays(1));
            }
        }
        ASSERT_TRUE(context->save());
    }

    StoreOpenError error;
    auto recent = ModelContext::open(path(), &error, StoreLoading::recent);
    ASSERT_TRUE(recent) << error.message().toStdString();
    ASSERT_FALSE(recent->isHistoryComplete());
    QStringList expected;
    int copies = 0;
    for (const Case &c : cases) {
        copies += c.copied;
        // A task read comes with its copies, which tell whether it was handed on.
        if (c.loaded)
            expected << QString::fromUtf8(c.title);
        if (c.loaded && c.copied)
            expected << QString::fromUtf8(c.title) + QStringLiteral(" (copy)");
    }
    expected.sort();
    EXPECT_EQ(titlesOf(recent->loadedRecords<TaskItem>()), expected);

    // The entries of the recent days and every open one, however old.
    const std::vector<TimeEntry *> &entries = recent->loadedRecords<TimeEntry>();
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const TimeEntry *e) { return !e->endedAt(); }), 1);

    // Read in full, the history holds every row.
    EXPECT_EQ(recent->records<TaskItem>().size(), std::size(cases) + copies);
    EXPECT_EQ(recent->records<TimeEntry>().size(), std::size(cases));
}
