#include "HostedPelna.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int preparedBlock = 512;

    using HostedPelna::layouts;

    const auto notANumber = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared (const HostedPelna::Layout& layout)
    {
        return HostedPelna::loadPrepared (layout, sampleRate, preparedBlock);
    }

    /** The worst difference between two renders from a sample on. */
    float worstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
    {
        auto worst = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = from; i < a.getNumSamples(); ++i)
            {
                // Written so that a NaN difference counts as the worst.
                const auto difference = std::abs (a.getSample (channel, i) - b.getSample (channel, i));

                if (! (difference <= worst))
                    worst = difference;
            }

        return worst;
    }
}

/** A glitch in the input is played, then the same input with 0 in its place, each from a
    fresh start; the output must stay finite and match the second render. */
TEST (HostedGlitches, LeaveNoLastingMarkInAnyLayoutOrBlockSize)
{
    // The renderer forgets a sample after one response length: 6 ms, as the embedded set's
    // responses (512 taps at 44.1 kHz) are longer. The distance stage then needs at most one
    // cutoff step of 32 samples to notice a lost filter state and start again from rest.
    const auto irLength = juce::jmin (juce::roundToInt (sampleRate * 0.006), 512);
    const auto recovered = irLength + 32;

    // From there the renderer's output is the clean render's, bit for bit, and the filter's
    // state differs from the undisturbed one's by at most the largest float. At distance 0
    // (18 kHz at 44.1 kHz) the low-pass's poles lie 0.67 from the origin, so that difference
    // falls below 1e-6 within 252 samples; what is left is rounding, a few units in the last
    // place of outputs near 1.
    constexpr int settle = 256;
    constexpr float tolerance = 1.0e-6f;

    struct Glitch
    {
        const char* name;
        float value;
        int length;
        // A stereo input is rendered from the half sum, which is silenced as a whole when it is
        // not finite. Non-finite samples go on every channel, so that the input with 0 in their
        // place renders exactly alike; 3e38 goes on one channel, so that its half sum (finite)
        // reaches the renderer and overflows there.
        bool everyChannel;
    };

    const Glitch glitches[] = { { "one NaN", notANumber, 1, true },
                                { "ten +inf", infinity, 10, true },
                                { "one 3e38", 3.0e38f, 1, false } };

    constexpr int length = 2048;
    constexpr int glitchAt = 700;  // inside a host block and a cutoff step, at every size below

    for (const auto& layout : layouts)
    {
        const auto instance = loadPrepared (layout);
        ASSERT_NE (instance, nullptr);
        const auto clean = HostedPelna::noise (instance->getTotalNumInputChannels(), length);

        for (const auto& glitch : glitches)
        {
            auto glitched = clean, silenced = clean;

            for (int channel = 0; channel < (glitch.everyChannel ? clean.getNumChannels() : 1); ++channel)
                for (int i = glitchAt; i < glitchAt + glitch.length; ++i)
                {
                    glitched.setSample (channel, i, glitch.value);
                    silenced.setSample (channel, i, 0.0f);
                }

            for (const auto hostBlock : { 1, 64, 512 })
            {
                SCOPED_TRACE (testing::Message() << layout.name << ", " << glitch.name << ", blocks of " << hostBlock);

                HostedPelna::restart (*instance, sampleRate, preparedBlock);
                const auto output = HostedPelna::play (*instance, glitched, hostBlock);
                HostedPelna::restart (*instance, sampleRate, preparedBlock);
                const auto expected = HostedPelna::play (*instance, silenced, hostBlock);

                EXPECT_TRUE (HostedPelna::allFinite (output));

                if (std::isfinite (glitch.value))
                    EXPECT_LT (worstDifference (output, expected, glitchAt + recovered + settle), tolerance);
                else
                    EXPECT_TRUE (HostedPelna::identical (output, expected));
            }
        }
    }
}

/** A host can write any normalised value. The framework clamps an infinite one into range
    and passes NaN on; NaN must act, and be saved, as the parameter's default. */
TEST (HostedNonFiniteParameters, RenderAndSaveAsTheValueTheyStandFor)
{
    struct Case
    {
        const char* name;
        float value, standsFor;
    };

    const Case cases[] = { { "Distance", notANumber, 0.0f }, { "Distance", infinity, 1.0f }, { "Distance", -infinity, 0.0f },
                           { "X", notANumber, 0.5f }, { "Y", notANumber, 0.5f } };

    const auto& stereo = layouts[1];
    const auto input = HostedPelna::noise (2, 8192);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " " << c.value);
        const auto subject = loadPrepared (stereo);
        const auto reference = loadPrepared (stereo);
        ASSERT_NE (subject, nullptr);
        ASSERT_NE (reference, nullptr);

        HostedPelna::findParameter (*subject, c.name)->setValueNotifyingHost (c.value);
        HostedPelna::findParameter (*reference, c.name)->setValueNotifyingHost (c.standsFor);

        // The hosting hands the value over with the next block; the render after a restart
        // then also starts from it.
        EXPECT_TRUE (HostedPelna::allFinite (HostedPelna::play (*subject, input, preparedBlock)));
        HostedPelna::play (*reference, input, preparedBlock);
        HostedPelna::restart (*subject, sampleRate, preparedBlock);
        HostedPelna::restart (*reference, sampleRate, preparedBlock);

        const auto output = HostedPelna::play (*subject, input, preparedBlock);
        EXPECT_TRUE (HostedPelna::allFinite (output));
        EXPECT_TRUE (HostedPelna::identical (output, HostedPelna::play (*reference, input, preparedBlock)));

        const auto saved = HostedPelna::ownStateText (*subject);
        EXPECT_FALSE (saved.containsIgnoreCase ("nan") || saved.containsIgnoreCase ("inf")) << saved;
        EXPECT_EQ (saved, HostedPelna::ownStateText (*reference));

        juce::MemoryBlock state;
        subject->getStateInformation (state);
        const auto restored = HostedPelna::load();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (HostedPelna::findParameter (*restored, c.name)->getValue(), c.standsFor, 1.0e-6f);
    }
}

/** No HRIR set serves a rate of 0, below 0 or NaN; what is left must still play: stereo
    through the distance stage alone, a mono input on the left output only. */
TEST (HostedUnusableRates, StillGiveFiniteAudio)
{
    const auto input = HostedPelna::noise (2, 8192);
    const auto inputLevel = input.getRMSLevel (0, 0, input.getNumSamples());

    for (const auto rate : { 0.0, -48000.0, (double) notANumber })
    {
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << layout.name);
            const auto instance = loadPrepared (layout);
            ASSERT_NE (instance, nullptr);
            HostedPelna::restart (*instance, rate, preparedBlock);

            const auto output = HostedPelna::play (*instance, input, preparedBlock);
            ASSERT_TRUE (HostedPelna::allFinite (output));

            for (int channel = 0; channel < output.getNumChannels(); ++channel)
            {
                const auto level = output.getRMSLevel (channel, 0, output.getNumSamples());
                const auto sounds = channel < layout.inputs;
                EXPECT_EQ (level > 0.5f * inputLevel, sounds) << "channel " << channel << " at " << level;
            }
        }
    }
}
