#include "platform/TerminationSignals.h"
#include "support/StoreFixture.h"


#include <csignal>

#include <gtest/gtest.h>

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
        QObject::connect(&handler, &TerminationSignals::received,
                         [&received](int signal) { received << signal; });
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
