// A host must not send more samples than it announced when it prepared the module, but some
// do. Such a block must not be written past the module's buffers; it is refused with silence,
// and the next block of a proper length plays as usual.

#include "DirectProcessCall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    juce::AudioBuffer<float> noise (int numChannels, int numSamples)
    {
        std::mt19937 generator (3);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, distribution (generator));

        return buffer;
    }

    bool isFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }
}

class HostedBlockLength : public ::testing::TestWithParam<HostedPelna::Layout> {};

TEST_P (HostedBlockLength, ABlockLongerThanPreparedIsRefusedWithSilence)
{
    constexpr int preparedBlock = 512;
    const auto layout = GetParam();
    const auto instance = HostedPelna::load (44100.0, preparedBlock);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (HostedPelna::setLayout (*instance, layout));
    instance->prepareToPlay (44100.0, preparedBlock);

    const auto numChannels = juce::jmax (layout.inputs, layout.outputs);
    juce::MidiBuffer midi;

    for (const auto factor : { 2, 8 })
    {
        SCOPED_TRACE (testing::Message() << factor << " times the prepared block");
        auto block = noise (numChannels, factor * preparedBlock);
        instance->processBlock (block, midi);

        ASSERT_TRUE (isFinite (block));
        EXPECT_EQ (block.getMagnitude (0, block.getNumSamples()), 0.0f);

        auto next = noise (numChannels, preparedBlock);
        instance->processBlock (next, midi);

        ASSERT_TRUE (isFinite (next));
        EXPECT_GT (next.getMagnitude (0, next.getNumSamples()), 0.0f);
    }

    instance->releaseResources();
}

TEST (HostedProcessCall, ReportsASampleCountOutsideThePreparedRangeAsAFailure)
{
    constexpr int preparedBlock = 64;
    const auto& layout = HostedPelna::layouts[0];
    const auto instance = HostedPelna::load (44100.0, preparedBlock);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (HostedPelna::setLayout (*instance, layout));

    DirectProcessCall::Caller caller (*instance, layout, 2 * preparedBlock, 44100.0);
    ASSERT_NE (caller.processor, nullptr);
    instance->prepareToPlay (44100.0, preparedBlock);

    for (const auto count : { -1, preparedBlock + 1, 2 * preparedBlock })
        EXPECT_EQ (caller.process (count), Steinberg::kResultFalse) << count << " samples";

    EXPECT_EQ (caller.process (preparedBlock), Steinberg::kResultTrue);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Layouts, HostedBlockLength, ::testing::ValuesIn (HostedPelna::layouts),
                          [] (const auto& info) { return std::string (info.param.name); });
