#include "platform/CrashReporter.h"
#include "PlatformFixture.h"
#include "platform/CrashSignals.h"
#include "support/CrashReportSamples.h"
#include "support/Waits.h"

#include "model/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

CrashReporterOptions configuredOptions()
{
    CrashReporterOptions options;
    configureCrashReporting(options);
    options.dsn.clear(); // never the build's real address in tests
    options.enableAppHangTracking = false;
    return options;
}

QJsonObject onlyPayload(const QString &path, const QString &type = QStringLiteral("event"))
{
    const ParsedEnvelope envelope = readEnvelopeFile(path);
    EXPECT_TRUE(envelope.valid) << path.toStdString();
    if (envelope.items.size() != 1) {
        ADD_FAILURE() << "items: " << envelope.items.size();
        return {};
    }
    EXPECT_EQ(envelope.items[0].header.value(QStringLiteral("type")).toString(), type);
    EXPECT_EQ(envelope.header.value(QStringLiteral("event_id")),
              envelope.items[0].payload.value(QStringLiteral("event_id")));
    return envelope.items[0].payload;
}

QList<QJsonObject> payloads(const CrashReporter &reporter)
{
    QList<QJsonObject> result;
    for (const QString &path : reporter.pendingEnvelopes())
        result.append(readEnvelopeFile(path).items.value(0).payload);
    return result;
}

} // namespace

TEST(CrashReporter, EventReachesTheOutboxWithoutExtraRequestAndUserAndOtherwiseUnchanged)
{
    QTemporaryDir filtered;
    QTemporaryDir plain;
    QJsonObject filteredPayload;
    {
        CrashReporter reporter(filtered.path());
        ASSERT_TRUE(reporter.start(configuredOptions()));
        const QString id = reporter.captureEvent(fullEvent());
        EXPECT_EQ(id, QStringLiteral("0123456789abcdef0123456789abcdef"));
        ASSERT_EQ(reporter.pendingEnvelopes().size(), 1);
        filteredPayload = onlyPayload(reporter.pendingEnvelopes().first());
    }
    EXPECT_FALSE(filteredPayload.contains(QStringLiteral("extra")));
    EXPECT_FALSE(filteredPayload.contains(QStringLiteral("request")));
    EXPECT_FALSE(filteredPayload.contains(QStringLiteral("user")));

    // The same event without the three members, through a reporter without filters, gives the
    // very same payload: nothing else was touched.
    QJsonObject plainPayload;
    {
        CrashReporter reporter(plain.path());
        ASSERT_TRUE(reporter.start(CrashReporterOptions{}));
        ReportEvent event = fullEvent();
        event.extra = {};
        event.request = {};
        event.user = {};
        reporter.captureEvent(event);
        ASSERT_EQ(reporter.pendingEnvelopes().size(), 1);
        plainPayload = onlyPayload(reporter.pendingEnvelopes().first());
    }
    EXPECT_EQ(filteredPayload, plainPayload);
    EXPECT_EQ(filteredPayload.value(QStringLiteral("level")).toString(), QStringLiteral("warning"));
    EXPECT_EQ(filteredPayload.value(QStringLiteral("release")).toString(), QStringLiteral("lumenrake@9.8.7"));
    EXPECT_EQ(filteredPayload.value(QStringLiteral("tags")).toObject().value(QStringLiteral("subsystem")).toString(),
              QStringLiteral("store"));
    const QJsonObject exception = filteredPayload.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("StoreError"));
    const QJsonArray frames =
        exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.at(0).toObject().value(QStringLiteral("instruction_addr")).toString(), QStringLiteral("0x1000"));
}

TEST(CrashReporter, WithoutFiltersTheThreeMembersAreWritten)
{
    QTemporaryDir folder;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(CrashReporterOptions{}));
    reporter.captureEvent(fullEvent());
    const QJsonObject payload = onlyPayload(reporter.pendingEnvelopes().value(0));
    EXPECT_TRUE(payload.contains(QStringLiteral("extra")));
    EXPECT_TRUE(payload.contains(QStringLiteral("request")));
    EXPECT_TRUE(payload.contains(QStringLiteral("user")));
}

TEST(CrashReporter, EventsCarryOnlyTechnicalContext)
{
    ApplicationVersion version(QStringLiteral("1.4.0"));
    QTemporaryDir folder;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(configuredOptions()));
    ReportEvent event;
    event.message = QStringLiteral("store error");
    reporter.captureEvent(event);
    const QJsonObject payload = onlyPayload(reporter.pendingEnvelopes().value(0));

    EXPECT_EQ(payload.value(QStringLiteral("event_id")).toString().size(), 32);
    EXPECT_TRUE(
        QDateTime::fromString(payload.value(QStringLiteral("timestamp")).toString(), Qt::ISODateWithMs).isValid());
    EXPECT_EQ(payload.value(QStringLiteral("platform")).toString(), QStringLiteral("native"));
    EXPECT_EQ(payload.value(QStringLiteral("release")).toString(), QStringLiteral("lumenrake@1.4.0"));
    const QJsonObject contexts = payload.value(QStringLiteral("contexts")).toObject();
    const QStringList keys = contexts.keys();
    EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()),
              (QSet<QString>{QStringLiteral("os"), QStringLiteral("app"), QStringLiteral("device")}));
    EXPECT_FALSE(contexts.value(QStringLiteral("os")).toObject().value(QStringLiteral("name")).toString().isEmpty());
    EXPECT_EQ(contexts.value(QStringLiteral("app")).toObject().value(QStringLiteral("app_version")).toString(),
              QStringLiteral("1.4.0"));
    EXPECT_FALSE(
        contexts.value(QStringLiteral("device")).toObject().value(QStringLiteral("arch")).toString().isEmpty());
    for (const char *absent : {"user", "server_name", "request", "extra", "modules"})
        EXPECT_FALSE(payload.contains(QLatin1String(absent))) << absent;
}

