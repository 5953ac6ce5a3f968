/*
 * Builds the processor with a default stereo-in, stereo-out layout and its parameter state, caches
 * the raw parameter values that the audio path reads, and answers the host's fixed queries. The
 * layout check admits stereo to stereo, mono to stereo and mono to mono.
 */
#include "PluginProcessor.h"

PelnaAudioProcessor::PelnaAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Pelna", createLayout())
{
    // These atomics are loaded on every rendered block by renderBinaural and readDistance, so no
    // parameter is looked up by ID on the audio thread.
    xValue = parameters.getRawParameterValue ("x");
    yValue = parameters.getRawParameterValue ("y");
    distanceValue = parameters.getRawParameterValue ("distance");
}

PelnaAudioProcessor::~PelnaAudioProcessor() = default;

const juce::String PelnaAudioProcessor::getName() const          { return "Pelna"; }
void PelnaAudioProcessor::releaseResources()                      {}
double PelnaAudioProcessor::getTailLengthSeconds() const          { return 0.01; }
bool PelnaAudioProcessor::acceptsMidi() const                     { return false; }
bool PelnaAudioProcessor::producesMidi() const                    { return false; }
bool PelnaAudioProcessor::hasEditor() const                       { return true; }
int PelnaAudioProcessor::getNumPrograms()                         { return 1; }
int PelnaAudioProcessor::getCurrentProgram()                      { return 0; }
void PelnaAudioProcessor::setCurrentProgram (int)                 {}
const juce::String PelnaAudioProcessor::getProgramName (int)      { return {}; }
void PelnaAudioProcessor::changeProgramName (int, const juce::String&) {}

bool PelnaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // With a mono output renderBinaural skips the engine, since it needs two outputs, so mono to
    // mono gets only non-finite silencing and the distance stage.
    return (out == stereo && in == stereo)
        || (out == stereo && in == mono)
        || (out == mono && in == mono);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PelnaAudioProcessor();
}
