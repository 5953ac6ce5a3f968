#pragma once

#include "SpatialEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

//==============================================================================
/**
    The Pelna effect: renders mono or stereo input as binaural stereo placed by the
    parameters x and y, then attenuates and darkens it by the distance parameter.
*/
class PelnaAudioProcessor : public juce::AudioProcessor
{
public:
    //==============================================================================
    PelnaAudioProcessor();
    ~PelnaAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    /** Passes the input through: a mono input to every output, anything else as the framework does. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Text form of x and y: the signed position 2v - 1 with two decimals. */
    static juce::String positionToText (float value, int maximumStringLength);

    /** Reads a signed position back into a parameter value in 0 ... 1. */
    static float positionFromText (const juce::String& text);

    /** Inverse-distance gain law. */
    static float distanceToGain (float distance) noexcept;

    /** Low-pass cutoff in Hz: 18 kHz at distance 0 falling to 900 Hz at distance 1. */
    static float distanceToCutoff (float distance) noexcept;

    /** Position parameters to angles in degrees. */
    static float xToAzimuth (float x) noexcept;
    static float yToElevation (float y) noexcept;

private:
    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** The distance parameter; a value that is not finite (a host can write NaN) reads as its default, 0. */
    float readDistance() const noexcept;
    void resetDistanceStage (double sampleRate);
    void applyDistance (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;
    void renderBinaural (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;

    /** Replaces every sample that is NaN or infinite by 0 and leaves the others untouched. */
    static void silenceNonFinite (float* samples, int count) noexcept;

    /** The distance stage filters the first two output channels at most. */
    static constexpr int maxFilteredChannels = 2;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float>* xValue = nullptr;
    std::atomic<float>* yValue = nullptr;
    std::atomic<float>* distanceValue = nullptr;

    SpatialEngine engine;
    bool engineReady = false;
    int blockSize = 0;
    juce::AudioBuffer<float> monoBuffer;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoffSmoother;
    juce::dsp::StateVariableTPTFilter<float> lowpassFilter;
    float lowpassCutoffLimit = 0.0f;  // highest cutoff the low-pass is given at the prepared rate

    friend struct PelnaAudioProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelnaAudioProcessor)
};
