#include "PluginProcessor.h"

// Construction must stay cheap: the host creates instances on its message thread, and
// nothing of the HRIR set may be touched before prepareToPlay.

#include <benchmark/benchmark.h>

static void processorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        PelnaAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (processorConstruction);
