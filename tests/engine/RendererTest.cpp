/*
 * Checks how SpatialEngine renders a mono signal into left and right by comparing its output
 * exactly (EXPECT_EQ on floats) with references built from the table's own pairs, from crossfade
 * and from a direct-form FIR. Every test renders through the helpers' process() calls with the
 * 44.1 kHz table, prepared by useTable at a chosen block size. The tests cover picking and
 * limiting the grid cell, bilinear weights, the quarter-degree hysteresis, one-chunk crossfades,
 * chunking, zero or negative counts and buffers that alias. The grid's step is 5 degrees: column c
 * is 5c - 90 azimuth and row r is 5r - 70 elevation.
 */
#include "RendererTestHelpers.h"

#include <cmath>
#include <limits>

namespace
{
    using namespace RendererTestHelpers;

    // Weights (k + 1) / 8 for an 8-sample crossfade, so the chunk's last sample is wholly the new
    // pair.
    const std::vector<float> eighths { 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f };

    /** The embedded set's grid at its own rate, built once for all these tests. */
    std::shared_ptr<Table> sharedTable()
    {
        // A function-local static is built on first use and then held for the whole run, so every
        // test here renders with the same table.
        static const auto table = SpatialEngine::getTable (44100.0);
        return table;
    }
}

//==============================================================================
class Renderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (table, nullptr);
    }

    std::shared_ptr<Table> table = sharedTable();
    // Member initialisers run before SetUp's assert, so the null check keeps a failed build from
    // being dereferenced here.
    int irLength = table != nullptr ? table->irLength : 0;
};

TEST_F (Renderer, EdgeAndOutOfRangeDirectionsUseTheOuterGridLinesAlone)
{
    // The input direction, and the grid column and row whose pair alone must come out, with no
    // interpolation.
    struct Case { float azimuth, elevation; int column, row; };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Limits traced: 120 azimuth goes to column 36 and -100 elevation to row 0; -1e30 goes to
    // column 0 and infinity to row 28; 25, -35 falls exactly on (25 + 90) / 5 = 23 and (-35 + 70)
    // / 5 = 7.
    for (const auto& c : { Case { 90.0f, 0.0f, 36, frontRow },
                           Case { -90.0f, 0.0f, 0, frontRow },
                           Case { 0.0f, 70.0f, frontColumn, 28 },
                           Case { 0.0f, -70.0f, frontColumn, 0 },
                           Case { 90.0f, 70.0f, 36, 28 },
                           Case { -90.0f, -70.0f, 0, 0 },
                           Case { 120.0f, -100.0f, 36, 0 },
                           Case { -1.0e30f, inf, 0, 28 },
                           Case { 25.0f, -35.0f, 23, 7 },
                           // A NaN angle is taken as straight ahead rather than poisoning the pair.
                           Case { nan, nan, frontColumn, frontRow } })
    {
        SCOPED_TRACE (testing::Message() << "azimuth " << c.azimuth << ", elevation " << c.elevation);

        SpatialEngine engine;
        Access::useTable (engine, table, 512);
        // An impulse as long as the response, in one call, makes each ear's output the selected
        // response itself.
        const auto output = render (engine, impulse (irLength), { { irLength, c.azimuth, c.elevation } });
        // pairOf returns the left response followed by the right, hence the slices at 0 and at
        // length.
        const auto expected = pairOf (*table, c.column, c.row);
        const auto length = (size_t) irLength;

        EXPECT_EQ (output.left, slice (expected, 0, length));
        EXPECT_EQ (output.right, slice (expected, length, length));

        // The pair's direction is the limited one, so moving back inside the grid from
        // beyond its edge is measured from the edge.
        EXPECT_EQ (Access::lastAzimuth (engine), (float) (5 * c.column - 90));
        // For example column 23 gives 5 * 23 - 90 = 25 degrees and row 7 gives 5 * 7 - 70 = -35.
        EXPECT_EQ (Access::lastElevation (engine), (float) (5 * c.row - 70));
    }
}

