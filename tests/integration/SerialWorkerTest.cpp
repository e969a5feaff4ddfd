#include "integration/SerialWorker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// The jobs run in their order on one thread, neither the caller's nor a new one each, and a wait
// returns only once every job given has ended; a worker that goes runs what it was still given.
TEST(SerialWorkerTest, RunsEveryJobInOrderOnOneThreadOfItsOwn)
{
    std::mutex mutex;
    std::vector<int> ran;
    std::set<std::thread::id> threads;
    const auto job = [&](int number) {
        return [&, number] {
            const std::lock_guard lock(mutex);
            ran.push_back(number);
            threads.insert(std::this_thread::get_id());
        };
    };
    {
        SerialWorker worker(QStringLiteral("test work"), QThread::NormalPriority);
        for (int i = 0; i < 5; ++i)
            worker.post(job(i));
        worker.waitUntilIdle();
        {
            const std::lock_guard lock(mutex);
            EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
        }
        // Given after a wait, later jobs still run on the same thread.
        worker.post(job(5));
        worker.waitUntilIdle();
        worker.post(job(6));
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

} // namespace
