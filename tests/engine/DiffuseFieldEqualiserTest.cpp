/*
 * Tests the diffuse-field equaliser step by step and then as a whole. The band tests pin the FFT
 * size, the highest bin, the band edges and the averaging window around each edge for a response
 * length and rate; the log-gain, limit and minimum-phase tests check each DiffuseField function on
 * made-up curves; the table tests run Table::equaliseDiffuseField on tables from TableFixtures,
 * from plain impulses and noise to silent, quiet-reference and extreme-level tables. The helpers
 * just below check that every sample is finite and that each response ends in an exact zero.
 */
#include "DiffuseFieldEqualiser.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
    // The gain curves are natural logs of amplitude: 20·log10(e^x) = 18 gives x = 0.9·ln 10 ≈ 0.9
    // × 2.302585 ≈ 2.0723.
    constexpr double logGainLimit = 2.0723265836946414; // ln (10^0.9): 18 dB

    // True when no sample is NaN or infinite; an empty table counts as finite.
    bool allFinite (const SpatialEngine::Table& table)
    {
        return std::all_of (table.data.begin(), table.data.end(), [] (float s) { return std::isfinite (s); });
    }

    // An ASSERT here returns only from this helper, so the calling test carries on after the first
    // response that fails.
    void expectEveryLastSampleZero (const SpatialEngine::Table& table)
    {
        for (int r = 0; r < HrirTableLayout::numResponses (table); ++r)
            ASSERT_EQ (HrirTableLayout::response (table, r)[table.irLength - 1], 0.0f) << "response " << r;
    }
}

//==============================================================================
struct BandCase
{
    // The inputs (sampleRate, irLength) and the expected FFT size N, highest bin K, band-edge bins
    // and the inclusive window around each edge, as in the column heads below.
    double sampleRate;
    int irLength, size, highestBin, lowBin, highBin;
    std::pair<int, int> lowWindow, highWindow;
};

// Names a case in the test output by its rate and length only.
void PrintTo (const BandCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, L " << c.irLength;
}

class DiffuseFieldBand : public ::testing::TestWithParam<BandCase> {};

TEST_P (DiffuseFieldBand, SizesBandEdgesAndTheirWindows)
{
    const auto expected = GetParam();
    const auto band = DiffuseField::Band::forResponses (expected.irLength, expected.sampleRate);

    EXPECT_EQ (band.size, expected.size);
    // The order is the base-2 logarithm of the size, e.g. order 10 for size 1024.
    EXPECT_EQ (1 << band.order, band.size);
    EXPECT_EQ (band.highestBin, expected.highestBin);
    EXPECT_EQ (band.lowBin, expected.lowBin);
    EXPECT_EQ (band.highBin, expected.highBin);
    EXPECT_EQ (band.windowAround (band.lowBin), expected.lowWindow);
    EXPECT_EQ (band.windowAround (band.highBin), expected.highWindow);
}

