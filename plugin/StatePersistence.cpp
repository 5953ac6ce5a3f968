#include "PluginProcessor.h"

#include <cmath>

namespace
{
    // "VC2!" read as a little-endian 32-bit number: the tag of the framework's binary XML form.
    constexpr juce::uint32 stateMagic = 0x21324356;
    constexpr int stateHeaderSize = 8;

    /** The XML text of a state block, or an empty string when the block is not one: too short,
        another magic, or a length field that is 0 or has its top bit set. A length beyond the
        block yields the bytes the block has; the text ends at its first zero byte. */
    juce::String readStateText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= stateHeaderSize || juce::ByteOrder::littleEndianInt (data) != stateMagic)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return {};

        return juce::String::fromUTF8 (static_cast<const char*> (data) + stateHeaderSize,
                                       juce::jmin (sizeInBytes - stateHeaderSize, length));
    }

    /** The framework's parser returns an element for a text that stops inside the root's
        start tag ("<Pelna") or inside its end tag ("</Pel"), so a block cut short would be
        accepted. Every complete document ends with the '>' that closes its root element
        (or with a comment or instruction after it). */
    bool endsWithClosedTag (const juce::String& text)
    {
        return text.trimEnd().endsWithChar ('>');
    }

    /** A "value" that reads as not-a-number would become the parameter's value: the
        framework's normalisation does not clamp NaN. Such a child falls back to the
        parameter's default, as if it had no value. */
    void dropNonNumericValues (juce::ValueTree& state)
    {
        static const juce::Identifier paramType ("PARAM"), valueProperty ("value");

        for (auto child : state)
            if (child.hasType (paramType) && child.hasProperty (valueProperty)
                && std::isnan ((float) child.getProperty (valueProperty)))
                child.removeProperty (valueProperty, nullptr);
    }
}

void PelnaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState holds the tree's lock only while it flushes the values and copies the tree;
    // the XML is built and written from the private copy.
    std::unique_ptr<juce::XmlElement> xml;

    {
        const auto copy = parameters.copyState();
        xml = copy.createXml();
    }

    if (xml != nullptr)
        copyXmlToBinary (*xml, destData);
}

void PelnaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = readStateText (data, sizeInBytes);

    if (text.isEmpty() || ! endsWithClosedTag (text))
        return;

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    dropNonNumericValues (newState);
    parameters.replaceState (newState);
}

juce::AudioProcessorEditor* PelnaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
