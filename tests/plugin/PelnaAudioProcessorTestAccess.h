/*
 * Gives tests and benchmarks static access to the processor's private working state. Most
 * accessors are read-only; only the engine and the parameter tree come back mutable. Each returns
 * a reference or pointer into the processor passed in, so the result lasts only as long as that
 * processor. createLayout alone needs no instance.
 */
#pragma once

#include "PluginProcessor.h"

/** Reaches into the processor's private state, for tests and benchmarks only. */
struct PelnaAudioProcessorTestAccess
{
    static SpatialEngine& engine (PelnaAudioProcessor& p)                    { return p.engine; }
    static bool engineReady (const PelnaAudioProcessor& p)                   { return p.engineReady; }
    static int blockSize (const PelnaAudioProcessor& p)                      { return p.blockSize; }
    static const juce::AudioBuffer<float>& monoBuffer (const PelnaAudioProcessor& p) { return p.monoBuffer; }
    static juce::AudioProcessorValueTreeState& parameters (PelnaAudioProcessor& p)   { return p.parameters; }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()        { return PelnaAudioProcessor::createLayout(); }
    static const std::atomic<float>* xValue (const PelnaAudioProcessor& p)           { return p.xValue; }
    static const std::atomic<float>* yValue (const PelnaAudioProcessor& p)           { return p.yValue; }
    static const std::atomic<float>* distanceValue (const PelnaAudioProcessor& p)    { return p.distanceValue; }
    /* The deduced reference keeps the smoother and filter types out of this header, so callers get
       whatever types the processor declares. */
    static const auto& gainSmoother (const PelnaAudioProcessor& p)                   { return p.gainSmoother; }
    static const auto& cutoffSmoother (const PelnaAudioProcessor& p)                 { return p.cutoffSmoother; }
    static const auto& lowpassFilter (const PelnaAudioProcessor& p)                  { return p.lowpassFilter; }
};