TEST_F (Renderer, InterpolatesBilinearlyBetweenTheFourSurroundingPairs)
{
    SpatialEngine engine;
    Access::useTable (engine, table, 64);
    // Silence is rendered only to make the engine choose a pair; the output is not checked.
    render (engine, std::vector<float> (8, 0.0f), { { 8, 12.0f, -33.0f } });

    // a = (12 + 90) / 5 = 20.4, b = (-33 + 70) / 5 = 7.4: columns 20, 21 and rows 7, 8.
    const auto fa = (12.0f + 90.0f) / 5.0f - 20.0f;
    // Both fractions come to about 0.4, computed in float the same way on both sides of the
    // comparison.
    const auto fe = (-33.0f + 70.0f) / 5.0f - 7.0f;
    const auto p00 = pairOf (*table, 20, 7), p10 = pairOf (*table, 21, 7);
    const auto p01 = pairOf (*table, 20, 8), p11 = pairOf (*table, 21, 8);

    std::vector<float> expected (p00.size());

    for (size_t s = 0; s < expected.size(); ++s)
    {
        // The comparison is exact, so the weights are grouped and the four terms are added in this
        // fixed order; another order could round differently.
        float sum = p00[s] * ((1.0f - fe) * (1.0f - fa));
        sum += p10[s] * ((1.0f - fe) * fa);
        sum += p01[s] * ((1.0f - fa) * fe);
        sum += p11[s] * (fe * fa);
        expected[s] = sum;
    }

    EXPECT_EQ (Access::currentHrir (engine), expected);
}

TEST_F (Renderer, OnlyAMoveBeyondAQuarterDegreeChangesThePair)
{
    // The smallest float above 10.25, so the move from 10 is just over a quarter degree.
    const auto justAbove = std::nextafter (10.25f, 100.0f);

    for (const bool moveAzimuth : { true, false })
    {
        SCOPED_TRACE (moveAzimuth ? "azimuth" : "elevation");

        SpatialEngine engine;
        Access::useTable (engine, table, 16);
        const auto at = [moveAzimuth] (float angle) { return moveAzimuth ? Call { 16, angle, 0.0f } : Call { 16, 0.0f, angle }; };
        const auto lastAngle = [&] { return moveAzimuth ? Access::lastAzimuth (engine) : Access::lastElevation (engine); };
        const auto silence = std::vector<float> (16, 0.0f);

        render (engine, silence, { at (10.0f) });
        const auto pairAt10 = Access::currentHrir (engine);

        // A move of exactly 0.25 keeps both the stored angle and the pair, so the threshold is
        // strictly greater than a quarter degree.
        render (engine, silence, { at (10.25f) });
        EXPECT_EQ (lastAngle(), 10.0f);
        EXPECT_EQ (Access::currentHrir (engine), pairAt10);

        render (engine, silence, { at (justAbove) });
        EXPECT_EQ (lastAngle(), justAbove);
        // The new pair is taken and the stored angle becomes the requested one, not a grid line.
        EXPECT_NE (Access::currentHrir (engine), pairAt10);

        // A move back by exactly a quarter degree from the new pair's direction stays put.
        render (engine, silence, { at (justAbove - 0.25f) });
        EXPECT_EQ (lastAngle(), justAbove);
    }
}

TEST_F (Renderer, SlowMovesAccumulateUntilThePairIsLeftBehind)
{
    // 0, 0.2, 0.4, 0.6: the first chunk takes the pair of 0, the second keeps it, the
    // third crossfades to the pair of 0.4, and the fourth is steady with that pair.
    const int n = 8;
    // Fixed seeds make each random signal reproducible, and different seeds keep the tests'
    // signals apart.
    const auto input = randomSignal (4 * n, 1);

    SpatialEngine engine;
    Access::useTable (engine, table, n);
    // The storage addresses are captured before rendering so that a swap of the two buffers can be
    // told from a copy.
    const auto* const firstStorage = Access::currentHrir (engine).data();
    const auto* const spareStorage = Access::nextHrir (engine).data();
    // Each move is measured from the stored angle: 0.2 - 0 is within the quarter degree, 0.4 - 0
    // is not, and 0.6 - 0.4 is within it again, so there is exactly one change.
    const auto output = render (engine, input, { { n, 0.0f, 5.0f }, { n, 0.2f, 5.0f }, { n, 0.4f, 5.0f }, { n, 0.6f, 5.0f } });

    EXPECT_EQ (Access::lastAzimuth (engine), 0.4f);

    // The one change of pair exchanged the two buffers instead of copying between them.
    EXPECT_EQ (Access::currentHrir (engine).data(), spareStorage);
    EXPECT_EQ (Access::nextHrir (engine).data(), firstStorage);

    const auto atZero = renderSteady (table, n, input, 0.0f, 5.0f);
    const auto atPointFour = renderSteady (table, n, input, 0.4f, 5.0f);
    // Without a difference between the two renderings, the crossfade check below would pass
    // trivially.
    ASSERT_NE (atZero.left, atPointFour.left);


    // A pointer to member lets one loop body check both ears.
    for (const auto ear : { &Stereo::left, &Stereo::right })
    {
        EXPECT_EQ (slice (output.*ear, 0, 2 * n), slice (atZero.*ear, 0, 2 * n));
        EXPECT_EQ (slice (output.*ear, 2 * n, n),
                   crossfade (slice (atZero.*ear, 2 * n, n), slice (atPointFour.*ear, 2 * n, n), eighths));
        EXPECT_EQ (slice (output.*ear, 3 * n, n), slice (atPointFour.*ear, 3 * n, n));
    }
}

