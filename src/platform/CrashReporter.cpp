/*
 * Turns crashes, hangs, captured events and user feedback into Sentry envelopes, keeps them in an
 * outbox folder and posts them over HTTPS. start() must come first: it reports the previous run's
 * crash from the marker and breadcrumbs left on disk, then installs the signal handlers and the
 * hang watchdog. Events pass through captureEvent, which fills in defaults and applies beforeSend;
 * feedback takes a path of its own, and both end in writeEnvelope. Delivery is separate:
 * sendPending posts what lies in the outbox and deletes a file once the service has accepted it,
 * so a report outlives a failed post or a restart.
 */
#include "CrashReporter.h"

#include "CrashSignals.h"
#include "HangWatchdog.h"
#include "model/Clock.h"
#include "model/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUuid>

#include <algorithm>

#ifndef LUMENRAKE_SENTRY_DSN
// Applies only when the build has not defined the macro itself.
#define LUMENRAKE_SENTRY_DSN ""
#endif

namespace {

const QString kClientName = QStringLiteral("lumenrake-crash-reporter/1.0");
// Owner-only access (0700); the execute bit is what lets the owner open files inside the folder.
constexpr auto kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// The one started reporter of the process, not owned. start() sets it and the destructor clears
// it; a second reporter cannot start while it is set.
CrashReporter *s_active = nullptr;

// Converts to UTC first, so the text does not depend on the local time zone, and keeps
// milliseconds. ReportBreadcrumb::fromJson reads the same format back, so the two must change
// together.
QString timestampText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Lower-case hexadecimal with a prefix: 255 becomes "0xff". Text rather than a JSON number, since
// a double cannot hold every 64-bit address exactly.
QString addressText(quintptr address)
{
    return QStringLiteral("0x") + QString::number(quint64(address), 16);
}

// The UUID's 16 bytes as 32 hex digits without dashes. The id also becomes part of the envelope's
// file name.
QString newEventId()
{
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
}

QString releaseName(const QString &version)
{
    return version.isEmpty() ? QString() : QStringLiteral("lumenrake@") + version;
}

// The device's class from the firmware's chassis type (SMBIOS): desktop, laptop, tablet or server.
QString deviceClass()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/chassis_type"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A type outside the listed ones, or text that is not a number (toInt gives 0), yields an
    // empty string, and the report then carries no device family. Type 10, for example, gives
    // "Laptop".
    switch (file.readAll().trimmed().toInt()) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 15:
    case 16:
    case 35:
    case 36: return QStringLiteral("Desktop");
    case 8:
    case 9:
    case 10:
    case 14:
    case 31:
    case 32: return QStringLiteral("Laptop");
    case 11:
    case 30: return QStringLiteral("Tablet");
    case 17:
    case 23:
    case 28: return QStringLiteral("Server");
    default: return {};
    }
}

// Operating system, application version and device class: the only context reports carry. No
// host name, user name, locale or address.
QJsonObject technicalContexts()
{
    QJsonObject os{{QStringLiteral("name"), QSysInfo::productType()},
                   {QStringLiteral("version"), QSysInfo::productVersion()},
                   {QStringLiteral("kernel_version"), QSysInfo::kernelVersion()}};
    QJsonObject app{{QStringLiteral("app_name"), QStringLiteral("Lumenrake")}};
    if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
        app.insert(QStringLiteral("app_version"), version);
    QJsonObject device{{QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()}};
    if (const QString family = deviceClass(); !family.isEmpty())
        device.insert(QStringLiteral("family"), family);
    return {{QStringLiteral("os"), os}, {QStringLiteral("app"), app}, {QStringLiteral("device"), device}};
}

// mkpath also succeeds on an existing folder, so the permissions are set again at each start and
// not just when the folder is created.
void makePrivateFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, kPrivateFolder);
}

