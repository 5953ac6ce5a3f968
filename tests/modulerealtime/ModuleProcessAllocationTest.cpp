// Proves that the built Pelna.vst3 neither allocates nor frees memory while a host's audio
// thread is inside IAudioProcessor::process: the wrapper's code as well as the processor's.
// JUCE's VST3 hosting loads, lays out and activates the module; the audio calls are then
// made straight through the SDK interface, with the host's side in fixed storage, so that
// everything counted on the calling thread is the module's own doing.

#include "AllocationCounting.h"
#include "DirectProcessCall.h"

#include <gtest/gtest.h>

#include <random>

using namespace DirectProcessCall;

class ModuleProcessAllocation : public ::testing::TestWithParam<HostedPelna::Layout> {};

TEST_P (ModuleProcessAllocation, NeverAllocatesOrFreesDuringProcess)
{
    constexpr double sampleRate = 48000.0;
    constexpr int preparedBlock = 256;
    const auto layout = GetParam();

    auto instance = HostedPelna::load (sampleRate, preparedBlock);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (HostedPelna::setLayout (*instance, layout));

    Caller caller (*instance, layout, preparedBlock, sampleRate);
    ASSERT_NE (caller.processor, nullptr);

    // Setting up allocates inside the module: the count must see that, or it proves nothing.
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, preparedBlock, sampleRate };
        AllocationCount count;
        EXPECT_EQ (caller.processor->setupProcessing (setup), kResultTrue);
    }
    EXPECT_GT (AllocationCount::allocations(), 0) << "allocations inside the module are not counted";

    instance->prepareToPlay (sampleRate, preparedBlock);

    const Vst::ParamID x = parameterId (*instance, "X"), y = parameterId (*instance, "Y"),
                       distance = parameterId (*instance, "Distance"), bypass = parameterId (*instance, "Bypass");

    for (const auto id : { x, y, distance, bypass })
        ASSERT_NE (id, 0u);

    std::mt19937 generator (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    int block = 0;

    for (const auto automated : { false, true })
    {
        for (const auto hostBlock : { preparedBlock, 1, 100, 33 })
        {
            SCOPED_TRACE (testing::Message() << (automated ? "automated" : "steady") << ", blocks of " << hostBlock);
            int allocated = 0, released = 0;

            for (int i = 0; i < 40; ++i, ++block)
            {
                for (int channel = 0; channel < layout.inputs; ++channel)
                    for (int sample = 0; sample < hostBlock; ++sample)
                        caller.input.setSample (channel, sample, noise (generator));

                // Moves every parameter, bypass included, through the call's own queue.
                if (automated)
                {
                    const auto phase = (double) (block % 17) / 16.0;
                    caller.inputChanges.add (x, phase);
                    caller.inputChanges.add (y, 1.0 - phase);
                    caller.inputChanges.add (distance, (double) (block % 5) / 4.0);
                    caller.inputChanges.add (bypass, block % 8 == 7 ? 1.0 : 0.0);
                }

                tresult result;

                {
                    AllocationCount count;
                    result = caller.process (hostBlock);
                }

                ASSERT_EQ (result, kResultTrue);
                allocated += AllocationCount::allocations();
                released += AllocationCount::releases();
            }

            EXPECT_EQ (allocated, 0);
            EXPECT_EQ (released, 0);
        }
    }

    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Layouts, ModuleProcessAllocation, ::testing::ValuesIn (HostedPelna::layouts),
                          [] (const auto& info) { return std::string (info.param.name); });