TEST_F (Renderer, CrossfadeRampsLinearlyAcrossOneChunkOfAnyLength)
{
    struct Case { int length; std::vector<float> weights; };

    // The weights are (k + 1) / length; a one-sample chunk jumps straight to the new pair.
    for (const auto& c : { Case { 4, { 0.25f, 0.5f, 0.75f, 1.0f } },
                           Case { 1, { 1.0f } } })
    {
        SCOPED_TRACE (testing::Message() << "chunk of " << c.length);

        const int primer = 32;
        const auto input = randomSignal (primer + c.length, 2);

        SpatialEngine engine;
        Access::useTable (engine, table, 64);
        const auto output = render (engine, input, { { primer, -30.0f, 10.0f }, { c.length, 45.0f, -20.0f } });

        // Each reference renders the whole input at one direction, so the old and new pairs'
        // outputs share the same history at every sample.
        const auto oldPair = renderSteady (table, 64, input, -30.0f, 10.0f);
        const auto newPair = renderSteady (table, 64, input, 45.0f, -20.0f);
        const auto tail = (size_t) primer, length = (size_t) c.length;

        for (const auto ear : { &Stereo::left, &Stereo::right })
        {
            EXPECT_EQ (slice (output.*ear, 0, tail), slice (oldPair.*ear, 0, tail));
            EXPECT_EQ (slice (output.*ear, tail, length),
                       crossfade (slice (oldPair.*ear, tail, length), slice (newPair.*ear, tail, length), c.weights));
        }
    }
}

//==============================================================================
class RendererChunking : public Renderer, public ::testing::WithParamInterface<int> {};

TEST_P (RendererChunking, AnyChunkingAtAFixedDirectionIsTheDirectFormFirBitForBit)
{
    // Chunks shorter than the response move overlapping history; longer ones do not.
    const auto blockSize = GetParam();
    const auto input = randomSignal (3000, 3);

    std::mt19937 random (4);
    // The range includes -1 and 0, so empty and negative calls are mixed in between real chunks;
    // min with remaining trims the last chunk.
    std::uniform_int_distribution<int> chunkLength (-1, blockSize);
    std::vector<Call> calls;

    for (int remaining = (int) input.size(); remaining > 0;)
    {
        const auto length = std::min (remaining, chunkLength (random));
        calls.push_back ({ length, 20.0f, 10.0f });
        // A negative count advances nothing, just as render() treats it.
        remaining -= std::max (0, length);
    }

    SpatialEngine engine;
    Access::useTable (engine, table, blockSize);
    const auto output = render (engine, input, calls);
    // The steady reference is itself checked below against a direct-form FIR, so agreement here
    // ties any chunking to that FIR.
    const auto full = renderSteady (table, blockSize, input, 20.0f, 10.0f);

    EXPECT_EQ (output.left, full.left);
    EXPECT_EQ (output.right, full.right);

    const auto& pair = Access::currentHrir (engine);
    // The left response starts at the pair's first sample and the right at irLength.
    EXPECT_EQ (full.left, directFormFir (pair.data(), irLength, input));
    EXPECT_EQ (full.right, directFormFir (pair.data() + irLength, irLength, input));
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, RendererChunking, ::testing::Values (64, 512));

