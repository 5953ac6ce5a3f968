#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ProcessorTestHelpers;
using Access = PelnaAudioProcessorTestAccess;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int gainRamp = 2880;    // 0.06 s at 48 kHz
    constexpr int cutoffRamp = 5760;  // 0.12 s at 48 kHz

    /** A mono-to-mono processor: the engine never acts, so the output is the distance stage's. */
    struct MonoStage
    {
        MonoStage (double sampleRate, int maximumBlockSize, float distance = 0.0f)
        {
            setLayout (processor, Layout::monoToMono);
            setParameter (processor, "distance", distance);
            holdTable (sampleRate);
            processor.prepareToPlay (sampleRate, maximumBlockSize);
        }

        /** Runs zeros through the stage, in host blocks of the given length. */
        void run (int numSamples, int hostBlock)
        {
            for (int done = 0; done < numSamples; done += hostBlock)
            {
                juce::AudioBuffer<float> block (1, juce::jmin (hostBlock, numSamples - done));
                block.clear();
                process (processor, block);
            }
        }

        float gain() const   { return Access::gainSmoother (processor).getCurrentValue(); }
        float cutoff() const { return Access::lowpassFilter (processor).getCutoffFrequency(); }

        PelnaAudioProcessor processor;
    };
}

TEST (DistanceLaws, GiveTheirSampleValues)
{
    struct Case { float distance, gain, cutoff; };

    for (const auto& c : { Case { 0.0f,  1.0f,       18000.0f },
                           Case { 0.1f,  0.50505f,   std::nanf ("") },
                           Case { 0.25f, 0.28986f,   8511.7f },
                           Case { 0.5f,  0.16949f,   4024.9f },
                           Case { 0.75f, std::nanf (""), 1903.3f },
                           Case { 1.0f,  0.0925926f, 900.0f } })
    {
        SCOPED_TRACE (c.distance);

        if (! std::isnan (c.gain))
        {
            EXPECT_NEAR (PelnaAudioProcessor::distanceToGain (c.distance), c.gain, 5.0e-6f);
        }

        if (! std::isnan (c.cutoff))
        {
            EXPECT_NEAR (PelnaAudioProcessor::distanceToCutoff (c.distance), c.cutoff, 0.05f);
        }
    }

    // The ends are exact, and the gain is evaluated in the stated single-precision order.
    EXPECT_EQ (PelnaAudioProcessor::distanceToGain (0.0f), 1.0f);
    EXPECT_EQ (PelnaAudioProcessor::distanceToCutoff (0.0f), 18000.0f);
    EXPECT_EQ (PelnaAudioProcessor::distanceToCutoff (1.0f), 900.0f);
    const volatile float d = 0.3f;
    EXPECT_EQ (PelnaAudioProcessor::distanceToGain (d), 1.0f / (d * 1.4f * 7.0f + 1.0f));
    EXPECT_NEAR (juce::Decibels::gainToDecibels (PelnaAudioProcessor::distanceToGain (1.0f)), -20.67f, 0.005f);
}

TEST (DistanceStage, PrepareStartsSteadyAtTheCurrentDistance)
{
    MonoStage stage (rate, 512, 0.5f);
    const auto& gain = Access::gainSmoother (stage.processor);
    const auto& cutoff = Access::cutoffSmoother (stage.processor);

    EXPECT_FALSE (gain.isSmoothing());
    EXPECT_FALSE (cutoff.isSmoothing());
    EXPECT_NEAR (gain.getCurrentValue(), 0.16949f, 5.0e-6f);
    EXPECT_NEAR (cutoff.getCurrentValue(), 4024.9f, 0.05f);
    EXPECT_EQ (stage.cutoff(), cutoff.getCurrentValue());

    // A second prepare drops a ramp in progress and lands on the distance of that moment.
    setParameter (stage.processor, "distance", 1.0f);
    stage.run (100, 100);
    ASSERT_TRUE (gain.isSmoothing());
    stage.processor.prepareToPlay (rate, 512);
    EXPECT_FALSE (gain.isSmoothing());
    EXPECT_FALSE (cutoff.isSmoothing());
    EXPECT_EQ (gain.getCurrentValue(), PelnaAudioProcessor::distanceToGain (1.0f));
    EXPECT_EQ (stage.cutoff(), 900.0f);
}

