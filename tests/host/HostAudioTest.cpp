#include "HostedPelna.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** The built module, driven the way a VST3 host does. */
    struct HostedPelnaPlayer
    {
        explicit HostedPelnaPlayer (double sampleRate)
            : instance (HostedPelna::load (sampleRate))
        {
        }

        void set (const juce::String& name, float value)
        {
            HostedPelna::findParameter (*instance, name)->setValueNotifyingHost (value);
        }

        /** Plays the same mono signal on both input channels, in host blocks of the given length. */
        juce::AudioBuffer<float> play (const std::vector<float>& signal, int hostBlock)
        {
            const auto length = (int) signal.size();
            juce::AudioBuffer<float> input (2, length);

            for (int channel = 0; channel < 2; ++channel)
                input.copyFrom (channel, 0, signal.data(), length);

            return HostedPelna::play (*instance, input, hostBlock);
        }

        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    std::vector<float> noise (int length)
    {
        const auto buffer = HostedPelna::noise (1, length);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
    }

    std::vector<float> sine (int length, double frequency, double sampleRate)
    {
        std::vector<float> signal ((size_t) length);
        for (int i = 0; i < length; ++i)
            signal[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        return signal;
    }

    /** How many samples the right ear runs ahead of the left: the lag that best lines
        the left channel up with a delayed copy of the right one. */
    int rightEarLead (const juce::AudioBuffer<float>& buffer, int from, int maximumLag)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        auto bestLag = 0;
        auto best = -std::numeric_limits<double>::max();

        for (int lag = -maximumLag; lag <= maximumLag; ++lag)
        {
            double sum = 0.0;
            for (int i = from; i < buffer.getNumSamples() - maximumLag; ++i)
                sum += (double) left[i] * right[i - lag];

            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }

        return bestLag;
    }

    struct Blocks { int prepared, host; };
}

/** Plays noise at x = 0 or 1 and checks that the source sits on that side: the near ear
    louder and ahead of the far one. */
static void expectOnItsSide (HostedPelnaPlayer& pelna, float x, int hostBlock, double sampleRate)
{
    const auto listen = (int) (0.05 * sampleRate);
    const auto maximumLag = (int) (0.0015 * sampleRate);

    pelna.set ("X", x);
    pelna.play (std::vector<float> (64, 0.0f), juce::jmin (64, hostBlock));  // lets the new direction land

    const auto output = pelna.play (noise (2 * maximumLag + listen), hostBlock);
    ASSERT_TRUE (HostedPelna::allFinite (output));

    const auto leftLevel = output.getRMSLevel (0, maximumLag, listen);
    const auto rightLevel = output.getRMSLevel (1, maximumLag, listen);
    const auto lead = rightEarLead (output, maximumLag, maximumLag);

    if (x > 0.5f)
    {
        EXPECT_GT (rightLevel, 2.0f * leftLevel);
        EXPECT_GT (lead, 0);
    }
    else
    {
        EXPECT_GT (leftLevel, 2.0f * rightLevel);
        EXPECT_LT (lead, 0);
    }
}

class HostedAudio : public ::testing::TestWithParam<double> {};

TEST_P (HostedAudio, PlacesAndDistancesTheSourceForEveryBlockSize)
{
    const auto sampleRate = GetParam();
    HostedPelnaPlayer pelna (sampleRate);
    ASSERT_NE (pelna.instance, nullptr);

    const auto settle = (int) (0.15 * sampleRate);   // longer than both distance ramps
    const auto listen = (int) (0.05 * sampleRate);
    const auto tone = sine (settle + listen, 200.0, sampleRate);

    for (const auto& input : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        pelna.instance->releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (pelna.instance->setBusesLayout (layout));

        for (const auto blocks : { Blocks { 512, 1 }, Blocks { 512, 64 }, Blocks { 512, 512 }, Blocks { 4096, 4096 } })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << input.getDescription() << " input, blocks of "
                                             << blocks.host << " under " << blocks.prepared);
            pelna.instance->prepareToPlay (sampleRate, blocks.prepared);
            ASSERT_EQ (pelna.instance->getTotalNumInputChannels(), input.size());
            pelna.set ("Y", 0.5f);
            pelna.set ("Distance", 0.0f);

            expectOnItsSide (pelna, 1.0f, blocks.host, sampleRate);
            expectOnItsSide (pelna, 0.0f, blocks.host, sampleRate);

            // Straight ahead, a low tone loses only the far gain: 1 / 10.8, about -20.7 dB.
            pelna.set ("X", 0.5f);
            const auto near = pelna.play (tone, blocks.host);
            pelna.set ("Distance", 1.0f);
            const auto far = pelna.play (tone, blocks.host);
            ASSERT_TRUE (HostedPelna::allFinite (near) && HostedPelna::allFinite (far));

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto drop = juce::Decibels::gainToDecibels (far.getRMSLevel (channel, settle, listen))
                                - juce::Decibels::gainToDecibels (near.getRMSLevel (channel, settle, listen));
                EXPECT_NEAR (drop, -20.67f, 0.2f);
            }
        }
    }

    pelna.instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (SampleRates, HostedAudio, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param); });

/** Bypassed, the input passes straight through: a mono input on both outputs, so that a
    centred source stays centred. Through the hosting, both the wrapper's "Bypass" parameter
    and a bypassed block reach the module's bypassed processing. */
TEST (HostedBypass, PassesTheInputToEveryOutputAtOnce)
{
    for (const auto& layout : HostedPelna::layouts)
    {
        const auto instance = HostedPelna::loadPrepared (layout, 44100.0, 512);
        ASSERT_NE (instance, nullptr);
        const auto input = HostedPelna::noise (layout.inputs, 2048);
        auto* bypass = HostedPelna::findParameter (*instance, "Bypass");
        ASSERT_NE (bypass, nullptr);

        for (const auto byParameter : { true, false })
        {
            SCOPED_TRACE (testing::Message() << layout.name << (byParameter ? ", by the parameter" : ", by bypassed blocks"));
            bypass->setValueNotifyingHost (byParameter ? 1.0f : 0.0f);
            const auto output = HostedPelna::play (*instance, input, 256, ! byParameter);

            ASSERT_EQ (output.getNumChannels(), layout.outputs);

            // Output channel c carries input channel c, or the only one.
            juce::AudioBuffer<float> expected (output.getNumChannels(), input.getNumSamples());

            for (int channel = 0; channel < expected.getNumChannels(); ++channel)
                expected.copyFrom (channel, 0, input, juce::jmin (channel, input.getNumChannels() - 1), 0, input.getNumSamples());

            EXPECT_TRUE (HostedPelna::identical (output, expected));
        }
    }
}
