/*
 * Checks that classicNumberText writes each double exactly as juce::var(double).toString() does,
 * over hand-picked, grid and seeded random values. It also checks that numberText and
 * classicNumberText keep a '.' decimal point under a comma locale.
 */
#include "NumberText.h"
#include "ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <random>

TEST (NumberText, WritesWhatJuceWritesForADoubleUnderTheClassicLocale)
{
    std::vector<double> numbers { 0.0, 1.0, -1.0, 0.5, 0.001, 0.123, 0.1, 0.01, 1.0e-5, 1.00001e-5, 9.9999e-6,
                                  1.0e-7, 12.5, 999999.0, 1.0e6, 123456.789, -0.25, 1.0e20, 3.0e-300 };

    // The 0.001 grid is computed in float and then widened, as parameter values are.
    for (int step = 0; step <= 1000; ++step)
        numbers.push_back ((double) ((float) step * 0.001f));

    std::mt19937 random (1);
    std::uniform_real_distribution<double> exponent (-8.0, 8.0);

    // Magnitudes from 1e-8 to 1e8 with alternating sign. The fixed seed makes runs repeatable.
    for (int i = 0; i < 2000; ++i)
        numbers.push_back ((i % 2 == 0 ? 1.0 : -1.0) * std::pow (10.0, exponent (random)));

    for (const auto number : numbers)
        ASSERT_EQ (classicNumberText (number), juce::var (number).toString()) << "number " << number;
}

TEST (NumberText, KeepsADecimalPointUnderACommaLocale)
{
    const ScopedCommaLocale commaLocale;

    EXPECT_EQ (numberText (-0.5, std::chars_format::fixed, 2), "-0.50");
    EXPECT_EQ (classicNumberText (0.5), "0.5");
    EXPECT_EQ (classicNumberText (0.0), "0.0");
    EXPECT_EQ (classicNumberText (1.0e-6), "1.0e-6");
}
