#include "SpatialEngineTestAccess.h"
#include "DiffuseFieldEqualiser.h"

#include <benchmark/benchmark.h>

#include <map>

// The cost of building one rate's table, whole and stage by stage, in the order the build
// runs them: inflating the embedded set, the reader's open (parse and resampling), sampling
// the grid, symmetrisation and equalisation, the last two on the sampled grid itself. The
// rate in Hz is the benchmark's argument.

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

    /** The grid as sampling leaves it, before symmetrisation, for each rate. */
    const SpatialEngine::Table& sampledGrid (double rate)
    {
        static std::map<double, SpatialEngine::Table> grids;
        auto found = grids.find (rate);

        if (found == grids.end())
        {
            OpenSet set (rate);
            found = grids.emplace (rate, *Access::sampleGrid (*set.reader, set.filterLength, rate)).first;
        }

        return found->second;
    }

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

static void tableBuildSymmetrise (benchmark::State& state)
{
    const auto& grid = sampledGrid ((double) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        auto table = grid;
        state.ResumeTiming();

        table.symmetrise();
        benchmark::DoNotOptimize (table.data.data());
    }
}
BENCHMARK (tableBuildSymmetrise)->Apply (atBuildRates);

static void tableBuildEqualise (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    auto symmetrised = sampledGrid (rate);
    symmetrised.symmetrise();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto table = symmetrised;
        state.ResumeTiming();

        table.equaliseDiffuseField (rate, 18, 14);
        benchmark::DoNotOptimize (table.data.data());
    }
}
BENCHMARK (tableBuildEqualise)->Apply (atBuildRates);

// One forward and one inverse real transform of the size the equaliser uses at that rate
// (2048 at 44.1 and 48 kHz, 4096 at 96 kHz): the unit of the equaliser's cost, which it pays
// 3 * 2146 / 2 + 1 times per table.
static void tableBuildTransformPair (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto irLength = sampledGrid (rate).irLength;
    const auto band = DiffuseField::Band::forResponses (irLength, rate);
    juce::dsp::FFT fft (band.order);
    std::vector<float> buffer (2 * (size_t) band.size);
    juce::Random random (1);

    for (int n = 0; n < irLength; ++n)
        buffer[(size_t) n] = random.nextFloat() - 0.5f;

    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        fft.performRealOnlyInverseTransform (buffer.data());
        benchmark::DoNotOptimize (buffer.data());
    }
}
BENCHMARK (tableBuildTransformPair)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
