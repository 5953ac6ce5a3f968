// Proves that processBlock and processBlockBypassed neither allocate nor free memory, with
// every call to the heap on the processing thread counted (AllocationCounting.h).

#include "../plugin/ProcessorTestHelpers.h"
#include "AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ProcessorTestHelpers;

namespace
{
    // Storing each pointer in this volatile variable keeps the compiler from removing the
    // allocation and release pairs below as unused.
    volatile void* volatile escaped = nullptr;
}

TEST (AllocationCounting, SeesEveryKindOfAllocation)
{
    {
        // The counts are read after this scope closes, so they cover exactly what happened inside
        // it.
        AllocationCount count;
        escaped = malloc (16);
        free ((void*) escaped);
        escaped = new int (1);
        delete (int*) escaped;
        escaped = new float[8];
        delete[] (float*) escaped;
        std::vector<double> vector;
        vector.resize (100);
        escaped = vector.data();
    }

    // The vector's storage is freed inside the counted scope too.
    EXPECT_EQ (AllocationCount::allocations(), 4);
    // Four allocations and four releases mean that malloc, scalar new, array new and the vector's
    // one buffer each count once.
    EXPECT_EQ (AllocationCount::releases(), 4);
}

// Pairs a bus layout with the name used both for the test instance and for printing.
struct RealtimeCase
{
    Layout layout;
    const char* name;
};

// Lets gtest show a failing case by its name instead of dumping its bytes.
void PrintTo (const RealtimeCase& c, std::ostream* stream)  { *stream << c.name; }

class ProcessBlockAllocation : public ::testing::TestWithParam<RealtimeCase> {};

TEST_P (ProcessBlockAllocation, NeverAllocatesOrFrees)
{
    constexpr double sampleRate = 48000.0;
    constexpr int preparedBlock = 256;

    PelnaAudioProcessor processor;
    ASSERT_TRUE (setLayout (processor, GetParam().layout));
    processor.prepareToPlay (sampleRate, preparedBlock);

    if (processor.getTotalNumOutputChannels() == 2)
    {
        // With two output channels the engine must be ready, so the counted calls cover the engine
        // path.
        ASSERT_TRUE (PelnaAudioProcessorTestAccess::engineReady (processor)) << "the engine path must be part of the proof";
    }

    const auto numChannels = processor.getTotalNumOutputChannels();
    juce::MidiBuffer midi;
    // Runs across every host block size and both modes, driving the parameter values, the position
    // of the bad sample and which blocks are bypassed.
    int block = 0;

    for (const auto automated : { false, true })
    {
        // Covers the prepared size, sizes below it down to one sample, and sizes above it (1000
        // and 4096 against a prepared 256).
        for (const auto hostBlock : { preparedBlock, 1, 100, 33, 1000, 4096 })
        {
            SCOPED_TRACE (testing::Message() << (automated ? "automated" : "steady") << ", blocks of " << hostBlock);
            // The same buffer is processed in place 40 times, so any non-finite output would carry
            // into later blocks.
            auto buffer = noise (numChannels, hostBlock, (unsigned int) hostBlock);
            int allocated = 0, released = 0;
            bool finite = true;

            for (int i = 0; i < 40; ++i, ++block)
            {
                // Setting a parameter may allocate inside the framework: not our audio thread's business.
                if (automated)
                {
                    // The phase repeats every 17 blocks; block 8 gives x = 0.5 and y = 0.5.
                    const auto phase = (float) (block % 17) / 16.0f;
                    setParameter (processor, "x", phase);
                    setParameter (processor, "y", 1.0f - phase);
                    // Distance steps through 0, 0.25, 0.5 and 0.75, and every fifth block gets
                    // NaN.
                    setParameter (processor, "distance", block % 5 == 4 ? std::numeric_limits<float>::quiet_NaN()
                                                                        : (float) (block % 5) / 4.0f);
                }

                // Every block carries a sample the input check silences, or one large enough to
                // overflow the renderer or the low-pass, which the filter check then clears.
                buffer.setSample (0, (block * 7) % hostBlock, block % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : 3.0e38f);
                // Blocks 7, 15, 23 and so on go through the bypass path.
                const auto bypassed = block % 8 == 7;

                {
                    // Only the process call is counted, so parameter changes and sample writes
                    // stay outside it.
                    AllocationCount count;

                    if (bypassed)
                        processor.processBlockBypassed (buffer, midi);
                    else
                        processor.processBlock (buffer, midi);
                }

                allocated += AllocationCount::allocations();
                released += AllocationCount::releases();

                // Bypassed, the input passes as it came.
                for (int channel = 0; channel < (bypassed ? 0 : numChannels); ++channel)
                    for (int sample = 0; sample < hostBlock; ++sample)
                        finite = finite && std::isfinite (buffer.getSample (channel, sample));
            }

            EXPECT_EQ (allocated, 0);
            EXPECT_EQ (released, 0);
            EXPECT_TRUE (finite);
        }
    }
}

// Names each instance after its case, for example ProcessBlockAllocation/MonoToMono.
INSTANTIATE_TEST_SUITE_P (Layouts, ProcessBlockAllocation,
                          ::testing::Values (RealtimeCase { Layout::monoToStereo, "MonoToStereo" },
                                             RealtimeCase { Layout::stereoToStereo, "StereoToStereo" },
                                             RealtimeCase { Layout::monoToMono, "MonoToMono" }),
                          [] (const auto& info) { return std::string (info.param.name); });
