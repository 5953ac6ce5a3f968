#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The built Pelna.vst3, loaded through JUCE's VST3 hosting as a DAW would load it. */
namespace HostedPelna
{
    inline juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, PELNA_VST3_BUNDLE);
        return types.size() == 1 ? *types[0] : juce::PluginDescription();
    }

    inline std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
    }

    /** Hosted parameter IDs are numeric hashes of ours, so parameters are found by name. */
    inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instance, const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }
}
