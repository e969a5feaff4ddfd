/*
 * Runs SettingsSheetPresenter against the engine root that EngineFixture provides, with test
 * services standing in for the calendar, the notification center and the panel. A test usually
 * prepares settings, plan or tasks through root, acts through the presenter, and then checks both
 * what the sheet shows and what reached the stored state. Work that would happen later is held
 * until the test lets it go: delayed work in a queue, permission answers in the notification
 * center, and a transfer behind a promise. Tables whose cases would disturb each other call
 * fresh() first, and a presenter has to be made after that call because it is built on the current
 * root.
 */
#include "settings/SettingsSheetPresenter.h"
#include "support/EngineFixture.h"
#include "support/QStringPrinter.h"
#include "support/SettingsSheetServices.h"
#include "support/UnreadableHistory.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <future>

using namespace Qt::StringLiterals;

namespace {

// Shared setup for the sheet tests: the services are attached to the fixture before each test and
// detached after it, and presenter() builds the sheet on the root of that moment.
class SettingsSheetPresenterTest : public EngineFixture
{
public:
    SettingsSheetServices services;
    // The delays asked of the scheduler, in order, so that a test can check them without waiting.
    std::vector<int> delays;

    void SetUp() override
    {
        EngineFixture::SetUp();
        services.install(*this);
        // Keeps the work instead of running it, so a test can look at the state before the delayed
        // step and then trigger it with runQueued().
        root->setScheduler([this](int delayMs, std::function<void()> work) {
            delays.push_back(delayMs);
            queued.push_back(std::move(work));
        });
    }
    // A new root over the same store with the settings file gone.
    void fresh()
    {
        reopen();
        QFile::remove(dir.filePath(QStringLiteral("settings.conf")));
        services.install(*this);
    }
    void TearDown() override
    {
        // The services are detached while root still exists; only then is root destroyed.
        services.uninstall(*this);
        root.reset();
    }

    SettingsSheetPresenter presenter(SettingsDataActions data = {})
    {
        // The presenter gets a bare pointer to the notification manager, which services goes on
        // owning, so it must not be used after services has let the manager go.
        return SettingsSheetPresenter(root->settingsOperations(), services.notifications.get(), std::move(data));
    }
    // Formats in the user calendar's local time and without a leading zero, so half past eight
    // reads "8:30".
    static QString hm(const QDateTime &time) { return UserCalendar::current().toLocal(time).toString(u"H:mm"); }
    void closeToday()
    {
        // Puts in a review of today with its closing time set, which is enough for the day to
        // count as closed, without running the engine's own closing steps.
        root->modelContext()
            .insert(std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString()))
            ->setClosedAt(clock.current());
    }
};

