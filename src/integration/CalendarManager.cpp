#include "CalendarManager.h"

#include "integration/LocalCalendarStore.h"
#include "integration/SerialWorker.h"
#include "model/Clock.h"
#include "model/CodePointOrder.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <stop_token>

const QString CalendarManager::kRestrictedMessage = QStringLiteral(
    "このコンピュータの管理設定により、カレンダーへのアクセスが制限されています。管理者に設定を確認してください。");
const QString CalendarManager::kOpenSettingsFailedMessage = QStringLiteral(
    "システム設定を開けませんでした。システム設定の「プライバシーとセキュリティ」→「カレンダー」でLumenrakeを許可してく"
    "ださい。");
const QString CalendarManager::kRefusedMessage = QStringLiteral(
    "カレンダーを表示できませんでした。システム設定でLumenrakeのカレンダーアクセスを許可してください。");

const QString CalendarManager::kSkippedFilesMessage = QStringLiteral(
    "次のカレンダーファイルは、読み込みに時間やメモリがかかりすぎるため読み込めませんでした。ファイルが変更されると、も"
    "う一"
    "度読み込みます。");

QString CalendarSourceOption::displayName() const
{
    return accountName.isEmpty() ? name : accountName + QStringLiteral(" / ") + name;
}

// One read on the worker. The worker writes `result` and nothing else; the main thread reads it
// once the worker has ended the read.
struct CalendarManager::Read
{
    quint64 serial = 0;
    ReadRequest request;
    std::stop_source stop;
    ReadResult result;
    bool dropped = false; // main thread only: what it gives is not published
};

bool CalendarManager::ReadRequest::readsSameDayAs(const ReadRequest &other) const
{
    return start == other.start && end == other.end && selection == other.selection
        && calendar.timeZone() == other.calendar.timeZone();
}

CalendarManager::CalendarManager(QObject *parent)
    : CalendarManager(std::make_unique<LocalCalendarStore>(LocalCalendarStore::userLocations()), Reading::onWorker,
                      parent)
{
}

CalendarManager::CalendarManager(std::unique_ptr<CalendarStore> store, QObject *parent)
    : CalendarManager(std::move(store), Reading::onCaller, parent)
{
}

CalendarManager::CalendarManager(std::unique_ptr<CalendarStore> store, Reading reading, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_reading(reading)
    , m_stillReadingTimer(new QTimer(this))
{
    connect(m_store.get(), &CalendarStore::authorizationChanged, this, &CalendarManager::authorizationChanged);
    m_stillReadingTimer->setSingleShot(true);
    connect(m_stillReadingTimer, &QTimer::timeout, this, [this] { setStillReading(isReading()); });
}

CalendarManager::~CalendarManager()
{
    // The store goes with the manager: the worker must be done with it first. It stops at the
    // next file, so this waits for one file at most.
    if (m_running)
        m_running->stop.request_stop();
    m_worker.reset();
}

// ---- Published fields

void CalendarManager::setPermissionState(PermissionState state)
{
    // Without access nothing read may be published any more.
    if (state != PermissionState::allowed)
        abandonReads();
    m_permissionState = state;
    Q_EMIT permissionStateChanged();
}

void CalendarManager::setBlocks(QList<CalendarBlock> blocks, CalendarLeftOutEvents leftOutEvents)
{
    m_blocks = std::move(blocks);
    m_leftOutEvents = std::move(leftOutEvents);
    Q_EMIT blocksChanged();
}

void CalendarManager::setAvailableCalendars(QList<CalendarSourceOption> calendars)
{
    m_availableCalendars = std::move(calendars);
    Q_EMIT availableCalendarsChanged();
}

void CalendarManager::setRequestingAccess(bool value)
{
    m_isRequestingAccess = value;
    Q_EMIT isRequestingAccessChanged();
}

void CalendarManager::setAccessIssue(std::optional<AccessIssue> issue)
{
    m_accessIssue = std::move(issue);
    Q_EMIT accessIssueChanged();
}

void CalendarManager::setStillReading(bool value)
{
    if (m_stillReading == value)
        return;
    m_stillReading = value;
    Q_EMIT isStillReadingChanged();
}

// ---- Entry points

void CalendarManager::refresh(const QDateTime &date, const std::optional<QSet<QString>> &selectedCalendarIDs)
{
    switch (m_store->authorizationStatus()) {
    case CalendarAuthorizationStatus::fullAccess:
        setPermissionState(PermissionState::allowed);
        loadEvents(date, selectedCalendarIDs);
        return;
    case CalendarAuthorizationStatus::notDetermined: setPermissionState(PermissionState::unknown); break;
    default: // restricted, denied, write only and any value this build does not know
        setPermissionState(PermissionState::denied);
        break;
    }
    setBlocks({});
    setAvailableCalendars({});
}

void CalendarManager::requestAccess(const QDateTime &date, const std::optional<QSet<QString>> &selectedCalendarIDs)
{
    if (m_isRequestingAccess)
        return;
    setAccessIssue(std::nullopt);
    switch (m_store->authorizationStatus()) {
    case CalendarAuthorizationStatus::restricted:
        setPermissionState(PermissionState::denied);
        setAccessIssue(AccessIssue{QUuid::createUuid(), kRestrictedMessage, false});
        return;
    case CalendarAuthorizationStatus::denied:
    case CalendarAuthorizationStatus::writeOnly:
        setPermissionState(PermissionState::denied);
        if (!openCalendarPrivacySettings())
            setAccessIssue(AccessIssue{QUuid::createUuid(), kOpenSettingsFailedMessage, false});
        return;
    case CalendarAuthorizationStatus::fullAccess:
        setPermissionState(PermissionState::allowed);
        loadEvents(date, selectedCalendarIDs);
        return;
    case CalendarAuthorizationStatus::notDetermined:
    default: // a value this build does not know is asked about
        break;
    }
    setRequestingAccess(true);
    // The answer may come after the manager is gone: it holds the manager weakly and runs on the
    // main thread's queue, never on the caller's stack.
    QPointer<CalendarManager> self(this);
    m_store->requestFullAccess([self, date, selectedCalendarIDs](bool granted, std::optional<QString> error) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // the application is ending
        QMetaObject::invokeMethod(
            app,
            [self, granted, error = std::move(error), date, selectedCalendarIDs] {
                if (self)
                    self->finishAccessRequest(granted, error, date, selectedCalendarIDs);
            },
            Qt::QueuedConnection);
    });
}

