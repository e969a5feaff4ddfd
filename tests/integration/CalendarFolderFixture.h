#pragma once

#include "support/QStringPrinter.h"

#include "integration/CalendarManager.h"
#include "integration/LocalCalendarStore.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

// The user's calendar folders in a temporary folder, read through the real store and libical by
// a manager that has full access. Files are written by the tests themselves.
class CalendarFolderFixture : public ::testing::Test
{
public:
    static constexpr const char *kZone = "Asia/Tokyo";

    QTemporaryDir dir;
    std::optional<ScopedUserCalendar> userCalendar{std::in_place, kZone, 2};
    FixedClock clock{zonedTime(kZone, 2026, 12, 14, 9, 0)};
    std::unique_ptr<CalendarManager> manager;
    LocalCalendarStore *store = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        manager = makeManager();
        store = static_cast<LocalCalendarStore *>(&manager->store());
        ASSERT_TRUE(store->consent().setAnswer(CalendarAccessConsent::Answer::fullAccess));
    }

    LocalCalendarStore::Locations locations() const
    {
        return {{dir.filePath(QStringLiteral("data/calendars")),
                 dir.filePath(QStringLiteral("data/evolution/calendar")),
                 dir.filePath(QStringLiteral("config/evolution/sources"))},
                dir.filePath(QStringLiteral("config/Lumenrake/CalendarAccess.conf"))};
    }

    std::unique_ptr<CalendarManager> makeManager() const
    {
        return std::make_unique<CalendarManager>(std::make_unique<LocalCalendarStore>(locations()));
    }

    // Writes a file below the temporary folder ("data/calendars/work/a.ics"), making its folders.
    QString write(const QString &relativePath, const QByteArray &content) const
    {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // A calendar file around the given components.
    static QByteArray calendarText(const QByteArray &components)
    {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Lumenrake tests//EN\r\n" + components + "END:VCALENDAR\r\n";
    }

    // One event; `lines` are its properties, one per line.
    static QByteArray eventText(const QByteArray &lines) { return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n"; }

    // A calendar just under the size cap, of short events one a day from 2000 on: libical takes
    // seconds to read it, more than a test wants to wait for.
    static QByteArray largeCalendar()
    {
        QByteArray events;
        const qsizetype room = ICalendarFile::kMaxFileBytes - 4096;
        for (int i = 0; events.size() < room; ++i) {
            const QByteArray day = QDate(2000, 1, 1).addDays(i % 36500).toString(u"yyyyMMdd").toLatin1();
            events += eventText("UID:large-" + QByteArray::number(i) + "\r\nSUMMARY:L" + QByteArray::number(i)
                                + "\r\nDTSTART:" + day + "T100000\r\nDURATION:PT30M\r\n");
        }
        return calendarText(events);
    }

    // Sets a file's modification time, to the nanosecond.
    static void setModified(const QString &path, qint64 seconds, long nanoseconds = 0)
    {
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    // The blocks of the user's calendar day of a date, read with full access.
    QList<CalendarBlock> blocksOn(QDate day, const std::optional<QSet<QString>> &selection = std::nullopt)
    {
        manager->refresh(QDateTime(day, QTime(12, 0), UserCalendar::current().timeZone()).toUTC(), selection);
        EXPECT_EQ(manager->permissionState(), CalendarManager::PermissionState::allowed);
        return manager->blocks();
    }

    // "12-14 10:00–10:30 title" in the user's zone, "all-day" marked; one line per block.
    static QStringList describe(const QList<CalendarBlock> &blocks)
    {
        QStringList out;
        const UserCalendar &calendar = UserCalendar::current();
        for (const CalendarBlock &b : blocks) {
            const QString format = QStringLiteral("MM-dd HH:mm");
            out << calendar.toLocal(b.startDate).toString(format) + QStringLiteral("–")
                    + calendar.toLocal(b.endDate).toString(format) + QLatin1Char(' ') + b.title
                    + (b.isAllDay ? QStringLiteral(" (all-day)") : QString());
        }
        return out;
    }
};

// The real store, whose reads wait at their start until the test lets one through (or the read is
// asked to stop): a read that is still running whenever the test wants it to be.
class GatedCalendarStore : public LocalCalendarStore
{
public:
    using LocalCalendarStore::LocalCalendarStore;

    QList<CalendarStoreCalendar> calendars() override
    {
        {
            std::unique_lock lock(m_mutex);
            ++m_started;
            m_changed.wait(lock, readStop(), [this] { return m_permits > 0; });
            if (!readStop().stop_requested() && m_permits > 0)
                --m_permits;
        }
        return LocalCalendarStore::calendars();
    }
    KeptEvents keptEvents(const QDateTime &start, const QDateTime &end,
                          const std::optional<QStringList> &calendarIdentifiers, qsizetype limit,
                          const QDateTime &now) override
    {
        // The reading thread's processor time when the read is asked to stop (the callback runs
        // on the thread that asks, within the request) and when the read ends.
        clockid_t reading{};
        pthread_getcpuclockid(pthread_self(), &reading);
        const auto used = [reading] {
            timespec spent{};
            clock_gettime(reading, &spent);
            return qint64(spent.tv_sec) * 1000 + spent.tv_nsec / 1'000'000;
        };
        KeptEvents kept;
        {
            const std::stop_callback stopped(readStop(), [this, &used] { m_stopThreadMs.store(used()); });
            kept = LocalCalendarStore::keptEvents(start, end, calendarIdentifiers, limit, now);
        }
        m_readEndThreadMs.store(used());
        return kept;
    }
    // The processor time the reading thread had used, in milliseconds (what the store's budgets
    // count), when its last read of events was asked to stop (-1: never) and when it ended.
    qint64 stopThreadMs() const { return m_stopThreadMs.load(); }
    qint64 readEndThreadMs() const { return m_readEndThreadMs.load(); }

    // Lets that many reads past their start.
    void release(int reads)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_permits += reads;
        }
        m_changed.notify_all();
    }
    // Lets every read through from now on, or none.
    void setOpen(bool open)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_permits = open ? 1 << 30 : 0;
        }
        m_changed.notify_all();
    }
    int started()
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    int m_permits = 0;
    int m_started = 0;
    std::atomic<qint64> m_stopThreadMs{-1};
    std::atomic<qint64> m_readEndThreadMs{-1};
};
