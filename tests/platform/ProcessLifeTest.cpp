#include "platform/HandOverListener.h"
#include "platform/InstanceLock.h"
#include "platform/TerminationSignals.h"
#include "support/StoreFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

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
