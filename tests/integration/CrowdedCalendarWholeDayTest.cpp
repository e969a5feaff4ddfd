#include "CalendarTaskFixture.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A calendar of one day crowded as a broken feed or a generated calendar crowds it: 5,000 events of
// 15 minutes, one every 17.28 seconds from midnight, a hundred times the day's limit, so that every
// minute some events end and as many new ones come into the kept set. It chooses the day's events as every store
// does (chooseDayEvents), from times and identifier keys worked out once, and builds only the kept
// events: the pass under test, not the store's reading, is what runs 1,440 times here.
class WholeDayCalendarStore : public CalendarStore
{
public:
    static constexpr int kEvents = 5'000;
    static constexpr qint64 kSpacingMs = 17'280;
    static constexpr qint64 kLengthMs = 15 * 60'000;

    WholeDayCalendarStore(const QDateTime &midnight, CalendarStoreCalendar calendar)
        : m_midnight(midnight)
        , m_calendar(std::move(calendar))
    {
        for (int i = 0; i < kEvents; ++i) {
            const qint64 start = midnight.toMSecsSinceEpoch() + i * kSpacingMs;
            m_times.push_back({start, start + kLengthMs, false});
            m_byKey.push_back({CalendarLeftOutEvents::keyOf(id(i)), i});
        }
        std::sort(m_byKey.begin(), m_byKey.end());
    }
    static QString id(qsizetype i) { return QStringLiteral("crowded-%1").arg(i); }

    CalendarAuthorizationStatus authorizationStatus() override { return CalendarAuthorizationStatus::fullAccess; }
    void requestFullAccess(AccessCompletion completion) override { completion(true, std::nullopt); }
    bool openPrivacySettings() override { return false; }
    QList<CalendarStoreCalendar> calendars() override { return {m_calendar}; }
    QList<CalendarStoreEvent> events(const QDateTime &, const QDateTime &, const std::optional<QStringList> &) override
    {
        QList<CalendarStoreEvent> all;
        for (qsizetype i = 0; i < kEvents; ++i)
            all.append(eventAt(i));
        return all;
    }
    KeptEvents keptEvents(const QDateTime &, const QDateTime &, const std::optional<QStringList> &, qsizetype limit,
                          const QDateTime &now) override
    {
        const DayEventChoice choice = chooseDayEvents(m_times, limit, now.toMSecsSinceEpoch());
        KeptEvents kept;
        std::vector<bool> isKept(m_times.size());
        for (const qsizetype i : choice.kept) {
            kept.events.append(eventAt(i));
            isKept[size_t(i)] = true;
        }
        kept.leftOut.ended = choice.leftOutEnded;
        kept.leftOut.later = choice.leftOutLater;
        // The keys come sorted from the list sorted once.
        for (const auto &[key, i] : m_byKey) {
            if (isKept[size_t(i)])
                continue;
            kept.leftOut.keys.push_back(key);
            if (m_times[size_t(i)].endMs <= now.toMSecsSinceEpoch())
                kept.leftOut.endedKeys.push_back(key);
        }
        return kept;
    }
    void reset() override {}

private:
    CalendarStoreEvent eventAt(qsizetype i) const
    {
        CalendarStoreEvent e;
        e.eventIdentifier = id(i);
        e.title = QStringLiteral("予定 %1").arg(i);
        e.startDate = QDateTime::fromMSecsSinceEpoch(m_times[size_t(i)].startMs, QTimeZone::utc());
        e.endDate = QDateTime::fromMSecsSinceEpoch(m_times[size_t(i)].endMs, QTimeZone::utc());
        e.calendar = m_calendar;
        return e;
    }

    QDateTime m_midnight;
    CalendarStoreCalendar m_calendar;
    std::vector<DayEventTimes> m_times;
    std::vector<std::pair<size_t, qsizetype>> m_byKey; // (key of its identifier, index), sorted
};

// The calendar tasks the store file holds that are not deleted, as a later launch would find them.
class StoredCalendarTasks
{
public:
    explicit StoredCalendarTasks(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot read " << path.toStdString();
        else if (sqlite3_prepare_v2(m_db,
                                    "SELECT calendarEventIdentifier FROM TaskItem"
                                    " WHERE sourceRaw = 'calendar' AND deletedAt IS NULL",
                                    -1, &m_live, nullptr)
                 != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(m_db);
    }
    ~StoredCalendarTasks()
    {
        sqlite3_finalize(m_live);
        sqlite3_close(m_db);
    }
    StoredCalendarTasks(const StoredCalendarTasks &) = delete;
    StoredCalendarTasks &operator=(const StoredCalendarTasks &) = delete;

    // Their events, sorted; a task without one counts as an empty text.
    QStringList events()
    {
        QStringList out;
        if (!m_live)
            return out;
        while (sqlite3_step(m_live) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_live, 0));
            out << QString::fromUtf8(text ? text : "");
        }
        sqlite3_reset(m_live);
        out.sort();
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_live = nullptr;
};