TEST(CrashReporter, BreadcrumbReachesTheOutboxWithoutItsDataAndOtherwiseUnchanged)
{
    QTemporaryDir folder;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(configuredOptions()));
    ReportBreadcrumb breadcrumb;
    breadcrumb.timestamp = QDateTime::fromMSecsSinceEpoch(1'780'000'000'000LL, Qt::UTC);
    breadcrumb.category = QStringLiteral("task.reorder");
    breadcrumb.level = ReportLevel::Info;
    breadcrumb.message = kReorderMessage;
    breadcrumb.data = {{QStringLiteral("title"), QStringLiteral("秘密のタスク")}};
    reporter.addBreadcrumb(breadcrumb);
    reporter.captureEvent(ReportEvent{});

    const QJsonArray values = onlyPayload(reporter.pendingEnvelopes().value(0))
                                  .value(QStringLiteral("breadcrumbs"))
                                  .toObject()
                                  .value(QStringLiteral("values"))
                                  .toArray();
    ASSERT_EQ(values.size(), 1);
    const QJsonObject expected{{QStringLiteral("timestamp"), QStringLiteral("2026-05-28T20:26:40.000Z")},
                               {QStringLiteral("type"), QStringLiteral("default")},
                               {QStringLiteral("category"), QStringLiteral("task.reorder")},
                               {QStringLiteral("level"), QStringLiteral("info")},
                               {QStringLiteral("message"), kReorderMessage}};
    EXPECT_EQ(values.at(0).toObject(), expected);
}

TEST(CrashReporter, ConvenienceBreadcrumbIsStampedWithTheClock)
{
    FixedClock clock(QDateTime::fromMSecsSinceEpoch(1'780'000'000'500LL, Qt::UTC));
    QTemporaryDir folder;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(configuredOptions()));
    reporter.addBreadcrumb(QStringLiteral("task.reorder"), ReportLevel::Info, kReorderMessage,
                           {{QStringLiteral("count"), 3}});
    const QList<ReportBreadcrumb> recorded = reporter.breadcrumbs();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].timestamp, clock.current());
    EXPECT_EQ(recorded[0].category, QStringLiteral("task.reorder"));
    EXPECT_EQ(recorded[0].message, kReorderMessage);
    EXPECT_TRUE(recorded[0].data.isEmpty());
}

TEST(CrashReporter, BreadcrumbRingKeepsTheNewestHundred)
{
    QTemporaryDir folder;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(configuredOptions()));
    for (int i = 0; i < 150; ++i)
        reporter.addBreadcrumb(QStringLiteral("task.reorder"), ReportLevel::Info, QString::number(i));
    const QList<ReportBreadcrumb> recorded = reporter.breadcrumbs();
    ASSERT_EQ(recorded.size(), CrashReporter::kMaxBreadcrumbs);
    EXPECT_EQ(recorded.first().message, QStringLiteral("50"));
    EXPECT_EQ(recorded.last().message, QStringLiteral("149"));

    // Every event carries the ring as it is; the ring stays for the events after it.
    reporter.captureEvent(ReportEvent{});
    reporter.captureEvent(ReportEvent{});
    for (const QJsonObject &payload : payloads(reporter)) {
        const QJsonArray values =
            payload.value(QStringLiteral("breadcrumbs")).toObject().value(QStringLiteral("values")).toArray();
        ASSERT_EQ(values.size(), 100);
        EXPECT_EQ(values.first().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("50"));
    }
}

