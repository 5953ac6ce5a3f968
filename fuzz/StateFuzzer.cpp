// Feeds arbitrary bytes to the processor as a saved state, then saves the state and renders a
// block, as a host does after loading a project. Fails on a crash, a sanitizer report, a
// parameter outside 0 ... 1, a saved block that is not well formed or does not bring back the
// values it was saved from, or output that is not finite.

#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr double sampleRate = 44100.0;
    // Short blocks keep the sanitized convolution fast enough for the state paths to be explored.
    constexpr int blockSize = 64;

    struct Harness
    {
        Harness()
        {
            processor.prepareToPlay (sampleRate, blockSize);
        }

        PelnaAudioProcessor processor;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
    };

    Harness* harness = nullptr;

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "pelna_state_fuzzer: %s\n", what);
        std::abort();
    }

    std::vector<float> checkedValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
        {
            values.push_back (parameter->getValue());

            if (! (values.back() >= 0.0f && values.back() <= 1.0f))
                fail ("parameter outside 0 ... 1");
        }

        return values;
    }

    juce::MemoryBlock saveState (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        if (block.getSize() < 9
            || juce::ByteOrder::littleEndianInt (block.getData()) != 0x21324356
            || juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)) != block.getSize() - 9
            || block[block.getSize() - 1] != 0)
            fail ("saved block is not well formed");

        return block;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = harness->processor;

    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    const auto restored = checkedValues (processor);

    // Whatever was accepted, what the processor saves must bring back the same values.
    const auto saved = saveState (processor);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    if (checkedValues (processor) != restored)
        fail ("saved state does not restore the values it was saved from");

    auto& buffer = harness->buffer;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, std::sin ((float) (i + channel) * 0.05f) * 0.5f);

    processor.processBlock (buffer, harness->midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                fail ("output is not finite");

    return 0;
}
