/*
 * Checks crash markers from both ends: what is written to disk and how text is parsed back. The
 * writing tests install a path and release, fill in the details by hand instead of raising a
 * signal, write the marker, uninstall, and only then read the file. The parsing checks feed
 * literal text straight to the parser, so they need no installed state.
 */
#include "platform/CrashSignals.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

TEST(CrashSignals, MarkerRoundTrip)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("marker"));
    ASSERT_TRUE(CrashSignals::install(path, QStringLiteral("2.0.1")));
    CrashSignals::Details details;
    details.signal = SIGBUS;
    details.code = 2;
    details.address = 0xdeadbeef;
    details.programCounter = 0x7f00'1234'5678;
    details.unixTime = 1'780'000'000;
    CrashSignals::writeMarker(details);
    // The marker has to outlast this call, because the file is opened and parsed only afterwards.
    CrashSignals::uninstall();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::optional<CrashSignals::Marker> marker = CrashSignals::parseMarker(file.readAll());
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->release, QStringLiteral("2.0.1"));
    EXPECT_EQ(marker->signal, SIGBUS);
    EXPECT_EQ(marker->code, 2);
    EXPECT_EQ(marker->address, quintptr(0xdeadbeef));
    // This value needs more than 32 bits, so cutting it to 32 on the way out or back would fail
    // here.
    EXPECT_EQ(marker->programCounter, quintptr(0x7f0012345678));
    EXPECT_EQ(marker->time, QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC));
}

// A signal sent with kill carries no fault address: siginfo's bytes where a fault's address would
// be hold the sender's process id, which the marker keeps as the sender instead.
TEST(CrashSignals, ASentSignalKeepsItsSenderAndNoAddress)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("marker"));
    ASSERT_TRUE(CrashSignals::install(path, QStringLiteral("2.0.1")));
    CrashSignals::Details details;
    details.signal = SIGSEGV;
    details.code = SI_USER;
    details.senderPid = 1962;
    details.processId = 4242;
    CrashSignals::writeMarker(details);
    CrashSignals::uninstall();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<CrashSignals::Marker> marker = CrashSignals::parseMarker(file.readAll());
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->code, SI_USER);
    EXPECT_FALSE(marker->address.has_value());
    EXPECT_EQ(marker->senderPid, std::optional<qint64>(1962));
    EXPECT_EQ(marker->processId, std::optional<qint64>(4242));

    // A marker of an earlier build wrote the sender's id as an address: it is no address.
    const auto earlier = CrashSignals::parseMarker("lumenrake-crash-marker 1\nsignal=11\ncode=0\naddress=0x7aa\n");
    ASSERT_TRUE(earlier.has_value());
    // 0x7aa is 1962 in decimal, a plausible process id; code 0 is SI_USER on Linux, which marks
    // the signal as sent rather than raised by a fault.
    EXPECT_FALSE(earlier->address.has_value());
}

TEST(CrashSignals, ParseRejectsForeignText)
{
    EXPECT_FALSE(CrashSignals::parseMarker(QByteArray()).has_value());
    EXPECT_FALSE(CrashSignals::parseMarker("signal=11\n").has_value());
    // The right first line is not enough: without a signal the text is still rejected.
    EXPECT_FALSE(CrashSignals::parseMarker("lumenrake-crash-marker 1\nrelease=1\n").has_value());
    const auto minimal = CrashSignals::parseMarker("lumenrake-crash-marker 1\nsignal=6\ncode=-6\naddress=0x0\n");
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(minimal->signal, SIGABRT);
    EXPECT_EQ(minimal->code, -6);
    // Absent optional lines don't reject the marker; they leave an empty optional or an invalid
    // time.
    EXPECT_FALSE(minimal->programCounter.has_value());
    EXPECT_FALSE(minimal->time.isValid());
    EXPECT_EQ(CrashSignals::signalName(SIGSEGV), QStringLiteral("SIGSEGV"));
    EXPECT_EQ(CrashSignals::signalName(SIGILL), QStringLiteral("SIGILL"));
}