TEST(CrashReporter, FeedbackItemCarriesTheMessageAndOnlyTheGivenContact)
{
    QTemporaryDir folder;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(configuredOptions()));

    auto feedbackOf = [&](const QString &id) {
        for (const QString &path : reporter.pendingEnvelopes()) {
            const ParsedEnvelope envelope = readEnvelopeFile(path);
            if (envelope.header.value(QStringLiteral("event_id")).toString() == id) {
                EXPECT_EQ(envelope.items.size(), 1); // no attachments
                EXPECT_EQ(envelope.items[0].header.value(QStringLiteral("type")).toString(),
                          QStringLiteral("feedback"));
                return envelope.items[0].payload;
            }
        }
        ADD_FAILURE() << "no envelope for " << id.toStdString();
        return QJsonObject();
    };
    auto feedbackContext = [](const QJsonObject &payload) {
        return payload.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("feedback")).toObject();
    };

    const QString message = QStringLiteral("一行目\n  二行目");
    const QJsonObject anonymous = feedbackOf(reporter.captureFeedback(message));
    EXPECT_EQ(
        feedbackContext(anonymous),
        (QJsonObject{{QStringLiteral("message"), message}, {QStringLiteral("source"), QStringLiteral("widget")}}));
    EXPECT_FALSE(anonymous.contains(QStringLiteral("user")));
    EXPECT_EQ(anonymous.value(QStringLiteral("event_id")).toString().size(), 32);

    const QJsonObject emptyFields = feedbackOf(reporter.captureFeedback(message, QString(), QString()));
    EXPECT_FALSE(feedbackContext(emptyFields).contains(QStringLiteral("name")));
    EXPECT_FALSE(feedbackContext(emptyFields).contains(QStringLiteral("contact_email")));

    const QJsonObject withContact = feedbackOf(
        reporter.captureFeedback(message, QStringLiteral(" "), QStringLiteral("not an address")));
    EXPECT_EQ(feedbackContext(withContact),
              (QJsonObject{{QStringLiteral("message"), message},
                           {QStringLiteral("name"), QStringLiteral(" ")},
                           {QStringLiteral("contact_email"), QStringLiteral("not an address")},
                           {QStringLiteral("source"), QStringLiteral("widget")}}));
    EXPECT_FALSE(feedbackContext(withContact).contains(QStringLiteral("associated_event_id")));
}

TEST(CrashReporter, NothingIsRecordedBeforeStartOrByASecondStart)
{
    QTemporaryDir folder;
    CrashReporter reporter(folder.path());
    EXPECT_EQ(CrashReporter::active(), nullptr);
    EXPECT_TRUE(reporter.captureEvent(ReportEvent{}).isEmpty());
    EXPECT_TRUE(reporter.captureFeedback(QStringLiteral("x")).isEmpty());
    reporter.addBreadcrumb(QStringLiteral("task.reorder"), ReportLevel::Info, kReorderMessage);
    EXPECT_TRUE(reporter.breadcrumbs().isEmpty());
    EXPECT_FALSE(QDir(folder.path() + QStringLiteral("/outbox")).exists());

    ASSERT_TRUE(reporter.start(configuredOptions()));
    EXPECT_EQ(CrashReporter::active(), &reporter);
    EXPECT_FALSE(reporter.start(configuredOptions()));
    QTemporaryDir other;
    CrashReporter second(other.path());
    EXPECT_FALSE(second.start(configuredOptions()));
    EXPECT_EQ(CrashReporter::active(), &reporter);
}

TEST(CrashReporter, OutboxIsPrivateAndBounded)
{
    QTemporaryDir folder;
    CrashReporter reporter(folder.path() + QStringLiteral("/CrashReports"));
    ASSERT_TRUE(reporter.start(configuredOptions()));
    for (int i = 0; i < CrashReporter::kMaxOutboxEnvelopes + 5; ++i)
        reporter.captureEvent(ReportEvent{});
    const QStringList waiting = reporter.pendingEnvelopes();
    EXPECT_EQ(waiting.size(), CrashReporter::kMaxOutboxEnvelopes);

    auto mode = [](const QString &path) {
        struct stat info = {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 0777;
    };
    EXPECT_EQ(mode(reporter.folder()), 0700u);
    EXPECT_EQ(mode(reporter.outboxPath()), 0700u);
    for (const QString &path : waiting)
        EXPECT_EQ(mode(path), 0600u);
    reporter.addBreadcrumb(QStringLiteral("task.reorder"), ReportLevel::Info, kReorderMessage);
    EXPECT_EQ(mode(reporter.folder() + QStringLiteral("/breadcrumbs.json")), 0600u);
    // Only finished envelopes lie in the outbox.
    EXPECT_EQ(QDir(reporter.outboxPath()).entryList(QDir::Files).size(), CrashReporter::kMaxOutboxEnvelopes);
}

TEST(CrashReporter, DefaultFolderIsUnderTheApplicationDataFolder)
{
    const QString expected = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))
        + QStringLiteral("/Lumenrake/CrashReports");
    EXPECT_EQ(QDir::cleanPath(CrashReporter::defaultFolder()), QDir::cleanPath(expected));
}

TEST(CrashReporter, InstallsFatalSignalHandlersWhileStartedAndRestoresThem)
{
    const int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
    struct sigaction before[5] = {};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(::sigaction(fatalSignals[i], nullptr, &before[i]), 0);
    {
        QTemporaryDir folder;
        CrashReporter reporter(folder.path());
        ASSERT_TRUE(reporter.start(configuredOptions()));
        EXPECT_TRUE(CrashSignals::isInstalled());
        for (int i = 0; i < 5; ++i) {
            struct sigaction now = {};
            ASSERT_EQ(::sigaction(fatalSignals[i], nullptr, &now), 0);
            EXPECT_TRUE(now.sa_flags & SA_SIGINFO) << fatalSignals[i];
            EXPECT_NE(reinterpret_cast<void *>(now.sa_sigaction), reinterpret_cast<void *>(before[i].sa_sigaction))
                << fatalSignals[i];
        }
    }
    EXPECT_FALSE(CrashSignals::isInstalled());
    for (int i = 0; i < 5; ++i) {
        struct sigaction after = {};
        ASSERT_EQ(::sigaction(fatalSignals[i], nullptr, &after), 0);
        EXPECT_EQ(reinterpret_cast<void *>(after.sa_sigaction), reinterpret_cast<void *>(before[i].sa_sigaction))
            << fatalSignals[i];
    }
}

