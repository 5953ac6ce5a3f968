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

    using ConvolutionKernel::Variant;

    /** The buffers of one engine: an old and a new pair, the input line, the old
        pair's outputs during a crossfade and the two ear outputs. */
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

        void renderSteadyWithReference()
        {
            ConvolutionKernel::convolveReference (oldLeftIr.data(), irLength, history.data(), left.data(), chunkLength);
            ConvolutionKernel::convolveReference (oldRightIr.data(), irLength, history.data(), right.data(), chunkLength);
        }

        /** The same tap-major loop through the framework's vectorised multiply-add, one
            pass over the chunk per tap: the straightforward renderer. */
        void renderSteadyWithFramework()
        {
            for (auto [ir, output] : { std::pair { &oldLeftIr, &left }, { &oldRightIr, &right } })
            {
                juce::FloatVectorOperations::clear (output->data(), chunkLength);

                for (int tap = 0; tap < irLength; ++tap)
                    juce::FloatVectorOperations::addWithMultiply (output->data(), history.data() + irLength - 1 - tap,
                                                                  (*ir)[(size_t) tap], chunkLength);
            }
        }

        void renderSteady (const Variant& variant)
        {
            variant.convolvePair (oldLeftIr.data(), oldRightIr.data(), irLength, history.data(),
                                  left.data(), right.data(), chunkLength);
        }

        void renderCrossfade (const Variant& variant)
        {
            variant.convolvePair (oldLeftIr.data(), oldRightIr.data(), irLength, history.data(),
                                  fadeLeft.data(), fadeRight.data(), chunkLength);
            variant.convolvePair (newLeftIr.data(), newRightIr.data(), irLength, history.data(),
                                  left.data(), right.data(), chunkLength);
            variant.crossfade (fadeLeft.data(), fadeRight.data(), left.data(), right.data(), chunkLength);
        }
    };

    /** Times one chunk's rendering; reports the time per output sample (of both ears)
        and the multiply-adds done per second (G/s is per nanosecond). */
    template <typename RenderChunk>
    void measure (benchmark::State& state, int multiplyAddsPerSample, RenderChunk&& renderChunk)
    {
        for (auto _ : state)
        {
            renderChunk();
            benchmark::ClobberMemory();
        }

        using benchmark::Counter;
        state.counters["per_sample"] = Counter (chunkLength, Counter::kIsIterationInvariantRate | Counter::kInvert);
        state.counters["MAD_rate"] = Counter (chunkLength * multiplyAddsPerSample, Counter::kIsIterationInvariantRate);
    }

    constexpr int steadyMultiplyAdds = 2 * irLength;
    constexpr int crossfadeMultiplyAdds = 4 * irLength;

    const Variant& variantOf (const benchmark::State& state)
    {
        static const auto variants = ConvolutionKernel::supportedVariants();
        return variants[(size_t) state.range (0)];
    }

    const auto numVariants = (int) ConvolutionKernel::supportedVariants().size();

    void measureVariant (benchmark::State& state, const Variant& variant, int multiplyAddsPerSample,
                         void (Chunk::* renderChunk) (const Variant&))
    {
        Chunk c;
        state.SetLabel (variant.name);
        measure (state, multiplyAddsPerSample, [&] { (c.*renderChunk) (variant); });
    }
}

static void referenceSteadyChunk (benchmark::State& state)
{
    Chunk c;
    measure (state, steadyMultiplyAdds, [&] { c.renderSteadyWithReference(); });
}
BENCHMARK (referenceSteadyChunk);

static void frameworkSteadyChunk (benchmark::State& state)
{
    Chunk c;
    measure (state, steadyMultiplyAdds, [&] { c.renderSteadyWithFramework(); });
}
BENCHMARK (frameworkSteadyChunk);

static void fastSteadyChunk (benchmark::State& state)
{
    measureVariant (state, ConvolutionKernel::activeVariant(), steadyMultiplyAdds, &Chunk::renderSteady);
}
BENCHMARK (fastSteadyChunk);

static void fastCrossfadeChunk (benchmark::State& state)
{
    measureVariant (state, ConvolutionKernel::activeVariant(), crossfadeMultiplyAdds, &Chunk::renderCrossfade);
}
BENCHMARK (fastCrossfadeChunk);

// Every variant this processor runs, for comparison with the one dispatch picks.
static void steadyChunkPerVariant (benchmark::State& state)
{
    measureVariant (state, variantOf (state), steadyMultiplyAdds, &Chunk::renderSteady);
}
BENCHMARK (steadyChunkPerVariant)->DenseRange (0, numVariants - 1);

static void crossfadeChunkPerVariant (benchmark::State& state)
{
    measureVariant (state, variantOf (state), crossfadeMultiplyAdds, &Chunk::renderCrossfade);
}
BENCHMARK (crossfadeChunkPerVariant)->DenseRange (0, numVariants - 1);
