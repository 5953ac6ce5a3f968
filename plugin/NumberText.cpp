#include "NumberText.h"

#include <cmath>

namespace
{
    /** JUCE's reduction of a number's text: trailing zeros of the fraction go (one digit stays),
        and so do the exponent's '+' and leading zeros, or the whole exponent when it is 0. */
    juce::String reduceNumberText (const juce::String& text)
    {
        auto mantissa = text.upToFirstOccurrenceOf ("e", false, false).trimCharactersAtEnd ("0");

        if (mantissa.endsWithChar ('.'))
            mantissa << '0';

        const auto exponent = text.fromFirstOccurrenceOf ("e", false, false);
        const auto exponentDigits = exponent.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");

        if (exponentDigits.isEmpty())
            return mantissa;

        return mantissa + "e" + (exponent.startsWithChar ('-') ? "-" : "") + exponentDigits;
    }
}

juce::String numberText (double number, std::chars_format format, int precision)
{
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), number, format, precision);
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::String classicNumberText (double number)
{
    const auto magnitude = std::abs (number);

    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return reduceNumberText (numberText (number, std::chars_format::scientific, 15));

    if ((double) (int) number == number)
        return numberText (number, std::chars_format::fixed, 1);

    // 16 significant digits: one more decimal for each power of ten below 10.
    int decimals = 10;

    for (const auto bound : { 1.0e5, 1.0e4, 1.0e3, 1.0e2, 1.0e1, 1.0, 1.0e-1, 1.0e-2, 1.0e-3, 1.0e-4 })
        if (magnitude < bound)
            ++decimals;

    return reduceNumberText (numberText (number, std::chars_format::fixed, decimals));
}
