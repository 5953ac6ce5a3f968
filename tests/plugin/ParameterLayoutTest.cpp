/*
 * Tests the three float parameters x, y and distance: ids, names, flags, ranges, defaults and
 * snapping to the 0.001 grid. x and y show and read text as a signed position from −1 to 1 with
 * two decimals, via positionToText and positionFromText. distance keeps the framework's
 * three-decimal form, which can be cut to a requested length. Text checks are repeated under a
 * comma locale.
 */
#include "PelnaAudioProcessorTestAccess.h"
#include "ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The framework makes the text conversions private in AudioParameterFloat: call them as
    // a host does, through the base class.
    juce::RangedAudioParameter& parameterAt (PelnaAudioProcessor& processor, int index)
    {
        // Index follows host order: 0 is x, 1 is y, 2 is distance.
        return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }
}

TEST (ParameterLayout, DeclaresXYDistanceInHostOrder)
{
    PelnaAudioProcessor processor;
    ASSERT_EQ (processor.getParameters().size(), 3);

    struct Expected { const char* id; const char* name; float defaultValue; };
    const Expected expected[] = { { "x", "X", 0.5f }, { "y", "Y", 0.5f }, { "distance", "Distance", 0.0f } };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.getParameters()[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 1.0f);
        EXPECT_EQ (range.interval, 0.001f);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_EQ (parameter->get(), expected[i].defaultValue);
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue(), expected[i].defaultValue);

        // The framework snaps every value to the 0.001 grid.
        *parameter = 0.1234f;
        // FLOAT_EQ because the snapped grid value need not be exactly the float 0.123.
        EXPECT_FLOAT_EQ (parameter->get(), 0.123f);
    }
}

TEST (ParameterLayout, DefaultsReadAsCentreAndZeroDistance)
{
    PelnaAudioProcessor processor;
    // Default 0.5 shows as the centre, "0.00". Distance 0 shows "0.000".
    EXPECT_EQ (parameterAt (processor, 0).getCurrentValueAsText(), "0.00");
    EXPECT_EQ (parameterAt (processor, 1).getCurrentValueAsText(), "0.00");
    EXPECT_EQ (parameterAt (processor, 2).getCurrentValueAsText(), "0.000");
}