// The rows fit these rules: N is the smallest power of two at or above 4L (236 → 944 → 1024), K is
// N/2, kLow is 150·N/rate rounded half up and kept within 1..K (150·1024/44100 ≈ 3.48 → 3), kHigh
// is 16000·N/rate rounded and capped at K (≈ 371.5 → 372), and a window runs from k·2^(−1/12)
// rounded down to k·2^(1/12) rounded up, clamped to 1..K (372 gives 351.1 → 351 and 394.1 → 395).
INSTANTIATE_TEST_SUITE_P (Rates, DiffuseFieldBand, ::testing::Values (
    //        rate      L     N     K    kLow kHigh  window of kLow  window of kHigh
    BandCase {   8000,   43,  256,  128,  5,  128, { 4, 6 }, { 120, 128 } },
    BandCase {  22050,  118,  512,  256,  3,  256, { 2, 4 }, { 241, 256 } },   // 16 kHz above Nyquist
    BandCase {  32000,  171, 1024,  512,  5,  512, { 4, 6 }, { 483, 512 } },   // 16 kHz exactly at K
    BandCase {  44100,  236, 1024,  512,  3,  372, { 2, 4 }, { 351, 395 } },
    BandCase {  48000,  256, 1024,  512,  3,  341, { 2, 4 }, { 321, 362 } },   // 4L already a power of two
    BandCase {  48000,  257, 2048, 1024,  6,  683, { 5, 7 }, { 644, 724 } },
    BandCase {  61440,  256, 1024,  512,  3,  267, { 2, 4 }, { 252, 283 } },   // 150 / 60 = 2.5 rounds up
    BandCase {  88200,  471, 2048, 1024,  3,  372, { 2, 4 }, { 351, 395 } },
    BandCase {  96000,  512, 2048, 1024,  3,  341, { 2, 4 }, { 321, 362 } },
    BandCase { 192000, 1024, 4096, 2048,  3,  341, { 2, 4 }, { 321, 362 } },
    // The embedded KEMAR set: L = min (roundToInt (rate * 0.006), filter length after resampling).
    BandCase {  44100,  265, 2048, 1024,  7,  743, { 6, 8 }, { 701, 788 } },
    BandCase {  48000,  288, 2048, 1024,  6,  683, { 5, 7 }, { 644, 724 } },
    BandCase {  96000,  576, 4096, 2048,  6,  683, { 5, 7 }, { 644, 724 } },
    // Degenerate lengths and rates still give a usable band.
    BandCase {  44100,    1,    4,    2,  1,    1, { 1, 2 }, { 1, 2 } },
    BandCase {    100,   16,   64,   32, 32,   32, { 30, 32 }, { 30, 32 } },
    BandCase {      0,   16,   64,   32, 32,   32, { 30, 32 }, { 30, 32 } },
    BandCase {     -1,   16,   64,   32,  1,    1, { 1, 2 }, { 1, 2 } },
    BandCase { std::numeric_limits<double>::quiet_NaN(), 16, 64, 32, 1, 1, { 1, 2 }, { 1, 2 } }));

//==============================================================================
TEST (DiffuseFieldLogGain, IsMinusHalfTheLogOfTheWindowMeanHeldAtTheBandEdges)
{
    const auto band = DiffuseField::Band::forResponses (256, 48000.0);
    // The power vector stands for a sum over this many responses, so the expected mean per
    // response divides by it.
    const auto numResponses = 10;
    std::vector<double> power ((size_t) band.highestBin + 1), logGain (power.size());

    // A rising curve, 1 + 0.01k², so that neighbouring windows have different means and a wrong
    // window shows.
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = 1.0 + 0.01 * (double) (k * k);

    power[0] = 1.0e30; // DC enters no window

    DiffuseField::computeLogGain (power, numResponses, band, logGain);

    for (int centre = band.lowBin; centre <= band.highBin; ++centre)
    {
        const auto [first, last] = band.windowAround (centre);
        auto sum = 0.0;

        for (int k = first; k <= last; ++k)
            sum += power[(size_t) k];

        // For example a mean of 4 per response gives −½ ln 4 ≈ −0.693, an amplitude gain of ½.
        EXPECT_NEAR (logGain[(size_t) centre], -0.5 * std::log (sum / (last - first + 1) / numResponses), 1.0e-12)
            << "bin " << centre;
    }

    // Outside kLow..kHigh the curve is held flat at the edge values, DC included.
    for (int k = 0; k < band.lowBin; ++k)
        EXPECT_EQ (logGain[(size_t) k], logGain[(size_t) band.lowBin]) << "bin " << k;

    for (int k = band.highBin + 1; k <= band.highestBin; ++k)
        EXPECT_EQ (logGain[(size_t) k], logGain[(size_t) band.highBin]) << "bin " << k;
}

