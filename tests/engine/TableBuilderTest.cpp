#include "SpatialEngineTestAccess.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace
{
    using Access = SpatialEngineTestAccess;

    // The embedded MIT KEMAR set: 44.1 kHz, 512 taps, stored as one gzip member.
    constexpr size_t inflatedKemarSize = 1173158;
    constexpr int kemarFilterLength = 512;
    constexpr unsigned char hdf5Signature[] = { 0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n' };

    // The first sample that reaches a tenth of the response's peak: where the sound arrives.
    std::ptrdiff_t onset (const std::vector<float>& samples)
    {
        const auto peak = std::abs (*std::max_element (samples.begin(), samples.end(),
                                                       [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        return std::find_if (samples.begin(), samples.end(), [peak] (float s) { return std::abs (s) >= 0.1f * peak; })
                 - samples.begin();
    }

    bool allFinite (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
    }

    juce::MemoryBlock withByte (juce::MemoryBlock image, size_t index, char value)
    {
        image[index] = value;
        return image;
    }

    juce::MemoryBlock truncated (const juce::MemoryBlock& image, size_t size)
    {
        return { image.getData(), std::min (size, image.getSize()) };
    }
}

//==============================================================================
TEST (SofaImage, InflatesTheEmbeddedSetIntoAnHdf5Image)
{
    const auto image = Access::loadSofaData();

    ASSERT_EQ (image.getSize(), inflatedKemarSize);
    EXPECT_EQ (std::memcmp (image.getData(), hdf5Signature, sizeof (hdf5Signature)), 0);
}

// The reader aborts the process on a truncated image, so each of these must be refused
// before it gets there: reaching the reader would end this test with a crash.
TEST (SofaImage, RefusesImagesThatAreNotCompleteHdf5Files)
{
    const auto image = Access::loadSofaData();

    auto wrongEndOfFile = image;
    const juce::uint32 pastTheEnd = (juce::uint32) inflatedKemarSize + 1;
    std::memcpy (static_cast<char*> (wrongEndOfFile.getData()) + 40, &pastTheEnd, sizeof (pastTheEnd));  // superblock v0, 8-byte addresses

    const struct { const char* name; juce::MemoryBlock image; } cases[] =
    {
        { "empty",                         {} },
        { "signature only",                truncated (image, sizeof (hdf5Signature)) },
        { "superblock cut before its end", truncated (image, 44) },
        { "first 1000 bytes",              truncated (image, 1000) },
        { "last byte missing",             truncated (image, image.getSize() - 1) },
        { "wrong signature",               withByte (image, 1, 'h') },
        { "unknown superblock version",    withByte (image, 8, 9) },
        { "end of file past the image",    wrongEndOfFile },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int filterLength = -1;
        EXPECT_EQ (Access::openSofaImage (c.image, 44100.0, filterLength), nullptr);
        EXPECT_EQ (filterLength, 0);
    }

    EXPECT_EQ (Access::buildTableFromImage (truncated (image, 1000), 44100.0), nullptr);
}

TEST (SofaImage, RefusesRatesTheReaderCannotServe)
{
    const auto image = Access::loadSofaData();

    for (const auto rate : { 7999.0, 0.0, -44100.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        int filterLength = -1;
        EXPECT_EQ (Access::openSofaImage (image, rate, filterLength), nullptr);
        EXPECT_EQ (filterLength, 0);
    }

    // The set's own rate: nothing is resampled and the full 512 taps come back.
    int filterLength = 0;
    EXPECT_NE (Access::openSofaImage (image, 44100.0, filterLength), nullptr);
    EXPECT_EQ (filterLength, kemarFilterLength);
}

//==============================================================================
// The reader resamples the set's 512 taps to every rate (93 taps at 8 kHz, 558 at 48 kHz,
// 1115 at 96 kHz); at every rate that is longer than 6 ms, so the cap sets the length.
struct RateCase
{
    double sampleRate;
    int irLength;

    friend void PrintTo (const RateCase& c, std::ostream* out) { *out << c.sampleRate << " Hz"; }
};

class TableAtRate : public testing::TestWithParam<RateCase> {};

TEST_P (TableAtRate, IsSixMillisecondsLongAndFinite)
{
    const auto [sampleRate, irLength] = GetParam();
    const auto table = SpatialEngine::getTable (sampleRate);

    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->numAzimuths, 37);
    EXPECT_EQ (table->numElevations, 29);
    EXPECT_EQ (table->irLength, irLength);
    EXPECT_EQ (table->irLength, juce::roundToInt (sampleRate * 0.006));
    EXPECT_EQ (table->data.size(), (size_t) 2146 * (size_t) irLength);
    EXPECT_TRUE (allFinite (table->data));
}

INSTANTIATE_TEST_SUITE_P (EmbeddedSet, TableAtRate,
                          testing::Values (RateCase { 8000.0, 48 },
                                           RateCase { 44100.0, 265 },
                                           RateCase { 48000.0, 288 },
                                           RateCase { 96000.0, 576 }),
                          [] (const auto& info) { return std::to_string ((int) info.param.sampleRate) + "Hz"; });

//==============================================================================
// The embedded set's delays are all 0; other sets place each response behind its delay.
TEST (ResponsePlacement, ShiftsByTheDelayAndCutsAtTheSlotsEnd)
{
    constexpr double sampleRate = 1000.0;  // one sample per millisecond of delay
    constexpr int irLength = 16;

    const struct { float delaySeconds; int filterLength; int offset; int count; } cases[] =
    {
        {  0.0f,    20, 0,  16 },  // longer than the slot: cut
        {  0.002f,  20, 2,  14 },
        {  0.0024f, 20, 2,  14 },  // rounded to whole samples
        {  0.003f,   5, 3,   5 },  // shorter than the slot: silence after it
        { -0.003f,  20, 0,  16 },  // no negative offsets
        {  1.0f,    20, 15,  1 },  // clamped to the last sample, which the fade silences
    };

    std::vector<float> response (20);
    std::iota (response.begin(), response.end(), 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delaySeconds);

        std::vector<float> expected (irLength, 0.0f);
        std::copy_n (response.begin(), c.count, expected.begin() + c.offset);
        SpatialEngine::fadeOutTail (expected.data(), irLength);

        std::vector<float> slot (irLength, 0.0f);
        Access::placeResponse (response.data(), c.filterLength, c.delaySeconds, sampleRate, slot.data(), irLength);
        EXPECT_EQ (slot, expected);
    }
}

//==============================================================================
// Column 36 is +90 degrees, the listener's right; column 0 is -90 degrees.
TEST (TableAtRate, PutsPositiveAzimuthsToTheRight)
{
    const auto table = SpatialEngine::getTable (44100.0);
    ASSERT_NE (table, nullptr);

    constexpr int earLevel = 14, hardLeft = 0, front = 18, hardRight = 36;
    constexpr int left = 0, right = 1;
    const auto responseAt = [&table] (int column, int ear) { return TableFixtures::copyResponse (*table, earLevel, column, ear); };
    using TableFixtures::sumOfSquares;

    const auto rightSideLeftEar  = responseAt (hardRight, left);
    const auto rightSideRightEar = responseAt (hardRight, right);
    EXPECT_GT (sumOfSquares (rightSideRightEar), 4.0 * sumOfSquares (rightSideLeftEar));
    EXPECT_LT (onset (rightSideRightEar) + 10, onset (rightSideLeftEar));

    EXPECT_EQ (responseAt (hardLeft, left), rightSideRightEar);
    EXPECT_EQ (responseAt (hardLeft, right), rightSideLeftEar);

    const auto frontLeftEar = responseAt (front, left);
    EXPECT_EQ (frontLeftEar, responseAt (front, right));
    EXPECT_GT (sumOfSquares (frontLeftEar), 0.0);
}
