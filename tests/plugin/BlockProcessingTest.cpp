/*
 * Tests how PelnaAudioProcessor::processBlock treats a host block: left untouched before the first
 * prepare, MIDI passed through, cut into chunks no longer than the prepared block size, with empty
 * blocks and non-positive sizes handled and denormals flushed only during the call. It also tests
 * which output path each layout and engine state takes. makeProcessor sets the layout and
 * parameters before prepareToPlay. distanceStageOnly and renderedThenDistanced build references
 * from the same pieces: a separate SpatialEngine render, then each ear through a mono-to-mono
 * processor. Outputs are compared bit for bit with identical, so each reference must repeat the
 * processor's order of steps and its chunking exactly.
 */
#include "ProcessorTestHelpers.h"
#include "../engine/SpatialEngineTestAccess.h"

#include <gtest/gtest.h>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

using namespace ProcessorTestHelpers;
using Access = PelnaAudioProcessorTestAccess;

namespace
{
    // Rate at which the tests below expect the engine to come up ready, as their engineReady
    // asserts check.
    constexpr double readyRate = 44100.0;
    constexpr double unreadyRate = 7999.0;  // below the lowest rate the HRIR set can be read at
    constexpr int blockSize = 256;
    // Not a multiple of blockSize, so one host block is cut into chunks of 256, 256, 256 and 232
    // samples.
    constexpr int hostBlock = 1000;

    // Layout and parameters are set before prepareToPlay, because prepare starts the smoothers
    // steady at the distance of that moment. Set afterwards, a distance starts a ramp instead.
    // holdTable is given the same rate as prepareToPlay.
    std::unique_ptr<PelnaAudioProcessor> makeProcessor (Layout layout, double sampleRate, int maximumBlockSize,
                                                        float distance = 0.3f, float x = 0.5f, float y = 0.5f)
    {
        auto processor = std::make_unique<PelnaAudioProcessor>();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros may only be used in functions
        // returning void.
        EXPECT_TRUE (setLayout (*processor, layout));
        setParameter (*processor, "distance", distance);
        setParameter (*processor, "x", x);
        setParameter (*processor, "y", y);
        holdTable (sampleRate);
        processor->prepareToPlay (sampleRate, maximumBlockSize);
        return processor;
    }

    /** One channel of a buffer through the distance stage alone, as a mono-to-mono
        processor (which never renders binaurally) gives it. */
    juce::AudioBuffer<float> distanceStageOnly (const juce::AudioBuffer<float>& source, int channel,
                                                double sampleRate, float distance)
    {
        // Prepared with the same blockSize as the processors under test, so the reference is cut
        // into the same chunks.
        auto processor = makeProcessor (Layout::monoToMono, sampleRate, blockSize, distance);
        juce::AudioBuffer<float> buffer (1, source.getNumSamples());
        buffer.copyFrom (0, 0, source, channel, 0, source.getNumSamples());
        process (*processor, buffer);
        return buffer;
    }

    /** The expected output of an engine-ready stereo output: the engine's rendering of
        the mono signal at the given angles, each ear then through the distance stage. */
    juce::AudioBuffer<float> renderedThenDistanced (const float* mono, int numSamples, float azimuth, float elevation, float distance)
    {
        // The engine is prepared at readyRate with blockSize but given all numSamples in one call,
        // then each ear is distanced separately.
        holdTable (readyRate);
        SpatialEngine engine;
        EXPECT_TRUE (engine.prepare (readyRate, blockSize));

        // Under the same floating-point mode as processBlock, which reads denormals as zero.
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> ears (2, numSamples);
        engine.process (mono, ears.getWritePointer (0), ears.getWritePointer (1), numSamples, azimuth, elevation);

        // Each ear goes through its own fresh processor, so one ear's filter state never carries
        // into the other's.
        for (int channel = 0; channel < 2; ++channel)
            ears.copyFrom (channel, 0, distanceStageOnly (ears, channel, readyRate, distance), 0, 0, numSamples);

        return ears;
    }
}

TEST (PositionMapping, TurnsParametersIntoDegrees)
{
    // Each case fits azimuth = (value − 0.5) × 180 and elevation = (value − 0.5) × 140; for
    // example 0.75 gives 45 and 35. Equality is exact.
    struct Case { float value, azimuth, elevation; };

    for (const auto& c : { Case { 0.0f, -90.0f, -70.0f }, Case { 0.25f, -45.0f, -35.0f }, Case { 0.5f, 0.0f, 0.0f },
                           Case { 0.75f, 45.0f, 35.0f }, Case { 1.0f, 90.0f, 70.0f } })
    {
        EXPECT_EQ (PelnaAudioProcessor::xToAzimuth (c.value), c.azimuth);
        EXPECT_EQ (PelnaAudioProcessor::yToElevation (c.value), c.elevation);
    }
}