TEST(CrashReporter, CrashMarkerBecomesACrashEventAtTheNextStart)
{
    QTemporaryDir folder;
    {
        ApplicationVersion version(QStringLiteral("3.1.0"));
        CrashReporter crashed(folder.path());
        ASSERT_TRUE(crashed.start(configuredOptions()));
        crashed.addBreadcrumb(QStringLiteral("task.reorder"), ReportLevel::Info, kReorderMessage);
        // What the installed handler writes when SIGSEGV arrives.
        CrashSignals::Details details;
        details.signal = SIGSEGV;
        details.code = SEGV_MAPERR;
        details.address = 0x10;
        details.programCounter = 0x5555'0000'1234;
        details.unixTime = 1'780'000'000;
        CrashSignals::writeMarker(details);
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("crash-marker"))));
        EXPECT_TRUE(crashed.pendingEnvelopes().isEmpty());
    }

    ApplicationVersion version(QStringLiteral("3.2.0"));
    CrashReporter next(folder.path());
    ASSERT_TRUE(next.start(configuredOptions()));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("crash-marker"))));
    ASSERT_EQ(next.pendingEnvelopes().size(), 1);
    const QJsonObject payload = onlyPayload(next.pendingEnvelopes().first());
    EXPECT_EQ(payload.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
    EXPECT_EQ(payload.value(QStringLiteral("release")).toString(), QStringLiteral("lumenrake@3.1.0"));
    EXPECT_EQ(payload.value(QStringLiteral("timestamp")).toString(), QStringLiteral("2026-05-28T20:26:40.000Z"));
    const QJsonObject exception = payload.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("SIGSEGV"));
    const QJsonObject mechanism = exception.value(QStringLiteral("mechanism")).toObject();
    EXPECT_EQ(mechanism.value(QStringLiteral("type")).toString(), QStringLiteral("signalhandler"));
    EXPECT_EQ(mechanism.value(QStringLiteral("handled")), QJsonValue(false));
    EXPECT_EQ(mechanism.value(QStringLiteral("meta"))
                  .toObject()
                  .value(QStringLiteral("signal"))
                  .toObject()
                  .value(QStringLiteral("number"))
                  .toInt(),
              SIGSEGV);
    const QJsonArray frames =
        exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.at(0).toObject().value(QStringLiteral("instruction_addr")).toString(),
              QStringLiteral("0x555500001234"));
    // The crashed run's breadcrumbs come along.
    const QJsonArray breadcrumbs =
        payload.value(QStringLiteral("breadcrumbs")).toObject().value(QStringLiteral("values")).toArray();
    ASSERT_EQ(breadcrumbs.size(), 1);
    EXPECT_EQ(breadcrumbs.at(0).toObject().value(QStringLiteral("message")).toString(), kReorderMessage);
    EXPECT_TRUE(next.breadcrumbs().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("breadcrumbs.json"))));
}

// What the report says where the signal came from: the address of a fault the kernel raised; the
// sender of a signal sent with kill, or that the process raised it itself (abort).
TEST(CrashReporter, TheReportNamesAFaultsAddressOrASentSignalsSender)
{
    struct SignalOriginCase
    {
        const char *marker;
        const char *value;
    };
    const SignalOriginCase cases[] = {
        {"signal=11\ncode=1\naddress=0x10\npid=4242\n", "Fatal signal SIGSEGV (code 1) at address 0x10"},
        {"signal=11\ncode=0\nsender=1962\npid=4242\n", "Fatal signal SIGSEGV (code 0) sent by process 1962"},
        {"signal=6\ncode=-6\nsender=4242\npid=4242\n", "Fatal signal SIGABRT (code -6) raised by the process itself"},
        // An earlier build's marker of a sent signal: its "address" was the sender's id.
        {"signal=11\ncode=0\naddress=0x7aa\n", "Fatal signal SIGSEGV (code 0)"},
    };
    for (const SignalOriginCase &c : cases) {
        SCOPED_TRACE(c.marker);
        QTemporaryDir folder;
        QFile marker(folder.filePath(QStringLiteral("crash-marker")));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(QByteArray("lumenrake-crash-marker 1\nrelease=1.0\n") + c.marker);
        marker.close();
        CrashReporter next(folder.path());
        ASSERT_TRUE(next.start(configuredOptions()));
        ASSERT_EQ(next.pendingEnvelopes().size(), 1);
        const QJsonObject exception = onlyPayload(next.pendingEnvelopes().first())
                                          .value(QStringLiteral("exception"))
                                          .toObject()
                                          .value(QStringLiteral("values"))
                                          .toArray()
                                          .at(0)
                                          .toObject();
        EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QString::fromUtf8(c.value));
    }
}

