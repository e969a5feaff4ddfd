/*
 * Checks how a task turns into the words, colours, button and menus of its row, comparing plain
 * values without creating a widget. The fixture builds tasks in a chosen state, and the tests pass
 * them to the presenter functions, either through a helper with fixed times or directly when the
 * current time or the gates matter. Expectations mostly sit in tables whose cases are chosen so
 * that two rules compete and the winner shows. GoogleTest builds a new fixture for each test, so
 * tasks are shared only within one test, where some are changed between two calls.
 */
#include "app/today/TaskRowPresenter.h"
#include "engine/TaskStatusAnnouncement.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first flag gates working on a task: with it off, the start or stop button and 完了 are
// disabled. The second gates changes to the day's list: carrying over, taking off today and
// deleting. The menu tables below show which entry follows which flag.
constexpr RowGates kOpen{true, true};
// Work is blocked but the list can still be edited, so a paused task loses 完了 while 明日へ送る, 今日から外す
// and 削除 stay enabled.
constexpr RowGates kNotStarted{false, true};
// Both flags off: in the day closed cases each entry is still listed, but disabled.
constexpr RowGates kClosed{false, false};

class TaskRowPresenter : public ::testing::Test
{
protected:
    // Declared first, so it is in place before the other members are built and is removed after
    // the tasks are destroyed. The expected clock times are Tokyo times.
    ScopedUserCalendar calendar{kTokyo};
    FixedClock clock{tokyoAt(10, 0)};
    // Owns the tasks until the test ends. When the vector grows it moves the pointers, not the
    // tasks, so raw pointers handed out earlier stay valid while more tasks are added.
    std::vector<std::unique_ptr<TaskItem>> owned;

    // Builds a task with a 30 minute estimate, which the remaining-time expectations rely on. The
    // caller gets a borrowed pointer and must not delete it. Status and started flag are set
    // independently, so a test can ask for pairs such as running without the flag; pass the flag
    // explicitly wherever 完了, 開始 or 再開 is being checked.
    TaskItem *task(TaskStatus status = TaskStatus::planned, TaskSource source = TaskSource::planned,
                   bool hasStarted = false)
    {
        owned.push_back(std::make_unique<TaskItem>(QStringLiteral("資料作成"), 30, tokyoAt(9, 0), source, 0));
        TaskItem *item = owned.back().get();
        item->setStatus(status);
        item->setHasStarted(hasStarted);
        return item;
    }

    // Presents the task at 10:00 with a planned slot from 10:05 to 10:35. The slot is passed in
    // separately from the task, so the 9:00 given to the task's constructor does not appear in the
    // time cells. Tests that need another current time call presentTaskRow themselves.
    TaskRowPresentation row(const TaskItem &item, bool selected = false, RowGates gates = kOpen)
    {
        return presentTaskRow(item, tokyoAt(10, 0), tokyoAt(10, 5), tokyoAt(10, 35), selected, gates);
    }
};

// The menu as "text" or "text (disabled)", dividers as "-", destructive entries marked "!".
QStringList describe(const std::vector<TaskMenuEntry> &entries)
{
    QStringList out;
    for (const TaskMenuEntry &e : entries) {
        // A divider is written as a bare dash and skips the rest, so its text and flags do not
        // affect the comparison.
        if (e.isDivider) {
            out << QStringLiteral("-");
            continue;
        }
        // The marks combine: a destructive entry that is also disabled reads "!削除 (disabled)".
        // Addition binds tighter than the stream operator, so the whole string is appended as one
        // list item.
        out << (e.destructive ? QStringLiteral("!") : QString()) + e.text
                + (e.enabled ? QString() : QStringLiteral(" (disabled)"));
    }
    return out;
}

} // namespace

