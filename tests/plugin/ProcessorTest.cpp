/*
 * Tests the processor's construction, preparation, fixed answers and bus layouts. It gives this
 * executable its own mysofa_open_data, which counts each call and forwards it to the library's
 * definition found through dlsym. A test can then tell whether some path built an HRIR table by
 * comparing the count before and after that path. Construction must leave members at their
 * defaults and build no table, and prepareToPlay with an unusable rate must build none and leave
 * the engine unready.
 */
#include "PelnaAudioProcessorTestAccess.h"
#include "../engine/SpatialEngineTestAccess.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <mysofa.h>

#include <cmath>
#include <limits>

//==============================================================================
// Every HRIR table is read from the embedded set through mysofa_open_data. Counting its calls
// shows whether some code path built a table, without timing anything: this definition takes
// the place of the library's for this executable and hands each call on to the real one.
namespace
{
    // Only differences between two loads are meaningful, since earlier tests in the same run may
    // already have opened tables.
    std::atomic<int> sofaOpenCount { 0 };
}

extern "C" MYSOFA_EASY* mysofa_open_data (const char* data, long size, float sampleRate, int* filterLength, int* error)
{
    using OpenData = MYSOFA_EASY* (*) (const char*, long, float, int*, int*);
    // RTLD_NEXT finds the next definition after this one in the lookup order, the library's own;
    // the function-local static resolves it once, on the first call, with thread-safe
    // initialisation.
    static const auto real = reinterpret_cast<OpenData> (dlsym (RTLD_NEXT, "mysofa_open_data"));
    ++sofaOpenCount;
    return real (data, size, sampleRate, filterLength, error);
}

//==============================================================================
TEST (ProcessorConstruction, LeavesEveryWorkingMemberAtItsTypesDefault)
{
    PelnaAudioProcessor processor;
    using Access = PelnaAudioProcessorTestAccess;

    EXPECT_FALSE (Access::engineReady (processor));
    EXPECT_EQ (Access::blockSize (processor), 0);
    EXPECT_EQ (Access::monoBuffer (processor).getNumChannels(), 0);
    EXPECT_EQ (Access::monoBuffer (processor).getNumSamples(), 0);
    // A null table means the engine holds no HRIR data before it is prepared.
    EXPECT_EQ (SpatialEngineTestAccess::table (Access::engine (processor)), nullptr);

    // The gain smoother starts at zero and the cutoff smoother at one, each already at its target,
    // so neither is ramping before the first prepare.
    EXPECT_EQ (Access::gainSmoother (processor).getCurrentValue(), 0.0f);
    EXPECT_EQ (Access::gainSmoother (processor).getTargetValue(), 0.0f);
    EXPECT_FALSE (Access::gainSmoother (processor).isSmoothing());
    EXPECT_EQ (Access::cutoffSmoother (processor).getCurrentValue(), 1.0f);
    EXPECT_EQ (Access::cutoffSmoother (processor).getTargetValue(), 1.0f);
    EXPECT_FALSE (Access::cutoffSmoother (processor).isSmoothing());

    const auto& filter = Access::lowpassFilter (processor);
    // These are the filter's own defaults, a lowpass at 1000 Hz with resonance 1/sqrt(2), so
    // construction has set no cutoff yet.
    EXPECT_EQ (filter.getType(), juce::dsp::StateVariableTPTFilterType::lowpass);
    EXPECT_EQ (filter.getCutoffFrequency(), 1000.0f);
    EXPECT_EQ (filter.getResonance(), 1.0f / std::sqrt (2.0f));

    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorConstruction, NeverBuildsAnHrirTable)
{
    const auto before = sofaOpenCount.load();

    // Creating and destroying several processors shows that neither the constructor nor the
    // destructor opens the HRIR set.
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<PelnaAudioProcessor>();
        processor.reset();
    }

    EXPECT_EQ (sofaOpenCount.load(), before);
}

