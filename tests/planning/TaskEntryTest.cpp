/*
 * Checks how a typed title and estimate become a task of today. The rule is tested first on plain
 * values: whether the day may be changed, the title, and the minutes as text. The later tests put
 * text into the entry fields of windowState and call addPlannedTask(), which either returns a new
 * task and resets the fields, or returns nullptr and leaves both the tasks and the fields alone.
 */
#include "planning/TaskEntry.h"
#include "support/EngineFixture.h"

TEST(TaskEntryRule, TitleAndMinutesDecide)
{
    struct Case
    {
        bool canModify;
        const char *title;
        const char *minutes;
        bool expected;
    };
    // Empty minutes are allowed, and spaces around a number are ignored, but the number must be
    // whole and above zero. A title of nothing but white space counts as empty, including the
    // full-width space U+3000.
    const std::vector<Case> cases{
        {true, "資料", "", true},     {true, "資料", " 30 ", true}, {true, "資料", "25", true},
        {true, "資料", "0", false},   {true, "資料", "-5", false},  {true, "資料", "1.5", false},
        {true, "資料", "abc", false}, {true, "", "25", false},      {true, " \n\t\u3000", "25", false},
        {false, "資料", "25", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(canAddTask(c.canModify, QString::fromUtf8(c.title), QString::fromUtf8(c.minutes)), c.expected)
            << c.title << " / " << c.minutes << " / " << c.canModify;
    }
}

using TaskEntryTest = EngineFixture;

TEST_F(TaskEntryTest, AddsAPlannedTaskAfterTheDaysOthersAndResetsTheEntry)
{
    // The existing task has sort order 4, so the new one must get 5.
    addTask(QStringLiteral("既存"), 10, 4);
    windowState->setNewTaskTitle(QStringLiteral("  見積もり  "));
    windowState->setNewTaskEstimateText(QString());
    ASSERT_TRUE(root->taskEntry().canAddTask());
    TaskItem *task = root->taskEntry().addPlannedTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title(), QStringLiteral("見積もり"));
    // The estimate field was left empty, so the default of 25 applies.
    EXPECT_EQ(task->estimatedMinutes(), 25);
    EXPECT_EQ(task->sortOrder(), 5.0);
    EXPECT_EQ(task->source(), TaskSource::planned);
    EXPECT_EQ(task->status(), TaskStatus::planned);
    EXPECT_EQ(task->plannedDate(), root->day().now());
    EXPECT_EQ(root->day().selectedTaskID(), task->id());
    EXPECT_EQ(windowState->newTaskTitle(), QString());
    EXPECT_EQ(windowState->newTaskEstimateText(), QStringLiteral("25"));
    // The reset emptied the title, so a second add is refused until something is typed.
    EXPECT_FALSE(root->taskEntry().canAddTask());
    // Nothing is saved yet: reopening the store loses the new task.
    reopen();
    EXPECT_FALSE(taskNamed(QStringLiteral("見積もり")));
}

TEST_F(TaskEntryTest, TheFirstTaskOfADayGetsZeroAndTypedMinutes)
{
    windowState->setNewTaskTitle(QStringLiteral("最初"));
    windowState->setNewTaskEstimateText(QStringLiteral(" 40 "));
    TaskItem *task = root->taskEntry().addPlannedTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->sortOrder(), 0.0);
    EXPECT_EQ(task->estimatedMinutes(), 40);
}

TEST_F(TaskEntryTest, RefusedInputChangesNothing)
{
    struct Case
    {
        const char *title;
        const char *minutes;
        bool closeDay;
    };
    // The case that closes the day must stay last: its review remains in the model and would
    // refuse any case after it, whatever the input.
    for (const Case &c :
         {Case{"", "25", false}, Case{"資料", "0", false}, Case{"資料", "abc", false}, Case{"資料", "25", true}}) {
        if (c.closeDay) {
            auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
            review->setClosedAt(clock.current());
            root->modelContext().insert(std::move(review));
        }
        windowState->setNewTaskTitle(QString::fromUtf8(c.title));
        windowState->setNewTaskEstimateText(QString::fromUtf8(c.minutes));
        const size_t before = root->day().tasks.records().size();
        EXPECT_EQ(root->taskEntry().addPlannedTask(), nullptr);
        EXPECT_EQ(root->day().tasks.records().size(), before);
        // The typed text stays as it was, so the user can correct it.
        EXPECT_EQ(windowState->newTaskTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(windowState->newTaskEstimateText(), QString::fromUtf8(c.minutes));
    }
}
