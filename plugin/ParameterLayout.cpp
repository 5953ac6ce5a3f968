#include "NumberText.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
    /** The framework's own text for distance, three decimals (the count it derives from the
        0.001 interval) cut to the requested length when one is given, but with a decimal
        point whatever the locale (see NumberText.h). */
    juce::String distanceToText (float distance, int maximumStringLength)
    {
        const auto text = numberText ((double) distance, std::chars_format::fixed, 3);
        return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
    }

    /** The framework's own reading of a distance text, except that "nan", which the framework
        would pass on as a not-a-number value, reads as 0 like any other text naming no number. */
    float distanceFromText (const juce::String& text)
    {
        const auto distance = text.getFloatValue();
        return std::isnan (distance) ? 0.0f : distance;
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout PelnaAudioProcessor::createLayout()
{
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 0.001f };

    const auto positionAttributes = juce::AudioParameterFloatAttributes()
                                        .withStringFromValueFunction (positionToText)
                                        .withValueFromStringFunction (positionFromText);

    const auto distanceAttributes = juce::AudioParameterFloatAttributes()
                                        .withStringFromValueFunction (distanceToText)
                                        .withValueFromStringFunction (distanceFromText);

    return { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "x", 1 }, "X", range, 0.5f, positionAttributes),
             std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "y", 1 }, "Y", range, 0.5f, positionAttributes),
             std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "distance", 1 }, "Distance", range, 0.0f, distanceAttributes) };
}

juce::String PelnaAudioProcessor::positionToText (float value, int /* maximumStringLength: never cut */)
{
    auto position = value + value - 1.0f;

    // Positions that would round to zero are shown as an unsigned zero: otherwise values just
    // left of the centre would read "-0.00".
    if (std::abs (position) < 0.005f)
        position = 0.0f;

    return numberText ((double) position, std::chars_format::fixed, 2);
}

float PelnaAudioProcessor::positionFromText (const juce::String& text)
{
    const auto position = (float) text.getDoubleValue();

    // "nan" reads as not-a-number, which the clamp below would let through; treat it like any
    // other text that names no number: the centre.
    if (std::isnan (position))
        return 0.5f;

    return juce::jlimit (0.0f, 1.0f, (position + 1.0f) * 0.5f);
}