// Writes through QSaveFile, which puts the bytes in a temporary file and renames it on commit. The
// target name therefore never shows a half-written envelope; on failure nothing new appears there
// and the result is false.
bool writePrivateFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the content is written, so the bytes are not readable by others in the meantime.
    file.setPermissions(kPrivateFile);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The envelope with `sent_at` in its header set to now; nothing when the header cannot be read.
std::optional<QByteArray> stampedForSending(const QByteArray &envelope)
{
    const qsizetype end = envelope.indexOf('\n');
    QJsonParseError error;
    QJsonDocument header = QJsonDocument::fromJson(envelope.left(end), &error);
    // Without a newline `end` is -1 and left(-1) hands the whole text to the parser, so a valid
    // object alone is not enough: `end` must be positive too.
    if (end <= 0 || error.error != QJsonParseError::NoError || !header.isObject())
        return std::nullopt;
    QJsonObject object = header.object();
    object.insert(QStringLiteral("sent_at"), timestampText(Clock::now()));
    // mid(end) starts at the newline itself, so the new header is still separated from the item
    // that follows, and the item's bytes and stated length stay as written.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + envelope.mid(end);
}

} // namespace

QString reportLevelText(ReportLevel level)
{
    // No default case, so the compiler can warn when a new level is not handled; the return below
    // covers a value outside the enumeration.
    switch (level) {
    case ReportLevel::Debug: return QStringLiteral("debug");
    case ReportLevel::Info: return QStringLiteral("info");
    case ReportLevel::Warning: return QStringLiteral("warning");
    case ReportLevel::Error: return QStringLiteral("error");
    case ReportLevel::Fatal: return QStringLiteral("fatal");
    }
    return QStringLiteral("error");
}

// Empty optional fields are left out. This one form serves both the breadcrumbs file and the
// events, so a change here must still be readable by fromJson.
QJsonObject ReportBreadcrumb::toJson() const
{
    QJsonObject object{{QStringLiteral("timestamp"), timestampText(timestamp)},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("level"), reportLevelText(level)}};
    if (!category.isEmpty())
        object.insert(QStringLiteral("category"), category);
    if (!message.isEmpty())
        object.insert(QStringLiteral("message"), message);
    if (!data.isEmpty())
        object.insert(QStringLiteral("data"), data);
    return object;
}

ReportBreadcrumb ReportBreadcrumb::fromJson(const QJsonObject &object)
{
    ReportBreadcrumb breadcrumb;
    breadcrumb.timestamp = QDateTime::fromString(object.value(QStringLiteral("timestamp")).toString(),
                                                 Qt::ISODateWithMs);
    // A missing type keeps the struct's default instead of becoming empty.
    breadcrumb.type = object.value(QStringLiteral("type")).toString(breadcrumb.type);
    breadcrumb.category = object.value(QStringLiteral("category")).toString();
    breadcrumb.message = object.value(QStringLiteral("message")).toString();
    breadcrumb.data = object.value(QStringLiteral("data")).toObject();
    const QString level = object.value(QStringLiteral("level")).toString();
    // Finds the level by comparing its text with that of each candidate, so the names live in
    // reportLevelText alone. An unknown text leaves the default level; a new level has to be added
    // to this list as well.
    for (ReportLevel candidate :
         {ReportLevel::Debug, ReportLevel::Info, ReportLevel::Warning, ReportLevel::Error, ReportLevel::Fatal}) {
        if (reportLevelText(candidate) == level)
            breadcrumb.level = candidate;
    }
    return breadcrumb;
}

// Derives the debug id from an ELF build id: the first 16 bytes, zero-padded if shorter, laid out
// as a UUID whose first three groups are byte-swapped from little-endian. Build id
// 0123456789abcdef0123456789abcdef01234567 gives 67452301-ab89-efcd-0123-456789abcdef; its last
// four bytes are dropped. A build id without hex digits gives an empty string.
QString ReportImage::debugIdOf(const QByteArray &buildIdHex)
{
    QByteArray bytes = QByteArray::fromHex(buildIdHex);
    if (bytes.isEmpty())
        return {};
    bytes = bytes.left(16).leftJustified(16, '\0');
    std::reverse(bytes.begin(), bytes.begin() + 4);
    std::reverse(bytes.begin() + 4, bytes.begin() + 6);
    std::reverse(bytes.begin() + 6, bytes.begin() + 8);
    const QByteArray hex = bytes.toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-'
                               + hex.mid(20));
}

