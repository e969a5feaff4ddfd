#include "CalendarManager.h"

#include "integration/CodePointOrder.h"
#include "integration/LocalCalendarStore.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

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

CalendarManager::CalendarManager(QObject *parent)
    : CalendarManager(std::make_unique<LocalCalendarStore>(LocalCalendarStore::userLocations()), parent)
{
}

CalendarManager::CalendarManager(std::unique_ptr<CalendarStore> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
{
    connect(m_store.get(), &CalendarStore::authorizationChanged, this, &CalendarManager::authorizationChanged);
}

CalendarManager::~CalendarManager() = default;

// ---- Published fields

void CalendarManager::setPermissionState(PermissionState state)
{
    m_permissionState = state;
    Q_EMIT permissionStateChanged();
}

void CalendarManager::setBlocks(QList<CalendarBlock> blocks)
{
    m_blocks = std::move(blocks);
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
        m_store->reset();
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
    m_store->reset();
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

    QList<CalendarStoreCalendar> calendars = m_store->calendars();
    std::stable_sort(calendars.begin(), calendars.end(), [](const auto &a, const auto &b) {
        if (const int order = compareCodePoints(a.sourceTitle, b.sourceTitle))
            return order < 0;
        return codePointLess(a.title, b.title);
    });
    QList<CalendarSourceOption> options;
    options.reserve(calendars.size());
    for (const CalendarStoreCalendar &c : calendars)
        options.append(CalendarSourceOption{c.identifier, c.title, c.sourceTitle});
    setAvailableCalendars(std::move(options));

    // No selection reads every calendar; a selection that matches none reads none, never all.
    std::optional<QStringList> queried;
    if (selectedCalendarIDs && !selectedCalendarIDs->isEmpty()) {
        queried.emplace();
        for (const CalendarStoreCalendar &c : calendars) {
            if (selectedCalendarIDs->contains(c.identifier))
                queried->append(c.identifier);
        }
    }
    QList<CalendarStoreEvent> events = m_store->events(start, end, queried);
    std::stable_sort(events.begin(), events.end(),
                     [](const auto &a, const auto &b) { return a.startDate < b.startDate; });
    QList<CalendarBlock> blocks;
    blocks.reserve(events.size());
    for (const CalendarStoreEvent &event : events)
        blocks.append(makeBlock(event));
    setBlocks(std::move(blocks));

    const QStringList skipped = m_store->skippedFiles();
    if (skipped != m_reportedSkippedFiles) {
        m_reportedSkippedFiles = skipped;
        if (!skipped.isEmpty())
            setAccessIssue(AccessIssue{QUuid::createUuid(),
                                       kSkippedFilesMessage + QStringLiteral("\n\n") + skipped.join(u'\n'), false});
    }
}
