/*
 * Checks what a host sees of the built module through JUCE's VST3 hosting: its identity, latency,
 * tail, MIDI flags and editor, its parameter list, parameter text conversions and the bus layouts
 * it accepts. Each test loads its own instance, so no state carries between tests. Some tests also
 * print values to standard output so the log shows what a host would list, then assert only the
 * parts that must not change.
 */
#include "HostedPelna.h"

#include <gtest/gtest.h>

#include <iostream>

TEST (HostedModule, PresentsPelnaAsASpatialEffect)
{
    // describe returns an empty description unless the bundle yields exactly one type, so a failed
    // lookup shows up as mismatched fields below.
    const auto description = HostedPelna::describe();

    // The module's identity as a host lists it.
    std::cout << "Module identity: name \"" << description.name
              << "\", vendor \"" << description.manufacturerName
              << "\", category \"" << description.category
              << "\", version \"" << description.version
              << "\", format " << description.pluginFormatName
              << ", uid " << juce::String::toHexString (description.uniqueId)
              << ", deprecated uid " << juce::String::toHexString (description.deprecatedUid)
              << ", instrument " << (description.isInstrument ? "yes" : "no")
              << ", channels " << description.numInputChannels << " in / " << description.numOutputChannels << " out"
              << ", identifier \"" << description.createIdentifierString() << "\"" << std::endl;

    EXPECT_EQ (description.name, "Pelna");
    EXPECT_EQ (description.descriptiveName, "Pelna");
    EXPECT_EQ (description.manufacturerName, "Pelna");
    EXPECT_EQ (description.category, "Fx|Spatial");
    EXPECT_EQ (description.version, "0.1.0");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    // Two in and two out are the channel counts the description reports, before any layout is
    // negotiated.
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (HostedModule, AnswersWithNoLatencyATailAndNoMidi)
{
    // Several rates are tried because the tail is carried in samples, so a wrong conversion shows
    // up differently at each rate.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto instance = HostedPelna::load (rate);
        ASSERT_NE (instance, nullptr);
        // The tail is only meaningful once prepared, since it is converted at the prepared rate.
        instance->prepareToPlay (rate, 512);

        EXPECT_EQ (instance->getName(), "Pelna");
        EXPECT_EQ (instance->getLatencySamples(), 0);
        // VST3 carries the tail in samples at the prepared rate.
        EXPECT_NEAR (instance->getTailLengthSeconds(), 0.01, 0.5 / rate) << "at " << rate << " Hz";
        EXPECT_FALSE (instance->acceptsMidi());
        EXPECT_FALSE (instance->producesMidi());
        EXPECT_TRUE (instance->hasEditor());

        instance->releaseResources();
    }
}

TEST (HostedModule, ListsXYDistanceThenTheWrappersBypass)
{
    const auto instance = HostedPelna::load();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    // The module's three parameters come first, followed by the wrapper's bypass at index 3.
    ASSERT_EQ (parameters.size(), 4);

    const char* const names[] = { "X", "Y", "Distance" };
    const float defaults[] = { 0.5f, 0.5f, 0.0f };
    // X and Y default to normalized 0.5, which displays as 0.00 with two decimals; Distance
    // displays three decimals.
    const char* const defaultTexts[] = { "0.00", "0.00", "0.000" };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (names[i]);
        auto* parameter = parameters[i];
        EXPECT_EQ (parameter->getName (100), names[i]);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FLOAT_EQ (parameter->getValue(), defaults[i]);
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), defaults[i]);
        EXPECT_EQ (parameter->getCurrentValueAsText(), defaultTexts[i]);

        // Only parameters that expose a parameter ID are printed; the cast yields null otherwise.
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            std::cout << names[i] << " is hosted as parameter ID " << withId->getParameterID() << std::endl;
    }

    // The bypass the wrapper reports is the same object as the fourth parameter.
    EXPECT_EQ (instance->getBypassParameter(), parameters[3]);
    EXPECT_EQ (parameters[3]->getName (100), "Bypass");
}

TEST (HostedModule, ConvertsParameterTextsBothWays)
{
    const auto instance = HostedPelna::load();
    ASSERT_NE (instance, nullptr);

    for (const auto* name : { "X", "Y" })
    {
        SCOPED_TRACE (name);
        auto* position = HostedPelna::findParameter (*instance, name);
        ASSERT_NE (position, nullptr);

        // The shown value is normalized times two minus one, rounded to two decimals. For example,
        // 0.25 gives -0.50, 0.497 gives -0.006 and shows -0.01, 0.499 gives -0.002 and shows 0.00,
        // and 0.503 shows 0.01.
        const struct { float value; const char* text; } shown[] = {
            { 0.0f, "-1.00" }, { 0.25f, "-0.50" }, { 0.497f, "-0.01" }, { 0.499f, "0.00" },
            { 0.5f, "0.00" }, { 0.503f, "0.01" }, { 1.0f, "1.00" },
        };

        // JUCE's hosting cuts texts to the requested length itself, so ask for enough.
        for (const auto& c : shown)
            EXPECT_EQ (position->getText (c.value, 128), c.text) << "value " << c.value;

        // Parsing inverts that mapping: 0.5 gives (0.5 + 1) / 2 = 0.75, 3 is clamped to 1.0, and
        // text that is not a number, including nan, falls back to the centre 0.5.
        const struct { const char* text; float value; } entered[] = {
            { "-1", 0.0f }, { "0.5", 0.75f }, { "-0.01", 0.495f }, { "3", 1.0f }, { "abc", 0.5f }, { "nan", 0.5f },
        };

        for (const auto& c : entered)
            EXPECT_NEAR (position->getValueForText (c.text), c.value, 1.0e-6f) << "text " << c.text;

        // After a host sets the value, the current text matches what getText gives for the same
        // value.
        position->setValueNotifyingHost (0.503f);
        EXPECT_EQ (position->getCurrentValueAsText(), "0.01");
    }

    auto* distance = HostedPelna::findParameter (*instance, "Distance");
    ASSERT_NE (distance, nullptr);
    // Distance shows its normalized value with three decimals; out-of-range text is clamped to 1
    // and text that is not a number gives 0.
    EXPECT_EQ (distance->getText (0.25f, 100), "0.250");
    EXPECT_NEAR (distance->getValueForText ("0.25"), 0.25f, 1.0e-6f);
    EXPECT_NEAR (distance->getValueForText ("2"), 1.0f, 1.0e-6f);
    EXPECT_NEAR (distance->getValueForText ("abc"), 0.0f, 1.0e-6f);
}

TEST (HostedModule, NegotiatesMonoAndStereoLayouts)
{
    const auto instance = HostedPelna::load();
    ASSERT_NE (instance, nullptr);

    using Set = juce::AudioChannelSet;
    // Mono to stereo, stereo to stereo and mono to mono are accepted; only stereo in with mono out
    // is refused.
    const struct { Set in; Set out; bool accepted; } cases[] = {
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // Mono to stereo is then applied, and the instance must report one input and two output
    // channels.
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (Set::mono());
    monoToStereo.outputBuses.add (Set::stereo());
    ASSERT_TRUE (instance->setBusesLayout (monoToStereo));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}