// Builds the event payload of an envelope. Parts that are empty are omitted rather than sent as
// empty objects, which is how the fields cleared by beforeSend disappear from the report.
QJsonObject ReportEvent::toJson() const
{
    QJsonObject object{{QStringLiteral("event_id"), eventId},
                       {QStringLiteral("timestamp"), timestampText(timestamp)},
                       {QStringLiteral("platform"), QStringLiteral("native")},
                       {QStringLiteral("level"), reportLevelText(level)}};
    if (!message.isEmpty())
        object.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), message}});
    if (!exceptions.isEmpty()) {
        QJsonArray values;
        for (const ReportException &exception : exceptions) {
            // `handled` is written only when it was set, so "not known" stays distinct from false;
            // a crash sets it to false and a hang leaves it out.
            QJsonObject mechanism{{QStringLiteral("type"), exception.mechanism}};
            if (exception.handled)
                mechanism.insert(QStringLiteral("handled"), *exception.handled);
            if (!exception.mechanismMeta.isEmpty())
                mechanism.insert(QStringLiteral("meta"), exception.mechanismMeta);
            QJsonObject value{{QStringLiteral("type"), exception.type},
                              {QStringLiteral("value"), exception.value},
                              {QStringLiteral("mechanism"), mechanism}};
            // Frames go out in the order they are stored; whoever fills instructionAddresses must
            // already have put the outermost frame first.
            if (!exception.instructionAddresses.isEmpty()) {
                QJsonArray frames;
                for (quintptr address : exception.instructionAddresses)
                    frames.append(QJsonObject{{QStringLiteral("instruction_addr"), addressText(address)}});
                value.insert(QStringLiteral("stacktrace"), QJsonObject{{QStringLiteral("frames"), frames}});
            }
            values.append(value);
        }
        object.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (!images.isEmpty()) {
        QJsonArray values;
        for (const ReportImage &image : images) {
            // The load address and size let the service match a frame's address to its module. The
            // size is cast because JSON values in Qt take signed integers.
            QJsonObject value{{QStringLiteral("type"), QStringLiteral("elf")},
                              {QStringLiteral("image_addr"), addressText(image.address)},
                              {QStringLiteral("image_size"), qint64(image.size)}};
            if (!image.codeFile.isEmpty())
                value.insert(QStringLiteral("code_file"), image.codeFile);
            // The debug id is computed from the build id, so both are present or both are left
            // out.
            if (!image.codeId.isEmpty()) {
                value.insert(QStringLiteral("code_id"), image.codeId);
                value.insert(QStringLiteral("debug_id"), image.debugId);
            }
            values.append(value);
        }
        object.insert(QStringLiteral("debug_meta"), QJsonObject{{QStringLiteral("images"), values}});
    }
    if (!release.isEmpty())
        object.insert(QStringLiteral("release"), release);
    if (!tags.isEmpty()) {
        QJsonObject tagObject;
        for (auto it = tags.cbegin(); it != tags.cend(); ++it)
            tagObject.insert(it.key(), it.value());
        object.insert(QStringLiteral("tags"), tagObject);
    }
    if (!extra.isEmpty())
        object.insert(QStringLiteral("extra"), extra);
    if (!request.isEmpty())
        object.insert(QStringLiteral("request"), request);
    if (!user.isEmpty())
        object.insert(QStringLiteral("user"), user);
    if (!contexts.isEmpty())
        object.insert(QStringLiteral("contexts"), contexts);
    if (!breadcrumbs.isEmpty()) {
        QJsonArray values;
        for (const ReportBreadcrumb &breadcrumb : breadcrumbs)
            values.append(breadcrumb.toJson());
        object.insert(QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), values}});
    }
    return object;
}