TEST (BlockProcessing, BlockBeforeTheFirstPrepareIsLeftAsItCame)
{
    // No prepareToPlay is called here. Both channels must come back bit-identical and the MIDI
    // event must remain.
    PelnaAudioProcessor processor;
    setLayout (processor, Layout::monoToStereo);

    auto buffer = noise (2, 300, 1);
    const auto original = copyOf (buffer);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);

    processor.processBlock (buffer, midi);

    EXPECT_TRUE (identical (buffer, 0, original, 0));
    EXPECT_TRUE (identical (buffer, 1, original, 1));
    EXPECT_EQ (midi.getNumEvents(), 1);
}

// The event at 700 falls in the third 256-sample chunk (512 to 767). Positions, sizes and bytes
// are checked in their original order.
TEST (BlockProcessing, MidiPassesUnchanged)
{
    auto processor = makeProcessor (Layout::stereoToStereo, readyRate, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 700);
    // Copied before processing, because processBlock takes the MIDI buffer by reference.
    const auto original = midi;

    auto buffer = noise (2, hostBlock, 2);
    processor->processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), original.getNumEvents());
    auto expected = original.cbegin();
    for (const auto event : midi)
    {
        const auto want = *expected++;
        EXPECT_EQ (event.samplePosition, want.samplePosition);
        ASSERT_EQ (event.numBytes, want.numBytes);
        EXPECT_EQ (std::memcmp (event.data, want.data, (size_t) event.numBytes), 0);
    }
}

TEST (BlockProcessing, LongBlocksAreCutIntoChunksOfTheBlockSize)
{
    // During a gain ramp the scratch buffer ends up holding the last chunk's gains; what
    // lies past that chunk is left from the one before, which shows where the cuts were:
    // 256, 256, 256 and 232 samples.
    auto processor = makeProcessor (Layout::monoToMono, readyRate, blockSize, 0.0f);
    // Prepared at distance 0 so both smoothers start steady at gain 1. Setting 1.0 now starts a
    // ramp with the first chunk.
    setParameter (*processor, "distance", 1.0f);

    auto buffer = noise (1, hostBlock, 3);
    process (*processor, buffer);

    const auto farGain = PelnaAudioProcessor::distanceToGain (1.0f);
    // Linear ramp over floor(0.06 × 44100) = 2646 samples. Sample n has gain 1 + (far − 1)(n + 1)
    // / 2646, so sample 999 is 1000/2646 of the way.
    const auto rampGain = [farGain] (int sampleIndex) { return 1.0f + (farGain - 1.0f) * (float) (sampleIndex + 1) / std::floor (0.06f * (float) readyRate); };
    const auto& gains = Access::monoBuffer (*processor);

    // The last chunk starts at 768 and holds 232 samples in positions 0 to 231. Positions 232 to
    // 255 still hold samples 744 to 767 from the third chunk, which started at 512.
    EXPECT_NEAR (gains.getSample (0, 0), rampGain (768), 1.0e-4f);
    EXPECT_NEAR (gains.getSample (0, 231), rampGain (999), 1.0e-4f);
    EXPECT_NEAR (gains.getSample (0, 232), rampGain (744), 1.0e-4f);
    EXPECT_NEAR (gains.getSample (0, 255), rampGain (767), 1.0e-4f);
}

TEST (BlockProcessing, EmptyBlockReadsNothingAndAdvancesNothing)
{
    // Prepared at distance 0. Distance 1 is set, but a zero-length block must not read it, so the
    // targets stay at distance 0's gain 1 and cutoff 18000.
    auto processor = makeProcessor (Layout::stereoToStereo, readyRate, blockSize, 0.0f);
    setParameter (*processor, "distance", 1.0f);

    juce::AudioBuffer<float> empty (2, 0);
    process (*processor, empty);

    EXPECT_FALSE (Access::gainSmoother (*processor).isSmoothing());
    EXPECT_EQ (Access::gainSmoother (*processor).getTargetValue(), 1.0f);
    EXPECT_FALSE (Access::cutoffSmoother (*processor).isSmoothing());
    EXPECT_EQ (Access::cutoffSmoother (*processor).getTargetValue(), 18000.0f);
}

