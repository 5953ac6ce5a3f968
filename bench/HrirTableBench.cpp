#include "TableFixtures.h"
#include "DiffuseFieldEqualiser.h"

#include <benchmark/benchmark.h>

// The table operations run once per table build, at prepare time; these figures are
// their share of the build for the embedded set's response lengths (44.1, 48, 96 kHz).

static void equaliseDiffuseField (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto irLength = (int) state.range (1);
    const auto original = TableFixtures::makeNoiseTable (37, 29, irLength, 1);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto table = original;
        state.ResumeTiming();

        table.equaliseDiffuseField (sampleRate, 18, 14);
        benchmark::DoNotOptimize (table.data.data());
    }
}
BENCHMARK (equaliseDiffuseField)->Args ({ 44100, 265 })->Args ({ 48000, 288 })->Args ({ 96000, 576 })
                                ->Unit (benchmark::kMillisecond);

static void symmetrise (benchmark::State& state)
{
    auto table = TableFixtures::makeNoiseTable (37, 29, (int) state.range (0), 1);

    for (auto _ : state)
    {
        table.symmetrise();
        benchmark::DoNotOptimize (table.data.data());
    }
}
BENCHMARK (symmetrise)->Arg (265)->Arg (288)->Arg (576)->Unit (benchmark::kMicrosecond);

// One forward and one inverse real transform of the size the equaliser uses for these
// response lengths (2048 at 44.1 and 48 kHz, 4096 at 96 kHz): the unit of its cost, which it
// pays 3 * 2146 / 2 + 1 times per table.
static void equaliserTransformPair (benchmark::State& state)
{
    const auto band = DiffuseField::Band::forResponses ((int) state.range (0), 48000.0);
    juce::dsp::FFT fft (band.order);
    std::vector<float> buffer (2 * (size_t) band.size);
    juce::Random random (1);

    for (int n = 0; n < (int) state.range (0); ++n)
        buffer[(size_t) n] = random.nextFloat() - 0.5f;

    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        fft.performRealOnlyInverseTransform (buffer.data());
        benchmark::DoNotOptimize (buffer.data());
    }
}
BENCHMARK (equaliserTransformPair)->Arg (265)->Arg (288)->Arg (576)->Unit (benchmark::kMicrosecond);