TEST (PositionText, ShowsSignedPositionWithTwoDecimals)
{
    // Text is 2v − 1 rounded to two decimals: 0.497 gives −0.006, shown "-0.01"; 0.498 gives
    // −0.004, shown "0.00", never "-0.00".
    const struct { float value; const char* text; } cases[] = {
        { 0.0f, "-1.00" }, { 0.25f, "-0.50" }, { 0.497f, "-0.01" },
        { 0.498f, "0.00" }, { 0.499f, "0.00" }, { 0.5f, "0.00" }, { 0.501f, "0.00" }, { 0.502f, "0.00" },
        { 0.503f, "0.01" }, { 0.75f, "0.50" }, { 1.0f, "1.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PelnaAudioProcessor::positionToText (c.value, 100), c.text) << "value " << c.value;
}

TEST (PositionText, IsNeverCutToTheRequestedLength)
{
    // The length limit is ignored for positions: 2 still yields all five characters.
    EXPECT_EQ (PelnaAudioProcessor::positionToText (0.0f, 2), "-1.00");

    PelnaAudioProcessor processor;
    EXPECT_EQ (parameterAt (processor, 0).getText (0.0f, 2), "-1.00");
    EXPECT_EQ (parameterAt (processor, 1).getText (0.0f, 1), "-1.00");
    // distance keeps the framework's form, which does cut.
    EXPECT_EQ (parameterAt (processor, 2).getText (0.25f, 2), "0.");
    EXPECT_EQ (parameterAt (processor, 2).getText (0.25f, 0), "0.250");
}

TEST (PositionText, EveryGridValueShowsNoNegativeZeroAndReadsBackToItsText)
{
    PelnaAudioProcessor processor;
    auto& x = parameterAt (processor, 0);

    for (int step = 0; step <= 1000; ++step)
    {
        // Every grid value must show four characters, or five with a minus sign.
        const auto value = x.convertFrom0to1 ((float) step / 1000.0f);
        const auto text = PelnaAudioProcessor::positionToText (value, 0);
        SCOPED_TRACE (text);

        EXPECT_NE (text, "-0.00");
        EXPECT_EQ (text.length(), text.startsWithChar ('-') ? 5 : 4);

        // Entering a shown text gives a value that shows the same text.
        const auto readBack = x.convertFrom0to1 (x.getValueForText (text));
        EXPECT_EQ (PelnaAudioProcessor::positionToText (readBack, 0), text);
    }
}

TEST (PositionText, ReadsSignedPositionIntoZeroToOne)
{
    // A number t reads as (t + 1) / 2 clamped to 0 to 1: "0.5" gives 0.75, "3" gives 1. Leading
    // spaces are skipped and trailing text ignored, so "1,5" reads as 1. Text with no number gives
    // the centre, 0.5.
    const struct { const char* text; float value; } cases[] = {
        { "-1", 0.0f }, { "1", 1.0f }, { "0.5", 0.75f }, { "0", 0.5f }, { "-0.01", 0.495f },
        { "3", 1.0f }, { "-7", 0.0f }, { "1e999", 1.0f },
        { "inf", 1.0f }, { "INF", 1.0f }, { "-inf", 0.0f }, { "infinity", 1.0f },
        { "", 0.5f }, { "abc", 0.5f },
        { "   0.5", 0.75f }, { "0.5 abc", 0.75f }, { "1,5", 1.0f }, { "+0.5", 0.75f },
        // Not-a-number reads as the centre, never as a value outside 0 ... 1.
        { "nan", 0.5f }, { "NaN", 0.5f }, { "-nan", 0.5f }, { "  NAN rest", 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (PelnaAudioProcessor::positionFromText (c.text), c.value) << "text '" << c.text << "'";
}

TEST (PositionText, HostTextEntrySnapsToTheGrid)
{
    PelnaAudioProcessor processor;
    auto& x = parameterAt (processor, 0);

    // getValueForText returns a normalised value: "-0.01" becomes 0.495.
    x.setValueNotifyingHost (x.getValueForText ("-0.01"));
    EXPECT_FLOAT_EQ (x.getValue(), 0.495f);

    x.setValueNotifyingHost (x.getValueForText ("nan"));
    // Not-a-number lands exactly on the centre, not merely near it.
    EXPECT_EQ (x.getValue(), 0.5f);
}

TEST (DistanceText, UsesTheFrameworkThreeDecimalForm)
{
    PelnaAudioProcessor processor;
    auto& distance = parameterAt (processor, 2);

    // With a limit of 100, distance shows three decimals.
    EXPECT_EQ (distance.getText (0.0f, 100), "0.000");
    EXPECT_EQ (distance.getText (0.5f, 100), "0.500");
    EXPECT_EQ (distance.getText (1.0f, 100), "1.000");

    // Out-of-range values clamp to 0 or 1, unreadable text and "nan" give 0, and "0.1234" snaps to
    // 0.123.
    const struct { const char* text; float value; } cases[] = {
        { "0.25", 0.25f }, { "2", 1.0f }, { "-1", 0.0f }, { "abc", 0.0f }, { "0.1234", 0.123f },
        { "nan", 0.0f }, { "inf", 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (distance.convertFrom0to1 (distance.getValueForText (c.text)), c.value) << "text '" << c.text << "'";
}

TEST (PositionText, UsesADecimalPointWhateverTheLocale)
{
    const ScopedCommaLocale commaLocale;

    // Under the comma locale, "0,5" reads only as 0, which maps to 0.5. So the comma is never
    // taken as a decimal separator.
    EXPECT_EQ (PelnaAudioProcessor::positionToText (0.25f, 0), "-0.50");
    EXPECT_FLOAT_EQ (PelnaAudioProcessor::positionFromText ("0.5"), 0.75f);
    EXPECT_FLOAT_EQ (PelnaAudioProcessor::positionFromText ("0,5"), 0.5f);

    PelnaAudioProcessor processor;
    EXPECT_EQ (parameterAt (processor, 2).getText (0.25f, 0), "0.250");
}
