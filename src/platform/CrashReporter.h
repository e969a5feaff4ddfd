#pragma once

#include "CrashSignals.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HangWatchdog;
class QNetworkAccessManager;

// The crash, hang and feedback reporter for the Sentry service. It writes every report as one
// envelope in the service's public envelope format into an outbox folder under the user's data
// folder, and sends the outbox over HTTPS only when a project address (DSN) was set at build time.
// Reports carry technical context only (operating system, application version, device class, time,
// the crash address when known); never the user's records.

enum class ReportLevel { Debug, Info, Warning, Error, Fatal };

// "debug", "info", "warning", "error", "fatal".
QString reportLevelText(ReportLevel level);

struct ReportBreadcrumb
{
    QDateTime timestamp; // set when recorded if invalid
    QString type = QStringLiteral("default");
    QString category;
    ReportLevel level = ReportLevel::Info;
    QString message;
    QJsonObject data;

    QJsonObject toJson() const;
    static ReportBreadcrumb fromJson(const QJsonObject &object);
};

struct ReportException
{
    QString type;      // e.g. "SIGSEGV", "App Hanging"
    QString value;     // a short technical description
    QString mechanism; // how it was caught, e.g. "signalhandler", "AppHang"
    std::optional<bool> handled;
    QJsonObject mechanismMeta;
    QList<quintptr> instructionAddresses; // stack frames, outermost first
};

// A module loaded in the crashed process, as the service's "debug_meta" images name it: the
// service finds the build's debug files by the build id and places each frame in its module.
struct ReportImage
{
    QString codeFile; // the module's path; the home folder shows as "~"
    QString codeId;   // the GNU build id, lower-case hexadecimal
    QString debugId;  // the build id's first 16 bytes as the service's identifier (a GUID)
    quintptr address = 0;
    quintptr size = 0;

    // "debugId" from a build id: its first 16 bytes (zero-padded) with the first three groups
    // byte-swapped, as "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx". Empty when the build id is.
    static QString debugIdOf(const QByteArray &buildIdHex);
};

struct ReportEvent
{
    QString eventId;     // 32 hexadecimal digits; made at capture when empty
    QDateTime timestamp; // set at capture when invalid
    ReportLevel level = ReportLevel::Error;
    QString message;
    QList<ReportException> exceptions;
    QString release; // set at capture to the running version when empty
    QMap<QString, QString> tags;
    QJsonObject extra;
    QJsonObject request;
    QJsonObject user;
    QJsonObject contexts;                // the reporter adds "os", "app" and "device" at capture
    QList<ReportBreadcrumb> breadcrumbs; // the recorded breadcrumbs are attached at capture when empty
    QList<ReportImage> images;           // "debug_meta" images, for the frames' modules

    // The event payload as the service reads it; empty members are left out.
    QJsonObject toJson() const;
};

// The reporter's options. Plain values, so the application's fixed configuration can be inspected.
struct CrashReporterOptions
{
    QString dsn; // project address; empty (after trimming) sends nothing
    bool enableAppHangTracking = false;
    double appHangTimeoutInterval = 2.0;    // seconds
    std::optional<double> tracesSampleRate; // kept for the configuration; no traces are recorded
    bool sendDefaultPii = false;            // the reporter never adds personal information itself
    // Run on every event before it is written; nothing drops it.
    std::function<std::optional<ReportEvent>(ReportEvent)> beforeSend;
    // Run on every breadcrumb before it is recorded; nothing drops it.
    std::function<std::optional<ReportBreadcrumb>(ReportBreadcrumb)> beforeBreadcrumb;
};

// The project address set at build time (LUMENRAKE_SENTRY_DSN), possibly empty.
QString buildTimeSentryDsn();

// The application's fixed configuration step: the build-time project address, hang detection on
// with a threshold of 2.0 seconds, every trace sampled, no default personal information, an event
// filter that clears extra data, request and user, and a breadcrumb filter that clears data.
void configureCrashReporting(CrashReporterOptions &options);