TEST (DiffuseFieldLogGain, SilentWindowsAreLeftWithoutAMeasure)
{
    const auto band = DiffuseField::Band::forResponses (256, 48000.0);
    std::vector<double> power ((size_t) band.highestBin + 1, 4.0), logGain (power.size());
    // Bins 100 to 199 are silent: the window around bin 150 (about 141 to 159) lies wholly inside
    // them and has no measure, so NaN is expected there, while bin 50's window (47 to 53) sees
    // only 4.0.
    std::fill (power.begin() + 100, power.begin() + 200, 0.0);

    DiffuseField::computeLogGain (power, 1, band, logGain);

    EXPECT_DOUBLE_EQ (logGain[50], -0.5 * std::log (4.0));
    EXPECT_TRUE (std::isnan (logGain[150]));
}

//==============================================================================
class DiffuseFieldLimit : public ::testing::Test
{
protected:
    // A flat curve at 0.3 with one peak, one dip and one unmeasured bin inside the band.
    DiffuseField::Band band = DiffuseField::Band::forResponses (64, 48000.0);
    // Declared after band because makeCurve reads band.highestBin and members initialise in
    // declaration order. By the band rules above, 64 taps at 48 kHz give N = 256 and a band of
    // bins 1 (0.8 rounded) to 85 (85.3 rounded).
    std::vector<double> curve = makeCurve();
    size_t peak = 40, dip = 60, unmeasured = 70;

    std::vector<double> makeCurve() const
    {
        std::vector<double> values ((size_t) band.highestBin + 1, 0.3);
        values[40] = 5.0;
        values[60] = -4.0;
        values[70] = std::numeric_limits<double>::quiet_NaN();
        return values;
    }

    // The mean over the measured bins of the band, skipping NaN, which is the centre the limit is
    // expected to clamp around.
    double bandMean() const
    {
        auto sum = 0.0;
        auto count = 0;

        for (int k = band.lowBin; k <= band.highBin; ++k)
            if (! std::isnan (curve[(size_t) k]))
            {
                sum += curve[(size_t) k];
                ++count;
            }

        return sum / count;
    }
};

TEST_F (DiffuseFieldLimit, ClampsToEighteenDecibelsAroundTheBandMean)
{
    ASSERT_LT (band.lowBin, 40);
    ASSERT_GT (band.highBin, 70);
    // With bins 1 to 85 and one NaN, 84 bins are measured: (82 × 0.3 + 5 − 4) / 84 = 25.6 / 84 ≈
    // 0.3048, so the peak goes to about 2.377, the dip to about −1.768 and the unmeasured bin to
    // the mean, while every 0.3 lies within the limit and stays.
    const auto mean = bandMean();
    auto limited = curve;

    DiffuseField::limitAroundBandMean (limited, band);

    EXPECT_EQ (limited[peak], logGainLimit + mean);
    EXPECT_EQ (limited[dip], mean - logGainLimit);
    EXPECT_EQ (limited[unmeasured], mean);

    for (size_t k = 0; k < curve.size(); ++k)
    {
        if (k == peak || k == dip || k == unmeasured)
            continue;

        EXPECT_EQ (limited[k], 0.3) << "bin " << k;
    }
}

TEST_F (DiffuseFieldLimit, CurvesBeyondSinglePrecisionKeepTheirShapeAroundZero)
{
    auto reference = curve;
    DiffuseField::limitAroundBandMean (reference, band);
    const auto mean = bandMean();

    // e^100 ≈ 2.7e43 is above the largest float, about 3.4e38, and e^−100 ≈ 3.7e−44 is subnormal;
    // at such levels the limited curve is expected back around zero, each bin equal to its
    // unshifted limited value minus the band mean, so a flat bin comes out near 0.3 − 0.3048 ≈
    // −0.0048.
    for (auto level : { 100.0, -100.0 })
    {
        auto shifted = curve;

        for (auto& v : shifted)
            v += level;

        DiffuseField::limitAroundBandMean (shifted, band);

        for (size_t k = 0; k < curve.size(); ++k)
            EXPECT_NEAR (shifted[k], reference[k] - mean, 1.0e-9) << "level " << level << " bin " << k;
    }
}

