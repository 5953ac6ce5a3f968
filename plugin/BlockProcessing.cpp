#include "PluginProcessor.h"

float PelnaAudioProcessor::xToAzimuth (float x) noexcept
{
    return (x + x - 1.0f) * 90.0f;
}

float PelnaAudioProcessor::yToElevation (float y) noexcept
{
    return (y + y - 1.0f) * 70.0f;
}

void PelnaAudioProcessor::prepareToPlay (double, int)
{
}

void PelnaAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

void PelnaAudioProcessor::renderBinaural (juce::AudioBuffer<float>&, int, int) noexcept
{
}
