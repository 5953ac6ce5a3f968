/*
 * These tests pin how an HRIR table lays out its grid. Each entry holds a left-ear then a
 * right-ear response, and entries run row by row, as read through responseIndex, responseOffset
 * and response. They check that symmetrise and equaliseDiffuseField leave a table alone when its
 * data disagrees with its counts. Symmetrise is checked on several grid shapes: each ear is
 * averaged with the opposite ear of the mirror column, and a second call changes no bit.
 * fadeOutTail is checked to scale only the last eighth of a response along half a Hann window.
 */
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using HrirTableLayout::responseIndex;
using TableFixtures::copyResponse;

//==============================================================================
TEST (HrirTableLayout, EntriesRunRowByRowWithLeftThenRightEar)
{
    // 37 * 29 = 1073 entries of two ears each give 2146 responses of 256 floats.
    auto table = TableFixtures::makeTable (37, 29, 256);

    EXPECT_EQ (HrirTableLayout::numResponses (table), 2146);
    EXPECT_EQ (table.data.size(), (size_t) 2146 * 256);
    EXPECT_TRUE (HrirTableLayout::isWellFormed (table));

    // The frontal entry (row 14, column 18) is entry 536.
    EXPECT_EQ (HrirTableLayout::responseOffset (table, responseIndex (table, 14, 18, 0)), (size_t) 2 * 536 * 256);
    // Entry 536 is 14 * 37 + 18, each entry spans 2 * 256 floats, and the right ear starts 256
    // floats after the left.
    EXPECT_EQ (HrirTableLayout::responseOffset (table, responseIndex (table, 14, 18, 1)), (size_t) 2 * 536 * 256 + 256);

    // Entry 0 starts the array; the right ear of the last entry ends it.
    EXPECT_EQ (HrirTableLayout::response (table, responseIndex (table, 0, 0, 0)), table.data.data());
    // The last entry, row 28 column 36, is entry 28 * 37 + 36 = 1072; its right ear is the final
    // 256 floats.
    EXPECT_EQ (HrirTableLayout::response (table, responseIndex (table, 28, 36, 1)) + 256, table.data.data() + table.data.size());

    // Neighbouring columns are one entry apart, neighbouring rows numAzimuths entries.
    EXPECT_EQ (responseIndex (table, 3, 5, 1) - responseIndex (table, 3, 4, 1), 2);
    // responseIndex counts single-ear responses, so each entry step is 2 and each row step is 2 *
    // 37 = 74.
    EXPECT_EQ (responseIndex (table, 4, 5, 0) - responseIndex (table, 3, 5, 0), 2 * 37);
}

TEST (HrirTableLayout, TablesWhoseDataDoesNotMatchTheCountsAreLeftAlone)
{
    // The counts ask for 3 * 2 * 2 * 4 = 48 floats; after pop_back only 47 remain.
    auto table = TableFixtures::makeNoiseTable (3, 2, 4, 1);
    table.data.pop_back();
    // The copy is taken after the truncation, so the final check shows that neither call wrote
    // anything.
    const auto before = table.data;

    EXPECT_FALSE (HrirTableLayout::isWellFormed (table));
    EXPECT_FALSE (HrirTableLayout::isWellFormed (SpatialEngine::Table {}));

    // Walking such a table by its counts would run off the end of data.
    table.symmetrise();
    table.equaliseDiffuseField (48000.0, 1, 1);
    EXPECT_EQ (table.data, before);
}

//==============================================================================
struct GridShape
{
    int numAzimuths, numElevations, irLength;
};

// GoogleTest uses this to print a failing parameter as its three counts instead of raw bytes.
void PrintTo (const GridShape& g, std::ostream* os)
{
    *os << g.numAzimuths << " x " << g.numElevations << " x " << g.irLength;
}

class SymmetriseOnGrid : public ::testing::TestWithParam<GridShape> {};