// With no measured bin there is no mean, and the whole curve is expected at 0, a gain of one.
TEST (DiffuseFieldLimitWithoutMeasure, AnUnmeasuredCurveBecomesFlat)
{
    const auto band = DiffuseField::Band::forResponses (32, 44100.0);
    std::vector<double> curve ((size_t) band.highestBin + 1, std::numeric_limits<double>::quiet_NaN());

    DiffuseField::limitAroundBandMean (curve, band);

    EXPECT_EQ (curve, std::vector<double> (curve.size(), 0.0));
}

//==============================================================================
/** A filter given by its difference equation y[n] = sum b x - sum a y (a[0] = 1). */
struct RecursiveFilter
{
    // b holds the feed-forward and a the feedback coefficients.
    std::vector<double> b, a;

    // Runs the difference equation on a unit impulse, so the feed-forward sum is just b[n]; a[0]
    // is never read, which is why it must be 1.
    std::vector<double> impulseResponse (int length) const
    {
        std::vector<double> y ((size_t) length);

        for (int n = 0; n < length; ++n)
        {
            auto v = n < (int) b.size() ? b[(size_t) n] : 0.0;

            for (size_t m = 1; m < a.size() && (int) m <= n; ++m)
                v -= a[m] * y[(size_t) n - m];

            y[(size_t) n] = v;
        }

        return y;
    }

    // Evaluates both polynomials at e^(−jωm) and returns ln(|B| / |A|), the natural log of the
    // magnitude response at ω radians per sample.
    double logMagnitude (double omega) const
    {
        auto polynomial = [omega] (const std::vector<double>& c)
        {
            std::complex<double> sum;

            for (size_t m = 0; m < c.size(); ++m)
                sum += c[m] * std::polar (1.0, -omega * (double) m);

            return sum;
        };

        return std::log (std::abs (polynomial (b)) / std::abs (polynomial (a)));
    }
};

void PrintTo (const RecursiveFilter& f, std::ostream* os)
{
    *os << "b " << ::testing::PrintToString (f.b) << ", a " << ::testing::PrintToString (f.a);
}

class MinimumPhaseFilter : public ::testing::TestWithParam<RecursiveFilter> {};

TEST_P (MinimumPhaseFilter, RebuildsTheMinimumPhaseFilterOfTheCurve)
{
    const auto& source = GetParam();
    const auto order = 10;
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    // Twice the FFT size, the buffer JUCE's real-only transforms work in.
    std::vector<float> buffer (2 * (size_t) size);
    std::vector<double> logGain ((size_t) size / 2 + 1);
    std::vector<std::complex<float>> filter (logGain.size());

    // Samples the source's log magnitude at the 513 bins of a 1024-point FFT, ω = 2πk/1024 from DC
    // to Nyquist.
    for (size_t k = 0; k < logGain.size(); ++k)
        logGain[k] = source.logMagnitude (2.0 * juce::MathConstants<double>::pi * (double) k / size);

    DiffuseField::computeMinimumPhaseFilter (logGain, fft, buffer, filter);

    for (size_t k = 0; k < filter.size(); ++k)
        EXPECT_NEAR (std::log (std::abs (filter[k])), logGain[k], 1.0e-5) << "bin " << k;

    // Among all filters with this magnitude the minimum-phase one is the causal filter
    // whose zeros and poles lie inside the unit circle: the source itself.
    std::fill (buffer.begin(), buffer.end(), 0.0f);

    // Packs the bins as interleaved real and imaginary pairs, the layout
    // performRealOnlyInverseTransform reads, so the result can be compared with the source's
    // impulse response.
    for (size_t k = 0; k < filter.size(); ++k)
    {
        buffer[2 * k] = filter[k].real();
        buffer[2 * k + 1] = filter[k].imag();
    }

    fft.performRealOnlyInverseTransform (buffer.data());
    const auto expected = source.impulseResponse (size);

    for (int n = 0; n < size; ++n)
        EXPECT_NEAR (buffer[(size_t) n], expected[(size_t) n], 1.0e-5) << "sample " << n;
}

