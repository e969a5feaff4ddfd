#include "platform/InstanceLock.h"
#include "platform/TerminationSignals.h"
#include "support/StoreFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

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
