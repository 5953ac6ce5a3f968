#include "SpatialEngineTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <thread>

namespace
{
    /** Lets a fixed number of threads meet at the same point, round after round. */
    class Rendezvous
    {
    public:
        explicit Rendezvous (int numThreads) : expected (numThreads) {}

        void arriveAndWait()
        {
            std::unique_lock<std::mutex> lock (mutex);
            const auto round = generation;

            if (++arrived == expected)
            {
                arrived = 0;
                ++generation;
                condition.notify_all();
                return;
            }

            condition.wait (lock, [&] { return generation != round; });
        }

    private:
        std::mutex mutex;
        std::condition_variable condition;
        const int expected;
        int arrived = 0;
        long generation = 0;
    };
}

// Many instances prepared at once on different threads, at rates that share a cache key and
// rates that don't, then all released and prepared again: every engine must get a table, the
// engines of one key must share one table, and nothing may race (this test also runs under
// ThreadSanitizer).
TEST (TableCacheStress, ThreadsPrepareReleaseAndPrepareAgain)
{
    constexpr int numThreads = 6;
    constexpr int numRounds = 3;
    constexpr std::array<double, 4> rates { 44100.0, 44100.3, 22050.0, 32000.0 };

    Rendezvous rendezvous (numThreads);
    std::array<std::array<const SpatialEngine::Table*, rates.size()>, numThreads> seen {};
    std::array<int, numThreads> failures {};

    auto worker = [&] (int threadIndex)
    {
        for (int round = 0; round < numRounds; ++round)
        {
            std::array<SpatialEngine, rates.size()> engines;

            for (size_t r = 0; r < rates.size(); ++r)
            {
                // Threads start at different rates so that builds of different keys overlap.
                const auto index = (r + (size_t) threadIndex) % rates.size();

                if (! engines[index].prepare (rates[index], 64))
                    ++failures[(size_t) threadIndex];

                seen[(size_t) threadIndex][index] = SpatialEngineTestAccess::table (engines[index]).get();
            }

            rendezvous.arriveAndWait();

            for (size_t r = 0; r < rates.size(); ++r)
                if (seen[(size_t) threadIndex][r] != seen[0][r] || seen[(size_t) threadIndex][r] == nullptr)
                    ++failures[(size_t) threadIndex];

            if (seen[(size_t) threadIndex][0] != seen[(size_t) threadIndex][1])
                ++failures[(size_t) threadIndex];

            rendezvous.arriveAndWait();
        }
    };

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (worker, t);

    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ (failures[(size_t) t], 0) << "thread " << t;
}