TEST (BlockProcessing, NonPositiveBlockSizeGivesOneSampleChunks)
{
    const auto input = noise (2, 300, 4);
    // Reference prepared with block size 1, so it processes one sample per chunk.
    auto reference = makeProcessor (Layout::stereoToStereo, readyRate, 1, 0.0f);
    setParameter (*reference, "distance", 0.6f);
    const auto expected = processedCopy (*reference, input);

    // Both 0 and −5 must give a block size of 1 and a one-sample scratch buffer. Their output must
    // then match the reference bit for bit.
    for (const auto requested : { 0, -5 })
    {
        SCOPED_TRACE (requested);
        auto processor = makeProcessor (Layout::stereoToStereo, readyRate, requested, 0.0f);
        EXPECT_EQ (Access::blockSize (*processor), 1);
        EXPECT_EQ (Access::monoBuffer (*processor).getNumSamples(), 1);

        setParameter (*processor, "distance", 0.6f);
        const auto buffer = processedCopy (*processor, input);

        EXPECT_TRUE (identical (buffer, 0, expected, 0));
        EXPECT_TRUE (identical (buffer, 1, expected, 1));
    }
}

#if JUCE_INTEL
TEST (BlockProcessing, FlushesDenormalsOnlyDuringTheCall)
{
    auto processor = makeProcessor (Layout::monoToMono, readyRate, blockSize, 0.0f);
    // 1.0e-40 lies below the smallest normal float, about 1.18e-38, so every input sample is
    // denormal.
    juce::AudioBuffer<float> buffer (1, 64);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 1.0e-40f);

    // MXCSR holds the SSE flush-to-zero and denormals-are-zero flags. It must read the same after
    // the call as before it.
    const auto modeBefore = _mm_getcsr();
    process (*processor, buffer);

    // Read as zero, denormal input leaves no trace in the filter.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f);

    EXPECT_EQ (_mm_getcsr(), modeBefore);
}
#endif

//==============================================================================
// The table of outputs, row by row.

TEST (OutputChannels, StereoInputWithoutEngineGoesThroughTheDistanceStageAlone)
{
    const auto input = noise (2, hostBlock, 5);
    // At unreadyRate the engine is not ready, so each output channel must equal that channel run
    // alone through the distance stage at the default distance 0.3.
    auto processor = makeProcessor (Layout::stereoToStereo, unreadyRate, blockSize);
    ASSERT_FALSE (Access::engineReady (*processor));

    const auto buffer = processedCopy (*processor, input);

    EXPECT_TRUE (identical (buffer, 0, distanceStageOnly (input, 0, unreadyRate, 0.3f), 0));
    EXPECT_TRUE (identical (buffer, 1, distanceStageOnly (input, 1, unreadyRate, 0.3f), 0));
}

TEST (OutputChannels, MonoInputWithoutEngineLeavesTheRightChannelSilent)
{
    const auto input = noise (2, hostBlock, 6);  // channel 1 holds what a host left there
    auto processor = makeProcessor (Layout::monoToStereo, unreadyRate, blockSize);
    ASSERT_FALSE (Access::engineReady (*processor));

    const auto buffer = processedCopy (*processor, input);

    EXPECT_TRUE (identical (buffer, 0, distanceStageOnly (input, 0, unreadyRate, 0.3f), 0));
    // The right channel must be zeroed, not left holding the host's noise.
    EXPECT_EQ (buffer.getMagnitude (1, 0, hostBlock), 0.0f);
}

TEST (OutputChannels, MonoToMonoNeverUsesTheEngine)
{
    const auto input = noise (1, hostBlock, 7);
    // x = 1 and y = 0 ask for a far-off direction, and the engine is ready. Even so, after
    // processing the engine holds no HRIR.
    auto processor = makeProcessor (Layout::monoToMono, readyRate, blockSize, 0.0f, 1.0f, 0.0f);
    ASSERT_TRUE (Access::engineReady (*processor));

    const auto buffer = processedCopy (*processor, input);

    EXPECT_FALSE (SpatialEngineTestAccess::hasHrir (Access::engine (*processor)));

    // Distance 0 is an 18 kHz low-pass at unity gain and nothing else.
    juce::dsp::StateVariableTPTFilter<float> lowpass;
    // One channel, with a maximum block of hostBlock. JUCE's StateVariableTPTFilter defaults to
    // low-pass, so only the cutoff needs setting.
    lowpass.prepare ({ readyRate, (juce::uint32) hostBlock, 1 });
    lowpass.setCutoffFrequency (18000.0f);
    // ASSERT stops at the first differing sample and reports its index.
    for (int i = 0; i < hostBlock; ++i)
        ASSERT_EQ (buffer.getSample (0, i), lowpass.processSample (0, input.getSample (0, i))) << i;
}