class CrowdedCalendarWholeDayTest : public CalendarTaskFixture
{
public:
    void SetUp() override
    {
        CalendarTaskFixture::SetUp();
        StoreOpenError error;
        auto context = ModelContext::open(storePath(), &error);
        ASSERT_TRUE(context) << error.message().toStdString();
        context->setAutosaveDelay(60 * 60 * 1000);
        makeRoot(std::move(context), std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.conf"))),
                 std::make_unique<CalendarManager>(std::make_unique<WholeDayCalendarStore>(at(14, 0), work)));
        root->setScheduler([this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
        root->setNotificationScheduler(&notifications);
        root->setCalendarHooks(&controls());
    }

    // The events the day keeps at `time`, worked out from the calendar's shape alone: the limit's
    // earliest not ended (an event has ended once its 15 minutes have passed), sorted as texts.
    static QStringList keptAt(qint64 sinceMidnightMs)
    {
        using Store = WholeDayCalendarStore;
        const qint64 sinceFirstEnd = sinceMidnightMs - Store::kLengthMs;
        const qsizetype firstOpen = sinceFirstEnd < 0 ? 0 : sinceFirstEnd / Store::kSpacingMs + 1;
        const qsizetype last = std::min<qsizetype>(firstOpen + CalendarManager::kMaxEventsPerDay, Store::kEvents);
        QStringList out;
        for (qsizetype i = firstOpen; i < last; ++i)
            out << Store::id(i);
        out.sort();
        return out;
    }

    // The live calendar tasks of Today, by their events, sorted.
    QStringList todaysCalendarEvents()
    {
        QStringList out;
        for (TaskItem *t : root->day().todayTasks()) {
            if (t->isCalendarTask())
                out << t->calendarEventIdentifier().value_or(QString());
        }
        out.sort();
        return out;
    }
};

} // namespace

// Minute by minute from midnight to 23:59, as the clock's ticks run the calendar's pass: after
// every pass the calendar tasks the store holds are exactly those of the events the day keeps, so
// the day never holds more than the limit. Events end three or four a minute; each one's task is
// completed and goes, and no task of an event still kept is lost.
TEST_F(CrowdedCalendarWholeDayTest, TheStoredCalendarTasksAreTheKeptEventsAtEveryMinuteOfTheDay)
{
    StoredCalendarTasks stored(storePath());
    const QDateTime midnight = at(14, 0);
    clock.set(midnight);
    root->lifecycle().handleTick(clock.current());
    // The clock's first tick of the day is a change of minute; the pass it runs is run here.
    controls().refreshCalendarIfEnabled(clock.current());
    qsizetype completedAndGone = 0;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        if (minute > 0)
            tick(60);
        ASSERT_EQ(clock.current(), midnight.addSecs(minute * 60));
        const QStringList kept = keptAt(qint64(minute) * 60'000);
        ASSERT_EQ(kept.size(), CalendarManager::kMaxEventsPerDay) << "minute " << minute;
        QStringList blocks = blockIds(root->calendarManager().blocks());
        blocks.sort();
        ASSERT_EQ(blocks, kept) << "minute " << minute;
        ASSERT_EQ(stored.events(), kept) << "minute " << minute;
        ASSERT_EQ(todaysCalendarEvents(), kept) << "minute " << minute;
    }
    // Each event kept at some minute has one task, and every one of those that is no longer kept
    // went as a completed task.
    QSet<QString> events;
    for (TaskItem *t : calendarTasks()) {
        ASSERT_FALSE(events.contains(*t->calendarEventIdentifier())) << t->calendarEventIdentifier()->toStdString();
        events.insert(*t->calendarEventIdentifier());
        if (t->isDeleted()) {
            ASSERT_EQ(t->status(), TaskStatus::completed);
            ASSERT_EQ(t->completedAt(), t->scheduledEndAt());
            ASSERT_FALSE(t->calendarHiddenAt());
            ++completedAndGone;
        }
    }
    EXPECT_EQ(completedAndGone, qsizetype(calendarTasks().size()) - CalendarManager::kMaxEventsPerDay);
    // Only the events of the day's last quarter of an hour have not ended by 23:59.
    EXPECT_GT(completedAndGone, WholeDayCalendarStore::kEvents - 60);
}
