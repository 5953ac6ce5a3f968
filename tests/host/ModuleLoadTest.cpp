/*
 * Checks that JUCE's VST3 format finds exactly one plug-in type, named Pelna, in the built bundle.
 */
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

TEST (HostedModule, IsFound)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, PELNA_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Pelna");
}
