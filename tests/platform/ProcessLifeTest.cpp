#include "platform/HandOverListener.h"
#include "platform/InstanceLock.h"
#include "platform/TerminationSignals.h"
#include "support/StoreFixture.h"
#include "support/Waits.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/time.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TEST(InstanceLock, OneHolderAtATimeAndALeftoverFileIsNoLock)
{
    QTemporaryDir dir;
    const QString path = InstanceLock::lockPathFor(dir.filePath(QStringLiteral("Lumenrake.sqlite")));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("Lumenrake.lock")));

    // A file left behind by an owner that is gone (after kill -9 it stays) does not keep anyone out.
    {
        QFile leftover(path);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("12345\n");
    }
    auto first = std::make_unique<InstanceLock>();
    EXPECT_EQ(first->acquire(path), InstanceLock::Result::acquired);
    EXPECT_TRUE(first->isHeld());

    // Each acquire is its own claim, also within one process.
    InstanceLock second;
    EXPECT_EQ(second.acquire(path), InstanceLock::Result::heldElsewhere);
    EXPECT_FALSE(second.isHeld());

    first.reset();
    EXPECT_EQ(second.acquire(path), InstanceLock::Result::acquired);

    InstanceLock nowhere;
    EXPECT_EQ(nowhere.acquire(dir.filePath(QStringLiteral("missing/folder/Lumenrake.lock"))),
              InstanceLock::Result::failed);
    EXPECT_EQ(nowhere.errorNumber(), ENOENT);
    EXPECT_FALSE(nowhere.errorString().isEmpty());
}

TEST(TerminationSignals, DeliversEachSignalOnTheEventLoopAndRestoresTheFormerHandling)
{
    static int s_seen = 0;
    struct sigaction former = {};
    former.sa_handler = [](int) { ++s_seen; };
    sigemptyset(&former.sa_mask);
    struct sigaction saved[3] = {};
    const int numbers[] = {SIGTERM, SIGHUP, SIGINT};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::sigaction(numbers[i], &former, &saved[i]), 0);
    {
        TerminationSignals handler;
        ASSERT_TRUE(handler.isInstalled());
        QList<int> received;
        QObject::connect(&handler, &TerminationSignals::received, [&received](int signal) { received << signal; });
        for (const int signal : numbers)
            ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(received.isEmpty()); // nothing happens inside the handler
        ASSERT_TRUE(processEventsUntil([&] { return received.size() == 3; }));
        EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP, SIGINT}));
        EXPECT_EQ(s_seen, 0);
    }
    // Gone again: the handlers that were there before receive the signals.
    for (const int signal : numbers)
        ::raise(signal);
    EXPECT_EQ(s_seen, 3);
    for (int i = 0; i < 3; ++i)
        ::sigaction(numbers[i], &saved[i], nullptr);
}

namespace {

// A later launch's side of the hand-over, with plain sockets: sends the request and reads the
// answer until the owner closes the connection.
QByteArray askToShow(const QString &socketPath)
{
    const int launch = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // An owner that never answers ends the read as a failure, not as the suite's hang.
    const timeval limit{kHangGuardMs / 1000, 0};
    ::setsockopt(launch, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof(address.sun_path) - 1));
    QByteArray answer;
    if (::connect(launch, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::write(launch, HandOverListener::kShowRequest, std::strlen(HandOverListener::kShowRequest)) > 0) {
        char buffer[64];
        ssize_t n;
        while ((n = ::read(launch, buffer, sizeof buffer)) > 0)
            answer.append(buffer, n);
    }
    ::close(launch);
    return answer;
}

} // namespace

// The owner answers from a thread of its own: "starting" while nothing takes the requests (the
// owner's start, however long), remembering that a show was asked; then each request goes to the
// owner, which answers when it has shown its window. The socket replaces one left behind, is the
// user's alone, and goes with the listener.
TEST(HandOverListener, AnswersWhileTheOwnerStartsThenHandsRequestsToIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("owner.socket"));
    {
        QFile leftover(path); // as an owner killed outright leaves its socket
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    auto listener = std::make_unique<HandOverListener>();
    ASSERT_TRUE(listener->listen(path)) << listener->errorString().toStdString();
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // No one takes the requests yet: answered at once, and remembered.
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kStartingAnswer));
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kStartingAnswer));
    int shown = 0;
    EXPECT_TRUE(listener->handRequestsTo([&shown](std::shared_ptr<HandOverListener::Request> request) {
        ++shown; // on the listener's thread, as the application passes it on to its own
        request->answer(HandOverListener::kShownAnswer);
    }));
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kShownAnswer));
    EXPECT_EQ(shown, 1);

    // A request the owner never carries out (it quits first) closes unanswered.
    EXPECT_FALSE(listener->handRequestsTo([](std::shared_ptr<HandOverListener::Request>) {}));
    EXPECT_EQ(askToShow(path), QByteArray());

    listener.reset();
    EXPECT_FALSE(QFile::exists(path));
}

