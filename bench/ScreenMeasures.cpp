// The screens as the window builds and draws them: the backlog with thousands of items and the
// project and tag managers. Each runs offscreen, its time from the first change to the end of the
// layout and paint that the change posts.

#include "CalendarGenerator.h"
#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include "analytics/ui/ClassificationManagerShell.h"
#include "analytics/ui/ClassificationManagerView.h"
#include "app/shell/ui/MainWindow.h"
#include "backlog/ui/BacklogView.h"
#include "engine/DailyLifecycle.h"
#include "integration/CalendarControls.h"
#include "integration/CalendarIntegration.h"
#include "integration/CalendarManager.h"
#include "kit/WindowState.h"
#include "kit/ui/SegmentedControl.h"
#include "model/BacklogItem.h"
#include "model/Clock.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <ctime>

namespace bench {

namespace {

constexpr int kScreenMeasureWidth = 1200;
constexpr int kScreenMeasureHeight = 800;

// Delivers the layout and paint requests a change posted, as the event loop's next turns do.
void settleScreen()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Brings the store's backlog to `count` items: the generated ones, then copies of them under new
// titles (their projects, tags, notes and first actions kept), or fewer by deleting the oldest.
void setBacklogSize(AppRoot &root, int count)
{
    ModelContext &context = root.modelContext();
    std::vector<BacklogItem *> items = root.day().backlogItems.records();
    while (int(items.size()) > count) {
        context.remove(items.back());
        items.pop_back();
    }
    if (items.empty())
        fail(QStringLiteral("the store has no backlog item to copy"));
    const size_t generated = items.size();
    for (int i = int(generated); i < count; ++i) {
        const BacklogItem &model = *items[size_t(i) % generated];
        context.insert(std::make_unique<BacklogItem>(model.title() + QStringLiteral(" %1").arg(i), model.note(),
                                                     model.firstAction(), model.estimatedMinutes(), model.projectId(),
                                                     model.tagIDs()));
    }
    if (!root.day().saveChanges(QStringLiteral("バックログ")))
        fail(QStringLiteral("cannot save the backlog"));
    turnEventLoop();
}

std::unique_ptr<BacklogView> shownBacklog(AppRoot &root)
{
    auto view = std::make_unique<BacklogView>(root.day(), root.backlog());
    view->resize(kScreenMeasureWidth, kScreenMeasureHeight);
    view->show();
    settleScreen();
    return view;
}

void typeIntoScreen(QWidget *widget, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace

void backlogSwitch(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock, int items)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    setBacklogSize(root, items);
    size_t listed = 0;
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        std::unique_ptr<BacklogView> view = shownBacklog(root);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        listed = size_t(view->rowOrder().size());
        view.reset();
        settleScreen();
    }
    state.counters["items"] = double(listed);
}

void backlogSearch(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock, int items,
                   bool widen)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    setBacklogSize(root, items);
    // One typed character that some titles hold: the first of the middle item's title.
    const QString key = root.day().backlogItems.records()[root.day().backlogItems.records().size() / 2]->title().left(
        1);
    std::unique_ptr<BacklogView> view = shownBacklog(root);
    auto *search = view->findChild<QLineEdit *>(QStringLiteral("backlog.search"));
    if (!search)
        fail(QStringLiteral("the backlog has no search field"));
    const auto narrow = [&] {
        typeIntoScreen(search, Qt::Key_unknown, key);
        settleScreen();
    };
    const auto widenAgain = [&] {
        typeIntoScreen(search, Qt::Key_Backspace, QString());
        settleScreen();
    };
    size_t hits = 0;
    for (auto _ : state) {
        if (widen)
            narrow();
        auto begin = SteadyClock::now();
        if (widen) {
            widenAgain();
        } else {
            narrow();
            hits = size_t(view->rowOrder().size());
        }
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        if (!widen)
            widenAgain();
    }
    state.counters["items"] = double(root.day().backlogItems.records().size());
    state.counters["hits"] = double(hits);
}

void managerFirstOpen(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    size_t rows = 0;
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        auto view = std::make_unique<ClassificationManagerView>(root.day(), root.classificationCatalog(), root,
                                                                ClassificationKind::project);
        view->resize(kScreenMeasureWidth, kScreenMeasureHeight);
        view->show();
        settleScreen();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        rows = view->rows().size();
        view.reset();
        settleScreen();
    }
    state.counters["projects"] = double(rows);
}

