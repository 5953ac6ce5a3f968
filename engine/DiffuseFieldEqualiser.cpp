#include "SpatialEngine.h"
#include "DiffuseFieldEqualiser.h"
#include "HrirTableLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double lowBandEdgeHz = 150.0;
    constexpr double highBandEdgeHz = 16000.0;

    // The curve may boost or cut by at most 18 dB (a factor of 10^0.9) around its mean.
    const double logGainLimit = std::log (10.0) * 0.9;

    // e^x overflows single precision just above x = 88.7 and leaves the normal range just
    // below -87.3; a curve whose level comes near either is recentred (see below).
    constexpr double largestSafeLogGain = 80.0;

    /** The bin nearest a ratio, halves away from zero, kept within 0 ... highestBin
        (a rate that is zero, negative or not a number gives no usable ratio). */
    int nearestBin (double ratio, int highestBin) noexcept
    {
        if (! (ratio > 0.0))
            return 0;

        if (ratio >= (double) highestBin)
            return highestBin;

        return (int) std::round (ratio);
    }

    /** Puts a response, padded with zeros to the transform size, where the forward transform
        reads it. The transform reads only the first transformSize floats, so the rest of the
        buffer, which the previous transform left dirty, need not be cleared for each response. */
    void loadPaddedResponse (std::vector<float>& buffer, const float* response, int length,
                             int transformSize) noexcept
    {
        std::copy (response, response + length, buffer.begin());
        std::fill (buffer.begin() + length, buffer.begin() + transformSize, 0.0f);
    }

    /** The factor that gives the reference pair an energy of 1 per ear, or 1 when there is
        no such factor: a silent (or non-finite) pair, or one so quiet that the factor would
        push some sample of the table beyond single precision. */
    float normalisationFactor (double referenceEnergy, float tablePeak) noexcept
    {
        if (! (referenceEnergy > 0.0) || ! std::isfinite (referenceEnergy))
            return 1.0f;

        const auto factor = 1.0 / std::sqrt (0.5 * referenceEnergy);
        const auto headroom = 0.5 * (double) std::numeric_limits<float>::max();

        if (factor > headroom || (double) tablePeak * factor > headroom)
            return 1.0f;

        return (float) factor;
    }
}

//==============================================================================
DiffuseField::Band DiffuseField::Band::forResponses (int irLength, double sampleRate)
{
    Band band;
    band.order = (int) std::ceil (std::log2 ((double) std::max (irLength, 1) * 4.0));
    band.size = 1 << band.order;
    band.highestBin = band.size / 2;

    const auto binWidth = sampleRate / (double) band.size;
    band.lowBin = std::min (std::max (1, nearestBin (lowBandEdgeHz / binWidth, band.highestBin)), band.highestBin);
    band.highBin = std::max (band.lowBin, nearestBin (highBandEdgeHz / binWidth, band.highestBin));
    return band;
}

std::pair<int, int> DiffuseField::Band::windowAround (int centreBin) const noexcept
{
    static const double down = std::pow (2.0, -1.0 / 12.0);
    static const double up = std::pow (2.0, 1.0 / 12.0);

    return { std::max (1, (int) std::floor ((double) centreBin * down)),
             std::min ((int) std::ceil (up * (double) centreBin), highestBin) };
}

void DiffuseField::computeLogGain (const std::vector<double>& powerSum, int numResponses,
                                   const Band& band, std::vector<double>& logGain)
{
    for (int bin = 0; bin <= band.highestBin; ++bin)
    {
        const auto centre = juce::jlimit (band.lowBin, band.highBin, bin);
        const auto [first, last] = band.windowAround (centre);

        auto windowPower = 0.0;

        for (int k = first; k <= last; ++k)
            windowPower += powerSum[(size_t) k];

        const auto meanPower = windowPower / (double) (last - first + 1) / (double) numResponses;

        logGain[(size_t) bin] = meanPower > 0.0 && std::isfinite (meanPower)
                                    ? std::log (meanPower) * -0.5
                                    : std::numeric_limits<double>::quiet_NaN();
    }
}

void DiffuseField::limitAroundBandMean (std::vector<double>& logGain, const Band& band)
{
    auto sum = 0.0;
    auto count = 0;

    for (int bin = band.lowBin; bin <= band.highBin; ++bin)
    {
        if (std::isfinite (logGain[(size_t) bin]))
        {
            sum += logGain[(size_t) bin];
            ++count;
        }
    }

    // With nothing measured in the band the filter stays flat.
    const auto mean = count > 0 ? sum / (double) count : 0.0;

    // Only the curve's shape matters to the result: the table is normalised afterwards.
    // A table so quiet (or loud) that its correction would overflow single precision
    // therefore gets the same shape around 0 dB instead.
    const auto offset = std::abs (mean) + logGainLimit > largestSafeLogGain ? mean : 0.0;

    for (auto& value : logGain)
    {
        if (! std::isfinite (value))
            value = mean;
        else if (value < mean - logGainLimit)
            value = mean - logGainLimit;
        else if (value > logGainLimit + mean)
            value = logGainLimit + mean;

        value -= offset;
    }
}

