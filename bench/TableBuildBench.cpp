#include "SpatialEngineTestAccess.h"

#include <benchmark/benchmark.h>

// The cost of building one rate's table, whole and stage by stage: inflating the embedded
// set, the reader's open (parse and resampling) and sampling the grid. The remaining two
// stages, symmetrisation and equalisation, are measured in HrirTableBench.cpp at the
// response lengths these rates give (265, 288 and 576 samples). The rate in Hz is the
// benchmark's argument.

namespace
{
    using Access = SpatialEngineTestAccess;

    const juce::MemoryBlock& sofaImage()
    {
        static const auto image = Access::loadSofaData();
        return image;
    }

    struct OpenSet
    {
        explicit OpenSet (double rate) : reader (Access::openSofaImage (sofaImage(), rate, filterLength)) {}

        int filterLength = 0;
        Access::SofaReader reader;
    };

    void atBuildRates (benchmark::internal::Benchmark* b)
    {
        b->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
    }
}

static void tableBuildWhole (benchmark::State& state)
{
    const auto rate = (double) state.range (0);

    for (auto _ : state)
        benchmark::DoNotOptimize (Access::buildTable (rate));
}
BENCHMARK (tableBuildWhole)->Apply (atBuildRates);

static void tableBuildInflate (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (Access::loadSofaData());
}
BENCHMARK (tableBuildInflate)->Unit (benchmark::kMillisecond);

static void tableBuildReaderOpen (benchmark::State& state)
{
    const auto rate = (double) state.range (0);

    for (auto _ : state)
    {
        OpenSet set (rate);
        benchmark::DoNotOptimize (set.reader.get());
    }
}
BENCHMARK (tableBuildReaderOpen)->Apply (atBuildRates);

static void tableBuildSampleGrid (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    OpenSet set (rate);

    for (auto _ : state)
        benchmark::DoNotOptimize (Access::sampleGrid (*set.reader, set.filterLength, rate));
}
BENCHMARK (tableBuildSampleGrid)->Apply (atBuildRates);
