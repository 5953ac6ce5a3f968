#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <random>

/** Test signals and comparisons shared by the processor's and the hosted module's tests. */
namespace TestBuffers
{
    /** Uniform noise in -peak ... peak, the same for the same seed. */
    inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, unsigned int seed, float peak = 1.0f)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (-peak, peak);
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, distribution (generator));

        return buffer;
    }

    /** True when both channels hold the same samples, bit for bit. */
    inline bool identical (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
    {
        return a.getNumSamples() == b.getNumSamples()
            && std::memcmp (a.getReadPointer (channelA), b.getReadPointer (channelB),
                            sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }
}
