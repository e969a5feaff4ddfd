#include "support/EngineDayFixture.h"

#include <QHash>

#include <vector>

// Whatever a task went through on its day (sent to tomorrow, brought back, taken out of today,
// started, stopped, in any order), once the day is left each unfinished task stands on the next day
// exactly once: one live copy there, and the task itself no longer waiting on the day left behind.
// Every way the day can be left is tried over every sequence of those steps.

namespace {

enum class Step { send, bringBack, remove, start, stop };
constexpr Step kSteps[] = {Step::send, Step::bringBack, Step::remove, Step::start, Step::stop};
constexpr const char *kStepNames[] = {"send", "back", "remove", "start", "stop"};
constexpr int kLongestSequence = 4;

// Every sequence of steps up to the longest, the empty one included.
std::vector<std::vector<Step>> everySequence()
{
    std::vector<std::vector<Step>> all{{}};
    for (size_t begin = 0, end = 1, length = 1; length <= kLongestSequence; ++length) {
        for (size_t i = begin; i < end; ++i) {
            for (Step step : kSteps) {
                std::vector<Step> longer = all[i];
                longer.push_back(step);
                all.push_back(std::move(longer));
            }
        }
        begin = end;
        end = all.size();
    }
    return all;
}

QString describe(const std::vector<Step> &steps)
{
    QStringList names;
    for (Step step : steps)
        names << QString::fromLatin1(kStepNames[int(step)]);
    return names.isEmpty() ? QStringLiteral("(nothing)") : names.join(u' ');
}

enum class Leaving {
    // The review closes the day, every unfinished task on its way to tomorrow.
    review,
    // The clock passes midnight with the window open.
    midnight,
    // The application is closed and opened again the next morning, reading only the recent store.
    nextLaunch,
};

class CarryOverSequences : public EngineDayFixture, public ::testing::WithParamInterface<Leaving>
{
protected:
    void apply(Step step, TaskItem *task)
    {
        TaskListEditing &editing = root->listEditing();
        switch (step) {
        case Step::send: editing.carryOverTomorrow(task); break;
        case Step::bringBack: editing.restoreToToday(task); break;
        case Step::remove: editing.removeSuggestedTaskFromToday(task->id()); break;
        case Step::start: root->execution().start(task); break;
        case Step::stop: root->execution().stop(task); break;
        }
        tick(7);
    }

    void leaveTheDay()
    {
        switch (GetParam()) {
        case Leaving::review: {
            std::vector<ReviewTaskAction> actions;
            for (const TaskItem *task : root->day().todayTasks()) {
                if (task->status() != TaskStatus::completed && task->status() != TaskStatus::closedToday)
                    actions.push_back({task->id(), ReviewDisposition::tomorrow, task->estimatedMinutes(), false});
            }
            ASSERT_TRUE(root->lifecycle().closeDay(QStringLiteral("振り返り"), QString(), actions));
            break;
        }
        case Leaving::midnight:
            clock.set(at(14, 23, 59, 59));
            tick(2);
            break;
        case Leaving::nextLaunch:
            ASSERT_TRUE(root->day().saveChanges(QStringLiteral("終了")));
            clock.set(at(15, 8, 30));
            reopen(StoreLoading::recent);
            root->lifecycle().runStartupSequence();
            break;
        }
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("確認")));
        reopen();
    }
};

} // namespace

TEST_P(CarryOverSequences, EachUnfinishedTaskStandsOnTheNextDayExactlyOnce)
{
    clock.set(at(14, 9));
    reopen();
    startDay();
    const std::vector<std::vector<Step>> sequences = everySequence();
    std::vector<QUuid> ids;
    for (size_t i = 0; i < sequences.size(); ++i)
        ids.push_back(addTask(QStringLiteral("task %1").arg(i), 10, double(i))->id());
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("計画")));
    for (size_t i = 0; i < sequences.size(); ++i) {
        for (Step step : sequences[i])
            apply(step, root->day().index.tasksWithId(ids[i]).front());
    }

    leaveTheDay();

    QHash<QUuid, std::vector<const TaskItem *>> liveCopies;
    for (const TaskItem *task : root->day().tasks.records()) {
        if (!task->isDeleted() && task->carriedOverFromTaskId())
            liveCopies[*task->carriedOverFromTaskId()].push_back(task);
    }
    // None of the steps finishes or deletes a task: every one of them is unfinished.
    for (size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE(describe(sequences[i]).toStdString());
        const TaskItem *task = root->day().index.tasksWithId(ids[i]).front();
        const std::vector<const TaskItem *> copies = liveCopies.value(ids[i]);
        EXPECT_EQ(task->status(), TaskStatus::carriedOver);
        EXPECT_EQ(copies.size(), 1u);
        for (const TaskItem *copy : copies) {
            EXPECT_EQ(UserCalendar::current().dayOf(copy->plannedDate()), UserCalendar::current().dayOf(at(15, 0)));
            EXPECT_EQ(copy->status(), TaskStatus::planned);
        }
    }
}

std::string leavingName(const ::testing::TestParamInfo<Leaving> &info)
{
    switch (info.param) {
    case Leaving::review: return "review";
    case Leaving::midnight: return "midnight";
    case Leaving::nextLaunch: return "nextLaunch";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfLeavingTheDay, CarryOverSequences,
                         ::testing::Values(Leaving::review, Leaving::midnight, Leaving::nextLaunch), leavingName);
