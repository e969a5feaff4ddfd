#include "CalendarFolderFixture.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <unistd.h>

namespace {

QByteArray backgroundEvent(const char *uid, const QByteArray &title, const char *start)
{
    return CalendarFolderFixture::eventText(QByteArray("UID:") + uid + "\r\nSUMMARY:" + title
                                            + "\r\nDTSTART;TZID=Asia/Tokyo:" + start + "\r\nDURATION:PT30M\r\n");
}

QStringList backgroundTitles(const QList<CalendarBlock> &blocks)
{
    QStringList out;
    for (const CalendarBlock &b : blocks)
        out << b.title;
    return out;
}

// The processor time the manager's reading thread has used, in milliseconds; -1 while there is
// none. Read from the system's account of the thread, which the test cannot otherwise observe.
qint64 readingThreadMs()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("calendar read"))
            continue;
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the name in parentheses: the state (field 3) ... user time (14) and system time (15).
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
    }
    return -1;
}

} // namespace

// The manager as the application has it, reading on its worker, over a gated store.
class CalendarBackgroundReadTest : public CalendarFolderFixture
{
public:
    GatedCalendarStore *gated = nullptr;

    void SetUp() override
    {
        CalendarFolderFixture::SetUp();
        auto own = std::make_unique<GatedCalendarStore>(locations());
        gated = own.get();
        manager = std::make_unique<CalendarManager>(std::move(own), CalendarManager::Reading::onWorker);
        manager->setStillReadingDelay(0);
        store = gated;
        // One event on each of three days, in files dated long before the clock.
        writeDated(QStringLiteral("data/calendars/days.ics"), 0,
                   backgroundEvent("14", "十四日", "20261214T100000")
                       + backgroundEvent("15", "十五日", "20261215T100000")
                       + backgroundEvent("16", "十六日", "20261216T100000"));
    }

    void writeDated(const QString &relative, int minutesLater, const QByteArray &events)
    {
        const QString path = write(relative, calendarText(events));
        setModified(path, zonedTime(kZone, 2026, 12, 1).toSecsSinceEpoch() + minutesLater * 60);
    }

    static QDateTime noonOf(int day) { return zonedTime(kZone, 2026, 12, day, 12); }
};

TEST_F(CalendarBackgroundReadTest, ASlowReadKeepsTheLastDayShownAndSaysSoUntilItEnds)
{
    QSignalSpy stillReading(manager.get(), &CalendarManager::isStillReadingChanged);
    gated->release(1);
    manager->refresh(noonOf(14), std::nullopt);
    manager->waitForRead();
    EXPECT_EQ(backgroundTitles(manager->blocks()), QStringList{"十四日"});
    EXPECT_FALSE(manager->isStillReading());
    EXPECT_EQ(stillReading.count(), 2); // on at the start, off at the end

    // The file changes; the next read is held up. The refresh returns at once, the last good day
    // stays, and the manager says it is still reading.
    writeDated(QStringLiteral("data/calendars/days.ics"), 1,
               backgroundEvent("14", "十四日（変更）", "20261214T100000"));
    QSignalSpy published(manager.get(), &CalendarManager::blocksChanged);
    manager->refresh(noonOf(14), std::nullopt);
    EXPECT_TRUE(manager->isReading());
    EXPECT_TRUE(manager->isStillReading());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(backgroundTitles(manager->blocks()), QStringList{"十四日"});
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(manager->isStillReading());

    gated->release(1);
    manager->waitForRead();
    EXPECT_EQ(backgroundTitles(manager->blocks()), QStringList{"十四日（変更）"});
    EXPECT_EQ(published.count(), 1);
    EXPECT_FALSE(manager->isStillReading());
    EXPECT_FALSE(manager->isReading());
}

TEST_F(CalendarBackgroundReadTest, AReadPlacesTheDayInTheZoneOfItsRequest)
{
    writeDated(QStringLiteral("data/calendars/floating.ics"), 0,
               eventText("UID:floating\r\nSUMMARY:浮動\r\nDTSTART:20261214T150000\r\nDURATION:PT30M\r\n"));
    manager->refresh(noonOf(14), std::nullopt);
    // The main thread moves to another zone while the read is held: the read keeps to Tokyo's.
    userCalendar.emplace("Europe/Berlin");
    gated->release(1);
    manager->waitForRead();
    const QList<CalendarBlock> blocks = manager->blocks();
    ASSERT_EQ(backgroundTitles(blocks), (QStringList{"十四日", "浮動"}));
    EXPECT_EQ(blocks[1].startDate, zonedTime(kZone, 2026, 12, 14, 15));
}

TEST_F(CalendarBackgroundReadTest, AQuickReadNeverSaysItIsStillReading)
{
    manager->setStillReadingDelay(60 * 1000);
    QSignalSpy stillReading(manager.get(), &CalendarManager::isStillReadingChanged);
    gated->release(1);
    manager->refresh(noonOf(14), std::nullopt);
    EXPECT_FALSE(manager->isStillReading());
    manager->waitForRead();
    EXPECT_EQ(backgroundTitles(manager->blocks()), QStringList{"十四日"});
    EXPECT_EQ(stillReading.count(), 0);
}

