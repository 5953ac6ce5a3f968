#include "PluginProcessor.h"

#include <cmath>

namespace
{
    constexpr double gainRampSeconds = 0.06;
    constexpr double cutoffRampSeconds = 0.12;
    constexpr int cutoffRefreshInterval = 32;

    // The TPT low-pass turns unstable once its cutoff reaches half the sample rate, and
    // the cutoff law starts at 18 kHz, which rates of 36 kHz and below cannot carry.
    // 0.45 of the rate keeps the filter's coefficients well conditioned (tan stays
    // below 6.4) while costing at most a quarter of a decibel up to 0.4 of the rate.
    // From 40 kHz up the law never reaches the limit, so the usual rates are untouched.
    constexpr double maximumCutoffRatio = 0.45;
}

float PelnaAudioProcessor::distanceToGain (float distance) noexcept
{
    return 1.0f / (distance * 1.4f * 7.0f + 1.0f);
}

float PelnaAudioProcessor::distanceToCutoff (float distance) noexcept
{
    return std::pow (0.05f, distance) * 18000.0f;
}

float PelnaAudioProcessor::readDistance() const noexcept
{
    // The framework clamps an infinite normalised value into range but passes NaN on,
    // which would make the gain and the cutoff NaN.
    const auto distance = distanceValue->load();
    return std::isfinite (distance) ? distance : 0.0f;
}

void PelnaAudioProcessor::resetDistanceStage (double sampleRate)
{
    const auto distance = readDistance();

    gainSmoother.reset (sampleRate, gainRampSeconds);
    gainSmoother.setCurrentAndTargetValue (distanceToGain (distance));

    cutoffSmoother.reset (sampleRate, cutoffRampSeconds);
    cutoffSmoother.setCurrentAndTargetValue (distanceToCutoff (distance));

    lowpassCutoffLimit = (float) (sampleRate * maximumCutoffRatio);

    lowpassFilter.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, blockSize), (juce::uint32) maxFilteredChannels });
    lowpassFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    lowpassFilter.setCutoffFrequency (juce::jmin (cutoffSmoother.getCurrentValue(), lowpassCutoffLimit));
    lowpassFilter.reset();
}

void PelnaAudioProcessor::applyDistance (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    const auto distance = readDistance();

    // An unchanged distance gives a bit-identical target, which SmoothedValue ignores,
    // so a ramp in progress runs on instead of restarting.
    gainSmoother.setTargetValue (distanceToGain (distance));
    cutoffSmoother.setTargetValue (distanceToCutoff (distance));

    const auto numChannels = juce::jmin (getTotalNumOutputChannels(), maxFilteredChannels);

    // The cutoff costs a tangent to change, so it moves in steps of a few samples, each
    // step taking the value the ramp reaches at its last sample.
    for (int offset = 0; offset < count; offset += cutoffRefreshInterval)
    {
        const auto length = juce::jmin (cutoffRefreshInterval, count - offset);
        const auto cutoff = cutoffSmoother.skip (length);
        lowpassFilter.setCutoffFrequency (juce::jmin (cutoff, lowpassCutoffLimit));

        if (numChannels == 2)
        {
            // The two channels' recursions are independent: run side by side, each one
            // fills the other's latency, and every sample comes out as it would alone.
            auto* left = buffer.getWritePointer (0, start + offset);
            auto* right = buffer.getWritePointer (1, start + offset);

            for (int i = 0; i < length; ++i)
            {
                left[i] = lowpassFilter.processSample (0, left[i]);
                right[i] = lowpassFilter.processSample (1, right[i]);
            }
        }
        else if (numChannels == 1)
        {
            auto* samples = buffer.getWritePointer (0, start + offset);

            for (int i = 0; i < length; ++i)
                samples[i] = lowpassFilter.processSample (0, samples[i]);
        }

        // The filter's state can still overflow: a finite sample near the largest float does
        // it, and so does a rendered sample that overflowed. Once the state is not finite no
        // output after it is, and a non-finite output leaves a non-finite state, so the step's
        // last sample tells. (A state that overflows on exactly that sample makes every output
        // of the next step NaN, and that step catches it.) Only output that is lost already
        // is touched, and the filter starts again from rest.
        auto stateLost = false;

        for (int channel = 0; channel < numChannels; ++channel)
            stateLost = stateLost || ! std::isfinite (buffer.getReadPointer (channel, start + offset)[length - 1]);

        if (stateLost)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                silenceNonFinite (buffer.getWritePointer (channel, start + offset), length);

            lowpassFilter.reset();
        }
    }

    if (gainSmoother.isSmoothing())
    {
        auto* gains = monoBuffer.getWritePointer (0);

        for (int i = 0; i < count; ++i)
            gains[i] = gainSmoother.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, start), gains, count);
    }
    else
    {
        const auto gain = gainSmoother.getTargetValue();

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.applyGain (channel, start, count, gain);
    }
}
