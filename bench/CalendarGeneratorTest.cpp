/*
 * Checks that three of the generated calendars can be read and that a repeated read parses nothing
 * again. Each case goes through a real store and manager, refreshed twice for the same morning
 * with the files untouched between. The parse count and the number of blocks must be the same
 * after both.
 */
#include "CalendarGenerator.h"

#include "integration/CalendarManager.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

// The calendar measures mean something only if their folders read as a calendar with events on
// the measured day, and if an unchanged second read finds everything kept.
TEST(GeneratedCalendars, ReadAsCalendarsWithEventsOnTheDayAndStayKept)
{
    const QDate today(2026, 12, 14);
    ScopedUserCalendar calendar("Asia/Tokyo", 2);
    const QDateTime morning(today, QTime(9, 0), QTimeZone("Asia/Tokyo"));
    FixedClock clock(morning);
    // Deletes its folder when destroyed, so it has to outlive the reads below.
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        LocalCalendarStore::Locations locations;
        int files;
    } cases[] = {
        {"vdir", bench::writeVdirCalendar(dir.filePath(QStringLiteral("vdir")), 400, 1, today, morning.addDays(-1)),
         400},
        {"single file",
         bench::writeSingleFileCalendar(dir.filePath(QStringLiteral("single")), 16, 10, today, morning.addDays(-1)), 1},
        {"a working day", bench::writeDayCalendar(dir.filePath(QStringLiteral("day")), 20, today, morning.addDays(-1)),
         20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<LocalCalendarStore>(c.locations);
        // The manager takes over the store, so this plain pointer is taken before the move and is
        // good only while the manager lives.
        LocalCalendarStore *reader = store.get();
        CalendarManager manager(std::move(store));
        manager.refresh(morning, std::nullopt);
        EXPECT_EQ(manager.permissionState(), CalendarManager::PermissionState::allowed);
        EXPECT_EQ(manager.availableCalendars().size(), 1);
        EXPECT_GT(manager.blocks().size(), 0);
        // The vdir case expects 400 although 401 files are written, as `displayname` holds no
        // events.
        EXPECT_EQ(reader->parseCount(), c.files);
        const qsizetype blocks = manager.blocks().size();
        manager.refresh(morning, std::nullopt);
        EXPECT_EQ(reader->parseCount(), c.files);
        EXPECT_EQ(manager.blocks().size(), blocks);
    }
}
