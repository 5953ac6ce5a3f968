#include "PluginProcessor.h"

float PelnaAudioProcessor::distanceToGain (float distance) noexcept
{
    return 1.0f / (distance * 1.4f * 7.0f + 1.0f);
}

float PelnaAudioProcessor::distanceToCutoff (float distance) noexcept
{
    return std::pow (0.05f, distance) * 18000.0f;
}

void PelnaAudioProcessor::resetDistanceStage (double)
{
}

void PelnaAudioProcessor::applyDistance (juce::AudioBuffer<float>&, int, int) noexcept
{
}
