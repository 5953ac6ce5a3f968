#include "NumberText.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
    // "VC2!" read as a little-endian 32-bit number: the tag of the framework's binary XML form.
    constexpr juce::uint32 stateMagic = 0x21324356;
    constexpr int stateHeaderSize = 8;

    /** The XML text of a state block, or an empty string when the block is not one: too short,
        another magic, a length field that is 0 or has its top bit set, or text that is not
        UTF-8. A length beyond the block yields the bytes the block has; the text ends at its
        first zero byte. */
    juce::String readStateText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= stateHeaderSize || juce::ByteOrder::littleEndianInt (data) != stateMagic)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return {};

        const auto* text = static_cast<const char*> (data) + stateHeaderSize;
        const auto textSize = juce::jmin (sizeInBytes - stateHeaderSize, length);

        // The framework's parser steps over a malformed sequence by the count its lead byte
        // announces, which can carry it past the end of the text.
        if (! juce::CharPointer_UTF8::isValidString (text, textSize))
            return {};

        return juce::String::fromUTF8 (text, textSize);
    }

    /** The framework's parser returns an element for a text that stops inside the root's
        start tag ("<Pelna") or inside its end tag ("</Pel"), so a block cut short would be
        accepted. Every complete document ends with the '>' that closes its root element
        (or with a comment or instruction after it). */
    bool endsWithClosedTag (const juce::String& text)
    {
        return text.trimEnd().endsWithChar ('>');
    }

    /** The framework's parser, the tree conversion and the XML writer all recurse once per
        level of nesting, so a crafted document of some ten thousand nested elements overflows
        the stack of whichever host thread restores it. Our documents are two levels deep; the
        bound leaves room for anything else a restore is meant to carry along. The count errs on
        the high side (a '<' inside a comment counts as a level). */
    constexpr int maximumNesting = 256;

    bool isNestedTooDeeply (const juce::String& text)
    {
        int depth = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c == '<')
            {
                const auto next = p[1];

                if (next == '/')
                    --depth;
                else if (next != '!' && next != '?' && ++depth > maximumNesting)
                    return true;
            }
            else if (c == '/' && p[1] == '>')
            {
                --depth;
            }
        }

        return false;
    }

    /** An entity the framework's parser does not know comes back as its own name, and when
        that name begins with '<' the parser reads it as markup and runs past the end of the
        name's buffer. The state's writer only ever escapes with the five predefined entities
        and character references, and XML allows no undeclared entity, so a document with any
        other '&' is not one of ours and is refused before parsing. */
    bool hasUnknownEntity (const juce::String& text)
    {
        static const char* const predefined[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p != '&')
                continue;

            auto entity = p + 1;
            auto known = false;

            for (auto* name : predefined)
                known = known || entity.compareUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0;

            if (! known && *entity == '#')
            {
                ++entity;
                const auto hex = (*entity == 'x' || *entity == 'X');

                if (hex)
                    ++entity;

                auto numDigits = 0;

                for (; hex ? juce::CharacterFunctions::getHexDigitValue (*entity) >= 0
                           : juce::CharacterFunctions::isDigit (*entity); ++entity)
                    ++numDigits;

                known = numDigits > 0 && *entity == ';';
            }

            if (! known)
                return true;
        }

        return false;
    }

    /** The framework's parser keeps every copy of an attribute that an element repeats, and a
        tree built from such an element answers with the first copy while its XML form keeps
        the last: a parameter would bind to one "id" and be saved under the other. Documents
        that repeat an attribute are not well-formed XML and are refused. */
    bool hasRepeatedAttribute (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! names.addIfNotAlreadyThere (element.getAttributeName (i), false))
                return true;

        for (auto* child : element.getChildIterator())
            if (hasRepeatedAttribute (*child))
                return true;

        return false;
    }

    /** In a host whose global C++ locale has a decimal comma, JUCE 7.0.5 would save
        "0,5000000000000000", which reads back as 0: every parameter would reload at 0 (see
        NumberText.h). Numeric values are written as the classic locale writes them instead. */
    void writeNumbersWithDecimalPoint (juce::ValueTree& state)
    {
        for (auto child : state)
            for (int i = 0; i < child.getNumProperties(); ++i)
            {
                const auto name = child.getPropertyName (i);
                const auto& value = child.getProperty (name);

                if (value.isDouble() && value.toString().containsChar (','))
                    child.setProperty (name, classicNumberText ((double) value), nullptr);
            }
    }

    /** A host can set a parameter to NaN, which the framework does not clamp and would save as
        "nan". Such a parameter is saved with its default value, the value it plays as: a NaN
        distance is read as 0, and the renderer takes a NaN angle as straight ahead, which is
        where x and y default to. */
    void writeDefaultsForNonNumbers (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
    {
        static const juce::Identifier idProperty ("id"), valueProperty ("value");

        for (auto child : state)
        {
            auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());

            if (parameter != nullptr && std::isnan ((double) child.getProperty (valueProperty)))
                child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        }
    }

    /** A "value" that reads as not-a-number would become the parameter's value: the
        framework's normalisation does not clamp NaN. Such a value is dropped, and the parameter
        falls back to its default as if the document had none. The framework binds a parameter
        to any child of the root that carries its "id", whatever the child's type, so every
        child is looked at. */
    void dropNonNumericValues (juce::ValueTree& state)
    {
        static const juce::Identifier valueProperty ("value");

        for (auto child : state)
            if (child.hasProperty (valueProperty) && std::isnan ((float) child.getProperty (valueProperty)))
                child.removeProperty (valueProperty, nullptr);
    }
}

void PelnaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState holds the tree's lock only while it flushes the values and copies the tree;
    // the XML is built and written from the private copy.
    std::unique_ptr<juce::XmlElement> xml;

    {
        auto copy = parameters.copyState();
        writeDefaultsForNonNumbers (copy, parameters);
        writeNumbersWithDecimalPoint (copy);
        xml = copy.createXml();
    }

    if (xml != nullptr)
        copyXmlToBinary (*xml, destData);
}

void PelnaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = readStateText (data, sizeInBytes);

    if (text.isEmpty() || ! endsWithClosedTag (text) || isNestedTooDeeply (text) || hasUnknownEntity (text))
        return;

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || hasRepeatedAttribute (*xml) || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    dropNonNumericValues (newState);
    parameters.replaceState (newState);
}

juce::AudioProcessorEditor* PelnaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
