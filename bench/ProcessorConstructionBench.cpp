#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

// Construction must stay cheap: hosts create instances on their message thread, and
// nothing of the HRIR set may be touched before prepareToPlay.
static void processorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        PelnaAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (processorConstruction);
