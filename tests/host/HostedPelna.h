#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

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

    /** A bus layout the module accepts, named for the tests' output. */
    struct Layout
    {
        int inputs, outputs;
        const char* name;
    };

    inline const Layout layouts[] = { { 1, 2, "MonoToStereo" }, { 2, 2, "StereoToStereo" }, { 1, 1, "MonoToMono" } };

    inline void PrintTo (const Layout& layout, std::ostream* stream)  { *stream << layout.name; }

    inline bool setLayout (juce::AudioProcessor& instance, const Layout& layout)
    {
        const auto channelSet = [] (int channels)
        {
            return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        };

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (channelSet (layout.inputs));
        buses.outputBuses.add (channelSet (layout.outputs));
        return instance.setBusesLayout (buses);
    }

    /** The component's own state inside the state a host stores: the wrapper writes an XML
        document whose "IComponent" element holds it in base 64. */
    inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;

        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (const auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());

        return component;
    }

    /** The host's state with the component's state inside it replaced. */
    inline juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
    {
        juce::MemoryBlock result;

        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        {
            if (auto* element = xml->getChildByName ("IComponent"))
            {
                element->deleteAllTextElements();
                element->addTextElement (component.toBase64Encoding());
                juce::AudioProcessor::copyXmlToBinary (*xml, result);
            }
        }

        return result;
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