QString buildTimeSentryDsn()
{
    return QString::fromUtf8(LUMENRAKE_SENTRY_DSN);
}

// Fills the options that start() later copies; changing them after start() has no effect on the
// running reporter.
void configureCrashReporting(CrashReporterOptions &options)
{
    options.dsn = buildTimeSentryDsn();
    options.enableAppHangTracking = true;
    options.appHangTimeoutInterval = 2.0;
    options.tracesSampleRate = 1.0;
    options.sendDefaultPii = false;
    // Clears the free-form parts of an event. Message, tags, contexts, exceptions and breadcrumbs
    // pass through, so what callers put there is sent.
    options.beforeSend = [](ReportEvent event) -> std::optional<ReportEvent> {
        event.extra = {};
        event.request = {};
        event.user = {};
        return event;
    };
    // Drops only the structured data; category and message are kept and reach both the disk and
    // the reports.
    options.beforeBreadcrumb = [](ReportBreadcrumb breadcrumb) -> std::optional<ReportBreadcrumb> {
        breadcrumb.data = {};
        return breadcrumb;
    };
}

// Splits a DSN into the endpoint to post to, the public key and a text for the envelope header. It
// accepts https with a host, a user name (the key) and a project as the last path segment;
// otherwise the result is empty, and reports are then stored but not posted.
std::optional<SentryDsn> SentryDsn::parse(const QString &text)
{
    const QUrl url(trimmedText(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || url.userName().isEmpty())
        return std::nullopt;
    QString path = url.path();
    // Trailing slashes go first, or the project after the last slash would be empty.
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString project = path.mid(slash + 1);
    if (slash < 0 || project.isEmpty())
        return std::nullopt;

    SentryDsn dsn;
    dsn.envelopeEndpoint.setScheme(QStringLiteral("https"));
    dsn.envelopeEndpoint.setHost(url.host());
    dsn.envelopeEndpoint.setPort(url.port());
    // What stands before the project is kept as a prefix: path "/12" gives "/api/12/envelope/",
    // and "/relay/12" gives "/relay/api/12/envelope/".
    dsn.envelopeEndpoint.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    dsn.publicKey = url.userName();
    // A DSN may carry a password part; it is removed because publicText is written into each
    // envelope's header.
    QUrl publicUrl = url;
    publicUrl.setPassword({});
    dsn.publicText = publicUrl.toString();
    return dsn;
}

CrashReporter::CrashReporter(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
}

CrashReporter::~CrashReporter()
{
    // The watchdog goes first because its callback calls reportHang on this object, which in turn
    // samples through CrashSignals.
    m_watchdog.reset();
    // A reporter that never started must not take down the handlers of the one that did.
    if (s_active == this) {
        CrashSignals::uninstall();
        s_active = nullptr;
    }
}

QString CrashReporter::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/CrashReports");
}

CrashReporter *CrashReporter::active()
{
    return s_active;
}

QString CrashReporter::outboxPath() const
{
    return m_folder + QStringLiteral("/outbox");
}

QString CrashReporter::markerPath() const
{
    return m_folder + QStringLiteral("/crash-marker");
}

QString CrashReporter::breadcrumbsPath() const
{
    return m_folder + QStringLiteral("/breadcrumbs.json");
}

