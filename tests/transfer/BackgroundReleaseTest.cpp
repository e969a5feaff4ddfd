/*
 * Checks that BackgroundRelease destroys the values it is given on another thread, in the order
 * they were handed over, and that its own destructor waits for them. Departing is the probe: its
 * destructor adds its number and thread id to a shared Departures, which the test then reads under
 * the same mutex. An optional gate holds a probe back, so a test can look before the destruction
 * finishes.
 */
#include "transfer/BackgroundRelease.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Notes where and in which order the values it stands for were destroyed.
struct Departures
{
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> gone;
};

class Departing
{
public:
    Departing(Departures &departures, int number, std::shared_future<void> gate = {})
        : m_departures(&departures)
        , m_number(number)
        , m_gate(std::move(gate))
    {
    }
    // Clears the source's pointer so that each value is noted once, by its last holder. A
    // moved-from temporary then also skips the gate instead of blocking the calling thread.
    Departing(Departing &&other) noexcept
        : m_departures(std::exchange(other.m_departures, nullptr))
        , m_number(other.m_number)
        , m_gate(std::move(other.m_gate))
    {
    }
    Departing(const Departing &) = delete;
    Departing &operator=(const Departing &) = delete;
    Departing &operator=(Departing &&) = delete;
    ~Departing()
    {
        if (!m_departures) // moved from
            return;
        if (m_gate.valid())
            m_gate.wait();
        // Locked only after the gate has opened; waiting with the mutex held would deadlock the
        // test, which takes it before opening the gate.
        const std::lock_guard lock(m_departures->mutex);
        m_departures->gone.emplace_back(m_number, std::this_thread::get_id());
    }

private:
    Departures *m_departures;
    int m_number;
    std::shared_future<void> m_gate;
};

TEST(BackgroundRelease, DestroysWhatItIsHandedOffTheCallingThreadInOrder)
{
    Departures departures;
    BackgroundRelease release;
    for (int n = 0; n < 5; ++n) {
        std::vector<Departing> values;
        values.emplace_back(departures, n);
        release.release(std::move(values));
    }
    release.waitForDone();
    EXPECT_EQ(release.handedOver(), 5);
    const std::lock_guard lock(departures.mutex);
    ASSERT_EQ(departures.gone.size(), 5u);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(departures.gone[size_t(n)].first, n);
        EXPECT_NE(departures.gone[size_t(n)].second, std::this_thread::get_id()) << n;
    }
}

// Whatever was handed over is gone once the releaser is: nothing outlives what it may refer to.
TEST(BackgroundRelease, WaitsForWhatItWasHandedWhenItGoes)
{
    Departures departures;
    std::promise<void> open;
    {
        BackgroundRelease release;
        release.release(Departing(departures, 1, open.get_future().share()));
        {
            const std::lock_guard lock(departures.mutex);
            EXPECT_TRUE(departures.gone.empty()) << "held at its gate";
        }
        // Must come before the scope ends, or the releaser's destructor would wait forever for the
        // gated value.
        open.set_value();
    }
    const std::lock_guard lock(departures.mutex);
    ASSERT_EQ(departures.gone.size(), 1u);
    EXPECT_NE(departures.gone.front().second, std::this_thread::get_id());
}

} // namespace
