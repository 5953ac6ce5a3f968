#pragma once

#include <juce_core/juce_core.h>

#include <charconv>

/** A number's text, always with a '.' decimal point and independent of every locale.

    juce::String (double, decimals) formats through a stream that takes the process's global
    C++ locale (JUCE 7.0.5), so a host that installs one with a decimal comma would turn
    "-0.50" into "-0,50", which no text reader in the framework takes back.
*/
inline juce::String numberText (double number, std::chars_format format, int precision)
{
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), number, format, precision);
    return juce::String (text, (size_t) (result.ptr - text));
}
