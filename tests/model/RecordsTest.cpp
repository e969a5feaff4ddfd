/*
 * Checks how records turn loosely stored values into typed ones: texts into enums, tag lists into
 * ids, minutes and seconds into a duration. Apart from the enum test, the tests share a fixture
 * that holds a fixed clock and one task built under it, so times can be compared exactly. They
 * usually write a value through one accessor, read it through another, and then look at the update
 * time, which some writes stamp and plain ones must leave alone. A test that expects a stamp from
 * the clock has to move the clock first, or the old and new times would be equal.
 */
#include "model/BacklogItem.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QDateTime kT0 = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);
// The upper case matters: these texts are compared with the stored tag list, which is written in
// upper case even when an id was read in lower case.
const QString kA = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kB = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");

class RecordTest : public ::testing::Test
{
protected:
    // The clock must stay declared before the task. Members are built in declaration order, and
    // the task takes its creation and update times from the clock in force at that moment, here
    // kT0.
    FixedClock clock{kT0};
    TaskItem task{QStringLiteral("資料作成"), 30, kT0, TaskSource::routine, 3.5};

    // Moves the clock so the next stamp is distinguishable.
    QDateTime tick()
    {
        clock.advanceSeconds(7);
        return clock.current();
    }
};

} // namespace

TEST(StoredEnums, RawStringsReadBackExactlyAndUnknownTextsFallBack)
{
    // Each case goes out to its text and back, so two cases sharing one text, or a text known in
    // only one direction, would fail here.
    for (const TaskStatus s : allCases<TaskStatus>())
        EXPECT_EQ(fromRawValue<TaskStatus>(rawValue(s)), s);
    for (const RecurrenceType r : allCases<RecurrenceType>())
        EXPECT_EQ(fromRawValue<RecurrenceType>(rawValue(r)), r);
    for (const DayCondition c : allCases<DayCondition>())
        EXPECT_EQ(fromRawValue<DayCondition>(rawValue(c)), c);
    // The sources are listed by hand, so a new one is covered only once it is added here.
    for (const TaskSource s : {TaskSource::planned, TaskSource::routine, TaskSource::interruption,
                               TaskSource::carryOver, TaskSource::calendar})
        EXPECT_EQ(fromRawValue<TaskSource>(rawValue(s)), s);
    // A round trip would still pass if a text changed in both directions, so these lines pin the
    // spelling itself.
    EXPECT_EQ(rawValue(TaskStatus::removedFromToday), "removedFromToday");
    EXPECT_EQ(rawValue(TimeEntryType::interruption), "interruption");
    EXPECT_EQ(rawValue(RecurrenceType::selectedWeekdays), "selectedWeekdays");
    // Parsing neither trims nor ignores case, and a prefix such as "run" is not enough. The result
    // is an empty optional; falling back to planned is left to the task's own getter.
    for (const char *text : {"Running", "running ", "", "RUNNING", "run"})
        EXPECT_FALSE(fromRawValue<TaskStatus>(QString::fromLatin1(text))) << text;

    // Indexed by the enum's integer value, so the table needs one entry per status in declaration
    // order: the first four are not adjustments, the last three are.
    const bool adjusted[] = {false, false, false, false, true, true, true};
    for (const TaskStatus s : allCases<TaskStatus>())
        EXPECT_EQ(isAdjustedFromToday(s), adjusted[int(s)]) << rawValue(s).toStdString();
}