TEST(CrashReporter, StartWithoutMarkerReportsNoCrash)
{
    QTemporaryDir folder;
    {
        CrashReporter first(folder.path());
        ASSERT_TRUE(first.start(configuredOptions()));
        first.addBreadcrumb(QStringLiteral("task.reorder"), ReportLevel::Info, kReorderMessage);
    }
    CrashReporter next(folder.path());
    ASSERT_TRUE(next.start(configuredOptions()));
    EXPECT_TRUE(next.pendingEnvelopes().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("breadcrumbs.json"))));
}

TEST(CrashReporter, UnreadableMarkerIsDiscarded)
{
    QTemporaryDir folder;
    QFile marker(folder.filePath(QStringLiteral("crash-marker")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("not a marker\n");
    marker.close();
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(configuredOptions()));
    EXPECT_TRUE(reporter.pendingEnvelopes().isEmpty());
    EXPECT_FALSE(marker.exists());
}

namespace {

// The longest the event loop went without a turn while it watched: what the hang watchdog
// measures, a posted call's wait for the loop. A loaded machine may leave the process without a
// core for as long as a threshold, which the watchdog rightly counts as a hang.
class LongestLoopGap
{
public:
    LongestLoopGap()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

} // namespace

TEST(CrashReporter, HangOfTheMainThreadIsReportedOncePerHang)
{
    QTemporaryDir folder;
    CrashReporterOptions options = configuredOptions();
    options.enableAppHangTracking = true;
    options.appHangTimeoutInterval = 0.3;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(options));

    {
        const LongestLoopGap gap;
        // A responsive event loop is no hang: a short wait, real time being what the watchdog
        // measures. Only a loop that turned well within the threshold throughout must go unreported.
        QTest::qWait(700);
        if (gap.longestMs() < 150)
            EXPECT_TRUE(reporter.pendingEnvelopes().isEmpty()) << "the longest turn took " << gap.longestMs() << " ms";
        else if (QTest::qWaitFor([&reporter] { return !reporter.pendingEnvelopes().isEmpty(); }, kHangGuardMs))
            for (const QString &path : reporter.pendingEnvelopes())
                QFile::remove(path); // the machine's hang, reported as it should be
    }

    // A short wait that hangs the main thread on purpose, for four thresholds: real time is what
    // the watchdog measures.
    QThread::msleep(1200);
    ASSERT_TRUE(QTest::qWaitFor([&reporter] { return reporter.pendingEnvelopes().size() == 1; }, kHangGuardMs));
    const QJsonObject payload = onlyPayload(reporter.pendingEnvelopes().first());
    const QJsonObject exception = payload.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("App Hanging"));
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QStringLiteral("App hanging for at least 300 ms."));
    EXPECT_EQ(exception.value(QStringLiteral("mechanism")).toObject().value(QStringLiteral("type")).toString(),
              QStringLiteral("AppHang"));
    EXPECT_EQ(payload.value(QStringLiteral("level")).toString(), QStringLiteral("error"));

    // The loop answers the watchdog's call that waited through the hang; only then may a later
    // block be a hang of its own.
    QCoreApplication::processEvents();
    QThread::msleep(800); // a short wait that hangs again on purpose, after the loop answered
    EXPECT_TRUE(QTest::qWaitFor([&reporter] { return reporter.pendingEnvelopes().size() == 2; }, kHangGuardMs));
}

TEST(CrashReporter, HangTrackingOffReportsNoHang)
{
    QTemporaryDir folder;
    CrashReporterOptions options = configuredOptions();
    options.appHangTimeoutInterval = 0.1;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(options));
    QThread::msleep(400); // a short wait that hangs on purpose, four thresholds long
    QTest::qWait(50);     // a short wait, to show that no report comes
    EXPECT_TRUE(reporter.pendingEnvelopes().isEmpty());
}

TEST(CrashReporter, NothingIsSentWithoutAnHttpsProjectAddress)
{
    for (const QString &dsn : {QString(), QStringLiteral("  \n\t"), QStringLiteral("http://key@errors.example.com/42"),
                               QStringLiteral("not an address")}) {
        QTemporaryDir folder;
        FakeNetwork network;
        CrashReporterOptions options = configuredOptions();
        options.dsn = dsn;
        {
            CrashReporter reporter(folder.path());
            reporter.setNetworkAccessManager(&network);
            ASSERT_TRUE(reporter.start(options));
            reporter.captureEvent(ReportEvent{});
            reporter.captureFeedback(QStringLiteral("感想"));
            reporter.sendPending();
            QTest::qWait(50); // a short wait, to show that nothing is sent
            EXPECT_EQ(reporter.pendingEnvelopes().size(), 2) << dsn.toStdString();
            for (const QString &path : reporter.pendingEnvelopes())
                EXPECT_FALSE(readEnvelopeFile(path).header.contains(QStringLiteral("dsn")));
        }
        EXPECT_TRUE(network.requests.isEmpty()) << dsn.toStdString();
    }
}

