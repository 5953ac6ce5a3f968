#include "ConvolutionKernel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// One chunk of the renderer's work at 48 kHz: the embedded set's responses are capped
// at 6 ms there (roundToInt (48000 * 0.006) = 288 taps, shorter than the 558 the reader
// resamples to), and hosts commonly send 512-sample blocks.
namespace
{
    constexpr int irLength = 288;
    constexpr int chunkLength = 512;

    struct Chunk
    {
        std::vector<float> oldLeftIr, oldRightIr, newLeftIr, newRightIr, history;
        std::vector<float> fadeLeft, fadeRight, left, right;

        Chunk()
        {
            std::mt19937 rng (1);
            std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
            const auto noise = [&] (int length)
            {
                std::vector<float> v ((size_t) length);

                for (auto& s : v)
                    s = unit (rng);

                return v;
            };

            oldLeftIr = noise (irLength);
            oldRightIr = noise (irLength);
            newLeftIr = noise (irLength);
            newRightIr = noise (irLength);
            history = noise (irLength - 1 + chunkLength);
            fadeLeft = fadeRight = left = right = std::vector<float> ((size_t) chunkLength);
        }
    };

    /** Time per output sample (of both ears) and the multiply-adds done per second
        (G/s is per nanosecond). */
    void addCounters (benchmark::State& state, int multiplyAddsPerSample)
    {
        using benchmark::Counter;
        state.counters["per_sample"] = Counter (chunkLength, Counter::kIsIterationInvariantRate | Counter::kInvert);
        state.counters["MAD_rate"] = Counter (chunkLength * multiplyAddsPerSample, Counter::kIsIterationInvariantRate);
    }
}

static void referenceSteadyChunk (benchmark::State& state)
{
    static_assert (irLength == 288);
    jassert (juce::roundToInt (48000 * 0.006) == irLength);

    Chunk c;

    for (auto _ : state)
    {
        ConvolutionKernel::convolveReference (c.oldLeftIr.data(), irLength, c.history.data(), c.left.data(), chunkLength);
        ConvolutionKernel::convolveReference (c.oldRightIr.data(), irLength, c.history.data(), c.right.data(), chunkLength);
        benchmark::ClobberMemory();
    }

    addCounters (state, 2 * irLength);
}
BENCHMARK (referenceSteadyChunk);

/** The same tap-major loop through the framework's vectorised multiply-add, one pass
    over the chunk per tap: the straightforward renderer. */
static void frameworkSteadyChunk (benchmark::State& state)
{
    Chunk c;

    for (auto _ : state)
    {
        for (auto [ir, output] : { std::pair { &c.oldLeftIr, &c.left }, { &c.oldRightIr, &c.right } })
        {
            juce::FloatVectorOperations::clear (output->data(), chunkLength);

            for (int tap = 0; tap < irLength; ++tap)
                juce::FloatVectorOperations::addWithMultiply (output->data(), c.history.data() + irLength - 1 - tap,
                                                              (*ir)[(size_t) tap], chunkLength);
        }

        benchmark::ClobberMemory();
    }

    addCounters (state, 2 * irLength);
}
BENCHMARK (frameworkSteadyChunk);

static void fastSteadyChunk (benchmark::State& state)
{
    Chunk c;
    state.SetLabel (ConvolutionKernel::activeVariant().name);

    for (auto _ : state)
    {
        ConvolutionKernel::convolvePair (c.oldLeftIr.data(), c.oldRightIr.data(), irLength, c.history.data(),
                                         c.left.data(), c.right.data(), chunkLength);
        benchmark::ClobberMemory();
    }

    addCounters (state, 2 * irLength);
}
BENCHMARK (fastSteadyChunk);

static void fastCrossfadeChunk (benchmark::State& state)
{
    Chunk c;
    state.SetLabel (ConvolutionKernel::activeVariant().name);

    for (auto _ : state)
    {
        ConvolutionKernel::convolvePair (c.oldLeftIr.data(), c.oldRightIr.data(), irLength, c.history.data(),
                                         c.fadeLeft.data(), c.fadeRight.data(), chunkLength);
        ConvolutionKernel::convolvePair (c.newLeftIr.data(), c.newRightIr.data(), irLength, c.history.data(),
                                         c.left.data(), c.right.data(), chunkLength);
        ConvolutionKernel::crossfade (c.fadeLeft.data(), c.fadeRight.data(), c.left.data(), c.right.data(), chunkLength);
        benchmark::ClobberMemory();
    }

    addCounters (state, 4 * irLength);
}
BENCHMARK (fastCrossfadeChunk);

/** Every variant this processor runs, for comparison with the one dispatch picks. */
static void steadyChunkPerVariant (benchmark::State& state)
{
    const auto variant = ConvolutionKernel::supportedVariants()[(size_t) state.range (0)];
    Chunk c;
    state.SetLabel (variant.name);

    for (auto _ : state)
    {
        variant.convolvePair (c.oldLeftIr.data(), c.oldRightIr.data(), irLength, c.history.data(),
                              c.left.data(), c.right.data(), chunkLength);
        benchmark::ClobberMemory();
    }

    addCounters (state, 2 * irLength);
}
BENCHMARK (steadyChunkPerVariant)->DenseRange (0, (int) ConvolutionKernel::supportedVariants().size() - 1);