// The resonance's denominator is 1 − 2·0.6·cos 0.6 z⁻¹ + 0.6² z⁻², a pole pair of radius 0.6 at
// ±0.6 rad; its zero sits at −0.4 and the first filter's at 0.5, all inside the circle.
INSTANTIATE_TEST_SUITE_P (Filters, MinimumPhaseFilter, ::testing::Values (
    RecursiveFilter { { 1.0, -0.5 }, { 1.0 } },                            // one zero inside the circle
    RecursiveFilter { { 0.5, 0.2 }, { 1.0, -1.2 * std::cos (0.6), 0.36 } }, // a resonance at 0.6 rad/sample
    RecursiveFilter { { 2.0 }, { 1.0 } }));                                 // a plain gain

//==============================================================================
struct ImpulseCase
{
    // Table dimensions, the rate, the reference direction handed to equaliseDiffuseField and the
    // impulse height.
    int numAzimuths, numElevations, irLength;
    double sampleRate;
    int refAzimuth, refElevation;
    float height;
};

void PrintTo (const ImpulseCase& c, std::ostream* os)
{
    *os << c.numAzimuths << " x " << c.numElevations << " x " << c.irLength << " at " << c.sampleRate
        << " Hz, height " << c.height;
}

class DiffuseFieldImpulses : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P (DiffuseFieldImpulses, IdenticalImpulsesComeOutAsUnitImpulses)
{
    const auto c = GetParam();
    auto table = TableFixtures::makeImpulseTable (c.numAzimuths, c.numElevations, c.irLength, c.height);

    // Whatever the height, every response is expected back as a unit impulse within 2e−6.
    table.equaliseDiffuseField (c.sampleRate, c.refAzimuth, c.refElevation);

    EXPECT_EQ (table.numAzimuths, c.numAzimuths);
    EXPECT_EQ (table.numElevations, c.numElevations);
    EXPECT_EQ (table.irLength, c.irLength);

    for (int r = 0; r < HrirTableLayout::numResponses (table); ++r)
    {
        const auto* response = HrirTableLayout::response (table, r);

        for (int n = 0; n < c.irLength; ++n)
            ASSERT_NEAR (response[n], n == 0 ? 1.0f : 0.0f, 2.0e-6f) << "response " << r << " sample " << n;
    }

    expectEveryLastSampleZero (table);
}

// In the 37 × 29 rows the reference is the middle azimuth 18 and elevation 14; the 265-tap row
// uses one of the band rows above.
INSTANTIATE_TEST_SUITE_P (Tables, DiffuseFieldImpulses, ::testing::Values (
    ImpulseCase { 37, 29, 32, 48000.0, 18, 14, 1.0f },
    ImpulseCase { 37, 29, 32, 48000.0, 18, 14, 0.5f },
    ImpulseCase { 3, 2, 2, 44100.0, 1, 1, 1.0f },
    ImpulseCase { 3, 2, 2, 44100.0, 0, 0, 0.5f },
    ImpulseCase { 5, 3, 265, 44100.0, 2, 1, 0.5f }));

TEST (DiffuseFieldEqualiser, NormalisesTheSymmetrisedFrontalPairToUnitEnergyPerEar)
{
    auto table = TableFixtures::makeNoiseTable (37, 29, 48, 23);
    table.symmetrise();

    table.equaliseDiffuseField (48000.0, 18, 14);

    ASSERT_TRUE (allFinite (table));
    // copyResponse and responseIndex take elevation before azimuth, the reverse of
    // equaliseDiffuseField's argument order.
    EXPECT_NEAR (TableFixtures::sumOfSquares (TableFixtures::copyResponse (table, 14, 18, 0)), 1.0, 1.0e-5);
    EXPECT_NEAR (TableFixtures::sumOfSquares (TableFixtures::copyResponse (table, 14, 18, 1)), 1.0, 1.0e-5);
    expectEveryLastSampleZero (table);
}