TEST (DistanceStage, RampsFromNearToFarOverTheirLengths)
{
    MonoStage stage (rate, 32);
    setParameter (stage.processor, "distance", 1.0f);
    const auto farGain = PelnaAudioProcessor::distanceToGain (1.0f);
    const auto& gains = Access::monoBuffer (stage.processor);

    // The first sub-block already filters with the cutoff reached at its own last sample.
    stage.run (32, 32);
    EXPECT_NEAR (stage.cutoff(), 18000.0 * std::pow (0.05, 32.0 / cutoffRamp), 0.5);

    // Chunks of 32: the gain ramp ends on the last sample of chunk 90, exactly on target.
    stage.run (gainRamp - 32, 32);
    EXPECT_EQ (gains.getSample (0, 31), farGain);
    EXPECT_GT (gains.getSample (0, 30), farGain);
    EXPECT_FALSE (Access::gainSmoother (stage.processor).isSmoothing());

    // Sub-block 180 holds sample 5760: it is the first to filter at exactly 900 Hz.
    stage.run (cutoffRamp - gainRamp - 32, 32);
    EXPECT_GT (stage.cutoff(), 900.0f);
    stage.run (32, 32);
    EXPECT_EQ (stage.cutoff(), 900.0f);
    EXPECT_FALSE (Access::cutoffSmoother (stage.processor).isSmoothing());
}

TEST (DistanceStage, UnchangedDistanceLetsTheRampRunAndANewOneRestartsIt)
{
    MonoStage stage (rate, 64);
    const auto& gainSmoother = Access::gainSmoother (stage.processor);

    // The same distance read again on every chunk must not restart the ramp.
    setParameter (stage.processor, "distance", 1.0f);
    stage.run (gainRamp / 2, 64);
    const auto halfway = stage.gain();
    EXPECT_NEAR (halfway, (1.0f + PelnaAudioProcessor::distanceToGain (1.0f)) * 0.5f, 1.0e-4f);

    // A new distance ramps afresh, over the full length, from where the gain stands.
    setParameter (stage.processor, "distance", 0.5f);
    const auto target = PelnaAudioProcessor::distanceToGain (0.5f);
    stage.run (64, 64);
    EXPECT_NEAR (stage.gain(), halfway + (target - halfway) * 64.0f / gainRamp, 1.0e-6f);

    stage.run (gainRamp - 128, 64);
    EXPECT_TRUE (gainSmoother.isSmoothing());
    stage.run (64, 64);
    EXPECT_FALSE (gainSmoother.isSmoothing());
    EXPECT_EQ (stage.gain(), target);
}

TEST (DistanceStage, AChunkOf33SamplesTakesTwoCutoffSteps)
{
    MonoStage stage (rate, 33);
    setParameter (stage.processor, "distance", 1.0f);
    stage.run (33, 33);

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> expected (18000.0f);
    expected.reset (rate, 0.12);
    expected.setTargetValue (900.0f);
    expected.skip (32);
    const auto afterTwoSteps = expected.skip (1);

    EXPECT_EQ (Access::cutoffSmoother (stage.processor).getCurrentValue(), afterTwoSteps);
    EXPECT_EQ (stage.cutoff(), afterTwoSteps);
}

//==============================================================================
/** The distance stage as a plain per-sample model: the gain and cutoff ramps in closed
    form, the cutoff held over 32-sample steps counted from each chunk's start at the
    value of the step's last sample, and the gain applied after the low-pass. */
static std::vector<double> modelNearToFar (const std::vector<float>& input, int chunkLength)
{
    const auto farGain = (double) PelnaAudioProcessor::distanceToGain (1.0f);
    juce::dsp::StateVariableTPTFilter<double> filter;
    filter.prepare ({ rate, 32, 1 });
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

    std::vector<double> output (input.size());
    const auto total = (int) input.size();

    for (int chunk = 0; chunk < total; chunk += chunkLength)
    {
        const auto chunkEnd = juce::jmin (total, chunk + chunkLength);

        for (int step = chunk; step < chunkEnd; step += 32)
        {
            const auto stepEnd = juce::jmin (chunkEnd, step + 32);
            filter.setCutoffFrequency (18000.0 * std::pow (0.05, juce::jmin (stepEnd, cutoffRamp) / (double) cutoffRamp));

            for (int i = step; i < stepEnd; ++i)
            {
                const auto gain = 1.0 + (farGain - 1.0) * juce::jmin (i + 1, gainRamp) / gainRamp;
                output[(size_t) i] = filter.processSample (0, input[(size_t) i]) * gain;
            }
        }
    }

    return output;
}

