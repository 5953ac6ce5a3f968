#pragma once

#include <juce_core/juce_core.h>

#include <charconv>

/** Texts of numbers, always with a '.' decimal point and independent of every locale.

    JUCE 7.0.5 formats doubles (juce::String (double, decimals), and the text of a double in a
    juce::var) through a stream that takes the process's global C++ locale. In a host that
    installs one with a decimal comma it would write "-0,50" or "0,5000000000000000", which no
    number reader in the framework takes back.
*/

/** The number with the given format and precision, as std::to_chars writes it. */
juce::String numberText (double number, std::chars_format format, int precision);

/** The text that JUCE writes for a double (in a juce::var, hence in saved state) under the
    classic locale: whole numbers with one decimal, 16 significant digits otherwise with
    trailing zeros removed, exponent form from 0.00001 down and from a million up. */
juce::String classicNumberText (double number);
