// The diffuse-field equaliser relies on these properties of JUCE's real-only transforms;
// they are pinned here so that a different FFT engine (FFTW, IPP, a newer JUCE) that
// breaks one of them shows up as a failing test rather than as a quietly wrong table.

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    std::vector<float> randomSignal (int size, juce::int64 seed)
    {
        juce::Random random (seed);
        std::vector<float> signal ((size_t) size);

        for (auto& s : signal)
            s = random.nextFloat() * 2.0f - 1.0f;

        return signal;
    }

    std::complex<double> directDft (const std::vector<float>& x, int bin)
    {
        const auto size = (int) x.size();
        std::complex<double> sum;

        for (int n = 0; n < size; ++n)
            sum += (double) x[(size_t) n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * bin * n / size);

        return sum;
    }
}

class RealFftConventions : public ::testing::TestWithParam<int>
{
protected:
    const int order = GetParam();
    const int size = 1 << order;
    const juce::dsp::FFT fft { order };
    const std::vector<float> signal = randomSignal (size, 3);

    /** A 2N-float transform buffer with the signal in its first N floats. */
    std::vector<float> bufferHoldingSignal (float fillOfUpperHalf) const
    {
        std::vector<float> buffer (2 * (size_t) size, fillOfUpperHalf);
        std::copy (signal.begin(), signal.end(), buffer.begin());
        return buffer;
    }
};

TEST_P (RealFftConventions, ForwardReadsNRealsAndWritesUnscaledInterleavedBins)
{
    // Whatever lies in the upper half of the buffer must not enter the transform.
    auto buffer = bufferHoldingSignal (99.0f);

    fft.performRealOnlyForwardTransform (buffer.data(), true);

    for (int k = 0; k <= size / 2; ++k)
    {
        const auto expected = directDft (signal, k);
        EXPECT_NEAR (buffer[2 * (size_t) k], expected.real(), 1.0e-4) << "bin " << k;
        EXPECT_NEAR (buffer[2 * (size_t) k + 1], expected.imag(), 1.0e-4) << "bin " << k;
    }
}

TEST_P (RealFftConventions, InverseReadsBinsUpToHalfTheSizeAndScalesByOneOverN)
{
    auto buffer = bufferHoldingSignal (0.0f);
    fft.performRealOnlyForwardTransform (buffer.data(), true);

    // Bins above N / 2 are implied by symmetry: what the buffer holds there is ignored.
    std::fill (buffer.begin() + size + 2, buffer.end(), -7.0f);

    fft.performRealOnlyInverseTransform (buffer.data());

    for (int n = 0; n < size; ++n)
        EXPECT_NEAR (buffer[(size_t) n], signal[(size_t) n], 1.0e-6f * (float) order) << "sample " << n;

    // A DC bin of N comes back as all ones: the 1/N is the transform's own.
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    buffer[0] = (float) size;
    fft.performRealOnlyInverseTransform (buffer.data());

    for (int n = 0; n < size; ++n)
        EXPECT_FLOAT_EQ (buffer[(size_t) n], 1.0f) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Orders, RealFftConventions, ::testing::Values (2, 5, 10));