TEST (OutputChannels, MonoInputIsRenderedAtTheParametersDirection)
{
    struct Case { float x, y, azimuth, elevation; };
    const auto input = noise (1, hostBlock, 8);

    // (1.0, 0.0) maps to 90 and −70; (0.25, 0.75) maps to −45 and 35.
    for (const auto& c : { Case { 0.5f, 0.5f, 0.0f, 0.0f }, Case { 1.0f, 0.0f, 90.0f, -70.0f },
                           Case { 0.25f, 0.75f, -45.0f, 35.0f } })
    {
        SCOPED_TRACE (c.azimuth);
        auto processor = makeProcessor (Layout::monoToStereo, readyRate, blockSize, 0.3f, c.x, c.y);
        ASSERT_TRUE (Access::engineReady (*processor));

        juce::AudioBuffer<float> buffer (2, hostBlock);
        buffer.copyFrom (0, 0, input, 0, 0, hostBlock);
        buffer.copyFrom (1, 0, noise (1, hostBlock, 9), 0, 0, hostBlock);  // cleared before use
        process (*processor, buffer);

        // The parameters' 0.001 steps may land a hair off the exact value (0.75 reads
        // back as 0.75000006), and the engine must be given the angle of the value read.
        auto& parameters = Access::parameters (*processor);
        // Angles are taken from the stored parameter values, not from the requested ones.
        const auto azimuth = PelnaAudioProcessor::xToAzimuth (parameters.getRawParameterValue ("x")->load());
        const auto elevation = PelnaAudioProcessor::yToElevation (parameters.getRawParameterValue ("y")->load());
        EXPECT_NEAR (azimuth, c.azimuth, 1.0e-4f);
        EXPECT_NEAR (elevation, c.elevation, 1.0e-4f);

        const auto expected = renderedThenDistanced (input.getReadPointer (0), hostBlock, azimuth, elevation, 0.3f);
        EXPECT_TRUE (identical (buffer, 0, expected, 0));
        EXPECT_TRUE (identical (buffer, 1, expected, 1));
    }
}

TEST (OutputChannels, StereoInputIsRenderedFromTheHalfSum)
{
    const auto input = noise (2, hostBlock, 10);
    // x = 0.625 gives (0.625 − 0.5) × 180 = 22.5 degrees of azimuth. y = 0.5 gives 0 elevation,
    // matching the angles passed below.
    auto processor = makeProcessor (Layout::stereoToStereo, readyRate, blockSize, 0.3f, 0.625f, 0.5f);
    ASSERT_TRUE (Access::engineReady (*processor));

    const auto buffer = processedCopy (*processor, input);

    std::vector<float> mix (hostBlock);
    // Sum first, then halve, in the same order the reference must follow for bit-exact results.
    for (int i = 0; i < hostBlock; ++i)
        mix[(size_t) i] = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;

    const auto expected = renderedThenDistanced (mix.data(), hostBlock, 22.5f, 0.0f, 0.3f);
    EXPECT_TRUE (identical (buffer, 0, expected, 0));
    EXPECT_TRUE (identical (buffer, 1, expected, 1));
}

TEST (OutputChannels, StereoDownMixCancelsAndMatchesMono)
{
    const auto signal = noise (1, hostBlock, 11);

    auto cancelling = makeProcessor (Layout::stereoToStereo, readyRate, blockSize);
    juce::AudioBuffer<float> opposite (2, hostBlock);
    opposite.copyFrom (0, 0, signal, 0, 0, hostBlock);
    opposite.copyFrom (1, 0, signal, 0, 0, hostBlock);
    // With the right channel negated, the half sum is zero on every sample, so the whole output
    // must be silent.
    opposite.applyGain (1, 0, hostBlock, -1.0f);
    process (*cancelling, opposite);
    EXPECT_EQ (opposite.getMagnitude (0, hostBlock), 0.0f);

    auto stereo = makeProcessor (Layout::stereoToStereo, readyRate, blockSize);
    auto mono = makeProcessor (Layout::monoToStereo, readyRate, blockSize);
    juce::AudioBuffer<float> twin (2, hostBlock), single (2, hostBlock);
    // With equal channels, (s + s) × 0.5 is exactly s in float, so the stereo path gets the same
    // mono signal as the mono-input path.
    for (int channel = 0; channel < 2; ++channel)
        twin.copyFrom (channel, 0, signal, 0, 0, hostBlock);
    single.copyFrom (0, 0, signal, 0, 0, hostBlock);
    single.clear (1, 0, hostBlock);

    process (*stereo, twin);
    process (*mono, single);

    // Guards against both paths passing trivially by being silent.
    EXPECT_GT (twin.getMagnitude (0, hostBlock), 0.0f);
    EXPECT_TRUE (identical (twin, 0, single, 0));
    EXPECT_TRUE (identical (twin, 1, single, 1));
}
