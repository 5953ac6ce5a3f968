#include "PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout PelnaAudioProcessor::createLayout()
{
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 0.001f };

    const auto positionAttributes = juce::AudioParameterFloatAttributes()
                                        .withStringFromValueFunction (positionToText)
                                        .withValueFromStringFunction (positionFromText);

    return { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "x", 1 }, "X", range, 0.5f, positionAttributes),
             std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "y", 1 }, "Y", range, 0.5f, positionAttributes),
             std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "distance", 1 }, "Distance", range, 0.0f) };
}

juce::String PelnaAudioProcessor::positionToText (float value, int)
{
    return juce::String (value + value - 1.0f, 2);
}

float PelnaAudioProcessor::positionFromText (const juce::String& text)
{
    return juce::jlimit (0.0f, 1.0f, ((float) text.getDoubleValue() + 1.0f) * 0.5f);
}