TEST(CrashReporter, SendsToTheEnvelopeEndpointAndDeletesOnlyWhatWasAccepted)
{
    QTemporaryDir folder;
    FakeNetwork network;
    network.respond = [](const QNetworkRequest &) {
        return FakeNetwork::Response{500, {}, QNetworkReply::InternalServerError};
    };
    CrashReporterOptions options = configuredOptions();
    options.dsn = QStringLiteral(" https://publickey:secretkey@errors.example.com:8443/sub/42\n");
    CrashReporter reporter(folder.path());
    reporter.setNetworkAccessManager(&network);
    ASSERT_TRUE(reporter.start(options));
    const QString id = reporter.captureEvent(ReportEvent{});
    ASSERT_TRUE(QTest::qWaitFor([&network] { return network.requests.size() == 1; }, kHangGuardMs));
    QTest::qWait(20);                                 // a short wait, to show that the refused envelope is not deleted
    ASSERT_EQ(reporter.pendingEnvelopes().size(), 1); // refused: kept for later

    const FakeNetwork::Request &sent = network.requests.first();
    EXPECT_EQ(sent.operation, QNetworkAccessManager::PostOperation);
    EXPECT_EQ(sent.request.url(), QUrl(QStringLiteral("https://errors.example.com:8443/sub/api/42/envelope/")));
    EXPECT_EQ(sent.request.header(QNetworkRequest::ContentTypeHeader).toString(),
              QStringLiteral("application/x-sentry-envelope"));
    const QByteArray auth = sent.request.rawHeader("X-Sentry-Auth");
    EXPECT_TRUE(auth.startsWith("Sentry sentry_version=7,")) << auth.constData();
    EXPECT_TRUE(auth.contains("sentry_key=publickey")) << auth.constData();
    EXPECT_FALSE(auth.contains("secretkey")) << auth.constData();
    const ParsedEnvelope body = parseEnvelope(sent.body);
    ASSERT_TRUE(body.valid);
    EXPECT_EQ(body.header.value(QStringLiteral("event_id")).toString(), id);
    EXPECT_EQ(body.header.value(QStringLiteral("dsn")).toString(),
              QStringLiteral("https://publickey@errors.example.com:8443/sub/42"));
    EXPECT_TRUE(
        QDateTime::fromString(body.header.value(QStringLiteral("sent_at")).toString(), Qt::ISODateWithMs).isValid());
    const ParsedEnvelope stored = readEnvelopeFile(reporter.pendingEnvelopes().first());
    EXPECT_FALSE(stored.header.contains(QStringLiteral("sent_at")));
    ASSERT_EQ(body.items.size(), 1);
    EXPECT_EQ(body.items[0].payload, stored.items[0].payload);

    network.respond = [](const QNetworkRequest &) { return FakeNetwork::Response{200, "{}", QNetworkReply::NoError}; };
    reporter.sendPending();
    ASSERT_TRUE(QTest::qWaitFor([&network] { return network.requests.size() == 2; }, kHangGuardMs));
    EXPECT_TRUE(QTest::qWaitFor([&reporter] { return reporter.pendingEnvelopes().isEmpty(); }, kHangGuardMs));
}

namespace {

// The GNU build id of an ELF file, as binutils' readelf reads it (independently of the handler).
QString buildIdOf(const QString &file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--notes"), file});
    if (!readelf.waitForFinished(kHangGuardMs))
        return {};
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Build ID: ([0-9a-f]+)"))
                                              .match(QString::fromLatin1(readelf.readAllStandardOutput()));
    return match.captured(1);
}

// The function names binutils' addr2line gives the file addresses, one per address.
QStringList functionsAt(const QString &file, const QList<quint64> &addresses)
{
    QStringList arguments{QStringLiteral("--functions"), QStringLiteral("--demangle"), QStringLiteral("--exe"), file};
    for (quint64 address : addresses)
        arguments << QStringLiteral("0x%1").arg(address, 0, 16);
    QProcess addr2line;
    addr2line.start(QStringLiteral("addr2line"), arguments);
    if (!addr2line.waitForFinished(kHangGuardMs))
        return {};
    // Two lines per address: the function, then the file and line.
    const QStringList lines = QString::fromLatin1(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'));
    QStringList functions;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        functions << lines[i];
    return functions;
}

// The functions of `file` that a report's frames land in, outermost first. `image` is the file's
// entry among the report's images; every frame but the last is a return address, so one byte back
// lands inside the call. Empty, with a failure recorded, when an address cannot be read.
QStringList functionsOfFrames(const QJsonArray &frames, const QJsonObject &image, const QString &file)
{
    bool ok = false;
    const quint64 base = image.value(QStringLiteral("image_addr")).toString().toULongLong(&ok, 16);
    if (!ok) {
        ADD_FAILURE() << "no image address";
        return {};
    }
    const quint64 size = quint64(image.value(QStringLiteral("image_size")).toInteger());
    QList<quint64> inFile;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const quint64 address =
            frames.at(i).toObject().value(QStringLiteral("instruction_addr")).toString().toULongLong(&ok, 16);
        if (!ok) {
            ADD_FAILURE() << "frame " << i << " has no address";
            return {};
        }
        if (address >= base && address < base + size)
            inFile << address - base - (i + 1 < frames.size() ? 1 : 0);
    }
    return functionsAt(file, inFile);
}

} // namespace