// Returns false if this reporter has already started or another one is active. The order matters:
// captureEvent ignores events until m_started is set, and the DSN, release, contexts and folders
// must be ready before the previous crash is written as an envelope.
bool CrashReporter::start(const CrashReporterOptions &options)
{
    if (m_started || s_active)
        return false;
    m_options = options;
    m_started = true;
    s_active = this;
    m_dsn = SentryDsn::parse(options.dsn);
    // Release and contexts are computed once here, so the application version has to be set before
    // start() is called.
    m_release = releaseName(QCoreApplication::applicationVersion());
    m_contexts = technicalContexts();
    makePrivateFolder(m_folder);
    makePrivateFolder(outboxPath());

    // Comes before the handlers are installed because both use the same marker path: the old
    // marker must be read and removed before this run can write its own.
    reportPreviousCrash();
    CrashSignals::install(markerPath(), QCoreApplication::applicationVersion());
    if (options.enableAppHangTracking && options.appHangTimeoutInterval > 0) {
        // The option is in seconds: 2.0 gives a threshold of 2000 ms.
        const auto threshold = std::chrono::milliseconds(qRound64(options.appHangTimeoutInterval * 1000));
        // A hang report carries the stack of the thread that hangs: this one, whose event loop the
        // watchdog watches.
        CrashSignals::markThreadForSampling();
        m_watchdog = std::make_unique<HangWatchdog>(this, threshold, [this] { reportHang(); });
    }
    // Also picks up envelopes that earlier runs left in the outbox.
    scheduleSending();
    return true;
}

// Builds a fatal event from what the previous run left behind, and does nothing more than clear
// the breadcrumbs when there is no marker.
void CrashReporter::reportPreviousCrash()
{
    QList<ReportBreadcrumb> previousBreadcrumbs;
    QFile breadcrumbFile(breadcrumbsPath());
    if (breadcrumbFile.open(QIODevice::ReadOnly)) {
        const QJsonArray values = QJsonDocument::fromJson(breadcrumbFile.readAll()).array();
        for (const QJsonValue &value : values)
            previousBreadcrumbs.append(ReportBreadcrumb::fromJson(value.toObject()));
        breadcrumbFile.close();
        // Removed whether or not a crash follows, so breadcrumbs of a run that ended normally are
        // not attached to a later crash.
        breadcrumbFile.remove();
    }

    QFile markerFile(markerPath());
    if (!markerFile.open(QIODevice::ReadOnly))
        return;
    // Taken before the file is removed; it stands in for the crash time when the marker holds no
    // valid one.
    const QDateTime written = QFileInfo(markerFile).lastModified();
    // A stack and a module list take a few tens of kilobytes; a marker never comes near this.
    const std::optional<CrashSignals::Marker> marker = CrashSignals::parseMarker(markerFile.read(qint64(4) << 20));
    markerFile.close();
    // Removed before the parse result is looked at, so an unreadable marker is not met again at
    // every start and a crash is reported once.
    markerFile.remove();
    if (!marker)
        return;

    const QString name = CrashSignals::signalName(marker->signal);
    ReportException exception;
    exception.type = name;
    exception.value = QStringLiteral("Fatal signal %1 (code %2)").arg(name).arg(marker->code);
    // On Linux a positive code means the kernel raised the signal, where a fault address has
    // meaning; zero or below means a process sent it, where the sender does. With code -6 and a
    // sender equal to processId, the text ends in "raised by the process itself".
    if (marker->code > 0 && marker->address) {
        exception.value += QStringLiteral(" at address ") + addressText(*marker->address);
    } else if (marker->code <= 0 && marker->senderPid) {
        exception.value += marker->senderPid == marker->processId
            ? QStringLiteral(" raised by the process itself")
            : QStringLiteral(" sent by process %1").arg(*marker->senderPid);
    }
    exception.mechanism = QStringLiteral("signalhandler");
    exception.handled = false;
    exception.mechanismMeta = {{QStringLiteral("signal"),
                                QJsonObject{{QStringLiteral("number"), marker->signal},
                                            {QStringLiteral("code"), marker->code},
                                            {QStringLiteral("name"), name}}}};
    // The service lists frames outermost first.
    for (auto frame = marker->frames.crbegin(); frame != marker->frames.crend(); ++frame)
        exception.instructionAddresses.append(*frame);
    // When unwinding gave no frames, the program counter alone still shows where the crash
    // happened.
    if (exception.instructionAddresses.isEmpty() && marker->programCounter)
        exception.instructionAddresses = {*marker->programCounter};

    ReportEvent event;
    event.level = ReportLevel::Fatal;
    event.timestamp = marker->time.isValid() ? marker->time : written.toUTC();
    // The release that crashed, which may differ from the one now running after an update. If the
    // marker has none, captureEvent fills in the current release.
    event.release = releaseName(marker->release);
    event.exceptions = {exception};
    event.breadcrumbs = previousBreadcrumbs;
    event.images = reportImagesOf(marker->modules);
    captureEvent(event);
}