namespace
{
    /** Mean power over all responses in each third of an octave between 150 Hz and
        16 kHz, in dB, with the responses zero-padded to a fine frequency grid. */
    std::vector<double> thirdOctaveDiffuseFieldDb (const SpatialEngine::Table& table, double sampleRate)
    {
        // A 2048-point grid, finer than the 48-tap responses; at 48 kHz a bin spans about 23.4 Hz.
        const auto order = 11;
        const auto size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> buffer (2 * (size_t) size);
        std::vector<double> power ((size_t) size / 2 + 1);

        for (int r = 0; r < HrirTableLayout::numResponses (table); ++r)
        {
            std::fill (buffer.begin(), buffer.end(), 0.0f);
            std::copy_n (HrirTableLayout::response (table, r), table.irLength, buffer.begin());
            // Passing true asks only for the non-negative frequencies, the size/2 + 1 bins read
            // below.
            fft.performRealOnlyForwardTransform (buffer.data(), true);

            // A sum over responses rather than their mean shifts every band by the same number of
            // dB, which spreadDb does not see.
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) buffer[2 * k] * buffer[2 * k] + (double) buffer[2 * k + 1] * buffer[2 * k + 1];
        }

        std::vector<double> bandsDb;

        // The upper edge of each band is a third of an octave above its lower edge, giving 20
        // bands up to about 15.2 kHz.
        for (auto low = 150.0; low * std::pow (2.0, 1.0 / 3.0) <= 16000.0; low *= std::pow (2.0, 1.0 / 3.0))
        {
            // At 48 kHz the first band, 150 to 189 Hz, covers bins ceil(6.4) = 7 to floor(8.06) =
            // 8.
            const auto first = (size_t) std::ceil (low * size / sampleRate);
            const auto last = (size_t) std::floor (low * std::pow (2.0, 1.0 / 3.0) * size / sampleRate);
            auto sum = 0.0;

            for (auto k = first; k <= last; ++k)
                sum += power[k];

            bandsDb.push_back (10.0 * std::log10 (sum / (double) (last - first + 1)));
        }

        return bandsDb;
    }

    // The distance in dB between the loudest and quietest band.
    double spreadDb (const std::vector<double>& values)
    {
        const auto [low, high] = std::minmax_element (values.begin(), values.end());
        return *high - *low;
    }
}

TEST (DiffuseFieldEqualiser, RemovesAColouringCommonToAllResponses)
{
    // Every response is its own noise burst through the same resonance: the burst
    // differs per direction, the resonance is what the diffuse field has in common.
    const auto sampleRate = 48000.0;
    // Poles of radius 0.8 at ±0.5 rad, about 3.8 kHz at 48 kHz, a colouring strong enough to
    // spread the bands by more than 15 dB.
    const RecursiveFilter colouring { { 1.0 }, { 1.0, -1.6 * std::cos (0.5), 0.64 } };
    const auto resonance = colouring.impulseResponse (128);
    auto table = TableFixtures::makeTable (37, 29, 128);
    juce::Random random (31);

    for (int r = 0; r < HrirTableLayout::numResponses (table); ++r)
    {
        std::vector<double> burst (16);

        for (auto& s : burst)
            s = random.nextDouble() * 2.0 - 1.0;

        auto* response = HrirTableLayout::response (table, r);

        for (int n = 0; n < table.irLength; ++n)
        {
            auto sum = 0.0;

            // Direct convolution of the burst with the resonance, cut off at 128 taps.
            for (int m = 0; m <= n && m < (int) burst.size(); ++m)
                sum += burst[(size_t) m] * resonance[(size_t) (n - m)];

            response[n] = (float) sum;
        }

        SpatialEngine::fadeOutTail (response, table.irLength);
    }

    const auto before = spreadDb (thirdOctaveDiffuseFieldDb (table, sampleRate));
    table.symmetrise();
    table.equaliseDiffuseField (sampleRate, 18, 14);
    const auto after = spreadDb (thirdOctaveDiffuseFieldDb (table, sampleRate));

    EXPECT_GT (before, 15.0);
    EXPECT_LT (after, 1.0);
}