// A real crash: the report carries the crashed thread's stack and the loaded modules, so that its
// addresses symbolise against the program's own file to the function that faulted and to main.
TEST(CrashReporter, ACrashReportsAStackThatSymbolisesToTheFaultAndMain)
{
    QTemporaryDir folder;
    const QString driver = QFileInfo(QStringLiteral(CRASH_STACK_DRIVER_PATH)).canonicalFilePath();
    QProcess crashing;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The sanitizers' own handler runs after ours; it need not look for leaks in a dying process.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    crashing.setProcessEnvironment(environment);
    crashing.start(driver, {folder.path()});
    ASSERT_TRUE(crashing.waitForFinished(kHangGuardMs));
    ASSERT_FALSE(crashing.exitStatus() == QProcess::NormalExit && crashing.exitCode() == 0);
    ASSERT_TRUE(QFile::exists(folder.filePath(QStringLiteral("crash-marker"))));

    CrashReporter next(folder.path());
    ASSERT_TRUE(next.start(configuredOptions()));
    ASSERT_EQ(next.pendingEnvelopes().size(), 1);
    const QJsonObject payload = onlyPayload(next.pendingEnvelopes().first());
    const QJsonObject exception = payload.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("SIGSEGV"));
    const QJsonArray frames =
        exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
    ASSERT_GE(frames.size(), 3);

    // The program's image: its path, its real build id and the service's identifier made from it.
    const QJsonArray images =
        payload.value(QStringLiteral("debug_meta")).toObject().value(QStringLiteral("images")).toArray();
    QJsonObject program;
    for (const QJsonValue &image : images) {
        if (image.toObject().value(QStringLiteral("code_file")).toString() == driver)
            program = image.toObject();
    }
    ASSERT_FALSE(program.isEmpty()) << QJsonDocument(images).toJson().toStdString();
    EXPECT_GT(images.size(), 3); // the C and C++ runtimes and Qt are loaded too
    const QString buildId = buildIdOf(driver);
    ASSERT_FALSE(buildId.isEmpty());
    EXPECT_EQ(program.value(QStringLiteral("type")).toString(), QStringLiteral("elf"));
    EXPECT_EQ(program.value(QStringLiteral("code_id")).toString(), buildId);
    EXPECT_EQ(program.value(QStringLiteral("debug_id")).toString(), ReportImage::debugIdOf(buildId.toLatin1()));
    // The last frame is the faulting instruction itself.
    const QStringList functions = functionsOfFrames(frames, program, driver);
    ASSERT_FALSE(functions.isEmpty());
    EXPECT_EQ(functions.last(), QStringLiteral("lumenrakeFaultOnPurpose")) << functions.join(u' ').toStdString();
    EXPECT_TRUE(functions.contains(QStringLiteral("lumenrakeCallTheFault"))) << functions.join(u' ').toStdString();
    EXPECT_TRUE(functions.contains(QStringLiteral("main"))) << functions.join(u' ').toStdString();
}

// A real SIGSEGV sent with kill by another process (this one): the report names the sender, not a
// fault address, and still carries the stack.
TEST(CrashReporter, ASignalSentWithKillIsReportedWithItsSender)
{
    QTemporaryDir folder;
    QProcess waiting;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    waiting.setProcessEnvironment(environment);
    waiting.start(QStringLiteral(CRASH_STACK_DRIVER_PATH), {folder.path(), QStringLiteral("wait")});
    ASSERT_TRUE(waiting.waitForReadyRead(kHangGuardMs));
    ASSERT_EQ(waiting.readLine(), QByteArray("ready\n"));
    ASSERT_EQ(::kill(pid_t(waiting.processId()), SIGSEGV), 0);
    ASSERT_TRUE(waiting.waitForFinished(kHangGuardMs));
    ASSERT_TRUE(QFile::exists(folder.filePath(QStringLiteral("crash-marker"))));

    CrashReporter next(folder.path());
    ASSERT_TRUE(next.start(configuredOptions()));
    ASSERT_EQ(next.pendingEnvelopes().size(), 1);
    const QJsonObject exception = onlyPayload(next.pendingEnvelopes().first())
                                      .value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(),
              QStringLiteral("Fatal signal SIGSEGV (code 0) sent by process %1").arg(::getpid()));
    EXPECT_FALSE(
        exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray().isEmpty());
}

// Kept out of line, so that it shows as a frame of its own in the hanging thread's stack.
extern "C" __attribute__((noinline)) void lumenrakeHangOnPurpose(unsigned long milliseconds)
{
    QThread::msleep(milliseconds); // a short wait: the hang on purpose, as long as asked
    asm volatile("" ::: "memory"); // no tail call into the sleep
}