QList<ReportImage> CrashReporter::reportImagesOf(const QList<CrashSignals::Module> &modules)
{
    // Module paths may lie in the home folder, whose name is the user's: it shows as "~".
    const QString home = QDir::homePath();
    QList<ReportImage> images;
    for (const CrashSignals::Module &module : modules) {
        ReportImage image;
        image.codeFile = module.path;
        // The slash in the comparison keeps a mere name prefix from matching: with home "/home/u",
        // "/home/u/bin/app" becomes "~/bin/app" while "/home/u2/app" stays as it is.
        if (!home.isEmpty() && home != QStringLiteral("/") && image.codeFile.startsWith(home + QLatin1Char('/')))
            image.codeFile = QLatin1Char('~') + image.codeFile.mid(home.size());
        image.codeId = QString::fromLatin1(module.buildId);
        image.debugId = ReportImage::debugIdOf(module.buildId);
        image.address = module.address;
        image.size = module.size;
        images.append(image);
    }
    return images;
}

// Called by the watchdog when the watched event loop has not responded for the threshold. It
// leaves time, release, contexts and breadcrumbs to captureEvent.
void CrashReporter::reportHang()
{
    const qint64 threshold = qRound64(m_options.appHangTimeoutInterval * 1000);
    ReportException exception;
    exception.type = QStringLiteral("App Hanging");
    exception.value = QStringLiteral("App hanging for at least %1 ms.").arg(threshold);
    exception.mechanism = QStringLiteral("AppHang");
    // Where the hanging thread is, unwound as a crash is, with the modules to symbolise it against.
    // A thread that does not let the signal in within the wait gives a report without a stack.
    const QList<quintptr> frames = CrashSignals::sampleMarkedThread(kHangSampleWait);
    // The service lists frames outermost first.
    for (auto frame = frames.crbegin(); frame != frames.crend(); ++frame)
        exception.instructionAddresses.append(*frame);
    ReportEvent event;
    event.level = ReportLevel::Error;
    event.exceptions = {exception};
    if (!frames.isEmpty())
        event.images = reportImagesOf(CrashSignals::loadedModules());
    captureEvent(event);
}

void CrashReporter::addBreadcrumb(const QString &category, ReportLevel level, const QString &message,
                                  const QJsonObject &data)
{
    ReportBreadcrumb breadcrumb;
    breadcrumb.category = category;
    breadcrumb.level = level;
    breadcrumb.message = message;
    breadcrumb.data = data;
    addBreadcrumb(std::move(breadcrumb));
}

// Ignored before start(). The breadcrumb gets a time if it has none, passes beforeBreadcrumb,
// which may change or drop it, and is then stored in memory and on disk, so neither place holds
// the unfiltered form.
void CrashReporter::addBreadcrumb(ReportBreadcrumb breadcrumb)
{
    if (!m_started)
        return;
    if (!breadcrumb.timestamp.isValid())
        breadcrumb.timestamp = Clock::now();
    if (m_options.beforeBreadcrumb) {
        std::optional<ReportBreadcrumb> filtered = m_options.beforeBreadcrumb(std::move(breadcrumb));
        if (!filtered)
            return;
        breadcrumb = std::move(*filtered);
    }
    // Copied under the lock and written after it is released, so a slow disk does not hold up
    // other threads that read or add breadcrumbs.
    QList<ReportBreadcrumb> snapshot;
    {
        QMutexLocker lock(&m_mutex);
        m_breadcrumbs.append(std::move(breadcrumb));
        // The oldest go first, so the list keeps the latest kMaxBreadcrumbs.
        while (m_breadcrumbs.size() > kMaxBreadcrumbs)
            m_breadcrumbs.removeFirst();
        snapshot = m_breadcrumbs;
    }
    // Kept on disk too, so that a crash report made at the next start carries them.
    persistBreadcrumbs(snapshot);
}