TEST_F(SettingsSheetPresenterTest, PickersShowTodaysPlanOrElseTheDefaultsAndNeverWrite)
{
    // Defaults are minutes after midnight: 600 is 10:00 and 1439 is 23 * 60 + 59, or 23:59. In the
    // last case 900 is 15:00 and 480 is 8:00, so the end is moved to 15:00 plus an hour, 16:00.
    const struct
    {
        const char *name;
        std::optional<std::pair<int, int>> plan; // start and end, minutes after midnight
        qint64 startDefault;
        qint64 endDefault;
        const char *start;
        const char *end;
    } cases[] = {
        {"the plan wins over the defaults", std::pair{8 * 60 + 30, 17 * 60 + 15}, 600, 1200, "8:30", "17:15"},
        {"no plan: the defaults", std::nullopt, 600, 1200, "10:00", "20:00"},
        {"no plan: midnight and the last minute", std::nullopt, 0, 1439, "0:00", "23:59"},
        {"hand-edited defaults outside the day read as 9:00 and 18:00", std::nullopt, 5000, -30, "9:00", "18:00"},
        {"no plan: an end before the start reads an hour after it, as a plan made now would", std::nullopt, 900, 480,
         "15:00", "16:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        root->settings().setDefaultDayStartMinutes(c.startDefault);
        root->settings().setDefaultDayEndMinutes(c.endDefault);
        if (c.plan) {
            root->lifecycle().ensureTodayPlan();
            // The plan's times are set directly on the record, which leaves the stored defaults at
            // 600 and 1200 and lets the two sources be told apart.
            DayPlan *plan = root->day().persistedPlan(root->day().now());
            plan->setStartTime(at(14, c.plan->first / 60, c.plan->first % 60));
            plan->setTargetEndTime(at(14, c.plan->second / 60, c.plan->second % 60));
        }
        const SettingsSheetPresenter sheet = presenter();
        EXPECT_EQ(hm(sheet.startTime()), QString::fromUtf8(c.start));
        EXPECT_EQ(hm(sheet.endTime()), QString::fromUtf8(c.end));
        // The end has to fall on today's date as well, since comparing the formatted time alone
        // would miss a shift to another day.
        EXPECT_EQ(UserCalendar::current().toLocal(sheet.endTime()).date(), QDate(2026, 12, 14));
        // Reading made no plan and kept the stored defaults.
        EXPECT_EQ(root->day().persistedPlan(root->day().now()) != nullptr, c.plan.has_value());
        // Writes the settings out and then reads the number itself through a separate QSettings,
        // so that a default of 5000 is shown to be still stored although the sheet reads it as
        // 9:00.
        root->settings().sync();
        EXPECT_EQ(QSettings(root->settings().fileName(), QSettings::NativeFormat)
                      .value(QStringLiteral("defaultDayStartMinutes"))
                      .toLongLong(),
                  c.startDefault);
    }
}

TEST_F(SettingsSheetPresenterTest, PickingATimeStoresTheDefaultAndRewritesTodaysPlan)
{
    // The stored default keeps the time exactly as picked, while the plan is corrected so that its
    // end follows its start. Picking 9:00 as the end stores 540 but shows 10:00. Picking 20:00 as
    // the start stores 1200, leaves the end default at 1080 and shows the plan's end at 21:00.
    const struct
    {
        const char *name;
        bool plan;
        bool closed;
        bool pickEnd;
        QTime picked;
        qint64 storedStart;
        qint64 storedEnd;
        const char *shownStart;
        const char *shownEnd;
        bool planAfter;
    } cases[] = {
        {"start on an open day", true, false, false, QTime(7, 45), 465, 1080, "7:45", "18:00", true},
        {"end on an open day", true, false, true, QTime(19, 5), 540, 1145, "9:00", "19:05", true},
        {"an end at the start moves an hour later", true, false, true, QTime(9, 0), 540, 540, "9:00", "10:00", true},
        {"an end before the start moves an hour after it", true, false, true, QTime(8, 0), 540, 480, "9:00", "10:00",
         true},
        {"a start after the end pushes the end", true, false, false, QTime(20, 0), 1200, 1080, "20:00", "21:00", true},
        {"a closed day keeps its plan", true, true, false, QTime(7, 0), 420, 1080, "9:00", "18:00", true},
        {"a closed day without a plan makes none", false, true, true, QTime(17, 0), 540, 1020, "9:00", "17:00", false},
        {"no plan yet: one is made with the picked start", false, false, false, QTime(10, 30), 630, 1080, "10:30",
         "18:00", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The settings file is new here, so the plan starts from the untouched defaults, 9:00 to
        // 18:00.
        if (c.plan)
            root->lifecycle().ensureTodayPlan();
        if (c.closed)
            closeToday();
        SettingsSheetPresenter sheet = presenter();
        if (c.pickEnd)
            sheet.chooseEndTime(c.picked);
        else
            sheet.chooseStartTime(c.picked);
        EXPECT_EQ(root->settings().defaultDayStartMinutes(), c.storedStart);
        EXPECT_EQ(root->settings().defaultDayEndMinutes(), c.storedEnd);
        // On a closed day with a plan the sheet goes on showing that plan, so the picked 7:00
        // appears only in the default. Without a plan the sheet shows the defaults, so the picked
        // 17:00 is visible at once.
        EXPECT_EQ(hm(sheet.startTime()), QString::fromUtf8(c.shownStart));
        EXPECT_EQ(hm(sheet.endTime()), QString::fromUtf8(c.shownEnd));
        EXPECT_EQ(root->day().persistedPlan(root->day().now()) != nullptr, c.planAfter);
    }
}

TEST_F(SettingsSheetPresenterTest, PanelPickerReadsOnlyOffAsOffAndAChoiceUpdatesThePanelAtOnce)
{
    // The match is exact: a capital letter or a leading space is enough to make the stored text
    // read as runningOnly, like an empty or unknown one.
    const struct
    {
        QString stored;
        CompactPanelDisplayMode shown;
    } cases[] = {
        {QStringLiteral("off"), CompactPanelDisplayMode::off},
        {QStringLiteral("runningOnly"), CompactPanelDisplayMode::runningOnly},
        {QStringLiteral("Off"), CompactPanelDisplayMode::runningOnly},
        {QStringLiteral(" off"), CompactPanelDisplayMode::runningOnly},
        {QString(), CompactPanelDisplayMode::runningOnly},
        {QStringLiteral("always"), CompactPanelDisplayMode::runningOnly},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        root->settings().setCompactPanelDisplayMode(c.stored);
        EXPECT_EQ(presenter().panelMode(), c.shown);
    }
    // An assertion and not an expectation, because the next lines index into the list.
    ASSERT_EQ(SettingsSheetPresenter::panelModeChoices().size(), 2u);
    EXPECT_EQ(SettingsSheetPresenter::panelModeChoices()[0].title, QStringLiteral("表示しない"));
    EXPECT_EQ(SettingsSheetPresenter::panelModeChoices()[1].title, QStringLiteral("実行中のみ表示"));

    // Drops the updates recorded so far, so that those counted below come from the two choices.
    services.surfaces.panelUpdates.clear();
    SettingsSheetPresenter sheet = presenter();
    sheet.choosePanelMode(CompactPanelDisplayMode::off);
    EXPECT_EQ(root->settings().compactPanelDisplayMode(), QStringLiteral("off"));
    // Choosing a mode refreshes the panel within the same call, with the current time, and nothing
    // has to be run from the queue.
    EXPECT_EQ(services.surfaces.panelUpdates, std::vector<QDateTime>{root->day().now()});
    sheet.choosePanelMode(CompactPanelDisplayMode::runningOnly);
    EXPECT_EQ(root->settings().compactPanelDisplayMode(), QStringLiteral("runningOnly"));
    EXPECT_EQ(services.surfaces.panelUpdates.size(), 2u);
}

TEST_F(SettingsSheetPresenterTest, TickingCalendarsStoresTheSelectionAndReloadsForEachWrite)
{
    // The calendars have to be loaded before the sheet can list them.
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    SettingsSheetPresenter sheet = presenter();
    // Asks for a new section on each call, so the result reflects the settings of that moment; "+"
    // marks a ticked calendar and "-" an unticked one.
    auto checked = [&sheet] {
        QStringList out;
        for (const CalendarChoiceRow &row : sheet.calendarSection().calendars)
            out << row.id + (row.checked ? u'+' : u'-');
        return out;
    };
    // The manager's order: by account, then by title.
    EXPECT_EQ(checked(), (QStringList{u"club+"_s, u"work+"_s, u"home+"_s}));

    // Each reload adds a query to the fake calendar, so the difference from this count gives the
    // reloads caused by the change.
    const qsizetype loads = services.calendar->queries.size();
    // An empty selection stands for every calendar, so one cannot simply be taken out of it. The
    // full list is stored first and home is removed from it, which makes two writes.
    sheet.setCalendarChecked(QStringLiteral("home"), false);
    EXPECT_EQ(root->settings().selectedCalendarIDs(), QStringLiteral("club\nwork"));
    EXPECT_EQ(services.calendar->queries.size() - loads, 2) << "spelled out, then unticked: two reloads";
    EXPECT_EQ(checked(), (QStringList{u"club+"_s, u"work+"_s, u"home-"_s}));
    EXPECT_EQ(services.calendar->queries.back().calendars, (QStringList{u"club"_s, u"work"_s}));

    sheet.setCalendarChecked(QStringLiteral("club"), false);
    // Removing work from a selection that holds only work leaves it empty, and empty again reads
    // as all ticked.
    sheet.setCalendarChecked(QStringLiteral("work"), false);
    EXPECT_EQ(root->settings().selectedCalendarIDs(), QString()) << "nothing ticked means every calendar";
    EXPECT_EQ(checked(), (QStringList{u"club+"_s, u"work+"_s, u"home+"_s}));

    // A stored selection that names no listed calendar ticks none and stays until a change.
    root->settings().setSelectedCalendarIDs(QStringLiteral("gone"));
    EXPECT_EQ(checked(), (QStringList{u"club-"_s, u"work-"_s, u"home-"_s}));
    EXPECT_EQ(root->settings().selectedCalendarIDs(), QStringLiteral("gone"));
    // Ticking adds to the stored text and does not rebuild it from the listed calendars, so the
    // unknown id "gone" is kept in front of the new one.
    sheet.setCalendarChecked(QStringLiteral("work"), true);
    EXPECT_EQ(root->settings().selectedCalendarIDs(), QStringLiteral("gone\nwork"));
}

TEST_F(SettingsSheetPresenterTest, SwitchingOffRemovesUnstartedCalendarTasksWhichStayListedWhileOff)
{
    startDay();
    // Both events lie on today, the 14th, so the refresh below turns them into tasks of the
    // current day.
    services.calendar->events = {fakeEvent("standup", SettingsSheetServices::kWork, at(14, 13), 30),
                                 fakeEvent("review", SettingsSheetServices::kWork, at(14, 15), 60)};
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    ASSERT_EQ(root->day().activeTasks().size(), 2u);
    // A calendar task of an earlier day that the user hid.
    TaskItem *older = addTask(QStringLiteral("old event"), 30, 100, at(10, 9), TaskSource::calendar);
    // A deletion time is what marks a task as hidden; the record itself stays and can be restored.
    older->setDeletedAt(at(10, 10));

    SettingsSheetPresenter sheet = presenter();
    EXPECT_TRUE(sheet.calendarSection().showsCalendarList);
    EXPECT_EQ(sheet.calendarSection().hiddenTasks.size(), 1u);

    // Switching off hides today's two imported tasks, which have not been started, so they join
    // the older one in the hidden list.
    sheet.setCalendarIntegrationEnabled(false);
    EXPECT_FALSE(root->settings().calendarIntegrationEnabled());
    EXPECT_EQ(windowState->feedbackMessage(), QStringLiteral("Calendar連携をLumenrake内で解除しました"));
    EXPECT_TRUE(root->day().activeTasks().empty());
    const CalendarSettingsSection off = sheet.calendarSection();
    EXPECT_FALSE(off.showsCalendarList);
    EXPECT_TRUE(off.showsReconnect);
    EXPECT_FALSE(off.showsReload);
    QStringList hidden;
    for (const HiddenCalendarTaskRow &row : off.hiddenTasks)
        hidden << row.title;
    // The older task was added with sort order 100, which puts it behind the two imported ones
    // although its day is earlier.
    EXPECT_EQ(hidden, (QStringList{u"standup"_s, u"review"_s, u"old event"_s}));

    // "再表示" brings one back on its own day, still with the integration off.
    sheet.restoreCalendarTask(off.hiddenTasks[2].id);
    EXPECT_FALSE(older->isDeleted());
    EXPECT_EQ(sheet.calendarSection().hiddenTasks.size(), 2u);
    // The restored task belongs to the 10th, so today's list stays empty.
    EXPECT_TRUE(root->day().activeTasks().empty());
}

// The hidden calendar tasks come in the day's task list's order (by sort order, ties by arrival)
// whatever order the tasks are read in, and "再表示" brings back the first of them with the id.
TEST_F(SettingsSheetPresenterTest, HiddenCalendarTasksComeInTheTaskListsOrder)
{
    // Two rows must stay out of the result: "shown" is not hidden and "planned" does not come from
    // the calendar. "b1" and "b2" share a sort order to test ties, and the NaN order has to come
    // last.
    const struct
    {
        const char *title;
        double sortOrder;
        TaskSource source;
        bool hidden;
    } tasks[] = {
        {"c", 3, TaskSource::calendar, true},         {"a", 1, TaskSource::calendar, true},
        {"shown", 0, TaskSource::calendar, false},    {"planned", 0, TaskSource::planned, true},
        {"b1", 2, TaskSource::calendar, true},        {"b2", 2, TaskSource::calendar, true},
        {"nan", qQNaN(), TaskSource::calendar, true},
    };
    std::vector<TaskItem *> made;
    for (const auto &t : tasks) {
        TaskItem *task = addTask(QString::fromUtf8(t.title), 30, t.sortOrder, at(14, 9), t.source);
        if (t.hidden)
            task->setDeletedAt(at(14, 10));
        // made keeps the order of the table, so made[5] below is "b2".
        made.push_back(task);
    }
    // The same id on a second hidden task sorted before the first: "再表示" takes that one.
    TaskItem *twin = addTask(u"b2 again"_s, 30, 1.5, at(13, 9), TaskSource::calendar);
    // Sort order 1.5 puts the twin between "a" at 1 and "b1" at 2, and so ahead of "b2", whose id
    // it now shares.
    twin->setId(made[5]->id());
    twin->setDeletedAt(at(13, 10));
    const QStringList expected{u"a"_s, u"b2 again"_s, u"b1"_s, u"b2"_s, u"c"_s, u"nan"_s};

    auto titles = [](const std::vector<HiddenCalendarTaskRow> &rows) {
        QStringList out;
        for (const HiddenCalendarTaskRow &row : rows)
            out << row.title;
        return out;
    };
    // The list's own order, as the day's task list gives it.
    std::vector<TaskItem *> listed;
    // Collects the hidden calendar tasks straight from the day's records without sorting them,
    // which shows that the expected order is the task list's own and not one made up for the
    // sheet.
    for (TaskItem *task : root->day().tasks.records()) {
        if (task->isCalendarTask() && task->isDeleted())
            listed.push_back(task);
    }
    QStringList listOrder;
    for (const TaskItem *task : listed)
        listOrder << task->title();
    ASSERT_EQ(listOrder, expected);

    SettingsSheetPresenter sheet = presenter();
    EXPECT_EQ(titles(sheet.calendarSection().hiddenTasks), expected);
    const std::vector<TaskItem *> &all = root->modelContext().records<TaskItem>();
    // Reversed input puts "b2" before "b1", so the tie can come out right only if it is settled by
    // arrival and not by position in the input.
    const std::vector<TaskItem *> reversed(all.rbegin(), all.rend());
    EXPECT_EQ(titles(CalendarSettings::hiddenCalendarTasks(reversed)), expected);

    // The id fits two hidden tasks. The twin stands first in the list and comes back, while "b2"
    // stays hidden.
    sheet.restoreCalendarTask(made[5]->id());
    EXPECT_FALSE(twin->isDeleted());
    EXPECT_TRUE(made[5]->isDeleted());
    EXPECT_EQ(titles(sheet.calendarSection().hiddenTasks), (QStringList{u"a"_s, u"b1"_s, u"b2"_s, u"c"_s, u"nan"_s}));
}

TEST_F(SettingsSheetPresenterTest, NotificationSwitchFollowsTheManagersAnswer)
{
    // In the "refused" case the prepared answer is true and the switch still stays off, so a state
    // of denied decides the result whatever a prompt would have answered.
    const struct
    {
        const char *name;
        NotificationAuthorizationState state;
        std::optional<bool> answer;
        bool enabled;
        std::optional<QString> status;
    } cases[] = {
        {"refused", NotificationAuthorizationState::denied, true, false, NotificationManager::kNotAllowedMessage},
        {"asked and refused", NotificationAuthorizationState::notDetermined, false, false,
         NotificationManager::kNotAllowedMessage},
        {"asked and granted", NotificationAuthorizationState::notDetermined, true, true, std::nullopt},
        {"already allowed", NotificationAuthorizationState::allowed, true, true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        services.center.state = c.state;
        services.center.permissionAnswer = c.answer;
        root->lifecycle().ensureTodayPlan(); // not started: the reminder still follows the switch
        // Gives the reminder a known time, compared with its delivery date below.
        root->lifecycle().setDayEndTime(at(14, 17, 30));
        SettingsSheetPresenter sheet = presenter();
        sheet.setNotificationsEnabled(true);
        EXPECT_FALSE(sheet.notificationsEnabled()) << "never on before the answer";
        // Answers are held back until this call, which is why the switch could be seen still off
        // just before it.
        services.center.answerAll();
        EXPECT_EQ(sheet.notificationsEnabled(), c.enabled);
        EXPECT_EQ(root->settings().taskNotificationsEnabled(), c.enabled);
        EXPECT_EQ(sheet.notificationStatus(), c.status);
        // The day-end reminder is looked up by its identifier; it must be pending when the switch
        // went on and absent when it did not.
        const auto dayEnd = services.center.pending.find(NotificationManager::kDayEndIdentifier);
        if (c.enabled) {
            ASSERT_NE(dayEnd, services.center.pending.end());
            EXPECT_EQ(dayEnd->second.deliveryDate, at(14, 17, 30));
        } else {
            EXPECT_EQ(dayEnd, services.center.pending.end());
        }
    }

    // Turning off withdraws it and clears the text.
    SettingsSheetPresenter sheet = presenter();
    // The last case left notifications on with the reminder pending, so there is something to
    // withdraw here.
    sheet.setNotificationsEnabled(false);
    services.center.answerAll();
    EXPECT_FALSE(sheet.notificationsEnabled());
    EXPECT_FALSE(sheet.notificationStatus());
    EXPECT_TRUE(services.center.pending.empty());

    // Without a manager the switch stays off and asks nothing.
    SettingsSheetPresenter without(root->settingsOperations(), nullptr, {});
    without.setNotificationsEnabled(true);
    EXPECT_FALSE(without.notificationsAvailable());
    EXPECT_FALSE(without.notificationsEnabled());
}

TEST_F(SettingsSheetPresenterTest, DataButtonsShowExactlyWhatTheyReturnAndReadTheLatestBackupAgain)
{
    // One entry is used up by each export; the empty second one plays an export that the user
    // cancels.
    std::vector<std::optional<QString>> exports{u"書き出しました: a.json"_s, std::nullopt};
    std::optional<QString> imported = u"読み込みに失敗しました"_s;
    std::optional<QString> latest;
    int latestReads = 0;
    SettingsDataActions data{
        [&] {
            // Copies the front entry before erasing it, since erasing destroys the element.
            auto out = exports.front();
            exports.erase(exports.begin());
            return out;
        },
        [&] { return imported; },
        [&] {
            // The backup changes the latest line as a side effect, so the sheet can show it only
            // by asking again after the action.
            latest = u"最新: 12/14 9:00"_s;
            return std::optional<QString>(u"バックアップ: Lumenrake-Auto-x.json"_s);
        },
        [&] {
            ++latestReads;
            return latest;
        },
        {},
    };
    SettingsSheetPresenter sheet = presenter(data);
    // The presenter reads the latest backup once while it is being built.
    EXPECT_EQ(latestReads, 1);
    EXPECT_FALSE(sheet.transferMessage());
    EXPECT_FALSE(sheet.latestBackup());

    sheet.exportData();
    EXPECT_EQ(sheet.transferMessage(), u"書き出しました: a.json"_s);
    sheet.createBackup();
    EXPECT_EQ(sheet.transferMessage(), u"バックアップ: Lumenrake-Auto-x.json"_s);
    EXPECT_EQ(sheet.latestBackup(), u"最新: 12/14 9:00"_s);
    sheet.importData();
    EXPECT_EQ(sheet.transferMessage(), u"読み込みに失敗しました"_s);
    sheet.exportData(); // cancelled: nothing returned clears the line
    EXPECT_FALSE(sheet.transferMessage());
    // One read at construction and one after each of the four actions, the cancelled export
    // included: 1 + 4 = 5.
    EXPECT_EQ(latestReads, 5);

    // A new sheet starts without a result line.
    EXPECT_FALSE(presenter(data).transferMessage());
}

TEST_F(SettingsSheetPresenterTest, ATransferOnAWorkerShowsItsProgressMayBeCancelledAndEndsWithItsLine)
{
    // A transfer that counts two records, then waits for the test before it commits.
    std::promise<void> release;
    // The worker gets its own copy of this shared future and blocks on it, so the transfer stays
    // in progress for as long as the checks below need.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> count;
    std::future<void> counted = count.get_future();
    // Declared after the promises that the worker uses, so the job is destroyed before them.
    std::unique_ptr<TransferJob> job;
    std::optional<QString> latest;
    SettingsDataActions data{
        {},
        [&]() -> std::optional<QString> {
            job = std::make_unique<TransferJob>(
                TransferJob::Kind::importArchive, true,
                [released, &count](TransferControl &control) -> TransferJob::Completion {
                    control.setTotal(5);
                    control.advance(2);
                    // Signals only after the total and the first two records are counted, so the
                    // progress text the test reads is fixed at 2 of 5.
                    count.set_value();
                    released.wait();
                    // Read after the release, so a cancel requested while the worker was blocked
                    // is seen. The worker returns a callable, and calling that gives the result
                    // line.
                    const bool cancelled = control.cancelRequested();
                    return [cancelled]() -> std::optional<QString> {
                        return cancelled ? u"読み込みをキャンセルしました。"_s : u"読み込みました: …"_s;
                    };
                });
            job->start();
            // Starting the job gives no line yet; the sheet's message stays empty until the
            // transfer has ended.
            return std::nullopt;
        },
        {},
        [&] { return latest; },
        [&] { return job.get(); },
    };
    SettingsSheetPresenter sheet = presenter(data);
    int changes = 0;
    sheet.setTransferChanged([&changes] { ++changes; });
    // No job exists before the import, so the sheet gets a null pointer, shows no progress and
    // leaves the data buttons enabled.
    EXPECT_FALSE(sheet.transferProgress());
    EXPECT_TRUE(sheet.dataActionsEnabled());

    sheet.importData();
    EXPECT_FALSE(sheet.transferMessage());
    EXPECT_FALSE(sheet.dataActionsEnabled());
    // Without this wait the progress could be read before the worker had counted anything.
    counted.wait();
    const std::optional<SettingsSheetPresenter::TransferProgress> running = sheet.transferProgress();
    ASSERT_TRUE(running);
    EXPECT_EQ(running->total, 5);
    EXPECT_EQ(running->text, u"読み込み中… 2 / 5件"_s);
    EXPECT_EQ(running->accessible, u"読み込みの進行状況"_s);
    EXPECT_EQ(running->cancelAccessible, u"読み込みをキャンセル"_s);
    EXPECT_TRUE(running->cancellable);
    // Another action waits for the running one.
    sheet.importData();
    // The second import must not reach the action above, which would put a new job in the place of
    // the running one.
    EXPECT_EQ(sheet.transferProgress()->total, 5);

    // Cancelling only leaves a request: the worker is still blocked, so progress stays visible
    // while the cancel button is already disabled.
    sheet.cancelTransfer();
    EXPECT_FALSE(sheet.transferProgress()->cancellable) << "asked once";
    // Set before the worker is released, so that the sheet finds the new text when it reads the
    // latest backup at the end of the transfer.
    latest = u"最新: 12/14 9:00"_s;
    release.set_value();
    // Once this returns the outcome has reached the sheet, so the lines below need no further
    // waiting.
    job->waitForFinished();
    EXPECT_EQ(sheet.transferMessage(), u"読み込みをキャンセルしました。"_s);
    EXPECT_EQ(sheet.latestBackup(), u"最新: 12/14 9:00"_s);
    EXPECT_FALSE(sheet.transferProgress());
    EXPECT_TRUE(sheet.dataActionsEnabled());
    // Only a lower bound is checked, so the test does not depend on how many progress notices were
    // delivered.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(job->done(), 2);
}

TEST_F(SettingsSheetPresenterTest, OnboardingReplayClosesTheSheetThenShowsOnboardingLater)
{
    windowState->setShowingSettings(true);
    // This presenter is a temporary that is gone when the statement ends, so the delayed step run
    // further down has to work without it.
    presenter().showOnboarding();
    EXPECT_FALSE(windowState->showingSettings());
    EXPECT_FALSE(windowState->showingOnboarding());
    // One delay was asked for, 500 milliseconds, and onboarding stays hidden until the queued work
    // has run.
    EXPECT_EQ(delays, std::vector<int>{500});
    runQueued();
    EXPECT_TRUE(windowState->showingOnboarding());
}

} // namespace

// The hidden calendar tasks of every day are listed, those of long ago too. While the history
// cannot be read the list says so instead of listing the recent ones as if they were all.
TEST_F(SettingsSheetPresenterTest, HiddenCalendarTasksWaitForAHistoryThatCannotBeRead)
{
    // One task lies far in the past and one on today. Both get sort order 0, so the order they are
    // added in decides their order in the list.
    for (const int daysAgo : {200, 0}) {
        TaskItem *task = addTask(QStringLiteral("%1日前の予定").arg(daysAgo), 30, 0, clock.current().addDays(-daysAgo),
                                 TaskSource::calendar);
        task->setDeletedAt(clock.current());
    }
    // The tasks are saved before the services are installed again, because the store is then
    // loaded with only its recent part.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    services.uninstall(*this);
    services.install(*this, StoreLoading::recent);
    // The rest of the test depends on a history that is not fully loaded, so it stops here if that
    // is not the case.
    ASSERT_FALSE(root->modelContext().isHistoryComplete());
    auto hidden = [](const CalendarSettingsSection &section) {
        QStringList titles;
        for (const HiddenCalendarTaskRow &row : section.hiddenTasks)
            titles << row.title;
        return titles;
    };

    SettingsSheetPresenter sheet = presenter();
    {
        // Takes the TimeEntry table away for the length of this block, so loading the full history
        // fails while the section is built.
        TableAway entries(storePath(), QStringLiteral("TimeEntry"));
        const CalendarSettingsSection section = sheet.calendarSection();
        // Even today's task is left out, though it is recent; the note explains the empty list.
        EXPECT_EQ(hidden(section), QStringList());
        EXPECT_EQ(section.hiddenTasksNote, QStringLiteral("保存されている過去の記録を読み込めません"));
    }
    // After a failed load the next try waits this many seconds, so the clock has to pass that time
    // before the same sheet can list the tasks.
    clock.advanceSeconds(ModelContext::kHistoryRetrySeconds);
    const CalendarSettingsSection section = sheet.calendarSection();
    EXPECT_EQ(hidden(section), (QStringList{u"200日前の予定"_s, u"0日前の予定"_s}));
    EXPECT_FALSE(section.hiddenTasksNote);
}