void CalendarManager::finishAccessRequest(bool granted, const std::optional<QString> &error, const QDateTime &date,
                                          const std::optional<QSet<QString>> &selectedCalendarIDs)
{
    setRequestingAccess(false);
    setPermissionState(granted ? PermissionState::allowed : PermissionState::denied);
    if (granted) {
        setAccessIssue(std::nullopt);
        resetStore();
        loadEvents(date, selectedCalendarIDs);
        return;
    }
    QString message = kRefusedMessage;
    if (error)
        message += QStringLiteral("\n\n詳細: ") + *error;
    setAccessIssue(AccessIssue{QUuid::createUuid(), message, true});
}

void CalendarManager::disconnect()
{
    setAccessIssue(std::nullopt);
    setRequestingAccess(false);
    setBlocks({});
    setAvailableCalendars({});
    setPermissionState(PermissionState::unknown);
    resetStore();
    m_reportedSkippedFiles.clear();
}

void CalendarManager::openSettingsFromIssue()
{
    setAccessIssue(std::nullopt);
    if (!openCalendarPrivacySettings())
        setAccessIssue(AccessIssue{QUuid::createUuid(), kOpenSettingsFailedMessage, false});
}

bool CalendarManager::openCalendarPrivacySettings()
{
    return m_store->openPrivacySettings();
}

// ---- Reading the day

namespace {

CalendarBlock makeBlock(const CalendarStoreEvent &event)
{
    CalendarBlock block;
    block.id = event.eventIdentifier ? *event.eventIdentifier : uuidText(QUuid::createUuid());
    block.title = event.title ? *event.title : QStringLiteral("予定");
    block.startDate = event.startDate;
    block.endDate = event.endDate;
    block.calendarName = event.calendar.title;
    block.calendarIdentifier = event.calendar.identifier;
    block.sourceTitle = event.calendar.sourceTitle;
    block.location = event.location;
    block.url = event.url;
    block.notes = event.notes;
    // A name wins over the address; an attendee with neither is left out.
    for (const CalendarStoreParticipant &attendee : event.attendees) {
        const QString name = trimmedText(attendee.name.value_or(QString()));
        const QString address = trimmedText(attendee.url.value_or(QString()));
        if (!name.isEmpty() || !address.isEmpty())
            block.attendees.append(name.isEmpty() ? address : name);
    }
    block.isAllDay = event.isAllDay;
    return block;
}

} // namespace

void CalendarManager::loadEvents(const QDateTime &date, const std::optional<QSet<QString>> &selectedCalendarIDs)
{
    const UserCalendar &calendar = UserCalendar::current();
    const QDateTime start = calendar.startOfDay(date);
    QDateTime end = calendar.startOfNextDay(date);
    if (!end.isValid())
        end = date;
    startRead(ReadRequest{start, end, selectedCalendarIDs, calendar, Clock::now()});
}

