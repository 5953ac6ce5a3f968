// A host must not send more samples than it announced when it prepared the module, but some
// do. Such a block must not be written past the module's buffers; it is refused with silence,
// and the next block of a proper length plays as usual.

#include "DirectProcessCall.h"

#include <gtest/gtest.h>

class HostedBlockLength : public ::testing::TestWithParam<HostedPelna::Layout> {};

TEST_P (HostedBlockLength, ABlockLongerThanPreparedIsRefusedWithSilence)
{
    constexpr int preparedBlock = 512;
    const auto layout = GetParam();
    const auto instance = HostedPelna::loadPrepared (layout, 44100.0, preparedBlock);
    ASSERT_NE (instance, nullptr);

    const auto numChannels = juce::jmax (layout.inputs, layout.outputs);
    juce::MidiBuffer midi;

    for (const auto factor : { 2, 8 })
    {
        SCOPED_TRACE (testing::Message() << factor << " times the prepared block");
        auto block = HostedPelna::noise (numChannels, factor * preparedBlock);
        instance->processBlock (block, midi);

        ASSERT_TRUE (HostedPelna::allFinite (block));
        EXPECT_EQ (block.getMagnitude (0, block.getNumSamples()), 0.0f);

        auto next = HostedPelna::noise (numChannels, preparedBlock);
        instance->processBlock (next, midi);

        ASSERT_TRUE (HostedPelna::allFinite (next));
        EXPECT_GT (next.getMagnitude (0, next.getNumSamples()), 0.0f);
    }

    instance->releaseResources();
}

TEST (HostedProcessCall, ReportsASampleCountOutsideThePreparedRangeAsAFailure)
{
    constexpr int preparedBlock = 64;
    const auto& layout = HostedPelna::layouts[0];
    const auto instance = HostedPelna::loadPrepared (layout, 44100.0, preparedBlock);
    ASSERT_NE (instance, nullptr);

    DirectProcessCall::Caller caller (*instance, layout, 2 * preparedBlock, 44100.0);
    ASSERT_NE (caller.processor, nullptr);

    for (const auto count : { -1, preparedBlock + 1, 2 * preparedBlock })
        EXPECT_EQ (caller.process (count), Steinberg::kResultFalse) << count << " samples";

    EXPECT_EQ (caller.process (preparedBlock), Steinberg::kResultTrue);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Layouts, HostedBlockLength, ::testing::ValuesIn (HostedPelna::layouts),
                          [] (const auto& info) { return std::string (info.param.name); });
