#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <utility>
#include <vector>

/** The stages of SpatialEngine::Table::equaliseDiffuseField, kept apart so that each
    can be checked on its own. Internal to the engine. */
namespace DiffuseField
{
    /** Transform size and equalised band for responses of one length at one rate. */
    struct Band
    {
        int order = 0;        ///< log2 of the transform size
        int size = 0;         ///< N, the smallest power of two not below 4 * irLength
        int highestBin = 0;   ///< K = N / 2, the bin at half the sample rate
        int lowBin = 0;       ///< the bin nearest 150 Hz, at least 1
        int highBin = 0;      ///< the bin nearest 16 kHz, at most K

        static Band forResponses (int irLength, double sampleRate);

        /** First and last bin of the +-1/12 octave window around a centre bin,
            kept within 1 ... K. */
        std::pair<int, int> windowAround (int centreBin) const noexcept;
    };

    /** For each bin 0 ... K: minus half the natural log of the mean power, per response,
        in the +-1/12 octave window around the bin (bins outside the band take the value
        of the nearer band edge). A window with no power (or no finite power) gets NaN:
        it carries no measure of the colouring. */
    void computeLogGain (const std::vector<double>& powerSum, int numResponses,
                         const Band& band, std::vector<double>& logGain);

    /** Limits the curve to +-18 dB around its mean over the band; bins without a measure
        take that mean. Afterwards every value is finite and small enough for a single
        precision exponential. */
    void limitAroundBandMean (std::vector<double>& logGain, const Band& band);

    /** Builds the minimum-phase spectrum (bins 0 ... K) whose log magnitude is the
        curve, by the folded real cepstrum. transformBuffer holds 2 * N floats. */
    void computeMinimumPhaseFilter (const std::vector<double>& logGain, const juce::dsp::FFT& fft,
                                    std::vector<float>& transformBuffer,
                                    std::vector<std::complex<float>>& filter);
}