TEST_F(TaskRowPresenter, ActualTextReadsSecondsThenStoredMinutes)
{
    struct Case
    {
        qint64 seconds;
        // Left empty, the task's minutes are not touched and the text has to come from the seconds
        // alone.
        std::optional<qint64> storedMinutes;
        const char *text;
    };
    // Below a minute the seconds are shown, and from 60 on whole minutes with the rest dropped:
    // 3725 seconds is 62 minutes and 5 seconds, hence 1時間2分. In the last case 125 seconds would
    // read 2分, so 7分 can only come from the stored value. The type is repeated in each element
    // because a range-for over a braced list needs it to deduce the element type.
    for (const Case &c : {Case{0, {}, "-"}, Case{42, {}, "42秒"}, Case{59, {}, "59秒"}, Case{60, {}, "1分"},
                          Case{3725, {}, "1時間2分"}, Case{125, 7, "7分"}}) {
        TaskItem *item = task();
        item->setActualSeconds(c.seconds);
        if (c.storedMinutes)
            item->setActualMinutes(*c.storedMinutes); // the stored minutes win over the seconds from a minute on
        EXPECT_EQ(taskActualText(*item), QString::fromUtf8(c.text)) << c.seconds;
    }
}

TEST_F(TaskRowPresenter, RemainingTextRoundsStartedMinutesUpAndShowsOverrun)
{
    // Time left rounds up, and so does overrun. After 29 * 60 + 1 seconds 59 seconds are left,
    // shown as 1分; one second past the estimate is already 超過 1分, and 61 seconds past it 超過 2分.
    // Exactly 30 minutes of work gives 0分 and is not yet an overrun.
    struct Case
    {
        qint64 workedSeconds;
        const char *text;
    };
    // Estimate 30 minutes.
    for (const Case &c :
         {Case{0, "30分"}, Case{29 * 60 + 1, "1分"}, Case{30 * 60, "0分"}, Case{30 * 60 + 1, "超過 1分"},
          Case{31 * 60 + 1, "超過 2分"}, Case{95 * 60, "超過 1時間5分"}}) {
        TaskItem *item = task();
        item->setActualSeconds(c.workedSeconds);
        EXPECT_EQ(taskRemainingText(*item, tokyoAt(10, 0)), QString::fromUtf8(c.text)) << c.workedSeconds;
    }
    // The running stretch counts too.
    TaskItem *running = task(TaskStatus::running);
    // From 9:30 to 10:00 is exactly the 30 minute estimate, which alone would read 0分. The one
    // recorded second below tips it into overrun, so the test fails if either part is left out of
    // the sum.
    running->setStartedAt(tokyoAt(9, 30));
    running->setActualSeconds(1);
    EXPECT_EQ(taskRemainingText(*running, tokyoAt(10, 0)), QStringLiteral("超過 1分"));
}

