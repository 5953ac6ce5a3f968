#include "../tests/plugin/ProcessorTestHelpers.h"

#include <benchmark/benchmark.h>

using namespace ProcessorTestHelpers;

// The whole processBlock at 48 kHz in 512-sample blocks. At 7999 Hz no HRIR table can be
// had, which leaves the distance stage alone on both channels. "Automated" moves x, y and
// distance before every block, so every chunk crossfades to a new HRIR pair and both
// distance ramps run all the time: the worst case a host's automation can cause.
static void processBlock (benchmark::State& state, Layout layout, bool automated, double sampleRate = 48000.0)
{
    constexpr int blockLength = 512;

    PelnaAudioProcessor processor;
    setLayout (processor, layout);
    setParameter (processor, "distance", 0.3f);
    processor.prepareToPlay (sampleRate, blockLength);

    if (layout != Layout::monoToMono && sampleRate >= 8000.0 && ! PelnaAudioProcessorTestAccess::engineReady (processor))
    {
        state.SkipWithError ("engine not ready");
        return;
    }

    const auto input = noise (processor.getTotalNumOutputChannels(), blockLength, 1);
    auto buffer = copyOf (input);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        if (automated)
        {
            const auto phase = (float) (block % 64) / 64.0f;
            setParameter (processor, "x", phase);
            setParameter (processor, "y", 1.0f - phase);
            setParameter (processor, "distance", block % 2 == 0 ? 0.2f : 0.8f);
        }

        // Fresh input each time, so the level does not decay towards denormals.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, 0, input, channel, 0, blockLength);

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++block;
    }

    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockLength,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE (processBlock, monoToStereoSteady, Layout::monoToStereo, false);
BENCHMARK_CAPTURE (processBlock, monoToStereoAutomated, Layout::monoToStereo, true);
BENCHMARK_CAPTURE (processBlock, stereoToStereoSteady, Layout::stereoToStereo, false);
BENCHMARK_CAPTURE (processBlock, stereoToStereoAutomated, Layout::stereoToStereo, true);
BENCHMARK_CAPTURE (processBlock, monoToMonoSteady, Layout::monoToMono, false);
BENCHMARK_CAPTURE (processBlock, monoToMonoAutomated, Layout::monoToMono, true);
BENCHMARK_CAPTURE (processBlock, stereoWithoutEngineSteady, Layout::stereoToStereo, false, 7999.0);
BENCHMARK_CAPTURE (processBlock, stereoWithoutEngineAutomated, Layout::stereoToStereo, true, 7999.0);