TEST_F(CalendarBackgroundReadTest, RequestsWhileAReadRunsCoalesceAndAStaleDayIsDropped)
{
    QSignalSpy published(manager.get(), &CalendarManager::blocksChanged);
    manager->refresh(noonOf(14), std::nullopt); // held at its start
    manager->refresh(noonOf(15), std::nullopt); // waits, and makes the 14th stale
    manager->refresh(noonOf(16), std::nullopt); // replaces the 15th
    EXPECT_TRUE(manager->blocks().isEmpty());
    gated->release(1);
    manager->waitForRead();
    EXPECT_EQ(backgroundTitles(manager->blocks()), QStringList{"十六日"});
    EXPECT_EQ(published.count(), 1); // neither the 14th nor the 15th was ever shown
    EXPECT_EQ(gated->started(), 2);  // the 15th was never read

    // A newer request for the same day lets the running read show what it found, then reads again.
    published.clear();
    manager->refresh(noonOf(15), std::nullopt);
    manager->refresh(noonOf(15), std::nullopt);
    gated->release(2);
    manager->waitForRead();
    EXPECT_EQ(backgroundTitles(manager->blocks()), QStringList{"十五日"});
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(gated->started(), 4);
}

TEST_F(CalendarBackgroundReadTest, EndingAccessOrTheManagerDuringAReadIsClean)
{
    gated->release(1);
    manager->refresh(noonOf(14), std::nullopt);
    manager->waitForRead();
    ASSERT_EQ(backgroundTitles(manager->blocks()), QStringList{"十四日"});

    // Disconnected while a read is held: nothing it read is published, and the store is reset
    // only once the read has ended.
    manager->refresh(noonOf(15), std::nullopt);
    manager->disconnect();
    EXPECT_TRUE(manager->blocks().isEmpty());
    EXPECT_FALSE(manager->isStillReading());
    QSignalSpy published(manager.get(), &CalendarManager::blocksChanged);
    manager->waitForRead(); // the read was asked to stop: it ends without a permit
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(manager->blocks().isEmpty());
    EXPECT_EQ(store->retainedBytes(), 0);

    // Destroyed while a read is held: the read stops, the destructor returns, and the read's end
    // arriving afterwards finds nothing.
    manager->refresh(noonOf(16), std::nullopt);
    ASSERT_TRUE(manager->isReading());
    manager.reset();
    store = nullptr;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Thousands of weekly series with moved occurrences, each in a zone of its own: a file whose
// reading took seconds on the main thread.
TEST_F(CalendarBackgroundReadTest, TheMainThreadKeepsRunningWhileAHeavyFileIsRead)
{
    QByteArray heavy;
    for (int i = 0; i < 1500; ++i) {
        const QByteArray uid = "series-" + QByteArray::number(i);
        heavy += eventText("UID:" + uid + "\r\nSUMMARY:S" + QByteArray::number(i)
                           + "\r\nDTSTART;TZID=Europe/Berlin:20200106T0" + QByteArray::number(8 + i % 2)
                           + "0000\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\n")
            + eventText("UID:" + uid + "\r\nSUMMARY:moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20210105T0"
                        + QByteArray::number(8 + i % 2) + "0000\r\nDTSTART;TZID=Europe/Berlin:20210105T200000\r\n"
                        + "DURATION:PT30M\r\n");
    }
    writeDated(QStringLiteral("data/calendars/heavy.ics"), 0, heavy);
    // The budgets are not what this is about: on a loaded machine, under the sanitizers, the parse
    // can cost more than a file or a read may, and the file would then be skipped.
    gated->setFileBudget({qint64(600) * 1'000'000'000, LocalCalendarStore::FileBudget().bytes});
    gated->setReadBudget({qint64(600) * 1'000'000'000, LocalCalendarStore::ReadBudget().bytes});
    gated->release(1);

    int ticksWhileReading = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (manager->isReading())
            ++ticksWhileReading;
    });
    QEventLoop loop;
    QObject::connect(manager.get(), &CalendarManager::blocksChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHangGuardMs, &loop, &QEventLoop::quit); // a guard, never reached when it works
    ticker.start();
    manager->refresh(noonOf(14), std::nullopt);
    // The refresh has only handed the day to the worker.
    EXPECT_TRUE(manager->isReading());
    EXPECT_TRUE(manager->blocks().isEmpty());
    loop.exec();
    ticker.stop();

    EXPECT_FALSE(manager->isReading());
    // 1,500 series on a Monday in December, and the event of the other file: more than a day
    // keeps, so the first ones by start are published and the rest counted.
    EXPECT_EQ(manager->blocks().size(), CalendarManager::kMaxEventsPerDay);
    EXPECT_EQ(manager->blocks().size() + manager->leftOutEventCount(), 1501);
    EXPECT_GT(ticksWhileReading, 2);
}

// Quitting, or a day that changes, asks a read to stop; a file being parsed when it does is left
// within a few thousand lines, not read to its end first (seconds for a large file).
TEST_F(CalendarBackgroundReadTest, AStopEndsTheReadPartWayThroughALargeFile)
{
    writeDated(QStringLiteral("data/calendars/large.ics"), 0, largeCalendar());
    // Only the stop may end this parse early, not the file's budget.
    gated->setFileBudget({qint64(600) * 1'000'000'000, LocalCalendarStore::FileBudget().bytes});
    gated->release(1);
    manager->refresh(noonOf(14), std::nullopt);
    // Well into the parse: finding and reading the files takes a few milliseconds.
    ASSERT_TRUE(processEventsUntil([] { return readingThreadMs() >= 300; }));
    ASSERT_TRUE(manager->isReading());

    manager->disconnect();
    QSignalSpy published(manager.get(), &CalendarManager::blocksChanged);
    manager->waitForRead();
    // Counted as the store's budgets count, in the reading thread's processor time (however
    // loaded the machine is): from the stop to the end of the read, a moment of parsing and the
    // freeing of what was parsed (a few hundred milliseconds under the sanitizers), not the rest of
    // the file (seconds).
    ASSERT_GE(gated->stopThreadMs(), 300);
    EXPECT_LT(gated->readEndThreadMs() - gated->stopThreadMs(), 1000) << gated->stopThreadMs();
    // What the stopped read found is never shown.
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(manager->blocks().isEmpty());
}
