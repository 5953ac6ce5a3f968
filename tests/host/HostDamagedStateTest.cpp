// A project file damaged on disk or in transfer hands the module a state whose bytes are not
// the ones it saved. Whatever the damage, restoring it must neither crash the host nor read
// outside the block, and every parameter ends either at its saved value or where it was.

#include "HostedPelna.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
    const char* const parameterNames[] = { "X", "Y", "Distance", "Bypass" };
    const float savedValues[] = { 0.25f, 0.875f, 0.6f, 1.0f };
    constexpr int numParameters = (int) std::size (parameterNames);

    /** The state a host stores, for an instance whose parameters hold savedValues. */
    juce::MemoryBlock savedHostState()
    {
        const auto instance = HostedPelna::load();

        for (int i = 0; i < numParameters; ++i)
            HostedPelna::findParameter (*instance, parameterNames[i])->setValueNotifyingHost (savedValues[i]);

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        return state;
    }

    /** The parameter values of a new instance before and after restoring a component state. */
    struct Restore
    {
        float before[numParameters], after[numParameters];

        Restore (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState)
        {
            const auto instance = HostedPelna::load();

            for (int i = 0; i < numParameters; ++i)
                before[i] = HostedPelna::findParameter (*instance, parameterNames[i])->getValue();

            const auto state = HostedPelna::withComponentState (hostState, componentState);
            instance->setStateInformation (state.getData(), (int) state.getSize());

            for (int i = 0; i < numParameters; ++i)
                after[i] = HostedPelna::findParameter (*instance, parameterNames[i])->getValue();
        }

        bool isSaved (int i) const  { return std::abs (after[i] - savedValues[i]) < 1.0e-6f; }
    };

    void expectSavedOrUnchanged (const Restore& restore)
    {
        for (int i = 0; i < numParameters; ++i)
            EXPECT_TRUE (restore.isSaved (i) || restore.after[i] == restore.before[i])
                << parameterNames[i] << " became " << restore.after[i];
    }

    /** The wrapper ends the component state with its private data, that data's 64-bit length
        and the text "JUCEPrivateData"; this is where the length sits. */
    size_t privateLengthOffset (const juce::MemoryBlock& componentState)
    {
        return componentState.getSize() - std::strlen ("JUCEPrivateData") - sizeof (juce::uint64);
    }
}

TEST (HostedDamagedState, EveryBitFlipInTheWrappersTrailerRestoresOrChangesNothing)
{
    const auto hostState = savedHostState();
    const auto component = HostedPelna::componentState (hostState);
    ASSERT_GT (component.getSize(), 9u);

    // Our own block is "VC2!", its text length, the text and a zero byte; the rest is the wrapper's.
    const auto ownSize = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4)) + 9;
    ASSERT_LT (ownSize, component.getSize());

    for (auto byte = (size_t) ownSize; byte < component.getSize(); ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            SCOPED_TRACE (testing::Message() << "byte " << byte << " of " << component.getSize() << ", bit " << bit);
            auto damaged = component;
            static_cast<juce::uint8*> (damaged.getData())[byte] ^= (juce::uint8) (1 << bit);
            expectSavedOrUnchanged (Restore (hostState, damaged));
        }
    }
}

TEST (HostedDamagedState, APrivateDataLengthOutsideTheBlockLeavesTheParametersSaved)
{
    const auto hostState = savedHostState();
    const auto component = HostedPelna::componentState (hostState);
    const auto size = (juce::uint64) component.getSize();

    for (const auto length : { (juce::uint64) 0, (juce::uint64) 1, size, size + 1,
                               (juce::uint64) std::numeric_limits<juce::int64>::max() })
    {
        SCOPED_TRACE (testing::Message() << "length " << length);
        auto damaged = component;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        damaged.copyFrom (&littleEndian, (int) privateLengthOffset (damaged), sizeof (littleEndian));
        const Restore restore (hostState, damaged);
        expectSavedOrUnchanged (restore);

        // The plug-in's own block is intact, so its three values come back whatever the length.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (restore.isSaved (i)) << parameterNames[i] << " became " << restore.after[i];
    }
}