CalendarManager::ReadResult CalendarManager::readDay(CalendarStore &store, const ReadRequest &request)
{
    ReadResult result;
    QList<CalendarStoreCalendar> calendars = store.calendars();
    std::stable_sort(calendars.begin(), calendars.end(), [](const auto &a, const auto &b) {
        if (const int order = compareCodePoints(a.sourceTitle, b.sourceTitle))
            return order < 0;
        return codePointLess(a.title, b.title);
    });
    result.calendars.reserve(calendars.size());
    for (const CalendarStoreCalendar &c : calendars)
        result.calendars.append(CalendarSourceOption{c.identifier, c.title, c.sourceTitle});

    // No selection reads every calendar; a selection that matches none reads none, never all.
    std::optional<QStringList> queried;
    if (request.selection && !request.selection->isEmpty()) {
        queried.emplace();
        for (const CalendarStoreCalendar &c : calendars) {
            if (request.selection->contains(c.identifier))
                queried->append(c.identifier);
        }
    }
    // The events a user needs at the moment of the request, timed and all-day counted apart:
    // all-day events never become tasks, and a day full of them must not crowd out the timed ones.
    CalendarStore::KeptEvents kept = store.keptEvents(request.start, request.end, queried, kMaxEventsPerDay,
                                                      request.now);
    result.blocks.reserve(kept.events.size());
    for (const CalendarStoreEvent &event : kept.events)
        result.blocks.append(makeBlock(event));
    result.leftOutEvents = std::move(kept.leftOut);
    result.skippedFiles = store.skippedFiles();
    return result;
}

void CalendarManager::startRead(ReadRequest request)
{
    if (m_reading == Reading::onCaller) {
        publish(readDay(*m_store, request));
        return;
    }
    if (m_running) {
        // One read at a time; the newest request waits for it, in place of an older one.
        m_waiting = std::move(request);
        if (m_running->dropped)
            return;
        if (!m_running->request.readsSameDayAs(*m_waiting)) {
            // Its day will not be shown: it ends early, and what it read stays unpublished even
            // should a later request ask for its day again.
            m_running->dropped = true;
            m_running->stop.request_stop();
        }
        return;
    }
    auto read = std::make_unique<Read>();
    read->serial = ++m_readSerial;
    read->request = std::move(request);
    Read *raw = read.get();
    CalendarStore *store = m_store.get();
    if (!m_worker)
        m_worker = std::make_unique<SerialWorker>(QStringLiteral("calendar reading"), QThread::LowPriority);
    m_worker->post([this, raw, store, serial = read->serial] {
        {
            // The worker sees the calendar and the time of the request, never the main thread's.
            const ThreadUserCalendar calendar(raw->request.calendar);
            const Clock::ThreadInstant now(raw->request.now);
            store->setReadStop(raw->stop.get_token());
            raw->result = readDay(*store, raw->request);
            store->setReadStop({});
        }
        // Delivered on the main thread; dropped with the manager.
        QMetaObject::invokeMethod(
            this, [this, serial] { finishRead(serial); }, Qt::QueuedConnection);
    });
    m_running = std::move(read);
    if (!m_stillReading) {
        if (m_stillReadingDelayMs <= 0)
            setStillReading(true);
        else if (!m_stillReadingTimer->isActive())
            m_stillReadingTimer->start(m_stillReadingDelayMs);
    }
}

void CalendarManager::finishRead(quint64 serial)
{
    // The end of a read that waitForRead() has already taken in arrives late: nothing to do.
    if (!m_running || m_running->serial != serial)
        return;
    std::unique_ptr<Read> read = std::move(m_running);
    m_worker->waitUntilIdle(); // it has ended but for its last steps
    if (m_resetPending) {
        m_resetPending = false;
        m_store->reset();
    }
    // A newer request for the same day takes what this read found meanwhile, and reads again; one
    // for another day or other calendars has made it stale (dropped) already.
    const bool publishable = !read->dropped;
    if (m_waiting)
        startRead(*std::exchange(m_waiting, std::nullopt));
    if (!m_running) {
        m_stillReadingTimer->stop();
        setStillReading(false);
    }
    if (publishable)
        publish(std::move(read->result));
}

void CalendarManager::waitForRead()
{
    while (m_running) {
        m_worker->waitUntilIdle();
        finishRead(m_running->serial);
    }
}

void CalendarManager::abandonReads()
{
    m_waiting.reset();
    if (m_running) {
        m_running->dropped = true;
        m_running->stop.request_stop();
    }
    m_stillReadingTimer->stop();
    setStillReading(false);
}

void CalendarManager::resetStore()
{
    // The worker may be inside the store: the reset waits for the read to end.
    if (m_running)
        m_resetPending = true;
    else
        m_store->reset();
}

void CalendarManager::publish(ReadResult result)
{
    setAvailableCalendars(std::move(result.calendars));
    setBlocks(std::move(result.blocks), std::move(result.leftOutEvents));

    // The alert speaks again only of a file it has not named while the file stayed skipped; the
    // files a spent read budget leaves for later drop out one by one as later reads take them.
    const QStringList &skipped = result.skippedFiles;
    const bool named = std::all_of(skipped.begin(), skipped.end(),
                                   [this](const QString &file) { return m_reportedSkippedFiles.contains(file); });
    m_reportedSkippedFiles = skipped;
    if (!named)
        setAccessIssue(AccessIssue{QUuid::createUuid(),
                                   kSkippedFilesMessage + QStringLiteral("\n\n") + skipped.join(u'\n'), false});
}
