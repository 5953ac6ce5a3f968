/*
 * Times constructing and destroying one processor per benchmark iteration.
 */
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

static void processorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        PelnaAudioProcessor processor;
        // Stops the compiler discarding the otherwise unused processor.
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (processorConstruction);