// A project address read for sending: only https addresses with a public key and a project.
struct SentryDsn
{
    QUrl envelopeEndpoint; // <scheme>://<host>[:port][/path]/api/<project>/envelope/
    QString publicKey;
    QString publicText; // the address without any secret key, for envelope headers

    static std::optional<SentryDsn> parse(const QString &text);
};

class CrashReporter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxBreadcrumbs = 100;
    static constexpr int kMaxOutboxEnvelopes = 30;

    // `folder` holds the outbox, the crash marker and the last breadcrumbs; it is created (mode
    // 0700) at start.
    explicit CrashReporter(const QString &folder = defaultFolder(), QObject *parent = nullptr);
    ~CrashReporter() override;

    // "CrashReports" in the application's data folder.
    static QString defaultFolder();

    // The started reporter of the process, if any; the rest of the application reports through it.
    static CrashReporter *active();

    // Starts the reporter once: turns a crash marker left by the previous run into a crash report,
    // installs the fatal-signal handlers, starts hang detection when asked, and sends what waits in
    // the outbox. Returns false (and does nothing) when this or another reporter was already
    // started. Must be called on the thread whose hangs are to be noticed (the main thread).
    bool start(const CrashReporterOptions &options);
    bool isStarted() const { return m_started; }
    // Whether reports leave this computer: a usable https project address was given at start.
    // Without one they stay in the outbox.
    bool sendsReports() const { return m_started && m_dsn.has_value(); }
    const CrashReporterOptions &options() const { return m_options; }

    // Records a breadcrumb (after the breadcrumb filter) in the bounded ring that the next events
    // carry. Does nothing before start.
    void addBreadcrumb(const QString &category, ReportLevel level, const QString &message,
                       const QJsonObject &data = {});
    void addBreadcrumb(ReportBreadcrumb breadcrumb);
    QList<ReportBreadcrumb> breadcrumbs() const;

    // Writes an error or hang event to the outbox, after the event filter. Returns its id, or an
    // empty text when the reporter is not started or the filter dropped it. Any thread.
    QString captureEvent(ReportEvent event);

    // Writes a user-feedback item: the message, the name and e-mail address when given, source
    // "widget", no associated event and no attachments. Returns its id (empty before start).
    QString captureFeedback(const QString &message, const std::optional<QString> &name = {},
                            const std::optional<QString> &email = {});

    QString folder() const { return m_folder; }
    QString outboxPath() const;
    // The envelope files waiting in the outbox, oldest first.
    QStringList pendingEnvelopes() const;

    // Sends every waiting envelope to the project address and deletes each one the service accepted
    // (2xx). Does nothing without a usable https project address. Runs on the reporter's thread;
    // called from elsewhere it is queued there.
    void sendPending();

    // Tests: the network access to send through (not owned). By default the reporter makes its own
    // on first use.
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_network = manager; }

private:
    QString markerPath() const;
    QString breadcrumbsPath() const;
    void reportPreviousCrash();
    void reportHang();
    // The report's images for the modules of a crash marker or of this process.
    static QList<ReportImage> reportImagesOf(const QList<CrashSignals::Module> &modules);
    // How long a hang report waits for the hanging thread's stack.
    static constexpr std::chrono::milliseconds kHangSampleWait{500};
    void persistBreadcrumbs(const QList<ReportBreadcrumb> &breadcrumbs) const;
    QString writeEnvelope(const QString &eventId, const QString &itemType, const QJsonObject &payload);
    void scheduleSending();

    QString m_folder;
    CrashReporterOptions m_options;
    bool m_started = false;
    std::optional<SentryDsn> m_dsn;
    QJsonObject m_contexts; // os, app and device, gathered once at start
    QString m_release;

    mutable QMutex m_mutex; // guards m_breadcrumbs (hangs are reported from the watchdog)
    QList<ReportBreadcrumb> m_breadcrumbs;

    std::unique_ptr<HangWatchdog> m_watchdog;
    QNetworkAccessManager *m_network = nullptr;
    QSet<QString> m_sending;
};
