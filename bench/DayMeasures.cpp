// The day's operations on a working morning (the tick, start and stop, the new day, today's lists,
// the planning session) and the calendar's reads and its share of each minute.

#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include "CalendarGenerator.h"

#include "integration/CalendarIntegration.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "planning/PlanningEdits.h"
#include "planning/PlanningSession.h"

#include <QDir>

#include <cstring>
#include <map>
#include <string>

namespace bench {

void tick(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    // Ticks alternate between two seconds of one minute, so no tick crosses a minute or a day.
    const QDateTime minute = clock.current().addSecs(-clock.current().time().second());
    const QDateTime a = minute.addSecs(10);
    const QDateTime b = minute.addSecs(11);
    root.lifecycle().handleTick(a);
    bool second = true;
    for (auto _ : state) {
        root.lifecycle().handleTick(second ? b : a);
        second = !second;
    }
    state.counters["today_tasks"] = double(root.day().todayTasks().size());
}

void startStop(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    root.execution().stop(root.day().runningTask());
    TaskItem *task = root.day().activeTasks().back();
    turnEventLoop();
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        root.execution().start(task);
        const auto started = SteadyClock::now();
        clock.advanceMilliseconds(250);
        const auto resumed = SteadyClock::now();
        root.execution().stop(task);
        const auto end = SteadyClock::now();
        state.SetIterationTime(seconds(started - begin) + seconds(end - resumed));
        clock.advanceMilliseconds(250);
        turnEventLoop();
    }
    if (root.presentation().persistenceErrorMessage())
        state.SkipWithError(qPrintable(*root.presentation().persistenceErrorMessage()));
}

// Each iteration works today down to four open tasks, one of them running since the morning, and
// then ticks over midnight: the new day closes the stale entry, plans the day, carries the four
// over and generates the day's routine tasks.
void newDay(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    std::unique_ptr<Session> session;
    int days = 0;
    qint64 tasksAfter = 0;
    for (auto _ : state) {
        if (!session || days == kDaysPerSession) {
            session.reset();
            session = std::make_unique<Session>(source, workDir, clock);
            days = 0;
        }
        AppRoot &root = *session->root;
        root.lifecycle().startToday();
        const std::vector<TaskItem *> open = root.day().activeTasks();
        for (size_t i = 4; i < open.size(); ++i) {
            if (open[i]->isRunning())
                root.execution().stop(open[i]);
            open[i]->setStatus(TaskStatus::completed);
        }
        if (!root.day().runningTask() && !open.empty())
            root.execution().start(open.front());
        root.day().saveChanges(QStringLiteral("今日の作業"));
        turnEventLoop();
        const QDateTime midnight = UserCalendar::current().startOfNextDay(root.day().now());
        clock.set(midnight.addSecs(9 * 3600));
        const QDateTime morning = clock.current();
        const auto begin = SteadyClock::now();
        root.lifecycle().handleTick(morning);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        tasksAfter = qint64(root.day().todayTasks().size());
        // The new day's repairs are saved by autosave in the application; here, outside the time.
        root.day().saveChanges(QStringLiteral("新しい日"));
        ++days;
    }
    state.counters["new_day_tasks"] = double(tasksAfter);
}

void todayListsChanged(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    TaskItem *task = root.day().activeTasks().back();
    qint64 sum = 0;
    for (auto _ : state) {
        task->setEstimatedMinutes(task->estimatedMinutes() == 30 ? 31 : 30);
        turnEventLoop();
        const auto begin = SteadyClock::now();
        sum += qint64(root.day().todayTasks().size()) + qint64(root.day().activeTasks().size())
            + root.day().remainingEstimate();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
    }
    benchmark::DoNotOptimize(sum);
    state.counters["today_tasks"] = double(root.day().todayTasks().size());
}

void todayListsRead(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    for (auto _ : state) {
        benchmark::DoNotOptimize(root.day().todayTasks().size());
        benchmark::DoNotOptimize(root.day().activeTasks().size());
        benchmark::DoNotOptimize(root.day().remainingEstimate());
    }
    state.counters["today_tasks"] = double(root.day().todayTasks().size());
}

// Opening the planning sheet and cancelling it: the session keeps each record as it was just
// before its first change, so opening copies nothing and the cancel writes back (and saves) the one
// task whose estimate changed, however long the history.
void planningCancel(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    TaskItem *task = root.day().activeTasks().back();
    qint64 keptTasks = 0;
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        root.planningSession().presentPlanning();
        root.planningEdits().updateEstimate(task, task->estimatedMinutes() + 5);
        keptTasks = qint64(root.planningSession().planningSnapshot()->tasks.size());
        root.planningSession().cancelPlanning();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        clock.advanceMilliseconds(250);
        turnEventLoop();
    }
    if (root.presentation().persistenceErrorMessage())
        state.SkipWithError(qPrintable(*root.presentation().persistenceErrorMessage()));
    state.counters["kept_tasks"] = double(keptTasks);
}