// A hang report carries the hanging main thread's stack and the loaded modules, as a crash report
// does, so that it symbolises to the function the thread hangs in.
TEST(CrashReporter, AHangReportsTheMainThreadsStackThatSymbolisesToWhereItHangs)
{
    QTemporaryDir folder;
    CrashReporterOptions options = configuredOptions();
    options.enableAppHangTracking = true;
    options.appHangTimeoutInterval = 0.3;
    CrashReporter reporter(folder.path());
    ASSERT_TRUE(reporter.start(options));
    QTest::qWait(100); // a short wait, real time being what the watchdog measures: it gets an answer
    lumenrakeHangOnPurpose(900);
    ASSERT_TRUE(QTest::qWaitFor([&reporter] { return reporter.pendingEnvelopes().size() == 1; }, kHangGuardMs));
    const QJsonObject payload = onlyPayload(reporter.pendingEnvelopes().first());
    const QJsonObject exception = payload.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("App Hanging"));
    const QJsonArray frames =
        exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
    ASSERT_GE(frames.size(), 3);

    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QJsonArray images =
        payload.value(QStringLiteral("debug_meta")).toObject().value(QStringLiteral("images")).toArray();
    QJsonObject image;
    for (const QJsonValue &candidate : images) {
        if (QFileInfo(candidate.toObject().value(QStringLiteral("code_file")).toString()).canonicalFilePath()
            == program)
            image = candidate.toObject();
    }
    ASSERT_FALSE(image.isEmpty()) << QJsonDocument(images).toJson().toStdString();
    EXPECT_EQ(image.value(QStringLiteral("code_id")).toString(), buildIdOf(program));
    const QStringList functions = functionsOfFrames(frames, image, program);
    EXPECT_TRUE(functions.contains(QStringLiteral("lumenrakeHangOnPurpose"))) << functions.join(u' ').toStdString();
}

// A marker's stack and modules as the report carries them: frames outermost first, one image per
// module (a path with spaces kept whole, a module without build id without ids, a malformed line
// dropped), and the home folder, whose name is the user's, shown as "~".
TEST(CrashReporter, MarkerStackAndModulesBecomeFramesAndImages)
{
    QTemporaryDir folder;
    const QString home = QDir::homePath();
    QFile marker(folder.filePath(QStringLiteral("crash-marker")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("lumenrake-crash-marker 1\nrelease=1.0\nsignal=11\ncode=1\naddress=0x10\npc=0x5000\n"
                 "frame=0x5000\nframe=0x4f00\nframe=0x1234\n"
                 "module=0x4000 0x2000 00112233445566778899aabbccddeeff01234567 "
                 + QFile::encodeName(home)
                 + "/my apps/lumenrake\n"
                   "module=0x7000 0x1000 - linux-vdso.so.1\n"
                   "module=0xzz 0x1000 - broken\n");
    marker.close();

    CrashReporter next(folder.path());
    ASSERT_TRUE(next.start(configuredOptions()));
    ASSERT_EQ(next.pendingEnvelopes().size(), 1);
    const QJsonObject payload = onlyPayload(next.pendingEnvelopes().first());
    const QJsonArray frames = payload.value(QStringLiteral("exception"))
                                  .toObject()
                                  .value(QStringLiteral("values"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("stacktrace"))
                                  .toObject()
                                  .value(QStringLiteral("frames"))
                                  .toArray();
    QStringList addresses;
    for (const QJsonValue &frame : frames)
        addresses << frame.toObject().value(QStringLiteral("instruction_addr")).toString();
    EXPECT_EQ(addresses, (QStringList{"0x1234", "0x4f00", "0x5000"}));

    const QJsonArray images =
        payload.value(QStringLiteral("debug_meta")).toObject().value(QStringLiteral("images")).toArray();
    ASSERT_EQ(images.size(), 2);
    const QJsonObject program = images.at(0).toObject();
    EXPECT_EQ(program.value(QStringLiteral("code_file")).toString(), QStringLiteral("~/my apps/lumenrake"));
    EXPECT_EQ(program.value(QStringLiteral("code_id")).toString(),
              QStringLiteral("00112233445566778899aabbccddeeff01234567"));
    EXPECT_EQ(program.value(QStringLiteral("debug_id")).toString(),
              QStringLiteral("33221100-5544-7766-8899-aabbccddeeff"));
    EXPECT_EQ(program.value(QStringLiteral("image_addr")).toString(), QStringLiteral("0x4000"));
    EXPECT_EQ(program.value(QStringLiteral("image_size")).toInteger(), 0x2000);
    const QJsonObject vdso = images.at(1).toObject();
    EXPECT_EQ(vdso.value(QStringLiteral("code_file")).toString(), QStringLiteral("linux-vdso.so.1"));
    EXPECT_FALSE(vdso.contains(QStringLiteral("code_id")));
    EXPECT_FALSE(vdso.contains(QStringLiteral("debug_id")));
    EXPECT_FALSE(QJsonDocument(payload).toJson().contains(QFile::encodeName(home) + "/"));
}

TEST(CrashReporter, DebugIdsAreTheBuildIdsFirstSixteenBytesInTheServicesOrder)
{
    EXPECT_EQ(ReportImage::debugIdOf("00112233445566778899aabbccddeeff01234567"),
              QStringLiteral("33221100-5544-7766-8899-aabbccddeeff"));
    EXPECT_EQ(ReportImage::debugIdOf("0011223344"), QStringLiteral("33221100-0044-0000-0000-000000000000"));
    EXPECT_TRUE(ReportImage::debugIdOf("").isEmpty());
}