//==============================================================================
TEST (DiffuseFieldDegenerateTables, ASilentTableStaysSilent)
{
    // A table with no power anywhere is expected to come back all zeros, with nothing turned into
    // NaN.
    auto table = TableFixtures::makeTable (37, 29, 16);

    table.equaliseDiffuseField (48000.0, 18, 14);

    EXPECT_EQ (table.data, std::vector<float> (table.data.size(), 0.0f));
}

TEST (DiffuseFieldDegenerateTables, ASilentReferencePairLeavesTheLevelAlone)
{
    auto table = TableFixtures::makeImpulseTable (37, 29, 16, 1.0f);
    HrirTableLayout::response (table, HrirTableLayout::responseIndex (table, 14, 18, 0))[0] = 0.0f;
    HrirTableLayout::response (table, HrirTableLayout::responseIndex (table, 14, 18, 1))[0] = 0.0f;

    // 37 × 29 × 2 = 2146 responses; with two silent the mean power falls to 2144/2146 of an
    // impulse's, and −½ ln of it scales the amplitude by √(2146/2144) ≈ 1.000466.
    table.equaliseDiffuseField (48000.0, 18, 14);

    // The diffuse field lost two of its 2146 responses; the correction makes up for
    // exactly that and no normalisation follows.
    const auto expectedHeight = (float) std::sqrt (2146.0 / 2144.0);

    ASSERT_TRUE (allFinite (table));
    EXPECT_NEAR (HrirTableLayout::response (table, 0)[0], expectedHeight, 1.0e-6f);
    EXPECT_EQ (TableFixtures::copyResponse (table, 14, 18, 0), std::vector<float> (16, 0.0f));
    EXPECT_EQ (TableFixtures::copyResponse (table, 14, 18, 1), std::vector<float> (16, 0.0f));
}

TEST (DiffuseFieldDegenerateTables, TablesAtTheEdgesOfSinglePrecisionStayFinite)
{
    // Subnormal, small, the smallest subnormal and large heights.
    for (auto height : { 1.0e-40f, 1.0e-30f, std::numeric_limits<float>::denorm_min(), 1.0e30f })
    {
        auto table = TableFixtures::makeImpulseTable (37, 29, 16, height);
        // Half the height at sample 3 of one response, so the spectrum is not flat.
        HrirTableLayout::response (table, 5)[3] = 0.5f * height; // a little shape of its own

        table.equaliseDiffuseField (48000.0, 18, 14);

        EXPECT_TRUE (allFinite (table)) << "height " << height;
        expectEveryLastSampleZero (table);
    }
}

TEST (DiffuseFieldDegenerateTables, AQuietReferencePairNeverScalesTheTableBeyondSinglePrecision)
{
    struct Case { float referenceHeight, loudestSample; };

    // A factor beyond single precision itself, and one that only the loudest sample
    // would carry beyond it.
    for (auto c : { Case { 1.0e-39f, 1.0f }, Case { 1.0e-30f, 1.0e10f } })
    {
        auto table = TableFixtures::makeImpulseTable (37, 29, 16, 1.0f);
        HrirTableLayout::response (table, HrirTableLayout::responseIndex (table, 14, 18, 0))[0] = c.referenceHeight;
        HrirTableLayout::response (table, HrirTableLayout::responseIndex (table, 14, 18, 1))[0] = 0.0f;
        HrirTableLayout::response (table, 7)[0] = c.loudestSample;

        table.equaliseDiffuseField (48000.0, 18, 14);

        EXPECT_TRUE (allFinite (table)) << "reference " << c.referenceHeight;
    }
}
