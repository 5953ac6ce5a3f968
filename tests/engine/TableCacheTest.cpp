/*
 * Tests SpatialEngine::getTable's process-wide cache. Keys are the sample rate rounded half to
 * even, but each table is built at the exact rate of the first request for its key. Entries hold
 * tables weakly: holders share one table, and a released table is built anew on the next request.
 * Concurrent first requests get one table, and a failed build leaves an entry with no table.
 */
#include "SpatialEngineTestAccess.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
    using Access = SpatialEngineTestAccess;
}

TEST (TableCache, KeysOnTheRateRoundedHalfToEvenAndBuildsAtTheExactRate)
{
    // 44100.3 rounds to key 44100, and the table is built at 44100.3.
    const auto first = SpatialEngine::getTable (44100.3);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (Access::cachedTable (44100), first);

    EXPECT_EQ (SpatialEngine::getTable (44100.0), first);
    // 44100.5 is a tie and rounds to the even 44100, so it gets the same table.
    EXPECT_EQ (SpatialEngine::getTable (44100.5), first);

    // The set's own rate reads it without resampling, so had the cache built its table
    // from the rounded rate, it would equal this one.
    const auto builtAtRoundedRate = Access::buildTable (44100.0);
    ASSERT_NE (builtAtRoundedRate, nullptr);
    // Unequal data shows that the cached table was resampled from 44100.3.
    EXPECT_NE (builtAtRoundedRate->data, first->data);

    // 44101.5 rounds half to even to 44102, so key 44101 is never made.
    const auto above = SpatialEngine::getTable (44101.5);
    ASSERT_NE (above, nullptr);
    EXPECT_NE (above, first);
    EXPECT_EQ (Access::cachedTable (44102), above);
    EXPECT_FALSE (Access::isCached (44101));
}

TEST (TableCache, SharesATableWhileHeldAndBuildsItAgainOnceReleased)
{
    auto first = SpatialEngine::getTable (44100.0);
    auto second = SpatialEngine::getTable (44100.0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (second, first);

    // Keeping the old table's record alive stops the new one from taking its address.
    const std::weak_ptr<SpatialEngine::Table> old = first;
    const auto* oldAddress = first.get();

    first.reset();
    // second still holds the table, so the entry stays live and hands out the same one.
    EXPECT_EQ (SpatialEngine::getTable (44100.0).get(), oldAddress);

    second.reset();
    // With both holders gone, the cached table has been released.
    EXPECT_TRUE (old.expired());
    EXPECT_EQ (Access::cachedTable (44100), nullptr);

    const auto rebuilt = SpatialEngine::getTable (44100.0);
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_NE (rebuilt.get(), oldAddress);
    // 44100 * 0.006 = 264.6, rounded to 265 taps.
    EXPECT_EQ (rebuilt->irLength, 265);
    EXPECT_EQ (Access::cachedTable (44100), rebuilt);
}

TEST (TableCache, BuildsOneTableForConcurrentFirstRequests)
{
    constexpr int numThreads = 4;
    std::promise<void> start;
    const auto started = start.get_future().share();
    std::vector<std::future<std::shared_ptr<SpatialEngine::Table>>> results;

    for (int i = 0; i < numThreads; ++i)
        results.push_back (std::async (std::launch::async, [started]
        {
            // All threads wait for one signal so that their first requests overlap.
            started.wait();
            return SpatialEngine::getTable (44100.0);
        }));

    start.set_value();

    // Every thread keeps what it received, so two builds could not hand out one pointer.
    std::vector<std::shared_ptr<SpatialEngine::Table>> tables;

    for (auto& result : results)
        tables.push_back (result.get());

    ASSERT_NE (tables.front(), nullptr);

    for (const auto& table : tables)
        EXPECT_EQ (table, tables.front());
}

TEST (TableCache, LeavesAFailedKeyEmptyForTheNextRequest)
{
    EXPECT_EQ (SpatialEngine::getTable (7999.0), nullptr);
    // The failed build still leaves an entry for the key, but with no live table behind it.
    EXPECT_TRUE (Access::isCached (7999));
    EXPECT_EQ (SpatialEngine::getTable (7999.0), nullptr);
    // 7999.4 rounds to the same key 7999 and also gets null.
    EXPECT_EQ (SpatialEngine::getTable (7999.4), nullptr);

    const auto accepted = SpatialEngine::getTable (8000.0);
    ASSERT_NE (accepted, nullptr);
    // 8000 * 0.006 = 48 taps.
    EXPECT_EQ (accepted->irLength, 48);
    EXPECT_EQ (Access::cachedTable (8000), accepted);
}