TEST_F(TaskRowPresenter, StatusGlyphTextAndColourFollowSourceThenStatus)
{
    struct Case
    {
        TaskStatus status;
        TaskSource source;
        const char *glyph;
        // Kept apart from the status text's colour because the two can differ: a planned task has
        // a secondaryText glyph beside plannedStatus text, and a finished calendar task a violet
        // glyph beside green text.
        ThemeColor glyphColor;
        const char *text;
        ThemeColor color;
    };
    // The calendar source is decided before the status. Its glyph stays a violet calendar in all
    // three calendar cases, and a running one still says Calendar予定 with no clock; only completion
    // changes the text, to 予定終了. The paused case uses a routine task to show that this source does
    // not replace the status in the same way.
    const std::vector<Case> cases{
        {TaskStatus::planned, TaskSource::planned, "circle", ThemeColor::secondaryText, "未着手",
         ThemeColor::plannedStatus},
        {TaskStatus::paused, TaskSource::routine, "circle", ThemeColor::amber, "着手済み", ThemeColor::amber},
        {TaskStatus::completed, TaskSource::planned, "checkmark.circle.fill", ThemeColor::green, "完了",
         ThemeColor::green},
        {TaskStatus::carriedOver, TaskSource::planned, "arrowshape.turn.up.right.circle", ThemeColor::violet,
         "明日へ送った", ThemeColor::violet},
        {TaskStatus::removedFromToday, TaskSource::planned, "minus.circle", ThemeColor::teal, "今日から外した",
         ThemeColor::teal},
        {TaskStatus::closedToday, TaskSource::planned, "archivebox", ThemeColor::secondaryText,
         "今日の記録として閉じた", ThemeColor::secondaryText},
        {TaskStatus::planned, TaskSource::calendar, "calendar", ThemeColor::violet, "Calendar予定", ThemeColor::violet},
        {TaskStatus::running, TaskSource::calendar, "calendar", ThemeColor::violet, "Calendar予定", ThemeColor::violet},
        {TaskStatus::completed, TaskSource::calendar, "calendar", ThemeColor::violet, "予定終了", ThemeColor::green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // These tasks are built without the started flag, even the paused and completed ones, so
        // the glyph and text must come from status and source alone.
        const TaskRowPresentation p = row(*task(c.status, c.source));
        EXPECT_EQ(p.glyphSymbol, QString::fromUtf8(c.glyph));
        EXPECT_EQ(p.glyphColor, c.glyphColor);
        EXPECT_EQ(p.statusText, QString::fromUtf8(c.text));
        EXPECT_EQ(p.statusColor, c.color);
    }
}

TEST_F(TaskRowPresenter, RunningTaskShowsItsElapsedClock)
{
    TaskItem *item = task(TaskStatus::running, TaskSource::planned, true);
    // The stretch is measured from here to the time passed as now, so the cases below move now and
    // leave the task alone.
    item->setStartedAt(tokyoAt(10, 0));
    struct Case
    {
        qint64 elapsed;
        const char *text;
    };
    // Hours appear only once there is one: 65 seconds gives 01:05, while 3725 gives 1:02:05 with
    // an unpadded hour. Zero still shows a full 00:00.
    for (const Case &c : {Case{65, "実行中 01:05"}, Case{3725, "実行中 1:02:05"}, Case{0, "実行中 00:00"}}) {
        const auto p = presentTaskRow(*item, tokyoAt(10, 0).addSecs(c.elapsed), tokyoAt(10, 0), tokyoAt(10, 30), false,
                                      kOpen);
        EXPECT_EQ(p.statusText, QString::fromUtf8(c.text));
    }
    // The recorded seconds and the stretch add up.
    item->setActualSeconds(60);
    // One recorded minute plus the minute from 10:00 to 10:01 makes 02:00.
    EXPECT_EQ(presentTaskRow(*item, tokyoAt(10, 1), tokyoAt(10, 0), tokyoAt(10, 30), false, kOpen).statusText,
              QStringLiteral("実行中 02:00"));
    const auto p = row(*item);
    EXPECT_EQ(p.glyphSymbol, QStringLiteral("play.fill"));
    EXPECT_EQ(p.glyphColor, ThemeColor::blue);
    EXPECT_EQ(p.background, (RowBackground{false, ThemeColor::blue, 0.075}));
    EXPECT_EQ(p.accentBar, (AccentBar{ThemeColor::blue, 4}));
}

TEST_F(TaskRowPresenter, AccessibleNameSaysWhatTheRowShowsButNotTheRunningClock)
{
    TaskItem *running = task(TaskStatus::running, TaskSource::planned, true);
    running->setStartedAt(tokyoAt(10, 0));
    TaskItem *over = task(TaskStatus::paused, TaskSource::planned, true);
    // 40 minutes of work against an estimate of 30 gives the 超過 10分 expected below, which takes
    // the place of the 残り part.
    over->setActualSeconds(40 * 60);
    over->setActualMinutes(40);
    TaskItem *brief = task(TaskStatus::paused, TaskSource::planned, true);
    // 42 seconds leave 29 minutes and 18 seconds, which round up. The name therefore says 実績 42秒
    // and still 残り 30分.
    brief->setActualSeconds(42);
    TaskItem *meeting = task(TaskStatus::planned, TaskSource::calendar);
    meeting->setCalendarName(QStringLiteral("仕事"));
    struct Case
    {
        const TaskItem *item;
        const char *name;
    };
    // The spoken name differs from the cells in places: no recorded work is なし where the cell has
    // a dash, and the slot is joined with から. A calendar task has no figures at all and ends with
    // its calendar's name.
    for (const Case &c : {Case{task(), "資料作成、未着手、10:05から10:35、見積 30分、実績 なし、残り 30分"},
                          Case{over, "資料作成、着手済み、10:05から10:35、見積 30分、実績 40分、超過 10分"},
                          Case{brief, "資料作成、着手済み、10:05から10:35、見積 30分、実績 42秒、残り 30分"},
                          Case{meeting, "資料作成、Calendar予定、10:05から10:35、仕事"}}) {
        EXPECT_EQ(row(*c.item).accessibleName, QString::fromUtf8(c.name));
    }
    // The clock beside "実行中" moves every second; the name stays until a minute figure moves.
    const auto at = [&](int seconds) {
        // Varies only the current time, on the same running task. Its slot starts at 10:00 here,
        // not at the 10:05 used by the row helper.
        return presentTaskRow(*running, tokyoAt(10, 0).addSecs(seconds), tokyoAt(10, 0), tokyoAt(10, 30), false, kOpen)
            .accessibleName;
    };
    // After 61 seconds 28:59 is left, rounded up to 29分. 実績 stays なし although the task has run for
    // over a minute, because that figure reads what is recorded on the task and not the open
    // stretch.
    EXPECT_EQ(at(61), QStringLiteral("資料作成、実行中、10:00から10:30、見積 30分、実績 なし、残り 29分"));
    // At 119 seconds 28:01 is left, still 29分, so the name is unchanged. At 121 seconds 27:59 is
    // left, which becomes 28分 and changes it.
    EXPECT_EQ(at(61), at(119));
    EXPECT_NE(at(119), at(121));
    // Selected or not, the row says the same; the selection is a state of its own.
    EXPECT_EQ(row(*task(), true).accessibleName, row(*task(), false).accessibleName);
    EXPECT_TRUE(row(*task(), true).isSelected);
    EXPECT_FALSE(row(*task(), false).isSelected);
}

TEST_F(TaskRowPresenter, StatusChangesAreAnnouncedByWhatBecameOfTheTask)
{
    struct Case
    {
        TaskStatus from;
        TaskStatus to;
        const char *text; // nullptr: nothing to say
    };
    // The old status matters as much as the new one. Reaching planned from running means a stop of
    // under a minute, but from carriedOver it means a return to today; reaching paused is a stop
    // from running, a return from removedFromToday, and silent from planned. An unchanged status
    // and closing for the day also say nothing.
    const Case cases[] = {
        {TaskStatus::planned, TaskStatus::running, "「資料作成」を開始しました"},
        {TaskStatus::paused, TaskStatus::running, "「資料作成」を開始しました"},
        {TaskStatus::running, TaskStatus::paused, "「資料作成」を停止しました"},
        {TaskStatus::running, TaskStatus::planned, "「資料作成」を停止しました（1分未満のため未着手に戻しました）"},
        {TaskStatus::running, TaskStatus::completed, "「資料作成」を完了しました"},
        {TaskStatus::paused, TaskStatus::completed, "「資料作成」を完了しました"},
        {TaskStatus::planned, TaskStatus::carriedOver, "「資料作成」を明日へ送りました"},
        {TaskStatus::planned, TaskStatus::removedFromToday, "「資料作成」を今日から外しました"},
        {TaskStatus::carriedOver, TaskStatus::planned, "「資料作成」を今日に戻しました"},
        {TaskStatus::removedFromToday, TaskStatus::paused, "「資料作成」を今日に戻しました"},
        {TaskStatus::running, TaskStatus::running, nullptr},
        {TaskStatus::planned, TaskStatus::paused, nullptr},
        {TaskStatus::planned, TaskStatus::closedToday, nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> text = taskStatusChangeAnnouncement(QStringLiteral("資料作成"), c.from, c.to);
        // Both sides replace a missing text with the same marker, so one comparison covers the
        // silent cases, and an empty announcement would not pass for a missing one.
        EXPECT_EQ(text.value_or(QStringLiteral("(nothing)")),
                  c.text ? QString::fromUtf8(c.text) : QStringLiteral("(nothing)"))
            << int(c.from) << " to " << int(c.to);
    }
}

TEST_F(TaskRowPresenter, BackgroundAndAccentBarPrecedence)
{
    struct Case
    {
        const char *name;
        TaskStatus status;
        TaskSource source;
        bool selected;
        RowBackground background;
        AccentBar bar;
    };
    // Background and bar follow different orders. For calendar tasks the background goes by
    // running, then completed, then selected, while the bar stays violet at width 5 throughout.
    // For other tasks running beats selection in both, but a selected completed row does get its
    // own background and a hairline bar. Empty braces stand for a default AccentBar, the
    // expectation for unselected rows that are neither running nor from a calendar.
    const std::vector<Case> cases{
        {"running calendar task",
         TaskStatus::running,
         TaskSource::calendar,
         true,
         {false, ThemeColor::blue, 0.075},
         {ThemeColor::violet, 5}},
        {"completed calendar task",
         TaskStatus::completed,
         TaskSource::calendar,
         true,
         {false, ThemeColor::violet, 0.05},
         {ThemeColor::violet, 5}},
        {"selected calendar task",
         TaskStatus::planned,
         TaskSource::calendar,
         true,
         {false, ThemeColor::violet, 0.16},
         {ThemeColor::violet, 5}},
        {"calendar task",
         TaskStatus::planned,
         TaskSource::calendar,
         false,
         {false, ThemeColor::violet, 0.1},
         {ThemeColor::violet, 5}},
        {"selected completed task",
         TaskStatus::completed,
         TaskSource::planned,
         true,
         {true, ThemeColor::background, 0.08},
         {ThemeColor::hairline, 2}},
        {"completed task",
         TaskStatus::completed,
         TaskSource::planned,
         false,
         {false, ThemeColor::background, 0.72},
         {}},
        {"planned task", TaskStatus::planned, TaskSource::planned, false, {false, ThemeColor::background, 1.0}, {}},
        {"selected running task",
         TaskStatus::running,
         TaskSource::planned,
         true,
         {false, ThemeColor::blue, 0.075},
         {ThemeColor::blue, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = row(*task(c.status, c.source), c.selected);
        EXPECT_EQ(p.background, c.background);
        EXPECT_EQ(p.accentBar, c.bar);
    }
}

TEST_F(TaskRowPresenter, CellsAndBadges)
{
    TaskItem *plain = task();
    plain->setFirstAction(QStringLiteral("ファイルを開く"));
    // Not const, because the same variable is reassigned for each later task; the checks after an
    // assignment refer to the newest row.
    auto p = row(*plain);
    EXPECT_EQ(p.plannedStartText, QStringLiteral("10:05"));
    EXPECT_EQ(p.plannedEndText, QStringLiteral("→ 10:35"));
    EXPECT_EQ(p.plannedTimeColor, ThemeColor::blue);
    EXPECT_EQ(p.title, QStringLiteral("資料作成"));
    EXPECT_EQ(p.firstAction, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(p.sourceSymbol, QStringLiteral("folder"));
    EXPECT_EQ(p.sourceText, QStringLiteral("予定"));
    EXPECT_FALSE(p.showsCarriedOverText);
    EXPECT_EQ(p.estimateText, QStringLiteral("30分"));
    EXPECT_EQ(p.actualText, QStringLiteral("-"));
    EXPECT_EQ(p.remainingText, QStringLiteral("30分"));

    struct SourceCase
    {
        TaskSource source;
        const char *symbol;
        const char *text;
    };
    // These cover the badge only. The carryOver task here has no origin id, and the extra 繰り越し
    // text is checked on the copy further down, which does have one.
    for (const SourceCase &c : {SourceCase{TaskSource::routine, "repeat", "ルーチン"},
                                SourceCase{TaskSource::interruption, "bolt.fill", "割り込み"},
                                SourceCase{TaskSource::carryOver, "arrowshape.turn.up.right", "繰り越し"}}) {
        p = row(*task(TaskStatus::planned, c.source));
        EXPECT_EQ(p.sourceSymbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(p.sourceText, QString::fromUtf8(c.text));
    }

    // A carried-over copy says "繰り越し" twice.
    TaskItem *copy = task(TaskStatus::planned, TaskSource::carryOver);
    // A random id is enough: the row is built from the task alone, and no task with this id exists
    // in the test.
    copy->setCarriedOverFromTaskId(QUuid::createUuid());
    p = row(*copy);
    EXPECT_EQ(p.sourceText, QStringLiteral("繰り越し"));
    EXPECT_TRUE(p.showsCarriedOverText);

    // A calendar task: the capsule, its calendar name, violet times, empty time cells.
    TaskItem *meeting = task(TaskStatus::planned, TaskSource::calendar);
    meeting->setCalendarName(QStringLiteral("仕事"));
    // Ten minutes of recorded work make the empty actual cell meaningful; without them it would
    // not show whether the calendar source or the lack of work had blanked it.
    meeting->setActualSeconds(600);
    p = row(*meeting);
    EXPECT_TRUE(p.isCalendarTask);
    EXPECT_TRUE(p.sourceText.isEmpty());
    EXPECT_EQ(p.calendarName, QStringLiteral("仕事"));
    EXPECT_EQ(p.plannedTimeColor, ThemeColor::violet);
    EXPECT_TRUE(p.estimateText.isEmpty());
    EXPECT_TRUE(p.actualText.isEmpty());
    EXPECT_TRUE(p.remainingText.isEmpty());
    EXPECT_FALSE(p.primaryButton.visible);
    // The menu button is wider on a calendar row, which has no primary button. The plain task is
    // presented again on the next line because the variable now holds the meeting's row.
    EXPECT_EQ(p.moreButtonFrameWidth, 78);
    EXPECT_EQ(row(*plain).moreButtonFrameWidth, 32);
}

TEST_F(TaskRowPresenter, PrimaryButtonFollowsStatusStartedFlagAndGate)
{
    struct Case
    {
        const char *name;
        TaskStatus status;
        bool hasStarted;
        RowGates gates;
        PrimaryButtonPresentation expected;
    };
    const PrimaryButtonPresentation stop{true, QStringLiteral("stop.fill"), QStringLiteral("停止"), TaskAction::stop,
                                         true};
    // Takes the button by value, so changing the flag leaves the shared templates below and above
    // as they are.
    const auto with = [](PrimaryButtonPresentation p, bool enabled) {
        p.enabled = enabled;
        return p;
    };
    const PrimaryButtonPresentation start{true, QStringLiteral("play.fill"), QStringLiteral("開始"), TaskAction::start,
                                          true};
    const PrimaryButtonPresentation resume{true, QStringLiteral("play.fill"), QStringLiteral("再開"), TaskAction::start,
                                           true};
    // Running decides on 停止; otherwise the started flag picks 再開 or 開始, even for tasks that can no
    // longer be started. Those, and tasks on a day not yet started, keep a visible button that is
    // merely disabled. The gate covers stopping too, as the second case shows.
    const std::vector<Case> cases{
        {"running", TaskStatus::running, true, kOpen, stop},
        {"running, day not started", TaskStatus::running, true, kNotStarted, with(stop, false)},
        {"never started", TaskStatus::planned, false, kOpen, start},
        {"paused", TaskStatus::paused, true, kOpen, resume},
        {"day not started", TaskStatus::planned, false, kNotStarted, with(start, false)},
        {"completed", TaskStatus::completed, true, kOpen, with(resume, false)},
        {"carried over", TaskStatus::carriedOver, false, kOpen, with(start, false)},
        {"removed", TaskStatus::removedFromToday, true, kOpen, with(resume, false)},
        {"closed", TaskStatus::closedToday, false, kOpen, with(start, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(taskPrimaryButton(*task(c.status, TaskSource::planned, c.hasStarted), c.gates), c.expected);
    }
    // A calendar task has its button hidden, not just disabled, even with both gates open.
    EXPECT_FALSE(taskPrimaryButton(*task(TaskStatus::planned, TaskSource::calendar), kOpen).visible);
}

TEST_F(TaskRowPresenter, MoreMenuEntriesAndTheirGates)
{
    struct Case
    {
        const char *name;
        TaskStatus status;
        TaskSource source;
        bool hasStarted;
        RowGates gates;
        QStringList menu;
    };
    // 完了 needs a started task in a workable status and the first gate; the other entries ignore
    // that gate. The third slot changes with the status: 今日に戻す for a task carried over or removed,
    // 今日から外す otherwise, and nothing when closed for today, which shortens the menu by one.
    // Deleting stays enabled even for a completed task. A calendar task has no 完了, cannot be
    // carried over, and is hidden instead of deleted.
    const std::vector<Case> cases{
        {"running, started",
         TaskStatus::running,
         TaskSource::planned,
         true,
         kOpen,
         {"完了", "明日へ送る", "今日から外す", "-", "!削除"}},
        {"planned, not started",
         TaskStatus::planned,
         TaskSource::planned,
         false,
         kOpen,
         {"完了 (disabled)", "明日へ送る", "今日から外す", "-", "!削除"}},
        {"completed",
         TaskStatus::completed,
         TaskSource::planned,
         true,
         kOpen,
         {"完了 (disabled)", "明日へ送る (disabled)", "今日から外す (disabled)", "-", "!削除"}},
        {"carried over",
         TaskStatus::carriedOver,
         TaskSource::planned,
         true,
         kOpen,
         {"完了 (disabled)", "明日へ送る (disabled)", "今日に戻す", "-", "!削除"}},
        {"removed",
         TaskStatus::removedFromToday,
         TaskSource::planned,
         false,
         kOpen,
         {"完了 (disabled)", "明日へ送る (disabled)", "今日に戻す", "-", "!削除"}},
        {"closed for today",
         TaskStatus::closedToday,
         TaskSource::planned,
         true,
         kOpen,
         {"完了 (disabled)", "明日へ送る (disabled)", "-", "!削除"}},
        {"day not started",
         TaskStatus::paused,
         TaskSource::planned,
         true,
         kNotStarted,
         {"完了 (disabled)", "明日へ送る", "今日から外す", "-", "!削除"}},
        {"day closed",
         TaskStatus::paused,
         TaskSource::planned,
         true,
         kClosed,
         {"完了 (disabled)", "明日へ送る (disabled)", "今日から外す (disabled)", "-", "!削除 (disabled)"}},
        {"calendar task",
         TaskStatus::planned,
         TaskSource::calendar,
         false,
         kOpen,
         {"明日へ送る (disabled)", "今日から外す", "-", "!Lumenrakeで非表示"}},
        {"calendar task taken off today",
         TaskStatus::removedFromToday,
         TaskSource::calendar,
         false,
         kOpen,
         {"明日へ送る (disabled)", "今日に戻す", "-", "!Lumenrakeで非表示"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = taskMoreMenuEntries(*task(c.status, c.source, c.hasStarted), c.gates);
        EXPECT_EQ(describe(entries), c.menu);
        for (const TaskMenuEntry &e : entries)
            EXPECT_TRUE(e.symbol.isEmpty()) << e.text.toStdString();
    }
    // Each entry calls its own action.
    const auto entries = taskMoreMenuEntries(*task(TaskStatus::carriedOver), kOpen);
    // The indices follow the carried-over menu above: 完了, 明日へ送る, 今日に戻す, divider, 削除. Index 3 is
    // skipped because it is the divider. Adding or reordering entries means updating these numbers
    // as well as the tables.
    EXPECT_EQ(entries[0].action, TaskAction::complete);
    EXPECT_EQ(entries[1].action, TaskAction::carryOverTomorrow);
    EXPECT_EQ(entries[2].action, TaskAction::restoreToToday);
    EXPECT_EQ(entries[4].action, TaskAction::deleteTask);
    // The same slot on a planned task removes instead of restoring, so the action has to change
    // together with the label.
    EXPECT_EQ(taskMoreMenuEntries(*task(), kOpen)[2].action, TaskAction::removeFromToday);
}

TEST_F(TaskRowPresenter, ContextMenuEntriesAndTheirGates)
{
    struct Case
    {
        const char *name;
        TaskStatus status;
        TaskSource source;
        bool hasStarted;
        RowGates gates;
        QStringList menu;
    };
    // The first entry names the same action as the primary button and is disabled in the same
    // situations, followed by the more menu's entries with a second divider after 完了. Closed for
    // today again drops the remove or restore entry. A calendar task keeps only the hide entry,
    // behind a leading divider.
    const std::vector<Case> cases{
        {"never started",
         TaskStatus::planned,
         TaskSource::planned,
         false,
         kOpen,
         {"開始", "完了 (disabled)", "-", "明日へ送る", "今日から外す", "-", "!削除"}},
        {"paused",
         TaskStatus::paused,
         TaskSource::planned,
         true,
         kOpen,
         {"再開", "完了", "-", "明日へ送る", "今日から外す", "-", "!削除"}},
        {"running",
         TaskStatus::running,
         TaskSource::planned,
         true,
         kOpen,
         {"停止", "完了", "-", "明日へ送る", "今日から外す", "-", "!削除"}},
        {"completed",
         TaskStatus::completed,
         TaskSource::planned,
         true,
         kOpen,
         {"再開 (disabled)", "完了 (disabled)", "-", "明日へ送る (disabled)", "今日から外す (disabled)", "-", "!削除"}},
        {"closed for today",
         TaskStatus::closedToday,
         TaskSource::planned,
         false,
         kOpen,
         {"開始 (disabled)", "完了 (disabled)", "-", "明日へ送る (disabled)", "-", "!削除"}},
        {"carried over",
         TaskStatus::carriedOver,
         TaskSource::planned,
         false,
         kOpen,
         {"開始 (disabled)", "完了 (disabled)", "-", "明日へ送る (disabled)", "今日に戻す", "-", "!削除"}},
        {"day closed",
         TaskStatus::running,
         TaskSource::planned,
         true,
         kClosed,
         {"停止 (disabled)", "完了 (disabled)", "-", "明日へ送る (disabled)", "今日から外す (disabled)", "-",
          "!削除 (disabled)"}},
        {"calendar task", TaskStatus::planned, TaskSource::calendar, false, kOpen, {"-", "!Lumenrakeで非表示"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(taskContextMenuEntries(*task(c.status, c.source, c.hasStarted), c.gates)), c.menu);
    }
    // Symbols: every item of the context menu has one.
    const auto entries = taskContextMenuEntries(*task(TaskStatus::running), kOpen);
    // Dividers are collected too, so the two empty strings expected at positions 2 and 5 are
    // theirs. This also fixes where they stand in the menu.
    QStringList symbols;
    for (const auto &e : entries)
        symbols << e.symbol;
    EXPECT_EQ(
        symbols,
        (QStringList{"stop.fill", "checkmark", "", "arrowshape.turn.up.right", "tray.and.arrow.down", "", "trash"}));
    // Index 4 is the remove or restore slot, after start, complete, divider and carry over. A
    // removed task shows the restore symbol there in place of tray.and.arrow.down.
    EXPECT_EQ(taskContextMenuEntries(*task(TaskStatus::removedFromToday), kOpen)[4].symbol,
              QStringLiteral("arrow.uturn.backward"));
    // Index 0 is the leading divider of the calendar menu, so the hide entry is at 1.
    EXPECT_EQ(taskContextMenuEntries(*task(TaskStatus::planned, TaskSource::calendar), kOpen)[1].symbol,
              QStringLiteral("eye.slash"));
}