TEST_F(RecordTest, ANewTaskStartsPlannedWithNothingMeasured)
{
    EXPECT_EQ(task.title(), QStringLiteral("資料作成"));
    EXPECT_EQ(task.estimatedMinutes(), 30);
    EXPECT_EQ(task.plannedDate(), kT0);
    EXPECT_EQ(task.sortOrder(), 3.5);
    EXPECT_EQ(task.status(), TaskStatus::planned);
    EXPECT_EQ(task.source(), TaskSource::routine);
    EXPECT_EQ(task.actualSeconds(), 0);
    // Variance is measured minus estimated minutes, so an untouched task of 30 minutes starts at 0
    // - 30 = -30.
    EXPECT_EQ(task.varianceMinutes(), -30);
    EXPECT_TRUE(task.note().isEmpty());
    EXPECT_TRUE(task.firstAction().isEmpty());
    EXPECT_TRUE(task.tagIDs().isEmpty());
    // A new task has no tag text at all, unlike one whose tags were set to an empty list, which
    // keeps a present text.
    EXPECT_FALSE(task.tagIDsRaw());
    EXPECT_FALSE(task.isDeleted());
    EXPECT_FALSE(task.hasStarted());
    // With neither a chain root nor a source task set, the task counts as the root of its own
    // lineage.
    EXPECT_EQ(task.lineageRootTaskId(), task.id());
    EXPECT_FALSE(task.id().isNull());
    EXPECT_EQ(task.createdAt(), kT0);
    EXPECT_EQ(task.updatedAt(), kT0);
    EXPECT_TRUE(task.varianceComment().isEmpty());
    EXPECT_NE(TaskItem(QString(), 1, kT0, TaskSource::planned, 0).id(), task.id());
}

TEST_F(RecordTest, StatusAndSourceReadLenientlyAndEveryTypedWriteStamps)
{
    for (const char *raw : {"", "Running", "paused ", "closed"}) {
        task.setStatusRaw(QLatin1String(raw));
        task.setSourceRaw(QLatin1String(raw));
        EXPECT_EQ(task.status(), TaskStatus::planned) << raw;
        EXPECT_EQ(task.source(), TaskSource::planned) << raw;
        EXPECT_EQ(task.statusRaw(), QLatin1String(raw)); // reading never rewrites
    }
    EXPECT_EQ(task.updatedAt(), kT0); // plain writes do not stamp

    const auto stamped = tick();
    task.setStatus(TaskStatus::running);
    EXPECT_EQ(task.statusRaw(), "running");
    EXPECT_EQ(task.updatedAt(), stamped);
    const auto again = tick();
    task.setStatus(TaskStatus::running); // the same status still stamps
    EXPECT_EQ(task.updatedAt(), again);
    task.setSource(TaskSource::calendar);
    EXPECT_EQ(task.sourceRaw(), "calendar");

    // Plain writes never stamp.
    const auto before = task.updatedAt();
    // The clock moves on before the plain writes; without this a wrongly added stamp would equal
    // the old time and go unnoticed.
    tick();
    task.setTitle(QStringLiteral("別名"));
    task.setEstimatedMinutes(5);
    task.setSortOrder(9);
    task.setHasStarted(true);
    task.setStartedAt(clock.current());
    task.setDeletedAt(clock.current());
    EXPECT_EQ(task.updatedAt(), before);
}

// The named tests stand for exact comparisons with the stored text, so an unknown or misspelt
// status or source is none of them.
TEST_F(RecordTest, NamedStatusAndSourceTestsMatchTheStoredTextExactly)
{
    const struct
    {
        const char *status;
        bool running, completed, adjusted;
    } statuses[] = {
        {"running", true, false, false},     {"completed", false, true, false},
        {"carriedOver", false, false, true}, {"removedFromToday", false, false, true},
        {"closedToday", false, false, true}, {"paused", false, false, false},
        {"planned", false, false, false},    {"Running", false, false, false},
        {"completed ", false, false, false}, {"", false, false, false},
    };
    for (const auto &c : statuses) {
        SCOPED_TRACE(c.status);
        task.setStatusRaw(QLatin1String(c.status));
        EXPECT_EQ(task.isRunning(), c.running);
        EXPECT_EQ(task.isCompleted(), c.completed);
        EXPECT_EQ(task.isAdjustedFromToday(), c.adjusted);
        // The exact tests can agree with the lenient getter because an unknown text reads as
        // planned, which is neither running nor completed. If the fallback became one of those
        // two, "paused" would break this.
        EXPECT_EQ(task.isRunning(), task.status() == TaskStatus::running);
        EXPECT_EQ(task.isCompleted(), task.status() == TaskStatus::completed);
    }
    const struct
    {
        const char *source;
        bool calendar, interruption;
    } sources[] = {
        {"calendar", true, false},  {"interruption", false, true},    {"planned", false, false},
        {"Calendar", false, false}, {"interruption\n", false, false}, {"", false, false},
    };
    for (const auto &c : sources) {
        SCOPED_TRACE(c.source);
        task.setSourceRaw(QLatin1String(c.source));
        EXPECT_EQ(task.isCalendarTask(), c.calendar);
        EXPECT_EQ(task.isInterruption(), c.interruption);
    }
    EXPECT_FALSE(task.isDeleted());
    task.softDelete(clock.current());
    EXPECT_TRUE(task.isDeleted());
}

