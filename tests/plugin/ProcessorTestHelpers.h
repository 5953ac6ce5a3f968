#pragma once

#include "../common/TestBuffers.h"
#include "PelnaAudioProcessorTestAccess.h"

#include <map>

/** Small conveniences shared by the processor's tests and benchmarks. */
namespace ProcessorTestHelpers
{
    enum class Layout { stereoToStereo, monoToStereo, monoToMono };

    inline juce::AudioChannelSet inputSet (Layout layout)
    {
        return layout == Layout::stereoToStereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    }

    inline juce::AudioChannelSet outputSet (Layout layout)
    {
        return layout == Layout::monoToMono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }

    inline bool setLayout (PelnaAudioProcessor& processor, Layout layout)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (inputSet (layout));
        buses.outputBuses.add (outputSet (layout));
        return processor.setBusesLayout (buses);
    }

    /** Keeps the HRIR table of a rate alive for the rest of the run, so that the many
        processors a test prepares share one build instead of each making its own. */
    inline void holdTable (double sampleRate)
    {
        static std::map<int, std::shared_ptr<SpatialEngine::Table>> held;
        auto& table = held[juce::roundToInt (sampleRate)];

        if (table == nullptr)
            table = SpatialEngine::getTable (sampleRate);
    }

    /** Sets a parameter the way a host's automation does: through its normalised value. */
    inline void setParameter (PelnaAudioProcessor& processor, const juce::String& id, float value)
    {
        PelnaAudioProcessorTestAccess::parameters (processor).getParameter (id)->setValueNotifyingHost (value);
    }

    inline void process (PelnaAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& source)
    {
        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (source);
        return copy;
    }

    /** What the processor makes of a block, the block itself left as it was. */
    inline juce::AudioBuffer<float> processedCopy (PelnaAudioProcessor& processor, const juce::AudioBuffer<float>& input)
    {
        auto buffer = copyOf (input);
        process (processor, buffer);
        return buffer;
    }

    /** Uniform noise in -1 ... 1 by default, the same for the same seed. */
    using TestBuffers::noise;

    /** True when both channels hold the same samples, bit for bit. */
    using TestBuffers::identical;
}