// What a redraw may ask of the index for ids that no task holds (a selection whose task was deleted,
// an event not mirrored yet) while the history is not read: the same twenty ids, again and again.
void unknownIdLookups(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    ModelContext &context = session.root->modelContext();
    std::vector<QUuid> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(QUuid::createUuid());
    size_t found = 0;
    for (auto _ : state) {
        for (const QUuid &id : ids)
            found += context.index().tasksWithId(id).size() + size_t(context.index().hasCopy(id));
    }
    benchmark::DoNotOptimize(found);
    if (found != 0 || context.isHistoryComplete())
        fail(QStringLiteral("an id no task holds was found or read the history"));
    state.counters["ids"] = double(ids.size());
}

// The calendar folders, written once per run into the work folder.
const LocalCalendarStore::Locations &calendarFolder(const char *stem, const QString &workDir)
{
    static std::map<std::string, LocalCalendarStore::Locations> written;
    auto it = written.find(stem);
    if (it == written.end()) {
        const QString root = QDir(workDir).filePath(QString::fromLatin1(stem));
        const QDateTime synchronised = benchMorning().addDays(-1);
        it = written
                 .emplace(stem,
                          std::strcmp(stem, "calendar_vdir") == 0
                              ? writeVdirCalendar(root, 10000, 10, benchToday(), synchronised)
                              : writeSingleFileCalendar(root, 200, 10, benchToday(), synchronised))
                 .first;
    }
    return it->second;
}

// One refresh of the calendar for the bench morning, as the minute tick runs it. Cold iterations
// read through a new manager and store each time; the files stay in the operating system's cache
// in both, so what differs is only what the store keeps.
void calendarRead(benchmark::State &state, const LocalCalendarStore::Locations &locations, bool cold)
{
    const QDateTime day = benchMorning();
    auto makeManager = [&locations] {
        return std::make_unique<CalendarManager>(std::make_unique<LocalCalendarStore>(locations));
    };
    std::unique_ptr<CalendarManager> manager = makeManager();
    manager->refresh(day, std::nullopt);
    const qsizetype blocks = manager->blocks().size();
    if (blocks == 0)
        fail(QStringLiteral("the calendar has no events on the bench day"));
    for (auto _ : state) {
        if (cold)
            manager = makeManager();
        const auto begin = SteadyClock::now();
        manager->refresh(day, std::nullopt);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        benchmark::DoNotOptimize(manager->blocks().size());
    }
    state.counters["blocks"] = double(blocks);
}

// The calendar's share of each minute tick, as the application runs it all day long: the day's
// calendar read again (a working day of twenty events, nothing changed on disk), mirrored into its
// calendar tasks and saved, then the ended events completed. The passes alternate between two
// minutes, so each one stamps its twenty tasks and writes them, as in use.
void calendarMinute(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    static const LocalCalendarStore::Locations folder = bench::writeDayCalendar(
        QDir(workDir).filePath(QStringLiteral("calendar_minute")), 20, benchToday(), benchMorning().addDays(-1));
    Workspace workspace(workDir, QStringLiteral("calendar-minute"));
    clock.set(benchMorning());
    copyStore(source, workspace.store());
    std::unique_ptr<AppRoot> root = makeRoot(
        openContext(workspace.store()), workspace.freshSettings(),
        std::make_unique<CalendarManager>(std::make_unique<LocalCalendarStore>(folder)));
    // The working morning first (calendar tasks are not started by hand), then the calendar.
    prepareWorkingDay(*root, clock);
    CalendarControls &controls = root->calendarIntegration().controls();
    root->setCalendarHooks(&controls);
    controls.refreshCalendarIfEnabled(clock.current());
    qint64 calendarTasks = 0;
    for (const TaskItem *task : root->day().todayTasks())
        calendarTasks += task->source() == TaskSource::calendar;
    if (calendarTasks != 20)
        fail(QStringLiteral("the working day has %1 calendar tasks instead of 20").arg(calendarTasks));

    const QDateTime minutes[2] = {clock.current().addSecs(60), clock.current().addSecs(120)};
    int next = 0;
    for (auto _ : state) {
        const QDateTime now = minutes[next];
        next = 1 - next;
        clock.set(now);
        const auto begin = SteadyClock::now();
        controls.refreshCalendarIfEnabled(now);
        if (controls.completeElapsedCalendarTasks(root->day().todayTasks(), now))
            root->day().saveChanges(QStringLiteral("Calendar予定の自動完了"));
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
    }
    state.counters["calendar_tasks"] = double(calendarTasks);
}

} // namespace bench
