// Works through scripted days on a store, as fast as it can, until it is killed: adds, starts,
// stops and completes tasks, records interruptions, moves tasks, lets time pass over midnights
// (pressing start just after one before the tick comes), closes days and saves. The
// crash-consistency test kills it at random moments and checks the store it leaves behind.
//
// Usage: crash_day_driver <store> <settings file> <seed>
//
// Every save the driver knows to have succeeded is acknowledged on standard output, one line each:
//   ack <n> <fact> ...
// where <n> counts the saves (the store holds it as the name "saves:<n>" of one tag, written in
// the same transaction) and each fact must hold in every later state of the store:
//   T:<uuid>  a task with this id exists      C:<uuid>  the task with this id is completed

#include "app/shell/AppRoot.h"
#include "kit/WindowState.h"
#include "model/Clock.h"
#include "model/ModelContext.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QCoreApplication>

#include <cstdio>
#include <random>

namespace {

constexpr char kCounterPrefix[] = "saves:";

// The latest moment the store remembers, so a new run's clock goes on from there.
QDateTime latestMoment(ModelContext &context, const QDateTime &floor)
{
    QDateTime latest = floor;
    auto consider = [&latest](const std::optional<QDateTime> &moment) {
        if (moment && moment->isValid() && *moment > latest)
            latest = *moment;
    };
    for (const TaskItem *t : context.records<TaskItem>()) {
        consider(t->createdAt());
        consider(t->updatedAt());
        consider(t->startedAt());
        consider(t->completedAt());
    }
    for (const TimeEntry *e : context.records<TimeEntry>()) {
        consider(e->startedAt());
        consider(e->endedAt());
    }
    for (const DayPlan *p : context.records<DayPlan>()) {
        consider(p->updatedAt());
        consider(p->dayStartedAt());
    }
    for (const DayReview *r : context.records<DayReview>())
        consider(r->closedAt());
    for (const TagItem *tag : context.records<TagItem>())
        consider(tag->updatedAt());
    return latest;
}

void emitLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_day_driver <store> <settings file> <seed>\n");
        return 2;
    }
    const QString storePath = QString::fromLocal8Bit(argv[1]);
    const QString settingsPath = QString::fromLocal8Bit(argv[2]);
    std::mt19937 random(static_cast<std::mt19937::result_type>(QByteArray(argv[3]).toUInt()));
    auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    auto pick = [&random](const std::vector<TaskItem *> &list) -> TaskItem * {
        return list.empty() ? nullptr : list[random() % list.size()];
    };

    ScopedUserCalendar calendar("Asia/Tokyo", 2);
    StoreOpenError error;
    auto context = ModelContext::open(storePath, &error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
        return 2;
    }
    // Only the driver's own saves write: each one is known and acknowledged.
    context->setAutosaveDelay(24 * 3600 * 1000);
    const QDateTime firstMorning = *UserCalendar::current().resolve(QDate(2026, 12, 14), QTime(8, 0),
                                                                    UserCalendar::GapPolicy::NextExistingTime);
    FixedClock clock(latestMoment(*context, firstMorning).addSecs(60));

    TagItem *counter = nullptr;
    for (TagItem *tag : context->records<TagItem>()) {
        if (tag->name().startsWith(QLatin1String(kCounterPrefix)))
            counter = tag;
    }
    if (!counter)
        counter = context->insert(std::make_unique<TagItem>(QLatin1String(kCounterPrefix) + u'0'));
    qint64 saves = counter->name().mid(int(sizeof kCounterPrefix) - 1).toLongLong();

    // Reminders, sheets and the toast's clearing are no concern of the store.
    WindowState window([](std::function<void()>, int) {});
    AppRoot root(std::move(context), std::make_unique<AppSettings>(settingsPath), window);
    root.setScheduler([](int, std::function<void()>) {});
    QByteArray facts;

    // Runs one operation with the next count written along; acknowledges it when it saved, with the
    // facts gathered since the last acknowledgement and those the operation itself settled.
    auto commit = [&](const std::function<void()> &operation, const std::function<QByteArray()> &settled = {}) {
        counter->setName(QLatin1String(kCounterPrefix) + QString::number(saves + 1));
        operation();
        if (root.modelContext().hasChanges())
            return; // refused: the changes wait for the next save
        ++saves;
        emitLine("ack " + QByteArray::number(saves) + facts + (settled ? settled() : QByteArray()) + '\n');
        facts.clear();
    };
    auto saveAs = [&root](const char *label) {
        return [&root, label] { root.day().saveChanges(QString::fromUtf8(label)); };
    };

    root.lifecycle().runStartupSequence();
    commit(saveAs("起動"));
    for (int step = 0;; ++step) {
        clock.advanceSeconds(1 + qint64(random() % 90));
        if (!root.day().canExecuteToday() && root.day().canModifyToday()) {
            commit([&] { root.lifecycle().startToday(); });
            continue;
        }
        const int action = int(random() % 100);
        const std::vector<TaskItem *> active = root.day().activeTasks();
        if (action < 8) {
            TaskItem *task = root.modelContext().insert(
                std::make_unique<TaskItem>(QStringLiteral("作業 %1").arg(step), 5 + qint64(random() % 55),
                                           root.day().now(), TaskSource::planned, root.listEditing().nextSortOrder()));
            facts += " T:" + uuidText(task->id()).toLatin1();
            commit(saveAs("追加"));
        } else if (action < 28) {
            if (TaskItem *task = pick(active); task && task->source() != TaskSource::calendar)
                commit([&] { root.execution().start(task); });
        } else if (action < 36) {
            if (TaskItem *running = root.day().runningTask())
                commit([&] { root.execution().stop(running); });
        } else if (action < 48) {
            TaskItem *task = pick(root.day().startedTasks());
            if (task && task->source() != TaskSource::calendar) {
                commit([&] { root.execution().complete(task); },
                       [task] {
                           return task->status() == TaskStatus::completed ? " C:" + uuidText(task->id()).toLatin1()
                                                                          : QByteArray();
                       });
            }
        } else if (action < 53) {
            window.setNewTaskTitle(QStringLiteral("割り込み %1").arg(step));
            commit([&] { root.interruptions().addInterruptionAndStart(); });
        } else if (action < 57) {
            if (const auto recovery = root.interruptions().interruptionRecovery())
                commit([&] { root.interruptions().resolveInterruptionRecovery(recovery->proposal, chance(50)); });
        } else if (action < 63) {
            if (TaskItem *task = pick(active)) {
                commit([&] {
                    root.executionOrder().moveTask(task, chance(50) ? -1 : 1);
                    root.day().saveChanges(QStringLiteral("移動"));
                });
            }
        } else if (action < 75) {
            // Time passes, now and then over midnight.
            clock.advanceSeconds(60 * (1 + qint64(random() % 30)));
            root.lifecycle().handleTick(clock.current());
            commit(saveAs("時間"));
        } else if (action < 77) {
            // Late in the evening: start pressed just after midnight, before the tick has come.
            TaskItem *task = pick(active);
            if (task && task->source() != TaskSource::calendar
                && UserCalendar::current().toLocal(root.day().now()).time().hour() >= 20) {
                const QDateTime midnight = UserCalendar::current().startOfNextDay(root.day().now());
                clock.set(midnight.addMSecs(1 + qint64(random() % 900)));
                commit([&] { root.execution().start(task); });
            }
        } else if (action < 79) {
            if (TaskItem *task = pick(active))
                commit([&] { root.listEditing().carryOverTomorrow(task); });
        } else if (action < 81) {
            // An evening's close, and the next morning.
            if (UserCalendar::current().toLocal(root.day().now()).time().hour() >= 18) {
                commit([&] { root.lifecycle().closeDay(QStringLiteral("ふりかえり"), QString(), {}); });
                clock.set(UserCalendar::current().startOfNextDay(root.day().now()).addSecs(8 * 3600));
                root.lifecycle().handleTick(clock.current());
            }
        } else {
            commit(saveAs("保存"));
        }
    }
}
