/*
 * Follows an interruption from entry to recovery. Adding one reads the title and estimate from the
 * presentation, creates a task ahead of the active ones, pauses the running task and remembers it
 * as the one interrupted. Once the interruption has stopped, the engine offers to return to that
 * task, and the answer settles the offer. The day must be started first, because nothing is
 * offered while execution is off.
 */
#include "support/EngineDayFixture.h"

using InterruptionsTest = EngineDayFixture;

TEST_F(InterruptionsTest, AnInterruptionRunsAheadOfEveryActiveTask)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    addTask(QStringLiteral("B"), 30, 1);
    addTask(QStringLiteral("C"), 30, 2);
    // Its sort order of -3 is lower than any active task's, so it would pull the new task down to
    // -4 if completed tasks were counted.
    addTask(QStringLiteral("done"), 30, -3)->setStatus(TaskStatus::completed);
    root->execution().start(a);
    tick(120);

    // The accepted row has to stay last: the checks after the loop rely on "A" having run
    // undisturbed through the refused ones. The estimate must be a whole number above zero, and
    // the title must hold more than spaces.
    const struct
    {
        const char16_t *title;
        const char16_t *minutes;
        bool created;
        qint64 estimate;
    } inputs[] = {
        {u"   ", u"10", false, 0},   {u"電話", u"0", false, 0},   {u"電話", u"-5", false, 0},
        {u"電話", u"1.5", false, 0}, {u"電話", u"abc", false, 0}, {u" 電話 ", u" 30 ", true, 30},
    };
    for (const auto &in : inputs) {
        const size_t before = root->day().tasks.records().size();
        presentation.setNewTaskTitle(QString::fromUtf16(in.title));
        presentation.setNewTaskEstimateText(QString::fromUtf16(in.minutes));
        root->interruptions().addInterruptionAndStart();
        EXPECT_EQ(root->day().tasks.records().size(), before + (in.created ? 1 : 0));
        if (!in.created) {
            EXPECT_EQ(presentation.title, QString::fromUtf16(in.title)); // the fields keep their text
            EXPECT_EQ(presentation.estimateText, QString::fromUtf16(in.minutes));
        }
    }
    // Found without the spaces typed around it, so the title is trimmed before it is stored.
    TaskItem *call = taskNamed(QStringLiteral("電話"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->estimatedMinutes(), 30);
    // One below the lowest active position: "A" is at 0, so this gets -1.
    EXPECT_EQ(call->sortOrder(), -1);
    EXPECT_EQ(call->interruptedTaskId(), a->id());
    EXPECT_EQ(call->status(), TaskStatus::running);
    EXPECT_EQ(entriesOf(call)[0]->typeRaw(), "interruption");
    EXPECT_EQ(a->status(), TaskStatus::paused);
    EXPECT_EQ(root->day().selectedTaskID(), call->id());
    EXPECT_TRUE(presentation.title.isEmpty());
    // After a successful start the title is emptied and the estimate goes back to its default
    // text, ready for the next entry.
    EXPECT_EQ(presentation.estimateText, "25");
    EXPECT_FALSE(root->interruptions().interruptionRecovery()); // still running

    // A second one while the first is still active goes further ahead; an empty estimate is 25.
    presentation.setNewTaskTitle(QStringLiteral("来客"));
    presentation.setNewTaskEstimateText(QStringLiteral("  "));
    root->interruptions().addInterruptionAndStart();
    TaskItem *visit = taskNamed(QStringLiteral("来客"));
    EXPECT_EQ(visit->sortOrder(), -2);
    EXPECT_EQ(visit->estimatedMinutes(), 25);
    // The link goes to the task that was running at that moment, here the first interruption, not
    // back to "A".
    EXPECT_EQ(visit->interruptedTaskId(), call->id());
}

