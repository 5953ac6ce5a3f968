#include "SpatialEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <random>

namespace
{
    constexpr double sampleRate = 48000.0;

    /** Keeps the grid alive across the benchmarks, so that it is built only once. */
    const std::shared_ptr<SpatialEngine::Table>& keepTable()
    {
        static const auto table = SpatialEngine::getTable (sampleRate);
        return table;
    }

    /** process() on chunks of state.range (0) samples: with a fixed direction, or
        with one that alternates between two directions 10 degrees apart, so that
        every chunk crossfades. Reported as time per sample ("per_sample"). */
    void renderChunks (benchmark::State& state, bool crossfadeEveryChunk)
    {
        const auto chunkLength = (int) state.range (0);
        keepTable();

        SpatialEngine engine;

        if (! engine.prepare (sampleRate, chunkLength))
        {
            state.SkipWithError ("no HRIR table at 48 kHz");
            return;
        }

        std::vector<float> input ((size_t) chunkLength), left (input.size()), right (input.size());
        std::mt19937 random (1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        for (auto& sample : input)
            sample = noise (random);

        float azimuth = 30.0f;

        // As on the processor's audio thread.
        const juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            if (crossfadeEveryChunk)
                azimuth = azimuth == 30.0f ? 40.0f : 30.0f;

            engine.process (input.data(), left.data(), right.data(), chunkLength, azimuth, 10.0f);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
            benchmark::ClobberMemory();
        }

        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * chunkLength,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void steadyDirection (benchmark::State& state)     { renderChunks (state, false); }
    void crossfadeEveryChunk (benchmark::State& state) { renderChunks (state, true); }
}

BENCHMARK (steadyDirection)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
BENCHMARK (crossfadeEveryChunk)->Arg (32)->Arg (128)->Arg (512)->Arg (2048);