void managerPeriodChange(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock)
{
    Session session(source, workDir, clock);
    AppRoot &root = *session.root;
    ClassificationManagerView view(root.day(), root.classificationCatalog(), root, ClassificationKind::project);
    view.resize(kScreenMeasureWidth, kScreenMeasureHeight);
    view.show();
    settleScreen();
    SegmentedControl *picker = view.shell()->periodPicker();
    // すべて once before measuring: the first reads the history in, once per session.
    picker->segment(0)->click();
    settleScreen();
    int next = 3;
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        picker->segment(next)->click(); // 30日 and すべて in turn
        settleScreen();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        next = next == 3 ? 0 : 3;
    }
    state.counters["projects"] = double(view.rows().size());
}

void managerFirstAll(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock,
                     ClassificationKind kind, int pauseMs)
{
    size_t rows = 0;
    for (auto _ : state) {
        // A session of its own each time: the first すべて of a session reads the history in.
        Session session(source, workDir, clock);
        AppRoot &root = *session.root;
        ClassificationManagerView view(root.day(), root.classificationCatalog(), root, kind);
        view.resize(kScreenMeasureWidth, kScreenMeasureHeight);
        view.show();
        settleScreen();
        // The user looks at the screen before choosing すべて, the event loop turning meanwhile.
        const auto opened = SteadyClock::now();
        while (SteadyClock::now() - opened < std::chrono::milliseconds(pauseMs))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const auto begin = SteadyClock::now();
        view.shell()->periodPicker()->segment(0)->click();
        settleScreen();
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        rows = view.rows().size();
    }
    state.counters["rows"] = double(rows);
}

void calendarDayStall(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock,
                      int events)
{
    const QString folder = QDir(workDir).filePath(QStringLiteral("crowded-day-%1").arg(events));
    const LocalCalendarStore::Locations locations = calendarLocationsUnder(folder);
    const QString file = QStringLiteral("crowded.ics");
    if (!QFileInfo::exists(QDir(locations.calendars.calendarsFolder).filePath(file)))
        writeCrowdedDayCalendar(locations.calendars.calendarsFolder, file, events, benchToday(),
                                benchMorning().addDays(-1));
    qsizetype blocks = 0;
    constexpr int kSettledSeconds = 50;
    double settledSecondMs = 0;
    for (auto _ : state) {
        clock.set(benchMorning());
        Workspace workspace(workDir, QStringLiteral("crowded-day"));
        copyStore(source, workspace.store());
        std::unique_ptr<AppRoot> root = makeRoot(
            openContext(workspace.store()), workspace.freshSettings(),
            std::make_unique<CalendarManager>(std::make_unique<LocalCalendarStore>(locations),
                                              CalendarManager::Reading::onWorker));
        WindowState *windowState = root->findChild<WindowState *>();
        if (!windowState)
            fail(QStringLiteral("the root has no window state"));
        SteadyClock::duration longest{};
        SteadyClock::time_point last = SteadyClock::now();
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const SteadyClock::time_point now = SteadyClock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        // As the application starts: the start-up sequence asks for the day's events (read on the
        // manager's worker), then the window is built and shown; from then on the window should
        // answer. (Its building is the launch's, measured with the launch.)
        root->setCalendarHooks(&root->calendarIntegration().controls());
        root->lifecycle().runStartupSequence();
        auto window = std::make_unique<MainWindow>(*root, *windowState);
        window->resize(kScreenMeasureWidth, kScreenMeasureHeight);
        window->show();
        last = SteadyClock::now();
        turn.start();
        const CalendarManager &manager = root->calendarManager();
        const auto deadline = SteadyClock::now() + std::chrono::seconds(120);
        while ((manager.isReading() || manager.blocks().isEmpty()) && SteadyClock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (manager.blocks().isEmpty())
            fail(QStringLiteral("the crowded day of %1 events was not read").arg(events));
        turnEventLoopFor(std::chrono::milliseconds(kCalendarSettleMs));
        turn.stop();
        state.SetIterationTime(seconds(longest));
        blocks = manager.blocks().size();
        // Then the settled day's seconds: each tick and what the window redraws for it, in the
        // window thread's processor time (which other load on the machine does not lengthen),
        // over the seconds of one minute, so that no minute's pass of the calendar counts.
        const auto windowThreadSeconds = [] {
            timespec time{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
            return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
        };
        const double secondsBefore = windowThreadSeconds();
        for (int second = 0; second < kSettledSeconds; ++second) {
            clock.advanceSeconds(1);
            root->lifecycle().handleTick(clock.current());
            // The pane's redraw, its layouts and its paint come over a few turns.
            for (int turnOfTheLoop = 0; turnOfTheLoop < 3; ++turnOfTheLoop)
                QCoreApplication::processEvents();
        }
        settledSecondMs = (windowThreadSeconds() - secondsBefore) * 1000.0 / kSettledSeconds;
        window.reset();
        root.reset();
        turnEventLoop();
    }
    state.counters["blocks"] = double(blocks);
    state.counters["second_cpu_ms"] = settledSecondMs;
}

} // namespace bench
