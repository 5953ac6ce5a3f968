/*
 * Checks that the module's state, as a host saves and restores it, carries the three parameter
 * values. It also checks how the module's own block is laid out inside the wrapper's XML, and that
 * a block with a different root element is ignored. Each test loads fresh instances through
 * HostedPelna, sets parameters by name, and reads state with getStateInformation. It then restores
 * that state with setStateInformation, optionally after editing the component chunk in between.
 */
#include "HostedPelna.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    const char* const parameterNames[] = { "X", "Y", "Distance" };
}

TEST (HostedState, RestoresTheThreeValuesIntoASecondInstance)
{
    const auto first = HostedPelna::load();
    const auto second = HostedPelna::load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // These values differ from the defaults (0.5, 0.5, 0.0), so a restore that silently did
    // nothing could not pass.
    const float values[] = { 0.25f, 0.875f, 0.6f };

    for (int i = 0; i < 3; ++i)
        HostedPelna::findParameter (*first, parameterNames[i])->setValueNotifyingHost (values[i]);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    // The second instance has never been touched, so it holds only defaults; matching values can
    // come only from the restored state.
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (HostedPelna::findParameter (*second, parameterNames[i])->getValue(), values[i], 1.0e-6f) << parameterNames[i];
}

TEST (HostedState, CarriesThePlugInsOwnBlockInsideTheWrappersState)
{
    const auto instance = HostedPelna::load();
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // The host stores the wrapper's XML; the component's chunk inside it is our block.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->hasTagName ("VST3PluginState"));
    const auto* component = xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock chunk;
    ASSERT_TRUE (chunk.fromBase64Encoding (component->getAllSubText()));
    // Four tag bytes, four length bytes and one terminating zero make nine, so more than nine
    // means at least one byte of text.
    ASSERT_GT (chunk.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The text length is read little-endian from bytes 4 to 7, straight after the tag.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // Text plus the header and terminator must fit in the chunk; bytes after the terminator are
    // allowed, since the wrapper may append its own trailer.
    ASSERT_LE (length + 9, chunk.getSize());
    EXPECT_EQ (bytes[8 + length], 0);
    // At defaults the block lists the parameters by id as distance, x, y.
    EXPECT_EQ (juce::String::fromUTF8 (bytes + 8, (int) length),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Pelna>"
               "<PARAM id=\"distance\" value=\"0.0\"/>"
               "<PARAM id=\"x\" value=\"0.5\"/>"
               "<PARAM id=\"y\" value=\"0.5\"/>"
               "</Pelna>");
}

TEST (HostedState, IgnoresABlockWithAnotherRootTag)
{
    const auto instance = HostedPelna::load();
    ASSERT_NE (instance, nullptr);
    auto* x = HostedPelna::findParameter (*instance, "X");
    x->setValueNotifyingHost (0.25f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // Rename the root inside our block, leaving the wrapper's state around it intact.
    auto chunk = HostedPelna::componentState (state);
    auto* bytes = static_cast<char*> (chunk.getData());
    int renamed = 0;

    // Every 5-byte window is compared; stopping at i + 5 <= size keeps memcmp inside the chunk.
    for (size_t i = 0; i + 5 <= chunk.getSize(); ++i)
        if (std::memcmp (bytes + i, "Pelna", 5) == 0)
            std::memcpy (bytes + i, "Other", 5), ++renamed;

    // Exactly two matches are the opening and closing root tags; any other count means the text
    // changed and more than the root would be renamed.
    ASSERT_EQ (renamed, 2);
    // X is moved away from the saved 0.25 so that a restore which wrongly accepted the renamed
    // block would show up as X returning to 0.25.
    x->setValueNotifyingHost (0.75f);

    const auto foreignState = HostedPelna::withComponentState (state, chunk);
    // withComponentState returns an empty block when the XML or its IComponent element is missing,
    // so an empty result means the rebuild failed.
    ASSERT_GT (foreignState.getSize(), 0u);
    instance->setStateInformation (foreignState.getData(), (int) foreignState.getSize());
    // X keeps 0.75, so the block with the foreign root was ignored.
    EXPECT_NEAR (x->getValue(), 0.75f, 1.0e-6f);

    // The unaltered state does restore.
    instance->setStateInformation (state.getData(), (int) state.getSize());
    // The same instance restores from the original state, showing the rejection came from the root
    // tag and not from the restore path.
    EXPECT_NEAR (x->getValue(), 0.25f, 1.0e-6f);
}