QList<ReportBreadcrumb> CrashReporter::breadcrumbs() const
{
    QMutexLocker lock(&m_mutex);
    return m_breadcrumbs;
}

void CrashReporter::persistBreadcrumbs(const QList<ReportBreadcrumb> &breadcrumbs) const
{
    QJsonArray values;
    for (const ReportBreadcrumb &breadcrumb : breadcrumbs)
        values.append(breadcrumb.toJson());
    // A plain rewrite rather than an atomic replacement: it runs on the main thread at every
    // breadcrumb, and a torn file only loses the breadcrumbs of a crash report.
    QFile file(breadcrumbsPath());
    // The permissions given here apply when opening creates the file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, kPrivateFile))
        file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

// Returns the event id once the envelope is on disk, not once it is sent. The result is empty if
// the reporter has not started, beforeSend drops the event or the file cannot be written.
QString CrashReporter::captureEvent(ReportEvent event)
{
    if (!m_started)
        return {};
    if (event.eventId.isEmpty())
        event.eventId = newEventId();
    if (!event.timestamp.isValid())
        event.timestamp = Clock::now();
    if (event.release.isEmpty())
        event.release = m_release;
    // Contexts the caller has set win over the reporter's own of the same name.
    for (auto it = m_contexts.constBegin(); it != m_contexts.constEnd(); ++it) {
        if (!event.contexts.contains(it.key()))
            event.contexts.insert(it.key(), it.value());
    }
    if (event.breadcrumbs.isEmpty())
        event.breadcrumbs = breadcrumbs();
    // Runs after the defaults are in, so the filter sees the event as it will be written and
    // nothing is added behind it.
    if (m_options.beforeSend) {
        std::optional<ReportEvent> filtered = m_options.beforeSend(std::move(event));
        if (!filtered)
            return {};
        event = std::move(*filtered);
    }
    return writeEnvelope(event.eventId, QStringLiteral("event"), event.toJson());
}

// Builds its payload directly, without breadcrumbs and without going through beforeSend: the name
// and address are what the user chose to give, and are left out when absent or empty. It returns
// the id or an empty string as captureEvent does.
QString CrashReporter::captureFeedback(const QString &message, const std::optional<QString> &name,
                                       const std::optional<QString> &email)
{
    if (!m_started)
        return {};
    QJsonObject feedback{{QStringLiteral("message"), message}, {QStringLiteral("source"), QStringLiteral("widget")}};
    if (name && !name->isEmpty())
        feedback.insert(QStringLiteral("name"), *name);
    if (email && !email->isEmpty())
        feedback.insert(QStringLiteral("contact_email"), *email);
    QJsonObject contexts = m_contexts;
    contexts.insert(QStringLiteral("feedback"), feedback);

    const QString eventId = newEventId();
    QJsonObject payload{{QStringLiteral("event_id"), eventId},
                        {QStringLiteral("timestamp"), timestampText(Clock::now())},
                        {QStringLiteral("platform"), QStringLiteral("native")},
                        {QStringLiteral("level"), reportLevelText(ReportLevel::Info)},
                        {QStringLiteral("contexts"), contexts}};
    if (!m_release.isEmpty())
        payload.insert(QStringLiteral("release"), m_release);
    return writeEnvelope(eventId, QStringLiteral("feedback"), payload);
}

// An envelope is three lines: header, item header, payload. Compact JSON contains no raw line
// breaks, so the newlines separate them reliably. The header has no `sent_at` yet; sendPending
// adds it at each attempt.
QString CrashReporter::writeEnvelope(const QString &eventId, const QString &itemType, const QJsonObject &payload)
{
    QJsonObject header{{QStringLiteral("event_id"), eventId}};
    if (m_dsn)
        header.insert(QStringLiteral("dsn"), m_dsn->publicText);
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    // The length counts the UTF-8 bytes of the payload, not characters, and excludes the final
    // newline.
    const QJsonObject itemHeader{{QStringLiteral("type"), itemType}, {QStringLiteral("length"), body.size()}};
    const QByteArray envelope = QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n'
        + QJsonDocument(itemHeader).toJson(QJsonDocument::Compact) + '\n' + body + '\n';

    // Names sort by the time written, so the oldest go first when the outbox is full.
    const QString name =
        QStringLiteral("%1-%2.envelope").arg(Clock::now().toMSecsSinceEpoch(), 13, 10, QLatin1Char('0')).arg(eventId);
    if (!writePrivateFile(outboxPath() + u'/' + name, envelope))
        return {};
    const QStringList waiting = pendingEnvelopes();
    // Removes from the front, where the oldest are. Were the limit 30 with 32 files waiting, i = 0
    // and 1 pass the test and 2 does not, so two files go.
    for (qsizetype i = 0; i + kMaxOutboxEnvelopes < waiting.size(); ++i)
        QFile::remove(waiting[i]);
    scheduleSending();
    return eventId;
}

// Sorting by name gives the order of writing, because the time prefix is zero-padded to 13 digits.
// Both the limit in writeEnvelope and the sending order rely on it.
QStringList CrashReporter::pendingEnvelopes() const
{
    const QDir outbox(outboxPath());
    QStringList paths;
    for (const QString &name : outbox.entryList({QStringLiteral("*.envelope")}, QDir::Files, QDir::Name))
        paths.append(outbox.filePath(name));
    return paths;
}

// Queued, so the caller never waits for the network and the work runs on the reporter's thread. A
// hang report is therefore on disk at once but is posted only when that thread's event loop turns
// again, or after the next start.
void CrashReporter::scheduleSending()
{
    if (m_dsn)
        QMetaObject::invokeMethod(
            this, [this] { sendPending(); }, Qt::QueuedConnection);
}

void CrashReporter::sendPending()
{
    if (!m_started || !m_dsn)
        return;
    // m_network and m_sending are used without a lock, so a call from another thread is handed
    // over to the reporter's own.
    if (QThread::currentThread() != thread()) {
        scheduleSending();
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);

    for (const QString &path : pendingEnvelopes()) {
        // Each new envelope triggers another pass over the whole outbox; without this check a file
        // whose post is still under way would be sent twice.
        if (m_sending.contains(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const std::optional<QByteArray> body = stampedForSending(file.readAll());
        file.close();
        if (!body) {
            file.remove(); // unreadable: it could never be sent
            continue;
        }
        QNetworkRequest request(m_dsn->envelopeEndpoint);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
        request.setHeader(QNetworkRequest::UserAgentHeader, kClientName);
        request.setRawHeader("X-Sentry-Auth",
                             QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2")
                                 .arg(kClientName, m_dsn->publicKey)
                                 .toUtf8());
        // Follows redirects, but not from https down to plain http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(30'000);
        QNetworkReply *reply = m_network->post(request, *body);
        m_sending.insert(path);
        // `finished` comes after errors and the 30-second timeout as well, so the path always
        // leaves m_sending and can be tried again. With `this` as context, the handler does not
        // run once the reporter is gone.
        connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
            reply->deleteLater();
            m_sending.remove(path);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Deleted only on a 2xx answer. After any other outcome the file stays in the outbox
            // until the next sendPending, which a new report or the next start brings about; there
            // is no retry timer here.
            if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
                QFile::remove(path);
        });
    }
}