TEST_F(RecordTest, NoteAndFirstActionNormaliseAsTheyStore)
{
    // Trimming works on both ends only and includes the ideographic space U+3000, while the double
    // space inside "a  b" stays. A text of nothing but whitespace is stored as absent.
    const struct
    {
        const char16_t *firstAction;
        std::optional<QString> stored;
    } firstActions[] = {
        {u"  メールを開く \n", QStringLiteral("メールを開く")},
        {u"a  b\u3000", QStringLiteral("a  b")},
        {u" \n\t\u3000", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto &c : firstActions) {
        const auto stamp = tick();
        task.setFirstAction(QString::fromUtf16(c.firstAction));
        EXPECT_EQ(task.firstActionStorage(), c.stored);
        EXPECT_EQ(task.firstAction(), c.stored.value_or(QString()));
        // The stamp is expected on every row, even when the write ends up storing nothing.
        EXPECT_EQ(task.updatedAt(), stamp);
    }
    // A note is not trimmed, so two blanks survive as they are. Only the null string becomes
    // absent, and it reads back as an empty note.
    task.setNote(QStringLiteral("  "));
    EXPECT_EQ(task.noteStorage(), QStringLiteral("  "));
    task.setNote(QString());
    EXPECT_FALSE(task.noteStorage());
    EXPECT_EQ(task.note(), QString());
}

TEST_F(RecordTest, TagListReadsLenientlyAndRewritesCanonically)
{
    const QUuid a = *parseUuid(kA);
    const QUuid b = *parseUuid(kB);
    // Of the six pieces, two count. The empty ones and "junk" are skipped, and so is the second
    // kA, because its leading space is not trimmed. It is not dropped as a duplicate: repeated ids
    // are kept, as the toggle of {a, b, a} below shows.
    task.setTagIDsRaw(u',' + kA + QStringLiteral(",,") + kB.toLower() + QStringLiteral(", ") + kA
                      + QStringLiteral(",junk"));
    EXPECT_EQ(task.tagIDs(), (QList<QUuid>{a, b}));

    const auto stamp = tick();
    task.toggleTag(a); // removes the first occurrence; skipped pieces disappear
    // Toggling works on the parsed list and writes that back, so the lower-case id returns in
    // upper case.
    EXPECT_EQ(task.tagIDsRaw(), kB);
    EXPECT_EQ(task.updatedAt(), stamp);
    // An id that is not in the list is appended at the end, so toggling twice can change the
    // order: a, b has become b, a.
    task.toggleTag(a);
    EXPECT_EQ(task.tagIDsRaw(), kB + u',' + kA);
    // Only the first of the two a's goes, leaving b, a. One toggle therefore does not guarantee
    // that the id is gone.
    task.setTagIDs({a, b, a});
    task.toggleTag(a);
    EXPECT_EQ(task.tagIDs(), (QList<QUuid>{b, a}));
    task.setTagIDs({});
    EXPECT_EQ(task.tagIDsRaw(), QString(u""_qs));
    EXPECT_TRUE(task.tagIDsRaw().has_value());
}

TEST_F(RecordTest, MeasuredTimeKeepsSecondsBesideMinutes)
{
    const struct
    {
        qint64 set;
        qint64 storedSeconds;
        qint64 minutes;
    } writes[] = {{-5, 0, 0}, {59, 59, 0}, {60, 60, 1}, {125, 125, 2}, {3599, 3599, 59}};
    // Writing seconds also fills the minutes, rounded down: 125 gives 2 and 3599 gives 59.
    // Negative input is stored as 0.
    for (const auto &w : writes) {
        task.setActualSeconds(w.set);
        EXPECT_EQ(task.actualSecondsStorage(), w.storedSeconds);
        EXPECT_EQ(task.actualMinutes(), w.minutes);
        EXPECT_EQ(task.actualSeconds(), w.storedSeconds);
    }
    // Present seconds win over minutes, even when they are 0 or negative: -10 beside 5 minutes
    // reads 0, not 300. Only absent seconds fall back to minutes times 60, cut off at 0 below and
    // at the largest qint64 above instead of overflowing.
    const struct
    {
        OptionalInteger seconds;
        qint64 minutes;
        qint64 reads;
    } reads[] = {
        {std::nullopt, 3, 180},
        {std::nullopt, -2, 0},
        {-10, 5, 0},
        {0, 10, 0},
        {std::nullopt, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
    };
    for (const auto &r : reads) {
        // Both fields are set separately because writing the minutes leaves the stored seconds
        // alone.
        task.setActualSecondsStorage(r.seconds);
        task.setActualMinutes(r.minutes);
        EXPECT_EQ(task.actualSeconds(), r.reads);
    }
    task.setEstimatedMinutes(30);
    task.setActualMinutes(45);
    EXPECT_EQ(task.varianceMinutes(), 15);
    task.setActualMinutes(1);
    // Variance ignores the seconds beyond the whole minute: 119 seconds still count as 1, and 1 -
    // 30 = -29.
    task.setActualSecondsStorage(119);
    EXPECT_EQ(task.varianceMinutes(), -29);
    // The seconds are still 119 here, so the result shows that variance uses the minutes field.
    // Subtracting 30 from the smallest qint64 would overflow, so it stays at that limit.
    task.setActualMinutes(std::numeric_limits<qint64>::min());
    EXPECT_EQ(task.varianceMinutes(), std::numeric_limits<qint64>::min());
}

TEST_F(RecordTest, SoftDeletionKeepsTheFirstTimeAndRestoreUndoesIt)
{
    const QDateTime first = kT0.addSecs(100);
    task.restore(first); // live: nothing changes
    EXPECT_EQ(task.updatedAt(), kT0);
    task.softDelete(first);
    EXPECT_TRUE(task.isDeleted());
    EXPECT_EQ(task.deletedAt(), first);
    EXPECT_EQ(task.updatedAt(), first);
    // A second deletion is ignored completely, so neither the deletion time nor the update time
    // moves.
    task.softDelete(kT0.addSecs(200));
    EXPECT_EQ(task.deletedAt(), first);
    EXPECT_EQ(task.updatedAt(), first);
    task.restore(kT0.addSecs(300));
    EXPECT_FALSE(task.isDeleted());
    EXPECT_EQ(task.updatedAt(), kT0.addSecs(300));
    // Restoring cleared the first deletion time, so this deletion records its own.
    task.softDelete(kT0.addSecs(400));
    EXPECT_EQ(task.deletedAt(), kT0.addSecs(400));
}

TEST_F(RecordTest, LineageRootPrefersTheChainRoot)
{
    const QUuid from = QUuid::createUuid();
    const QUuid root = QUuid::createUuid();
    // The source task serves as root until a chain root is known; in a longer chain the two
    // differ, and the chain root wins.
    task.setCarriedOverFromTaskId(from);
    EXPECT_EQ(task.lineageRootTaskId(), from);
    task.setCarryOverRootTaskId(root);
    EXPECT_EQ(task.lineageRootTaskId(), root);
}

TEST_F(RecordTest, TimeEntryDurationPrefersPresentSeconds)
{
    TimeEntry entry(task.id(), kT0, TimeEntryType::interruption);
    EXPECT_EQ(entry.taskId(), task.id());
    EXPECT_EQ(entry.startedAt(), kT0);
    EXPECT_FALSE(entry.endedAt());
    EXPECT_EQ(entry.typeRaw(), "interruption");
    // An entry without an end reads 0; its duration is not worked out from the clock.
    EXPECT_EQ(entry.durationSeconds(), 0);
    const struct
    {
        OptionalInteger seconds;
        qint64 minutes;
        // The same rule as for a task's measured time: present seconds decide, so 0 beside 10
        // minutes reads 0 and -5 is raised to 0. Absent seconds give 3 * 60 = 180.
        qint64 reads;
    } cases[] = {{std::nullopt, 3, 180}, {0, 10, 0}, {-5, 10, 0}, {std::nullopt, -2, 0}, {61, 1, 61}};
    for (const auto &c : cases) {
        entry.setDurationSecondsStorage(c.seconds);
        entry.setDurationMinutes(c.minutes);
        EXPECT_EQ(entry.durationSeconds(), c.reads);
    }
}

TEST_F(RecordTest, DayPlanConditionFallsBackToNormal)
{
    // The plan keeps the date as given and does not move it to the start of the day, so a caller
    // that wants midnight has to pass it.
    const QDateTime notMidnight = kT0.addSecs(12345);
    DayPlan plan(notMidnight, kT0, kT0.addSecs(3600));
    EXPECT_EQ(plan.date(), notMidnight);
    EXPECT_FALSE(plan.plannedAt());
    EXPECT_FALSE(plan.dayStartedAt());
    EXPECT_FALSE(plan.conditionRaw());
    EXPECT_TRUE(plan.reviewNote().isEmpty());
    EXPECT_EQ(plan.condition(), DayCondition::normal);
    for (const char *raw : {"", "Light", "tired", "normal"}) {
        plan.setConditionRaw(QLatin1String(raw));
        EXPECT_EQ(plan.condition(), DayCondition::normal) << raw;
    }
    plan.setConditionRaw(QStringLiteral("light"));
    EXPECT_EQ(plan.condition(), DayCondition::light);
    plan.setConditionRaw(QStringLiteral("ambitious"));
    EXPECT_EQ(plan.condition(), DayCondition::ambitious);
    const auto stamp = tick();
    // Choosing normal writes the text explicitly, so it can be told apart from a condition that
    // was never set, though both read as normal.
    plan.setCondition(DayCondition::normal);
    EXPECT_EQ(plan.conditionRaw(), QStringLiteral("normal"));
    EXPECT_EQ(plan.updatedAt(), stamp);

    // The three numbers differ on purpose of the check: swapped arguments would compile but read
    // back wrongly.
    DayReview review(kT0, QStringLiteral("よい一日"), 2, 120, 150, QStringLiteral("+30分"));
    EXPECT_FALSE(review.closedAt());
    EXPECT_EQ(review.postponedCount(), 2);
    EXPECT_EQ(review.totalActualMinutes(), 150);
}

TEST_F(RecordTest, CatalogueAndBacklogRecordsStartAsTheirInitialisersSay)
{
    ProjectItem project(QStringLiteral(" 案件 "));
    EXPECT_EQ(project.name(), QStringLiteral(" 案件 "));
    EXPECT_FALSE(project.isArchived());
    EXPECT_EQ(project.createdAt(), kT0);
    tick();
    // Renaming a project is a plain write, so the update time stays at kT0 although the clock has
    // moved.
    project.setName(QStringLiteral("改名"));
    EXPECT_EQ(project.updatedAt(), kT0);

    // The constructor raises an estimate below 1 to 1; 25 passes unchanged.
    for (const auto &[estimate, stored] : {std::pair<qint64, qint64>{0, 1}, {-5, 1}, {25, 25}}) {
        BacklogItem item(QStringLiteral("t"), QString(), QString(), estimate, std::nullopt, {});
        EXPECT_EQ(item.estimatedMinutes(), stored);
        EXPECT_EQ(item.tagIDsRaw(), QString(u""_qs));
        EXPECT_TRUE(item.tagIDs().isEmpty());
    }
    const QUuid a = *parseUuid(kA);
    const QUuid b = *parseUuid(kB);
    BacklogItem item(QStringLiteral("t"), QStringLiteral(" note "), QStringLiteral(" \t手順 \n"), 10,
                     QUuid::createUuid(), {b});
    EXPECT_EQ(item.note(), QStringLiteral(" note "));
    // The constructor trims the first action just as its setter does, but keeps the blanks around
    // the note.
    EXPECT_EQ(item.firstActionStorage(), QStringLiteral("手順"));
    EXPECT_EQ(item.tagIDsRaw(), kB);
    const auto stamp = tick();
    item.toggleTag(a);
    EXPECT_EQ(item.tagIDs(), (QList<QUuid>{b, a}));
    EXPECT_EQ(item.updatedAt(), stamp);
    item.setFirstAction(QStringLiteral("\n\n"));
    EXPECT_FALSE(item.firstActionStorage());
    // The lower limit of 1 holds only at construction. The setter stores -3 as it is, so code that
    // reads an estimate cannot rely on it being positive.
    item.setEstimatedMinutes(-3);
    EXPECT_EQ(item.estimatedMinutes(), -3);
}