TEST (ProcessorPrepare, UnusableRatesReachNeitherTheHrirSetNorTheFilter)
{
    using Access = PelnaAudioProcessorTestAccess;

    // Zero, negative, NaN and infinite rates must each be turned away before any table is built;
    // SCOPED_TRACE names the rate in any failure.
    for (const auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        PelnaAudioProcessor processor;
        // Read after construction, so only opens made by prepareToPlay are counted.
        const auto before = sofaOpenCount.load();
        processor.prepareToPlay (rate, 256);

        EXPECT_EQ (sofaOpenCount.load(), before);
        EXPECT_FALSE (Access::engineReady (processor));

        // A rate the filter can use: the cutoff of distance 0, below 0.45 of it.
        EXPECT_EQ (Access::lowpassFilter (processor).getCutoffFrequency(), 18000.0f);
    }
}

TEST (ProcessorConstruction, ValuePointersFollowTheHostsParameterChanges)
{
    PelnaAudioProcessor processor;
    using Access = PelnaAudioProcessorTestAccess;
    // The pointers are taken once, before any change; seeing each later value through them shows
    // they point at the live parameter storage. Index order is x, y, distance, matching the
    // defaults 0.5, 0.5 and 0.
    const std::atomic<float>* values[] = { Access::xValue (processor), Access::yValue (processor), Access::distanceValue (processor) };
    const float defaults[] = { 0.5f, 0.5f, 0.0f };

    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE (values[i], nullptr);
        EXPECT_EQ (values[i]->load(), defaults[i]);

        // The atomic then reads 0.25 as well, so these normalised values are stored unscaled.
        processor.getParameters()[i]->setValueNotifyingHost (0.25f);
        EXPECT_EQ (values[i]->load(), 0.25f);
    }
}

TEST (ProcessorConstruction, DeclaresStereoInputAndOutputBuses)
{
    PelnaAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    for (const auto isInput : { true, false })
    {
        const auto* bus = processor.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
        EXPECT_TRUE (bus->isEnabled());
    }
}

TEST (ProcessorAnswers, AreFixedInEveryState)
{
    PelnaAudioProcessor processor;

    // Run before any prepare and again after each prepare and release, so none of these answers
    // may depend on processing state.
    const auto checkAnswers = [&processor]
    {
        EXPECT_EQ (processor.getName(), "Pelna");
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.01);
        EXPECT_FALSE (processor.acceptsMidi());
        EXPECT_FALSE (processor.producesMidi());
        EXPECT_FALSE (processor.isMidiEffect());
        EXPECT_TRUE (processor.hasEditor());
        EXPECT_EQ (processor.getNumPrograms(), 1);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
    };

    checkAnswers();

    // The out-of-range indices -1 and 7 are mixed with valid ones; with a single program, setting
    // and renaming change nothing and every name reads empty.
    for (const auto index : { -1, 0, 1, 7 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getProgramName (index), "");
    }

    for (const auto rate : { 44100.0, 96000.0 })
    {
        processor.prepareToPlay (rate, 256);
        checkAnswers();
        processor.releaseResources();
        checkAnswers();
    }
}

TEST (BusLayouts, AcceptMonoOrStereoInWithStereoOutAndMonoInWithMonoOut)
{
    PelnaAudioProcessor processor;

    using Set = juce::AudioChannelSet;
    // Accepted are mono or stereo input into stereo output, and mono into mono. Refused are stereo
    // into mono, any disabled bus, the discrete two-channel set despite its two channels, and sets
    // of more than two channels.
    const struct { Set in; Set out; bool accepted; } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::discreteChannels (2), Set::stereo(), false },
        { Set::createLCR(), Set::stereo(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::mono(), Set::disabled(), false },
        { Set::stereo(), Set::discreteChannels (2), false },
        { Set::stereo(), Set::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with no input bus at all is refused as well, not only one whose input is disabled.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.isBusesLayoutSupported (noInputBus));
}

TEST (BusLayouts, ProcessorSwitchesToEveryAcceptedLayout)
{
    PelnaAudioProcessor processor;
    // The input goes mono first, giving the accepted mono-to-stereo layout, so the output can then
    // go mono; switching the output first would have asked for stereo into mono.
    EXPECT_TRUE (processor.setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::mono()));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);
    EXPECT_TRUE (processor.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono()));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}
