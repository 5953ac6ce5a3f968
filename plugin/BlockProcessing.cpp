#include "PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
    // The rate a juce::dsp::StateVariableTPTFilter assumes until it is prepared.
    constexpr double fallbackSampleRate = 44100.0;
}

float PelnaAudioProcessor::xToAzimuth (float x) noexcept
{
    return (x + x - 1.0f) * 90.0f;
}

float PelnaAudioProcessor::yToElevation (float y) noexcept
{
    return (y + y - 1.0f) * 70.0f;
}

void PelnaAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    blockSize = juce::jmax (1, maximumBlockSize);

    // A rate of 0, below 0 or not finite is one no HRIR set serves, and the low-pass's
    // coefficients divide by the rate: the distance stage runs at the filter's own default
    // rate instead, so that the output stays finite.
    const auto usableRate = std::isfinite (sampleRate) && sampleRate > 0.0;
    engineReady = usableRate && engine.prepare (sampleRate, blockSize);
    monoBuffer.setSize (1, blockSize);
    resetDistanceStage (usableRate ? sampleRate : fallbackSampleRate);
}

void PelnaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Nothing has been sized or reset before the first prepare: a host that plays too
    // early gets its block back untouched.
    if (blockSize < 1)
        return;

    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();

    for (auto channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    // Every buffer was sized for blockSize samples, so longer host blocks are cut.
    for (int start = 0; start < numSamples; start += blockSize)
        renderBinaural (buffer, start, juce::jmin (numSamples - start, blockSize));
}

void PelnaAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // The framework clears every output channel the input does not feed, which would move a
    // centred mono source into the left ear.
    if (getTotalNumInputChannels() == 1)
    {
        for (int channel = 1; channel < getTotalNumOutputChannels(); ++channel)
            buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());

        return;
    }

    AudioProcessor::processBlockBypassed (buffer, midiMessages);
}

void PelnaAudioProcessor::silenceNonFinite (float* samples, int count) noexcept
{
    // A select rather than a branch, so that the loop vectorises; the comparison is false
    // for NaN as well as for both infinities.
    for (int i = 0; i < count; ++i)
    {
        const auto sample = samples[i];
        samples[i] = std::abs (sample) <= std::numeric_limits<float>::max() ? sample : 0.0f;
    }
}

void PelnaAudioProcessor::renderBinaural (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    // A non-finite sample is heard as silence. Let through, it would stay in the distance
    // stage's low-pass for good, where the convolution forgets it after one response length.
    if (engineReady && getTotalNumOutputChannels() >= 2)
    {
        // The whole mix is taken before the engine overwrites channels 0 and 1 in place.
        auto* mono = monoBuffer.getWritePointer (0);
        juce::FloatVectorOperations::copy (mono, buffer.getReadPointer (0, start), count);

        if (getTotalNumInputChannels() >= 2)
        {
            juce::FloatVectorOperations::add (mono, buffer.getReadPointer (1, start), count);
            juce::FloatVectorOperations::multiply (mono, 0.5f, count);
        }

        // Checked after the mix: the sum of two finite channels can overflow.
        silenceNonFinite (mono, count);

        const auto elevation = yToElevation (yValue->load());
        const auto azimuth = xToAzimuth (xValue->load());

        engine.process (mono, buffer.getWritePointer (0, start), buffer.getWritePointer (1, start),
                        count, azimuth, elevation);
    }
    else
    {
        for (int channel = 0; channel < juce::jmin (getTotalNumOutputChannels(), maxFilteredChannels); ++channel)
            silenceNonFinite (buffer.getWritePointer (channel, start), count);
    }

    applyDistance (buffer, start, count);
}