void DiffuseField::computeMinimumPhaseFilter (const std::vector<double>& logGain, const juce::dsp::FFT& fft,
                                              std::vector<float>& transformBuffer,
                                              std::vector<std::complex<float>>& filter)
{
    const auto highestBin = (int) logGain.size() - 1;
    auto* buffer = transformBuffer.data();

    // The real cepstrum of the curve: a zero-phase spectrum taken back to time.
    std::fill (transformBuffer.begin(), transformBuffer.end(), 0.0f);

    for (int k = 0; k <= highestBin; ++k)
        buffer[2 * k] = (float) logGain[(size_t) k];

    fft.performRealOnlyInverseTransform (buffer);

    // Folding the anti-causal half onto the causal half keeps the log magnitude and
    // turns the phase into that of the minimum-phase filter.
    for (int n = 1; n < highestBin; ++n)
        buffer[n] = buffer[n] + buffer[n];

    std::fill (transformBuffer.begin() + highestBin + 1, transformBuffer.end(), 0.0f);

    fft.performRealOnlyForwardTransform (buffer, true);

    for (int k = 0; k <= highestBin; ++k)
    {
        const auto magnitude = std::exp (buffer[2 * k]);
        const auto phase = buffer[2 * k + 1];
        filter[(size_t) k] = { magnitude * std::cos (phase), magnitude * std::sin (phase) };
    }
}

//==============================================================================
void SpatialEngine::Table::equaliseDiffuseField (double sampleRate, int refAzimuthIndex, int refElevationIndex)
{
    if (! HrirTableLayout::isWellFormed (*this))
    {
        jassertfalse;
        return;
    }

    jassert (juce::isPositiveAndBelow (refAzimuthIndex, numAzimuths)
             && juce::isPositiveAndBelow (refElevationIndex, numElevations));

    const auto length = irLength;
    const auto numResponses = HrirTableLayout::numResponses (*this);
    const auto band = DiffuseField::Band::forResponses (length, sampleRate);
    const auto numBins = (size_t) band.highestBin + 1;

    // Everything is obtained up front, so running out of memory leaves the table as it was.
    juce::dsp::FFT fft (band.order);
    std::vector<float> transformBuffer (2 * (size_t) band.size);
    std::vector<double> powerSum (numBins);
    std::vector<double> logGain (numBins);
    std::vector<std::complex<float>> filter (numBins);
    auto* buffer = transformBuffer.data();

    for (int r = 0; r < numResponses; ++r)
    {
        loadPaddedResponse (transformBuffer, HrirTableLayout::response (*this, r), length, band.size);
        fft.performRealOnlyForwardTransform (buffer, true);

        for (size_t k = 0; k < numBins; ++k)
        {
            const auto re = (double) buffer[2 * k];
            const auto im = (double) buffer[2 * k + 1];
            powerSum[k] = (re * re + im * im) + powerSum[k];
        }
    }

    DiffuseField::computeLogGain (powerSum, numResponses, band, logGain);
    DiffuseField::limitAroundBandMean (logGain, band);
    DiffuseField::computeMinimumPhaseFilter (logGain, fft, transformBuffer, filter);

    for (int r = 0; r < numResponses; ++r)
    {
        auto* response = HrirTableLayout::response (*this, r);

        loadPaddedResponse (transformBuffer, response, length, band.size);
        fft.performRealOnlyForwardTransform (buffer, true);

        for (size_t k = 0; k < numBins; ++k)
        {
            const auto re = buffer[2 * k];
            const auto im = buffer[2 * k + 1];
            const auto filterRe = filter[k].real();
            const auto filterIm = filter[k].imag();
            buffer[2 * k]     = re * filterRe - im * filterIm;
            buffer[2 * k + 1] = re * filterIm + im * filterRe;
        }

        fft.performRealOnlyInverseTransform (buffer);
        std::copy (buffer, buffer + length, response);
        SpatialEngine::fadeOutTail (response, length);
    }

    const auto referenceEntry = refElevationIndex * numAzimuths + refAzimuthIndex;
    const auto* referencePair = HrirTableLayout::response (*this, 2 * referenceEntry);
    auto referenceEnergy = 0.0;

    for (int n = 0; n < 2 * length; ++n)
        referenceEnergy += (double) referencePair[n] * (double) referencePair[n];

    const auto range = juce::FloatVectorOperations::findMinAndMax (data.data(), (int) data.size());
    const auto peak = std::max (-range.getStart(), range.getEnd());
    const auto factor = normalisationFactor (referenceEnergy, peak);

    if (factor != 1.0f)
        juce::FloatVectorOperations::multiply (data.data(), factor, (int) data.size());
}
