/*
 * Turns a source store into something measurable: Session copies the file, opens it as a
 * ModelContext, wraps that in an AppRoot without a window and drives it through a scripted
 * morning. The clock is moved by hand, so it has to be set before the root is built and the day
 * started. Set-up errors end the process through fail instead of reaching the caller.
 */
#include "MeasureSupport.h"

#include "kit/WindowState.h"
#include "model/Clock.h"
#include "transfer/MarkdownTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace bench {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "lumenrake_bench: %s\n", qPrintable(message));
    // exit skips the destructors of local objects, so a Workspace leaves its files behind; the
    // next copyStore to that path clears them.
    std::exit(2);
}

double seconds(SteadyClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void removeStore(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void copyStore(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, and a leftover WAL beside the new copy could be taken for
    // its own.
    removeStore(to);
    if (!QFile::copy(from, to))
        fail(QStringLiteral("cannot copy %1 to %2").arg(from, to));
    // The copy takes on the source's permissions, so a read-only source would give a store that
    // cannot be saved to.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<ModelContext> openContext(const QString &path, StoreLoading loading)
{
    StoreOpenError error;
    auto context = ModelContext::open(path, &error, loading);
    if (!context)
        fail(error.message());
    // The harness saves where the day's operations save; autosave would only add noise.
    context->setAutosaveDelay(24 * 3600 * 1000);
    return context;
}

void turnEventLoop()
{
    QCoreApplication::sendPostedEvents();
}

void turnEventLoopFor(std::chrono::milliseconds span)
{
    const auto begin = SteadyClock::now();
    while (SteadyClock::now() - begin < span)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::unique_ptr<AppRoot> makeRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
                                  std::unique_ptr<CalendarManager> calendar)
{
    // No window: the window state only takes what the operations present, and goes with the root,
    // its parent.
    auto *window = new WindowState([](std::function<void()>, int) {});
    // The root takes the window by reference, so the window exists first and gets its parent only
    // afterwards.
    auto root = calendar
        ? std::make_unique<AppRoot>(std::move(context), std::move(settings), std::move(calendar), *window)
        : std::make_unique<AppRoot>(std::move(context), std::move(settings), *window);
    window->setParent(root.get());
    // Work queued for later (reminders, the planning sheet) has no one to run it here.
    root->setScheduler([](int, std::function<void()>) {});
    return root;
}

void prepareWorkingDay(AppRoot &root, FixedClock &clock)
{
    root.lifecycle().runStartupSequence();
    root.lifecycle().startToday();
    static const qint64 estimates[] = {25, 30, 45, 60, 15, 90};
    // Counts on from what start-up left: with 4 tasks present, i runs from 4 to 15 and adds 12,
    // the first with an estimate of 15. With 16 or more, nothing is added.
    for (int i = int(root.day().todayTasks().size()); i < kTodayTaskCount; ++i) {
        root.modelContext().insert(std::make_unique<TaskItem>(QStringLiteral("今日のタスク %1").arg(i + 1),
                                                              estimates[i % 6], root.day().now(), TaskSource::planned,
                                                              root.listEditing().nextSortOrder()));
    }
    root.day().saveChanges(QStringLiteral("今日のタスク"));
    // A copy taken before any start, so completing tasks does not shift the indexes 0 to 5 used
    // below.
    const std::vector<TaskItem *> open = root.day().activeTasks();
    if (open.size() < 6)
        fail(QStringLiteral("today has only %1 open tasks").arg(open.size()));
    for (int i = 0; i < 5; ++i) {
        root.execution().start(open[size_t(i)]);
        // Five rounds of 20 minutes and the final 180 seconds put the clock 103 minutes past its
        // starting point.
        clock.advanceSeconds(20 * 60);
        root.lifecycle().handleTick(clock.current());
        root.execution().complete(open[size_t(i)]);
    }
    root.execution().start(open[5]);
    clock.advanceSeconds(180);
    root.lifecycle().handleTick(clock.current());
    if (!root.day().runningTask() || !root.day().runningTask()->hasStarted())
        fail(QStringLiteral("the working day has no started running task"));
    // Otherwise the first measured iteration would also pay for the signals posted here.
    turnEventLoop();
}

Session::Session(const QString &source, const QString &workDir, FixedClock &clock)
    : workspace(workDir, QStringLiteral("session"))
{
    // The caller's clock may still stand where an earlier session advanced it.
    clock.set(benchMorning());
    copyStore(source, workspace.store());
    root = makeRoot(openContext(workspace.store()), workspace.freshSettings());
    prepareWorkingDay(*root, clock);
}

void evictCaches()
{
    static std::vector<char> sweep(size_t(256) << 20, 1);
    static unsigned char round = 0;
    ++round;
    // 256 MiB in steps of 64 bytes makes 4,194,304 reads and writes.
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = char(sweep[i] + round);
    benchmark::DoNotOptimize(sweep.data());
}

ArchiveModels modelsOf(const ModelContext &context)
{
    return {context.records<TaskItem>(),  context.records<TimeEntry>(),   context.records<DayPlan>(),
            context.records<DayReview>(), context.records<RoutineItem>(), context.records<ProjectItem>(),
            context.records<TagItem>(),   context.records<BacklogItem>()};
}

QByteArray exportText(const ArchiveModels &models)
{
    ArchiveError error;
    std::optional<QByteArray> text = DataTransfer::exportArchive(models, &error);
    if (!text)
        fail(error.description());
    return std::move(*text);
}

QString archiveFilePath(const QString &store, const QString &workDir)
{
    // Only the last suffix is dropped: history.sqlite gives history-archive.json.
    return QDir(workDir).filePath(QFileInfo(store).completeBaseName() + QStringLiteral("-archive.json"));
}

namespace {

qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmHWM: 5120 kB", cutting the field and trimming leaves "5120 kB", whose first word
        // gives 5120.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

qint64 peakResidentKb()
{
    return statusKb("VmHWM:");
}

qint64 residentKb()
{
    return statusKb("VmRSS:");
}

} // namespace bench
