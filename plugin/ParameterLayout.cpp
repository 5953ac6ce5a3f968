#include "PluginProcessor.h"

#include <charconv>
#include <cmath>

namespace
{
    /** A number in fixed-point form with the given count of decimals, always with a '.'.
        juce::String (double, decimals) formats through a stream that takes the process's global
        C++ locale, so a host that installs one with a decimal comma would make it write
        "-0,50", which no text reader here takes back. */
    juce::String toFixedText (double number, int decimals)
    {
        char text[64];
        const auto result = std::to_chars (text, text + sizeof (text), number, std::chars_format::fixed, decimals);
        return juce::String (text, (size_t) (result.ptr - text));
    }

    /** The framework's three-decimal form (the count it derives from the 0.001 interval),
        cut to the requested length when one is given. */
    juce::String distanceToText (float distance, int maximumStringLength)
    {
        const auto text = toFixedText ((double) distance, 3);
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

    return toFixedText ((double) position, 2);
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