TEST_F(InterruptionsTest, TheRecoveryOfferAndBothAnswers)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    root->execution().start(a);
    tick(90);
    presentation.setNewTaskTitle(QStringLiteral("割り込み"));
    root->interruptions().addInterruptionAndStart();
    TaskItem *interruption = taskNamed(QStringLiteral("割り込み"));
    tick(30);
    // The offer appears only after the interruption stops; while it ran there was none.
    root->execution().stop(interruption);
    auto offer = root->interruptions().interruptionRecovery();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->taskTitle, QStringLiteral("A"));
    EXPECT_EQ(offer->proposal.interruptionTaskID, interruption->id());
    EXPECT_EQ(InterruptionRecovery::questionText(offer->taskTitle), QStringLiteral("「A」に戻りますか？"));

    // Carrying on: answered for good, nothing starts.
    root->interruptions().resolveInterruptionRecovery(offer->proposal, false);
    EXPECT_TRUE(interruption->interruptionRecoveryResolvedAt());
    EXPECT_FALSE(root->interruptions().interruptionRecovery());
    EXPECT_FALSE(root->day().runningTask());
    // Answering also saves, so the resolution is not left pending.
    EXPECT_FALSE(root->modelContext().hasChanges());

    // A second interruption, answered by going back: A runs again with a new entry.
    root->execution().start(a);
    presentation.setNewTaskTitle(QStringLiteral("二度目"));
    root->interruptions().addInterruptionAndStart();
    tick(10);
    root->execution().stop(taskNamed(QStringLiteral("二度目")));
    offer = root->interruptions().interruptionRecovery();
    ASSERT_TRUE(offer);
    // Counted before the answer, so that the check below shows going back opens a new entry rather
    // than reopening the old one.
    const size_t entries = entriesOf(a).size();
    root->interruptions().resolveInterruptionRecovery(offer->proposal, true);
    EXPECT_EQ(a->status(), TaskStatus::running);
    EXPECT_EQ(entriesOf(a).size(), entries + 1);
    EXPECT_FALSE(root->interruptions().interruptionRecovery());
}

// Candidates are ranked by updatedAt, newest first, and count only while the interrupted task can
// still be returned to.
TEST_F(InterruptionsTest, TheLatestEligibleInterruptionIsOfferedFirst)
{
    startDay();
    TaskItem *a = addTask(QStringLiteral("A"), 30, 0);
    TaskItem *b = addTask(QStringLiteral("B"), 30, 1);
    // Builds an interruption that has already ended without running the engine, so that each one
    // can be given its own update time.
    auto ended = [this](const char *title, TaskItem *interrupted, QDateTime updated) {
        TaskItem *t = addTask(QString::fromUtf8(title), 5, -1, {}, TaskSource::interruption);
        t->setInterruptedTaskId(interrupted->id());
        t->setStatus(TaskStatus::paused);
        t->setUpdatedAt(updated);
        return t;
    };
    TaskItem *older = ended("older", a, at(14, 10));
    TaskItem *newer = ended("newer", b, at(14, 11));
    EXPECT_EQ(root->interruptions().interruptionRecovery()->proposal.interruptionTaskID, newer->id());
    b->setStatus(TaskStatus::completed); // its task is gone from the work: the older one comes forward
    EXPECT_EQ(root->interruptions().interruptionRecovery()->proposal.interruptionTaskID, older->id());
    // Same update time and sort order as "older", but added later, so it must not displace it.
    TaskItem *tie = ended("tie", a, at(14, 10));
    EXPECT_EQ(root->interruptions().interruptionRecovery()->proposal.interruptionTaskID,
              older->id()); // list order on a tie
    (void)tie;
    // An interruption of another task of another day is never offered.
    TaskItem *elsewhere = addTask(QStringLiteral("elsewhere"), 5, 0, at(13, 9));
    // At 12:00 it would win on time alone; it is passed over because the task it interrupted is
    // planned for the 13th.
    ended("later but elsewhere", elsewhere, at(14, 12));
    EXPECT_EQ(root->interruptions().interruptionRecovery()->proposal.interruptionTaskID, older->id());
    // Nothing is offered while execution is off.
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    // "older" was on offer just before, so closing the day is what withdraws it.
    EXPECT_FALSE(root->interruptions().interruptionRecovery());
}
