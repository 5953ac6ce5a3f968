/*
 * Tests how the processor saves and restores its three parameters as a block of four magic bytes,
 * a four-byte little-endian text length, an XML document and a zero byte. Helpers build such
 * blocks by hand with any length or magic, and read the text back from byte 8. The StateTest
 * fixture starts each test from non-default values, so an ignored restore shows as values still
 * equal to initialValues. Saving is checked for exact text, locale independence and NaN handling.
 * Restoring is checked against malformed, truncated, over-long, deeply nested and extra content.
 */
#include "PelnaAudioProcessorTestAccess.h"
#include "ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace
{
    // The exact text a fresh processor saves: children sorted by ID, so distance comes first, each
    // value in the framework's double form such as 0.0 and 0.5.
    const juce::String defaultDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Pelna>"
                                         "<PARAM id=\"distance\" value=\"0.0\"/>"
                                         "<PARAM id=\"x\" value=\"0.5\"/>"
                                         "<PARAM id=\"y\" value=\"0.5\"/>"
                                         "</Pelna>";

    /** A state block around the given text bytes: magic, length (the text's size unless
        given), text, zero byte. */
    juce::MemoryBlock makeRawBlock (const std::string& text, std::optional<juce::uint32> length = {},
                                    juce::uint32 magic = 0x21324356)
    {
        juce::MemoryOutputStream out;
        // writeInt writes little-endian, matching the length check in
        // NewProcessorWritesTheDefaultDocument.
        out.writeInt ((int) magic);
        // The length counts the text bytes only, not the terminator, so a 100-byte text gives a
        // 109-byte block.
        out.writeInt ((int) length.value_or ((juce::uint32) text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock makeBlock (const juce::String& text, std::optional<juce::uint32> length = {})
    {
        // toStdString keeps the UTF-8 bytes; byte strings that are not valid UTF-8 go through
        // makeRawBlock directly.
        return makeRawBlock (text.toStdString(), length);
    }

    juce::String textOf (const juce::MemoryBlock& block)
    {
        // Skips the 8 header bytes and drops the trailing zero, so a 109-byte block yields its 100
        // text bytes; the block must be at least 9 bytes long.
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    juce::MemoryBlock saveState (PelnaAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restoreState (PelnaAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::String documentWith (const juce::String& root, float x, float y, float distance, const juce::String& extra = {})
    {
        // juce::String (float) formats the values, so restores of these documents are checked with
        // valuesAre rather than exact equality.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">"
             + "<PARAM id=\"distance\" value=\"" + juce::String (distance) + "\"/>"
             + "<PARAM id=\"x\" value=\"" + juce::String (x) + "\"/>"
             + "<PARAM id=\"y\" value=\"" + juce::String (y) + "\"/>"
             + extra + "</" + root + ">";
    }

    /** A processor holding values other than the defaults, to see whether a restore changed them. */
    struct StateTest : public ::testing::Test
    {
        StateTest()
        {
            // Set through setValueNotifyingHost, so initialValues holds the values read back after
            // any snapping the parameters apply.
            setValues (0.25f, 0.75f, 0.5f);
            initialValues = values();
        }

        void setValues (float x, float y, float distance)
        {
            const float values[] = { x, y, distance };

            // Index order is x, y, distance, as in values() and valuesAre.
            for (int i = 0; i < 3; ++i)
                processor.getParameters()[i]->setValueNotifyingHost (values[i]);
        }

        std::array<float, 3> values() const
        {
            return { processor.getParameters()[0]->getValue(),
                     processor.getParameters()[1]->getValue(),
                     processor.getParameters()[2]->getValue() };
        }

        /** The values after snapping to the 0.001 grid are within a float's rounding of the given ones. */
        ::testing::AssertionResult valuesAre (std::array<float, 3> expected) const
        {
            const auto actual = values();

            for (size_t i = 0; i < 3; ++i)
                if (std::abs (actual[i] - expected[i]) > 1.0e-6f)
                    return ::testing::AssertionFailure() << "parameter " << i << " is " << actual[i] << ", expected " << expected[i];

            return ::testing::AssertionSuccess();
        }

        PelnaAudioProcessor processor;
        std::array<float, 3> initialValues;
    };
}

//==============================================================================
TEST (StateSave, NewProcessorWritesTheDefaultDocument)
{
    PelnaAudioProcessor processor;
    const auto block = saveState (processor);

    // Text bytes plus 4 for the magic, 4 for the length and 1 for the terminator.
    ASSERT_EQ (block.getSize(), (size_t) defaultDocument.getNumBytesAsUTF8() + 9);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    // The length field counts only the text, here the block size less 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)), block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);
    EXPECT_EQ (textOf (block), defaultDocument);
    // A byte-for-byte match with a hand-built block, which also ties makeRawBlock's default magic
    // to the one that is saved.
    EXPECT_EQ (block, makeBlock (defaultDocument));
}

TEST (StateSave, ValuesUseTheFrameworksDoubleForm)
{
    PelnaAudioProcessor processor;
    processor.getParameters()[0]->setValueNotifyingHost (1.0f);
    processor.getParameters()[1]->setValueNotifyingHost (0.123f);
    processor.getParameters()[2]->setValueNotifyingHost (0.001f);

    // Values are written as doubles widened from float: 0.123f shows as 0.1230000033974648, while
    // an exactly representable 1 shows as 1.0.
    EXPECT_EQ (textOf (saveState (processor)),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Pelna>"
               "<PARAM id=\"distance\" value=\"0.001000000047497451\"/>"
               "<PARAM id=\"x\" value=\"1.0\"/>"
               "<PARAM id=\"y\" value=\"0.1230000033974648\"/>"
               "</Pelna>");
}

TEST (StateSave, WritesTheSameTextWhateverTheLocale)
{
    PelnaAudioProcessor processor;

    const auto saveEverySetting = [&processor]
    {
        juce::StringArray texts;

        // Over steps 0 to 1000, x and y walk the 0.001 grid in opposite directions; (step * 7) %
        // 1001 gives distance a third, differently ordered sequence within 0 to 1.
        for (int step = 0; step <= 1000; ++step)
        {
            processor.getParameters()[0]->setValueNotifyingHost ((float) step / 1000.0f);
            processor.getParameters()[1]->setValueNotifyingHost ((float) (1000 - step) / 1000.0f);
            processor.getParameters()[2]->setValueNotifyingHost ((float) ((step * 7) % 1001) / 1000.0f);
            texts.add (textOf (saveState (processor)));
        }

        return texts;
    };

    const auto classic = saveEverySetting();
    // Step 0 sets x to 0 and y to 1, confirming that the classic locale writes a decimal point.
    ASSERT_TRUE (classic[0].contains ("<PARAM id=\"x\" value=\"0.0\"/><PARAM id=\"y\" value=\"1.0\"/>")) << classic[0];

    // From here the C++ global locale, and the C numeric locale where a German one is installed,
    // use a decimal comma.
    const ScopedCommaLocale commaLocale;
    const auto withComma = saveEverySetting();

    for (int i = 0; i < classic.size(); ++i)
        ASSERT_EQ (withComma[i], classic[i]);

    // Restoring under the comma locale must parse the point-form text back to exactly the saved
    // values.
    PelnaAudioProcessor other;
    restoreState (other, saveState (processor));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (other.getParameters()[i]->getValue(), processor.getParameters()[i]->getValue());
}

TEST (StateSave, NotANumberIsWrittenAsTheParametersDefaultInEveryLocale)
{
    // A host may set any parameter to NaN; the framework passes it on.
    PelnaAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    // Matching the default document in both locales shows that NaN is written as each parameter's
    // default.
    EXPECT_EQ (textOf (saveState (processor)), defaultDocument);

    const ScopedCommaLocale commaLocale;
    EXPECT_EQ (textOf (saveState (processor)), defaultDocument);
}

TEST (StateSave, OverwritesALongerBlockAndCutsItToSize)
{
    PelnaAudioProcessor processor;
    // A 4096-byte block filled with 0xAB must come back exactly the saved size and content, so
    // saving replaces the block's contents rather than writing over its start.
    juce::MemoryBlock block (4096);
    block.fillWith (0xAB);

    processor.getStateInformation (block);
    EXPECT_EQ (block, makeBlock (defaultDocument));
}

TEST_F (StateTest, RestoresTheValuesSavedByAnotherProcessor)
{
    PelnaAudioProcessor other;
    restoreState (other, saveState (processor));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (other.getParameters()[i]->getValue(), initialValues[(size_t) i]);


    // Saving both again gives identical blocks, so the restore reproduces the document exactly.
    EXPECT_EQ (saveState (other), saveState (processor));
}

TEST_F (StateTest, IgnoresBlocksThatAreNotAValidState)
{
    const auto valid = makeBlock (documentWith ("Pelna", 1.0f, 0.0f, 1.0f));
    const auto validText = textOf (valid);
    auto notUtf8 = validText.toStdString();
    // Replaces the first digit after value=" with 1, which is distance's because documentWith
    // writes distance first, by byte 0xff, which never occurs in valid UTF-8.
    notUtf8[notUtf8.find ("value=\"1") + 7] = '\xff';

    auto wrongMagic = valid;
    // Only the first magic byte changes; length and text stay valid.
    wrongMagic[0] = 'v';

    // Each case must leave the fixture's values untouched. The cases cover a block too short for
    // its header, a wrong magic, zero or oversized lengths, text that is not XML or has another
    // root, cut or short-counted text, invalid UTF-8, and XML faults such as a repeated attribute
    // or bad entity and character references.
    const struct { const char* what; juce::MemoryBlock block; } cases[] = {
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "length 0", makeBlock (validText, 0u) },
        { "length with its top bit set", makeBlock (validText, 0x80000000u + (juce::uint32) validText.getNumBytesAsUTF8()) },
        { "length of all ones", makeBlock (validText, 0xffffffffu) },
        { "not XML", makeBlock ("this is not a document") },
        { "empty text", makeBlock (juce::String()) },
        { "another root tag", makeBlock (documentWith ("Pelna2", 1.0f, 0.0f, 1.0f)) },
        { "root tag inside another", makeBlock ("<State>" + documentWith ("Pelna", 1.0f, 0.0f, 1.0f).fromFirstOccurrenceOf ("> ", false, false) + "</State>") },
        { "text ends before its end tag", makeBlock (validText.dropLastCharacters (8)) },
        { "text counted short by its length", makeBlock (validText, (juce::uint32) validText.getNumBytesAsUTF8() - 1) },
        { "text that is not UTF-8", makeRawBlock (notUtf8) },
        { "an attribute given twice", makeBlock (validText.replace ("<PARAM id=\"x\"", "<PARAM id=\"y\" value=\"0.1\" id=\"x\"")) },
        { "UTF-8 sequence cut at the end", makeRawBlock (validText.toStdString() + "\xe2\x82") },
        { "an undeclared entity", makeBlock (validText.replace ("</Pelna>", "&nbsp;</Pelna>")) },
        { "an entity named like markup", makeBlock (validText.replace ("</Pelna>", "&<PARAM id=\"x\" value=\"0.9\";</Pelna>")) },
        { "a bare ampersand", makeBlock (validText.replace ("</Pelna>", "a & b</Pelna>")) },
        { "an empty character reference", makeBlock (validText.replace ("</Pelna>", "&#;</Pelna>")) },
    };

    for (const auto& c : cases)
    {
        restoreState (processor, c.block);
        EXPECT_EQ (values(), initialValues) << c.what;
    }

    // A null pointer with size zero is ignored as well.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (values(), initialValues);
}

TEST_F (StateTest, IgnoresADocumentCutAnywhereBeforeItsRootEnds)
{
    const auto text = documentWith ("Pelna", 1.0f, 0.0f, 1.0f);

    // The framework's parser would take a text cut inside the root's start or end tag.
    for (int length = 1; length < text.length(); ++length)
    {
        // Every prefix from one character up to one short of the whole text must be refused; the
        // ASSERT stops at the first accepted cut.
        restoreState (processor, makeBlock (text.substring (0, length)));
        ASSERT_EQ (values(), initialValues) << "cut after " << length << " characters";
    }

    // The whole text then restores, so the refusals above came from the cuts alone.
    restoreState (processor, makeBlock (text));
    EXPECT_TRUE (valuesAre ({ 1.0f, 0.0f, 1.0f }));
}

TEST_F (StateTest, LengthBeyondTheDataStillRestoresACompleteDocument)
{
    const auto text = documentWith ("Pelna", 0.1f, 0.2f, 0.3f);
    // The length claims 1000 bytes more than follow it, yet the document present is read in full.
    auto block = makeBlock (text, (juce::uint32) text.getNumBytesAsUTF8() + 1000);
    block.setSize (block.getSize() - 1); // no terminator either

    restoreState (processor, block);
    EXPECT_TRUE (valuesAre ({ 0.1f, 0.2f, 0.3f }));
}

TEST_F (StateTest, BytesAfterTheCountedTextMakeNoDifference)
{
    const auto text = documentWith ("Pelna", 0.1f, 0.2f, 0.3f);
    auto block = makeBlock (text);
    // Eleven bytes of markup and invalid UTF-8 after the terminator; only the counted text is
    // read.
    block.append ("<garbage>\xff\xfe", 11);

    restoreState (processor, block);
    EXPECT_TRUE (valuesAre ({ 0.1f, 0.2f, 0.3f }));
}

TEST_F (StateTest, RootTagInCapitalsRestoresAndIsWrittenBackThatWay)
{
    // The root tag is matched ignoring case.
    restoreState (processor, makeBlock (documentWith ("PELNA", 0.1f, 0.2f, 0.3f)));
    EXPECT_TRUE (valuesAre ({ 0.1f, 0.2f, 0.3f }));

    const auto saved = textOf (saveState (processor));
    EXPECT_TRUE (saved.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PELNA>")) << saved;
    EXPECT_TRUE (saved.endsWith ("</PELNA>")) << saved;

    // Later restores compare against the tag as it now stands, still ignoring case.
    restoreState (processor, makeBlock (documentWith ("pelna", 0.4f, 0.5f, 0.6f)));
    EXPECT_TRUE (valuesAre ({ 0.4f, 0.5f, 0.6f }));
}

TEST_F (StateTest, ContentBeyondTheParametersSurvivesARoundTrip)
{
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Pelna session=\"7\">"
                      "<PARAM id=\"y\" value=\"0.2\"/>"
                      "<Note text=\"kept\"><Inner/></Note>"
                      "<PARAM id=\"x\" value=\"0.1\" colour=\"red\"/>"
                      "<PARAM id=\"distance\" value=\"0.3\"/>"
                      "</Pelna>";

    // Children out of order, an unknown element and extra attributes on the root and on a PARAM
    // are all accepted.
    restoreState (processor, makeBlock (text));
    EXPECT_TRUE (valuesAre ({ 0.1f, 0.2f, 0.3f }));
    // Values that already match their parameters are written back as the document had them.
    EXPECT_EQ (textOf (saveState (processor)), text);
}

TEST_F (StateTest, EscapedTextInTheDocumentStillRestores)
{
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Pelna note=\"&amp; &lt; &gt; &quot; &apos; &#65; &#x42;\">"
                      "<PARAM id=\"x\" value=\"0.1\"/><PARAM id=\"y\" value=\"0.2\"/><PARAM id=\"distance\" value=\"0.3\"/>"
                      "</Pelna>";

    // Predefined entities and decimal and hexadecimal character references in an attribute are
    // decoded without refusing the document.
    restoreState (processor, makeBlock (text));
    EXPECT_TRUE (valuesAre ({ 0.1f, 0.2f, 0.3f }));
}

TEST_F (StateTest, DeeplyNestedContentIsRefusedBeforeItIsParsed)
{
    // Parsing recurses per level: tens of thousands of levels would overflow the stack.
    const auto nested = [] (int depth)
    {
        // Only x is named, so an accepted document shows as x at 1 with y and distance back at
        // their defaults.
        return "<Pelna><PARAM id=\"x\" value=\"1\"/>" + juce::String::repeatedString ("<a>", depth)
             + juce::String::repeatedString ("<b/>", 3) + juce::String::repeatedString ("</a>", depth) + "</Pelna>";
    };

    // A hundred thousand levels are refused, leaving the fixture's values as they were.
    restoreState (processor, makeBlock (nested (100000)));
    EXPECT_EQ (values(), initialValues);

    restoreState (processor, makeBlock (nested (254))); // 256 levels with the root and the innermost
    EXPECT_TRUE (valuesAre ({ 1.0f, 0.5f, 0.0f }));
}

TEST_F (StateTest, ParametersMissingFromTheDocumentReturnToTheirDefaults)
{
    // Only x is named: y returns to its default 0.5 and distance to 0, not to the fixture's 0.75
    // and 0.5.
    restoreState (processor, makeBlock ("<Pelna><PARAM id=\"x\" value=\"1\"/></Pelna>"));
    EXPECT_TRUE (valuesAre ({ 1.0f, 0.5f, 0.0f }));

    // The framework appends a child for each missing parameter, in the order of their IDs.
    EXPECT_EQ (textOf (saveState (processor)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Pelna>"
                                               "<PARAM id=\"x\" value=\"1\"/>"
                                               "<PARAM id=\"distance\" value=\"0.0\"/>"
                                               "<PARAM id=\"y\" value=\"0.5\"/>"
                                               "</Pelna>");
}

TEST_F (StateTest, ValuesThatNameNoNumberInRangeNeverLeaveZeroToOne)
{
    // NaN of either sign gives the default 0.5, infinities and out-of-range numbers end at 0 or 1,
    // text that is no number reads as 0, and 0.1234 snaps to 0.123 on the 0.001 grid.
    const struct { const char* value; float expected; } cases[] = {
        { "nan", 0.5f }, { "-NaN", 0.5f }, { "inf", 1.0f }, { "-inf", 0.0f }, { "7", 1.0f }, { "-3", 0.0f },
        { "abc", 0.0f }, { "", 0.0f }, { "0.1234", 0.123f },
    };

    for (const auto& c : cases)
    {
        // Reset every round, so each case starts from the same non-default state.
        setValues (0.25f, 0.75f, 0.5f);
        restoreState (processor, makeBlock (juce::String ("<Pelna><PARAM id=\"x\" value=\"") + c.value + "\"/></Pelna>"));
        // EXPECT_FLOAT_EQ allows a few units in the last place, since 0.123 comes out of snapping.
        EXPECT_FLOAT_EQ (values()[0], c.expected) << "value '" << c.value << "'";
    }

    // A missing value is read as the parameter's default, for distance 0. The framework takes
    // a parameter's value from any child of the root that names it, whatever the child's tag.
    restoreState (processor, makeBlock ("<Pelna><Other id=\"distance\" value=\"nan\"/></Pelna>"));
    // Distance was 0.5 before this restore; 0 is its default.
    EXPECT_EQ (values()[2], 0.0f);
}
