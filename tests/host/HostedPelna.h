#pragma once

#include "../common/TestBuffers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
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

    /** Prepares the instance from scratch: the hosting passes a prepare on to the module only
        when the rate or block size changed or the instance was released first. */
    inline void restart (juce::AudioProcessor& instance, double sampleRate, int maximumBlockSize)
    {
        instance.releaseResources();
        instance.prepareToPlay (sampleRate, maximumBlockSize);
    }

    /** An instance with the given main buses, prepared. Null when the module refuses the layout. */
    inline std::unique_ptr<juce::AudioPluginInstance> loadPrepared (const Layout& layout, double sampleRate, int maximumBlockSize)
    {
        auto instance = load (sampleRate, maximumBlockSize);

        if (instance == nullptr || ! setLayout (*instance, layout))
            return nullptr;

        restart (*instance, sampleRate, maximumBlockSize);
        return instance;
    }

    /** Plays the input channels through the instance in host blocks of the given length, as
        bypassed blocks if asked, and returns every channel of the host's buffer afterwards. */
    inline juce::AudioBuffer<float> play (juce::AudioProcessor& instance, const juce::AudioBuffer<float>& input,
                                          int hostBlock, bool bypassed = false)
    {
        const auto numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        const auto length = input.getNumSamples();
        juce::AudioBuffer<float> output (numChannels, length);
        juce::AudioBuffer<float> block (numChannels, hostBlock);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += hostBlock)
        {
            const auto count = juce::jmin (hostBlock, length - start);
            block.setSize (numChannels, count, false, false, true);
            block.clear();

            for (int channel = 0; channel < juce::jmin (numChannels, input.getNumChannels()); ++channel)
                block.copyFrom (channel, 0, input, channel, start, count);

            if (bypassed)
                instance.processBlockBypassed (block, midi);
            else
                instance.processBlock (block, midi);

            for (int channel = 0; channel < numChannels; ++channel)
                output.copyFrom (channel, start, block, channel, 0, count);
        }

        return output;
    }

    /** Uniform noise in -0.5 ... 0.5, the same for the same seed. */
    inline juce::AudioBuffer<float> noise (int numChannels, int length, unsigned int seed = 42)
    {
        return TestBuffers::noise (numChannels, length, seed, 0.5f);
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }

    /** True when both buffers hold the same channels of the same samples, bit for bit. */
    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (! TestBuffers::identical (a, channel, b, channel))
                return false;

        return true;
    }

    /** The module's own state block inside the wrapper's state, as text: the wrapper stores
        it base64-encoded in its IComponent element, ahead of a trailer of its own. */
    inline juce::String ownStateText (juce::AudioProcessor& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        const auto chunk = componentState (state);

        if (chunk.getSize() < 9)
            return {};

        const auto* bytes = static_cast<const char*> (chunk.getData());
        const auto length = juce::jmin ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 8);
        return juce::String::fromUTF8 (bytes + 8, (int) length);
    }
}