namespace {

// Keeps the warnings said while it lives, from any thread.
class ListenerWarnings
{
public:
    ListenerWarnings()
    {
        const std::lock_guard lock(s_mutex);
        s_said.clear();
        m_previous = qInstallMessageHandler(&keep);
    }
    ~ListenerWarnings() { qInstallMessageHandler(m_previous); }
    ListenerWarnings(const ListenerWarnings &) = delete;
    ListenerWarnings &operator=(const ListenerWarnings &) = delete;
    QStringList said() const
    {
        const std::lock_guard lock(s_mutex);
        return s_said;
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        const std::lock_guard lock(s_mutex);
        if (type == QtWarningMsg)
            s_said << message;
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_said;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// A wait for the sockets can fail (the kernel short of memory) while the owner runs on. The
// listener says so and waits again, so later launches are still answered, the one whose request
// was waiting when the wait failed among them; it neither leaves its thread nor spins.
TEST(HandOverListener, AFailedWaitIsLoggedAndLaterLaunchesStillHandOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("owner.socket"));
    std::atomic<int> failuresToCome = 2; // at once, before the first launch
    ListenerWarnings warnings;
    auto listener = std::make_unique<HandOverListener>([&](pollfd *fds, unsigned long count, int timeoutMs) {
        if (failuresToCome.fetch_sub(1) > 0) {
            errno = ENOMEM;
            return -1;
        }
        return ::poll(fds, count, timeoutMs);
    });
    ASSERT_TRUE(listener->listen(path)) << listener->errorString().toStdString();
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kStartingAnswer));

    // The next waits fail with a request of a launch among the sockets.
    failuresToCome = 3;
    std::atomic<int> shown = 0;
    EXPECT_TRUE(listener->handRequestsTo([&shown](std::shared_ptr<HandOverListener::Request> request) {
        ++shown;
        request->answer(HandOverListener::kShownAnswer);
    }));
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kShownAnswer));
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kShownAnswer));
    EXPECT_EQ(shown, 2);

    const QStringList said = warnings.said();
    const auto failed = std::count_if(said.begin(), said.end(), [](const QString &m) {
        return m.contains(QStringLiteral("poll")) && m.contains(QString::fromLocal8Bit(std::strerror(ENOMEM)));
    });
    // Once per run of failures, not once per failure.
    EXPECT_EQ(failed, 2) << said.join(u'\n').toStdString();
    listener.reset();
    EXPECT_FALSE(QFile::exists(path));
}

// A connection can fail to be taken (the process out of descriptors) while the owner runs on. It
// stays queued and keeps the socket readable, so the listener rests between tries as after a
// failed wait instead of spinning a core, says so once for the run, and takes the launch once the
// descriptors are back.
TEST(HandOverListener, AFailedAcceptRestsBeforeTryingAgain)
{
    using Moment = std::chrono::steady_clock::time_point;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("owner.socket"));
    std::atomic<int> failuresToCome = 0;
    std::mutex triesMutex;
    std::vector<Moment> failedTries;
    ListenerWarnings warnings;
    auto listener = std::make_unique<HandOverListener>(
        [](pollfd *fds, unsigned long count, int timeoutMs) { return ::poll(fds, count, timeoutMs); },
        [&](int socket) {
            if (failuresToCome.fetch_sub(1) > 0) {
                const std::lock_guard lock(triesMutex);
                failedTries.push_back(std::chrono::steady_clock::now());
                errno = EMFILE;
                return -1;
            }
            return ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        });
    ASSERT_TRUE(listener->listen(path)) << listener->errorString().toStdString();
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kStartingAnswer));

    failuresToCome = 4;
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kStartingAnswer));
    EXPECT_EQ(askToShow(path), QByteArray(HandOverListener::kStartingAnswer));
    {
        const std::lock_guard lock(triesMutex);
        ASSERT_EQ(failedTries.size(), 4u);
        // A lower bound only: a loaded machine rests longer, never shorter.
        for (std::size_t i = 1; i < failedTries.size(); ++i)
            EXPECT_GE(failedTries[i] - failedTries[i - 1], std::chrono::milliseconds(50)) << "try " << i;
    }
    const QStringList said = warnings.said();
    const auto failed = std::count_if(said.begin(), said.end(), [](const QString &m) {
        return m.contains(QStringLiteral("accept")) && m.contains(QString::fromLocal8Bit(std::strerror(EMFILE)));
    });
    EXPECT_EQ(failed, 1) << said.join(u'\n').toStdString();
    listener.reset();
}
