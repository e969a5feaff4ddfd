/*
 * Checks how a summary of four counts is made from a list of tasks and how it is put into words.
 * The counts stand in the order started, completed, interruptions, adjusted, and the message
 * follows the same order. A count of zero or below adds no part; with no part left the message is
 * a fixed encouragement.
 */
#include "planning/AchievementSummary.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

TEST(AchievementSummary, MessageJoinsTheCountsThatAreAboveZero)
{
    struct Case
    {
        AchievementSummary summary;
        const char *message;
    };
    const std::vector<Case> cases{
        {{0, 0, 0, 0}, "まだ記録はありません。まず1分だけ触れることから始められます。"},
        {{3, 2, 0, 0}, "3件に着手・2件を完了"},
        {{0, 0, 1, 2}, "割り込み1件を記録・2件を調整"},
        {{1, 1, 1, 1}, "1件に着手・1件を完了・割り込み1件を記録・1件を調整"},
        {{-1, 0, 0, 0}, "まだ記録はありません。まず1分だけ触れることから始められます。"},
        {{12, 0, 0, 0}, "12件に着手"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.summary.message(), QString::fromUtf8(c.message));
    // The separator is the katakana middle dot.
    EXPECT_TRUE(AchievementSummary({1, 1, 0, 0}).message().contains(QChar(0x30FB)));
}

TEST(AchievementSummary, CountsSkipDeletedTasksAndMayCountOneTaskTwice)
{
    FixedClock clock{zonedTime("Asia/Tokyo", 2026, 12, 14, 9)};
    std::vector<std::unique_ptr<TaskItem>> owned;
    // Returns a bare pointer while the vector keeps ownership. When the vector grows it moves the
    // unique_ptrs and not the tasks, so pointers handed out earlier stay valid.
    const auto task = [&](TaskStatus status, TaskSource source, bool started, bool deleted = false) {
        owned.push_back(std::make_unique<TaskItem>(QStringLiteral("t"), 25, clock.current(), source, 0));
        owned.back()->setStatus(status);
        owned.back()->setHasStarted(started);
        if (deleted)
            owned.back()->softDelete(clock.current());
        return owned.back().get();
    };
    EXPECT_EQ(AchievementSummary::make({}), (AchievementSummary{0, 0, 0, 0}));
    // Expected {3, 2, 1, 3}: rows 1, 2 and 4 are started, rows 1 and 3 completed, and rows 4, 5
    // and 6 adjusted. Of the two interruptions that are not deleted, one counts. Row 4 appears in
    // two counts, as started and as adjusted.
    const std::vector<TaskItem *> tasks{
        task(TaskStatus::completed, TaskSource::planned, true),       // started and completed
        task(TaskStatus::paused, TaskSource::interruption, true),     // started interruption
        task(TaskStatus::completed, TaskSource::interruption, false), // never reached the started mark
        task(TaskStatus::carriedOver, TaskSource::planned, true),
        task(TaskStatus::removedFromToday, TaskSource::planned, false),
        task(TaskStatus::closedToday, TaskSource::routine, false),
        task(TaskStatus::completed, TaskSource::interruption, true, true), // deleted: nowhere
    };
    EXPECT_EQ(AchievementSummary::make(tasks), (AchievementSummary{3, 2, 1, 3}));
}
