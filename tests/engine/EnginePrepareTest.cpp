#include "RendererTestHelpers.h"

using namespace RendererTestHelpers;

// Few distinct rates: every new one builds a grid from the embedded set. 22050 Hz is
// used only where the engine under test must be the table's sole holder.

TEST (EnginePrepare, SizesEveryBufferForTheTableAndTheBlockSize)
{
    struct Case { int blockSize, maxBlockSize; };
    const auto builtOnce = SpatialEngine::getTable (44100.0);

    for (const auto& c : { Case { 100, 100 }, Case { 1, 1 }, Case { 0, 1 }, Case { -4, 1 } })
    {
        SCOPED_TRACE (testing::Message() << "block size " << c.blockSize);

        SpatialEngine engine;
        ASSERT_TRUE (engine.prepare (44100.0, c.blockSize));

        const auto& table = Access::table (engine);
        ASSERT_NE (table, nullptr);
        const auto irLength = table->irLength;
        ASSERT_GE (irLength, 1);
        EXPECT_EQ (Access::irLength (engine), irLength);
        EXPECT_EQ (Access::maxBlockSize (engine), c.maxBlockSize);
        EXPECT_FALSE (Access::hasHrir (engine));

        const auto zeros = [] (int n) { return std::vector<float> ((size_t) n, 0.0f); };
        EXPECT_EQ (Access::currentHrir (engine), zeros (2 * irLength));
        EXPECT_EQ (Access::nextHrir (engine), zeros (2 * irLength));
        EXPECT_EQ (Access::history (engine), zeros (irLength - 1 + c.maxBlockSize));
        EXPECT_EQ (Access::fadeLeft (engine), zeros (c.maxBlockSize));
        EXPECT_EQ (Access::fadeRight (engine), zeros (c.maxBlockSize));
    }
}

TEST (EnginePrepare, ImpulseAtTheFrontGivesTheFrontalPairOfTheEmbeddedSetThenZeros)
{
    SpatialEngine engine;
    ASSERT_TRUE (engine.prepare (44100.0, 512));

    const auto& table = *Access::table (engine);
    const auto length = (size_t) table.irLength;
    const auto output = render (engine, impulse ((int) length + 40), { { (int) length + 40, 0.0f, 0.0f } });
    const auto front = pairOf (table, frontColumn, frontRow);

    EXPECT_EQ (slice (output.left, 0, length), slice (front, 0, length));
    EXPECT_EQ (slice (output.right, 0, length), slice (front, length, length));
    EXPECT_EQ (slice (output.left, length, 40), std::vector<float> (40, 0.0f));
    EXPECT_EQ (slice (output.right, length, 40), std::vector<float> (40, 0.0f));
}

TEST (EnginePrepare, AgainAtTheSameRoundedRateKeepsTheSameTable)
{
    SpatialEngine engine;
    ASSERT_TRUE (engine.prepare (22050.0, 64));
    const std::weak_ptr<Table> first = Access::table (engine);

    // Were the engine to let go of its table before asking for the new one, the table
    // would be freed and built afresh; the weak reference would then have expired.
    ASSERT_TRUE (engine.prepare (22050.4, 32));
    EXPECT_FALSE (first.expired());
    EXPECT_EQ (Access::table (engine), first.lock());
    EXPECT_EQ (Access::maxBlockSize (engine), 32);
}

TEST (EnginePrepare, AgainClearsTheHistoryAndTheNextChunkDoesNotCrossfade)
{
    const auto input = randomSignal (128, 8);

    SpatialEngine engine;
    ASSERT_TRUE (engine.prepare (44100.0, 64));
    render (engine, slice (input, 0, 64), { { 64, 0.0f, 0.0f } });

    ASSERT_TRUE (engine.prepare (44100.0, 64));
    EXPECT_FALSE (Access::hasHrir (engine));
    EXPECT_EQ (Access::history (engine), std::vector<float> (Access::history (engine).size(), 0.0f));

    // The new direction sounds at once, with nothing left of the signal before prepare().
    SpatialEngine fresh;
    ASSERT_TRUE (fresh.prepare (44100.0, 64));
    const auto second = slice (input, 64, 64);

    const auto output = render (engine, second, { { 64, 40.0f, -10.0f } });
    const auto expected = render (fresh, second, { { 64, 40.0f, -10.0f } });
    EXPECT_EQ (output.left, expected.left);
    EXPECT_EQ (output.right, expected.right);
}

TEST (EnginePrepare, FailureReleasesTheTableAndLeavesTheEngineSilent)
{
    SpatialEngine engine;
    ASSERT_TRUE (engine.prepare (22050.0, 64));
    const std::weak_ptr<Table> first = Access::table (engine);
    const auto irLength = Access::irLength (engine);

    EXPECT_FALSE (engine.prepare (7999.0, 32));
    EXPECT_EQ (Access::table (engine), nullptr);
    EXPECT_TRUE (first.expired());
    EXPECT_FALSE (Access::hasHrir (engine));
    EXPECT_EQ (Access::irLength (engine), irLength);
    EXPECT_EQ (Access::maxBlockSize (engine), 64);

    // Rendering on regardless writes silence, here in place over the input.
    std::vector<float> buffer (100, 0.5f), right (100, 0.5f);
    engine.process (buffer.data(), buffer.data(), right.data(), 100, 0.0f, 0.0f);
    EXPECT_EQ (buffer, std::vector<float> (100, 0.0f));
    EXPECT_EQ (right, std::vector<float> (100, 0.0f));

    EXPECT_TRUE (engine.prepare (22050.0, 64));
}

TEST (EnginePrepare, RefusesAMalformedGrid)
{
    // Rendering trusts the grid's counts to stay inside its data; a grid that
    // contradicts them must never reach the audio thread.
    const auto grid = [] (int numAzimuths, int numElevations, int irLength, size_t size)
    {
        auto table = std::make_shared<Table>();
        table->numAzimuths = numAzimuths;
        table->numElevations = numElevations;
        table->irLength = irLength;
        table->data.resize (size);
        return table;
    };

    SpatialEngine engine;
    EXPECT_TRUE (Access::useTable (engine, grid (37, 29, 4, 2 * 37 * 29 * 4), 16));

    for (const auto& table : { grid (37, 29, 0, 0),
                               grid (37, 29, 4, 2 * 37 * 29 * 4 - 1),
                               grid (1, 29, 4, 2 * 1 * 29 * 4),
                               grid (37, 1, 4, 2 * 37 * 1 * 4) })
    {
        EXPECT_FALSE (Access::useTable (engine, table, 16));
        EXPECT_EQ (Access::table (engine), nullptr);
    }
}