//==============================================================================
TEST_F (Renderer, ALongCallIsCutIntoChunksOfTheBlockSizeAndOnlyTheFirstCrossfades)
{
    // 2 x 8 + 1 samples: chunks of 8, 8 and 1, the direction change fading over the first.
    const int blockSize = 8;
    // 8 samples to settle at 0 degrees, then 17 at 30 degrees, which the engine takes as 8, 8 and
    // 1.
    const auto input = randomSignal (blockSize + 2 * blockSize + 1, 5);

    SpatialEngine engine;
    Access::useTable (engine, table, blockSize);
    auto output = render (engine, input, { { blockSize, 0.0f, 0.0f }, { 2 * blockSize + 1, 30.0f, 0.0f } });

    const auto oldPair = renderSteady (table, blockSize, input, 0.0f, 0.0f);
    const auto newPair = renderSteady (table, blockSize, input, 30.0f, 0.0f);
    const auto start = (size_t) blockSize;

    for (const auto ear : { &Stereo::left, &Stereo::right })
    {
        // The fade spans only the first 8 samples after the change; later chunks are steady.
        EXPECT_EQ (slice (output.*ear, start, 8), crossfade (slice (oldPair.*ear, start, 8), slice (newPair.*ear, start, 8), eighths));
        EXPECT_EQ (slice (output.*ear, start + 8, 9), slice (newPair.*ear, start + 8, 9));
    }
}

TEST_F (Renderer, ZeroAndNegativeCountsChangeNothing)
{
    SpatialEngine engine;
    Access::useTable (engine, table, 16);
    render (engine, randomSignal (16, 6), { { 16, 10.0f, 10.0f } });

    // Copies of the state taken before the empty calls, so any change they make shows.
    const auto history = Access::history (engine);
    const auto pair = Access::currentHrir (engine);
    std::vector<float> input (4, 1.0f), left (4, 7.0f), right (4, 7.0f);

    for (const int count : { 0, -1, -1000 })
    {
        // The new direction would change the pair were the call processed, so the unchanged angles
        // below prove counts of zero or less do nothing at all.
        engine.process (input.data(), left.data(), right.data(), count, -60.0f, 50.0f);

        EXPECT_EQ (left, std::vector<float> (4, 7.0f));
        EXPECT_EQ (right, std::vector<float> (4, 7.0f));
        EXPECT_EQ (Access::history (engine), history);
        EXPECT_EQ (Access::currentHrir (engine), pair);
        EXPECT_EQ (Access::lastAzimuth (engine), 10.0f);
        EXPECT_EQ (Access::lastElevation (engine), 10.0f);
    }
}

TEST_F (Renderer, RenderingInPlaceEqualsRenderingOutOfPlace)
{
    const int blockSize = 32;
    const auto input = randomSignal (200, 7);
    // The counts add up to 200 and include a one-sample call and calls longer than the block size.
    const std::vector<Call> calls { { 32, 0.0f, 0.0f }, { 20, 40.0f, 0.0f }, { 70, 40.0f, 30.0f }, { 1, -80.0f, 30.0f }, { 77, -80.0f, 30.0f } };

    SpatialEngine reference;
    Access::useTable (reference, table, blockSize);
    const auto expected = render (reference, input, calls);

    for (const bool intoLeft : { true, false })
    {
        SCOPED_TRACE (intoLeft ? "input is the left output" : "input is the right output");

        SpatialEngine engine;
        Access::useTable (engine, table, blockSize);
        // shared is both the input and one of the outputs, so each call reads samples it is about
        // to overwrite.
        auto shared = input;
        std::vector<float> other (input.size());
        size_t position = 0;

        for (const auto& call : calls)
        {
            auto* const left = (intoLeft ? shared.data() : other.data()) + position;
            auto* const right = (intoLeft ? other.data() : shared.data()) + position;
            engine.process (shared.data() + position, left, right, call.numSamples, call.azimuth, call.elevation);
            position += (size_t) call.numSamples;
        }

        EXPECT_EQ (intoLeft ? shared : other, expected.left);
        EXPECT_EQ (intoLeft ? other : shared, expected.right);
    }
}

// With no table prepared, process() writes zeros to both outputs, even where the left output is
// the input buffer.
TEST (RendererWithoutTable, WritesSilenceEvenInPlace)
{
    SpatialEngine engine;
    std::vector<float> buffer (8, 0.5f), right (8, 0.5f);
    engine.process (buffer.data(), buffer.data(), right.data(), 8, 0.0f, 0.0f);

    EXPECT_EQ (buffer, std::vector<float> (8, 0.0f));
    EXPECT_EQ (right, std::vector<float> (8, 0.0f));
}