// The mirror of column c is numAzimuths - 1 - c; with 37 columns, column 3 pairs with 33 and
// column 18 with itself.
TEST_P (SymmetriseOnGrid, AveragesEachEarWithTheOppositeEarOfTheMirrorColumn)
{
    const auto shape = GetParam();
    auto table = TableFixtures::makeNoiseTable (shape.numAzimuths, shape.numElevations, shape.irLength, 7);
    // A full copy, because symmetrise works in place and the expected values need the old
    // responses.
    const auto before = table;

    table.symmetrise();

    for (int row = 0; row < shape.numElevations; ++row)
    {
        for (int column = 0; column < shape.numAzimuths; ++column)
        {
            const auto mirror = shape.numAzimuths - 1 - column;
            const auto left = copyResponse (table, row, column, 0);
            const auto right = copyResponse (table, row, column, 1);
            const auto oldLeft = copyResponse (before, row, column, 0);
            const auto oldRight = copyResponse (before, row, column, 1);
            const auto oldMirrorLeft = copyResponse (before, row, mirror, 0);
            const auto oldMirrorRight = copyResponse (before, row, mirror, 1);

            for (int k = 0; k < shape.irLength; ++k)
            {
                ASSERT_EQ (left[(size_t) k], (oldLeft[(size_t) k] + oldMirrorRight[(size_t) k]) * 0.5f)
                    << "row " << row << " column " << column << " sample " << k;
                ASSERT_EQ (right[(size_t) k], (oldRight[(size_t) k] + oldMirrorLeft[(size_t) k]) * 0.5f)
                    << "row " << row << " column " << column << " sample " << k;
            }

            // Mirror images bit for bit, whatever the rounding.
            const auto mirrorRight = copyResponse (table, row, mirror, 1);
            // memcmp compares bit patterns, so 0.0f against -0.0f, which == treats as equal, would
            // fail here.
            ASSERT_EQ (std::memcmp (left.data(), mirrorRight.data(), left.size() * sizeof (float)), 0)
                << "row " << row << " column " << column;
        }
    }
}

TEST_P (SymmetriseOnGrid, IsIdempotent)
{
    const auto shape = GetParam();
    auto table = TableFixtures::makeNoiseTable (shape.numAzimuths, shape.numElevations, shape.irLength, 11);

    table.symmetrise();
    const auto once = table.data;
    // On already symmetric data each average is (a + a) * 0.5, which gives a back exactly for
    // finite values short of overflow.
    table.symmetrise();

    EXPECT_EQ (std::memcmp (once.data(), table.data.data(), once.size() * sizeof (float)), 0);
}

// With 4 columns, 0 pairs with 3 and 1 with 2; with a 1 x 1 grid the single entry averages its own
// two ears.
INSTANTIATE_TEST_SUITE_P (Grids, SymmetriseOnGrid,
                          ::testing::Values (GridShape { 37, 29, 12 },   // the engine's grid
                                             GridShape { 4, 3, 5 },      // even: no centre column
                                             GridShape { 1, 1, 3 }));    // one entry, its own mirror

// Only the left ear at row 6, column 3 is non-zero, so only it and the right ear of column 33 may
// change.
TEST (Symmetrise, OneResponseIsHalvedAndMirroredWithinItsRowOnly)
{
    auto table = TableFixtures::makeTable (37, 29, 8);
    const std::vector<float> x { 1.0f, -0.75f, 0.5f, 0.3f, -0.2f, 0.1f, 0.05f, 0.0f };
    std::copy (x.begin(), x.end(), HrirTableLayout::response (table, responseIndex (table, 6, 3, 0)));

    table.symmetrise();

    std::vector<float> half;

    for (auto v : x)
        half.push_back (v * 0.5f);

    for (int row = 0; row < 29; ++row)
        for (int column = 0; column < 37; ++column)
            for (int ear = 0; ear < 2; ++ear)
            {
                // Column 33 is 37 - 1 - 3, the mirror of column 3.
                const auto isHalved = row == 6 && ((column == 3 && ear == 0) || (column == 33 && ear == 1));
                EXPECT_EQ (copyResponse (table, row, column, ear), isHalved ? half : std::vector<float> (8, 0.0f))
                    << "row " << row << " column " << column << " ear " << ear;
            }
}

TEST (Symmetrise, CentreColumnGetsTheMeanOfItsTwoEars)
{
    // Column 18 is its own mirror, so each ear becomes the mean of both: (1 + 0.5) / 2 = 0.75,
    // (0.25 + 0.75) / 2 = 0.5, (-0.5 + 0.5) / 2 = 0.
    auto table = TableFixtures::makeTable (37, 29, 3);
    const std::vector<float> x { 1.0f, 0.25f, -0.5f }, y { 0.5f, 0.75f, 0.5f };
    std::copy (x.begin(), x.end(), HrirTableLayout::response (table, responseIndex (table, 14, 18, 0)));
    std::copy (y.begin(), y.end(), HrirTableLayout::response (table, responseIndex (table, 14, 18, 1)));

    table.symmetrise();

    const std::vector<float> mean { 0.75f, 0.5f, 0.0f };
    EXPECT_EQ (copyResponse (table, 14, 18, 0), mean);
    EXPECT_EQ (copyResponse (table, 14, 18, 1), mean);
}