TEST (DistanceStage, MatchesThePerSampleModelForEveryChunkLength)
{
    constexpr int length = 6400;
    const auto input = noise (1, length, 7);

    for (const auto chunkLength : { 33, 100, 512, 1 })
    {
        SCOPED_TRACE (chunkLength);
        MonoStage stage (rate, chunkLength);
        setParameter (stage.processor, "distance", 1.0f);

        const auto buffer = processedCopy (stage.processor, input);

        const auto expected = modelNearToFar ({ input.getReadPointer (0), input.getReadPointer (0) + length }, chunkLength);

        double worst = 0.0;
        for (int i = 0; i < length; ++i)
            worst = juce::jmax (worst, std::abs (buffer.getSample (0, i) - expected[(size_t) i]));

        EXPECT_LT (worst, 1.0e-4);
    }
}

TEST (DistanceStage, OneOutputChannelTouchesOnlyChannelZero)
{
    MonoStage stage (rate, 256, 0.7f);

    // The host buffer may carry more channels than the layout uses; they are not ours.
    auto buffer = noise (2, 300, 3);
    const auto original = copyOf (buffer);
    process (stage.processor, buffer);

    EXPECT_TRUE (identical (buffer, 1, original, 1));
    EXPECT_FALSE (identical (buffer, 0, original, 0));
}

TEST (DistanceStage, StateThatOverflowsOnAStepsLastSampleIsDroppedWithTheNextStep)
{
    // At 44.1 kHz and distance 0, 3e38 into the filter at rest gives an output near 2e38,
    // still finite, while the second state overflows: the step it ends cannot tell. The next
    // step comes out all NaN, is silenced, and the filter starts again from rest.
    MonoStage stage (44100.0, 96);
    auto input = noise (1, 96, 12);
    input.clear (0, 0, 31);
    input.setSample (0, 31, 3.0e38f);
    const auto output = processedCopy (stage.processor, input);

    EXPECT_TRUE (std::isfinite (output.getSample (0, 31)));
    EXPECT_GT (output.getSample (0, 31), 1.0e38f);

    for (int i = 32; i < 64; ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f) << i;

    MonoStage fresh (44100.0, 96);
    auto quiet = copyOf (input);
    quiet.clear (0, 0, 64);
    const auto expected = processedCopy (fresh.processor, quiet);

    for (int i = 64; i < 96; ++i)
        ASSERT_EQ (output.getSample (0, i), expected.getSample (0, i)) << i;
}

//==============================================================================
TEST (DistanceStage, StaysStableAtLowSampleRates)
{
    for (const auto sampleRate : { 8000.0, 22050.0, 32000.0 })
    {
        for (const auto layout : { Layout::monoToMono, Layout::stereoToStereo })
        {
            SCOPED_TRACE (sampleRate);
            PelnaAudioProcessor processor;
            setLayout (processor, layout);
            setParameter (processor, "distance", 0.0f);
            processor.prepareToPlay (sampleRate, 128);

            const auto nyquist = (float) sampleRate * 0.5f;
            EXPECT_LT (Access::lowpassFilter (processor).getCutoffFrequency(), nyquist);

            // Noise plus a tone at half the rate, while the distance sweeps both ways so
            // the cutoff crosses every value of the law.
            float peak = 0.0f;
            bool finite = true;

            for (int block = 0; block < 120; ++block)
            {
                if (block % 20 == 0)
                    setParameter (processor, "distance", (block / 20) % 2 == 0 ? 1.0f : 0.0f);

                auto buffer = noise (processor.getTotalNumOutputChannels(), 128, (unsigned int) block);
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (channel, i, 0.5f * buffer.getSample (channel, i) + (i % 2 == 0 ? 0.5f : -0.5f));

                process (processor, buffer);
                EXPECT_LT (Access::lowpassFilter (processor).getCutoffFrequency(), nyquist);

                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                    {
                        finite = finite && std::isfinite (buffer.getSample (channel, i));
                        peak = juce::jmax (peak, std::abs (buffer.getSample (channel, i)));
                    }
            }

            EXPECT_TRUE (finite);
            EXPECT_LT (peak, 4.0f);
        }
    }
}

TEST (DistanceStage, LimitedCutoffStillPassesTheBandUntouched)
{
    // At 32 kHz and distance 0 the law asks for 18 kHz; the filter runs just below half
    // the rate instead, which must leave a 1 kHz tone at unity level.
    MonoStage stage (32000.0, 1024);
    juce::AudioBuffer<float> buffer (1, 8192);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 32000.0f));

    process (stage.processor, buffer);
    EXPECT_NEAR (buffer.getRMSLevel (0, 4096, 4096), std::sqrt (0.5f), 0.002f);
}
