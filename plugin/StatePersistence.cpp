#include "PluginProcessor.h"

void PelnaAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void PelnaAudioProcessor::setStateInformation (const void*, int)
{
}

juce::AudioProcessorEditor* PelnaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