//==============================================================================
struct FadeCase
{
    int length, fadeLength;
};

class FadeOutTail : public ::testing::TestWithParam<FadeCase> {};

// The input is all ones, so each output sample equals the fade gain applied there.
TEST_P (FadeOutTail, ScalesOnlyTheLastEighthAlongHalfAHannWindow)
{
    const auto [length, fadeLength] = GetParam();
    std::vector<float> ir ((size_t) length, 1.0f);

    SpatialEngine::fadeOutTail (ir.data(), length);

    // For length 256 and fadeLength 32, samples 0 to 223 must stay at 1.
    const auto firstFaded = length - fadeLength;

    for (int n = 0; n < firstFaded; ++n)
        ASSERT_EQ (ir[(size_t) n], 1.0f) << "sample " << n;

    for (int c = 1; c <= fadeLength; ++c)
    {
        // The c-th faded sample gets 0.5 * (1 + cos(pi * c / fadeLength)); at c = fadeLength this
        // is 0, so the last sample ends at zero.
        const auto expected = 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * c / fadeLength));
        EXPECT_NEAR (ir[(size_t) (firstFaded + c - 1)], expected, 1.0e-6) << "c " << c;
    }

    EXPECT_EQ (ir.back(), 0.0f);
}

// fadeLength in these cases is length / 8 rounded down but at least 1: 236 gives 29, and every
// length from 1 to 15 gives 1.
INSTANTIATE_TEST_SUITE_P (Lengths, FadeOutTail,
                          ::testing::Values (FadeCase { 256, 32 }, FadeCase { 236, 29 }, FadeCase { 16, 2 },
                                             FadeCase { 1, 1 }, FadeCase { 2, 1 }, FadeCase { 7, 1 },
                                             FadeCase { 8, 1 }, FadeCase { 15, 1 }, FadeCase { 288, 36 }),
                          [] (const auto& info) { return std::to_string (info.param.length); });

TEST (FadeOutTailCurve, FallsFromAlmostOneThroughHalfToZeroOver256Samples)
{
    std::vector<float> ir (256, 1.0f);
    SpatialEngine::fadeOutTail (ir.data(), 256);

    EXPECT_EQ (ir[223], 1.0f);
    // Sample 224 is c = 1: 0.5 * (1 + cos(pi / 32)) is about 0.9976; sample 239 is c = 16, where
    // the cosine is 0.
    EXPECT_NEAR (ir[224], 0.9976f, 1.0e-4f);
    EXPECT_NEAR (ir[239], 0.5f, 1.0e-6f);
    EXPECT_EQ (ir[255], 0.0f);
    // Sample 254 is c = 31: 0.5 * (1 - cos(pi / 32)) is about 0.0024.
    EXPECT_NEAR (ir[254], 0.0024f, 1.0e-4f);

    for (int n = 224; n < 256; ++n)
        EXPECT_LT (ir[(size_t) n], ir[(size_t) n - 1]) << "sample " << n;

    // The fade scales each sample, whatever its sign or size.
    std::vector<float> scaled (256, -3.0f);
    // A constant -3 input must come out as -3 times the gains measured on ones, so the fade is a
    // pure multiplication.
    SpatialEngine::fadeOutTail (scaled.data(), 256);

    for (size_t n = 0; n < 256; ++n)
        EXPECT_EQ (scaled[n], -3.0f * ir[n]);
}

TEST (FadeOutTailCurve, LengthsBelowOneTouchNothing)
{
    std::vector<float> ir { 1.0f, 2.0f, 3.0f };

    // The pointer starts at the middle element, so a write on either side of it would show up in
    // the comparison.
    SpatialEngine::fadeOutTail (ir.data() + 1, 0);
    SpatialEngine::fadeOutTail (ir.data() + 1, -5);

    EXPECT_EQ (ir, (std::vector<float> { 1.0f, 2.0f, 3.0f }));
}
