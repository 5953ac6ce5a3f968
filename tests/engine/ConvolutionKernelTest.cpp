#include "ConvolutionKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{
    using ConvolutionKernel::Variant;

    // Odd sizes, and sizes around every multiple of the vector widths (4, 8, 16)
    // and block widths (up to 8 vectors of 16 lanes) that could hide an edge case.
    const std::vector<int> chunkLengths { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23,
                                          24, 25, 31, 32, 33, 40, 47, 48, 49, 63, 64, 65, 95, 96, 97,
                                          127, 128, 129, 191, 192, 193, 255, 256, 257, 383, 384, 385,
                                          441, 511, 512, 513, 767, 1000, 1023, 1024, 1025, 1531, 2047, 2048 };

    std::uint32_t bitsOf (float f)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits;
    }

    /** The index of the first sample whose bits differ, or -1. */
    int firstMismatch (const float* a, const float* b, int n)
    {
        for (int k = 0; k < n; ++k)
            if (bitsOf (a[k]) != bitsOf (b[k]))
                return k;

        return -1;
    }

    enum class Signal { uniform, wideRange, denormal };

    /** Random samples: uniform in [-1, 1]; or of magnitude 2^-40 .. 2^40 with random
        sign, so that any change in the order of summation shows; or subnormal. */
    std::vector<float> randomSignal (int length, Signal kind, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
        std::uniform_real_distribution<float> exponent (-40.0f, 40.0f);
        std::vector<float> signal ((size_t) length);

        for (auto& s : signal)
        {
            switch (kind)
            {
                case Signal::uniform:   s = unit (rng); break;
                case Signal::wideRange: s = std::copysign (std::exp2 (exponent (rng)), unit (rng)); break;
                case Signal::denormal:  s = unit (rng) * 1.0e-39f; break;
            }
        }

        return signal;
    }

    /** A chunk to convolve: two responses, an input line of exactly the size the
        kernels may read, and the reference outputs. */
    struct Case
    {
        int irLength, numSamples;
        std::vector<float> irA, irB, history, expectedA, expectedB;

        Case (int irLengthToUse, int numSamplesToUse, Signal kind, std::mt19937& rng)
            : irLength (irLengthToUse), numSamples (numSamplesToUse),
              irA (randomSignal (irLength, kind, rng)),
              irB (randomSignal (irLength, kind, rng)),
              history (randomSignal (irLength - 1 + numSamples, kind, rng)),
              expectedA ((size_t) numSamples), expectedB ((size_t) numSamples)
        {
            ConvolutionKernel::convolveReference (irA.data(), irLength, history.data(), expectedA.data(), numSamples);
            ConvolutionKernel::convolveReference (irB.data(), irLength, history.data(), expectedB.data(), numSamples);
        }

        /** Runs the variant's single and pair kernels; reports the first wrong sample
            and any write past the chunk. Returns false on a failure. */
        bool check (const Variant& variant) const
        {
            constexpr float sentinel = 12345.0f;
            constexpr int guard = 64;
            std::vector<float> single ((size_t) (numSamples + guard), sentinel);
            std::vector<float> pairA (single), pairB (single);

            variant.convolve (irA.data(), irLength, history.data(), single.data(), numSamples);
            variant.convolvePair (irA.data(), irB.data(), irLength, history.data(), pairA.data(), pairB.data(), numSamples);

            const auto describe = [&] (const char* what, int k)
            {
                return std::string (variant.name) + " " + what + ", irLength " + std::to_string (irLength)
                     + ", chunk " + std::to_string (numSamples) + ", sample " + std::to_string (k);
            };

            const std::pair<const char*, int> mismatches[] {
                { "single", firstMismatch (single.data(), expectedA.data(), numSamples) },
                { "pair A", firstMismatch (pairA.data(), expectedA.data(), numSamples) },
                { "pair B", firstMismatch (pairB.data(), expectedB.data(), numSamples) },
            };

            for (const auto& [what, k] : mismatches)
            {
                if (k >= 0)
                {
                    ADD_FAILURE() << "differs from the reference: " << describe (what, k);
                    return false;
                }
            }

            for (const auto* output : { &single, &pairA, &pairB })
            {
                for (int k = numSamples; k < numSamples + guard; ++k)
                {
                    if ((*output)[(size_t) k] != sentinel)
                    {
                        ADD_FAILURE() << "wrote past the chunk: " << describe ("", k);
                        return false;
                    }
                }
            }

            return true;
        }
    };

    /** Checks every supported variant on a case; stops at the first failure. */
    bool checkAllVariants (const Case& c)
    {
        for (const auto& variant : ConvolutionKernel::supportedVariants())
            if (! c.check (variant))
                return false;

        return true;
    }
}

//==============================================================================
TEST (ConvolutionKernel, DispatchUsesTheWidestSupportedVariant)
{
    const auto variants = ConvolutionKernel::supportedVariants();
    ASSERT_FALSE (variants.empty());
    EXPECT_STREQ (ConvolutionKernel::activeVariant().name, variants.back().name);

   #if PELNA_X86_KERNELS
    std::cout << "Convolution variants here:";

    for (const auto& v : variants)
        std::cout << " " << v.name;

    std::cout << " (active: " << ConvolutionKernel::activeVariant().name << ")" << std::endl;
   #endif
}

TEST (ConvolutionKernel, ReferenceIsTheTapOrderedSum)
{
    // Three taps over a line whose values make any other order or a fused multiply-add
    // round differently: 1e8 + 1 - 1e8 is 0 in this order, 1 in another.
    const float ir[] { 1.0f, 1.0f, -1.0f };
    const float history[] { 1.0e8f, 1.0f, 1.0e8f, 0.5f };   // two samples before the chunk
    float output[2];

    ConvolutionKernel::convolveReference (ir, 3, history, output, 2);

    EXPECT_EQ (output[0], (0.0f + 1.0e8f) + 1.0f - 1.0e8f);
    EXPECT_EQ (output[0], 0.0f);
    EXPECT_EQ (output[1], (0.0f + 0.5f) + 1.0e8f - 1.0f);
}

TEST (ConvolutionKernel, EveryVariantMatchesTheReferenceForEveryIrLength)
{
    // Every irLength from 1 to 600, each with four chunk lengths from the list in
    // rotation, so that every chunk length meets dozens of irLengths.
    std::mt19937 rng (1);
    const auto numLengths = (int) chunkLengths.size();

    for (int irLength = 1; irLength <= 600; ++irLength)
        for (int j = 0; j < 4; ++j)
            if (! checkAllVariants (Case (irLength, chunkLengths[(size_t) ((irLength * 5 + j * 13) % numLengths)],
                                          Signal::uniform, rng)))
                return;
}

TEST (ConvolutionKernel, EveryVariantMatchesTheReferenceForEveryChunkLength)
{
    // Every chunk length from 1 to 2048 for short responses, and up to 600 for the
    // length that matters most (the set's responses at 48 kHz are capped at 288 taps).
    std::mt19937 rng (2);

    for (const auto& [irLength, longestChunk] : { std::pair { 1, 2048 }, { 2, 2048 }, { 3, 2048 }, { 17, 2048 }, { 288, 600 } })
        for (int numSamples = 1; numSamples <= longestChunk; ++numSamples)
            if (! checkAllVariants (Case (irLength, numSamples, Signal::uniform, rng)))
                return;
}

TEST (ConvolutionKernel, EveryVariantMatchesTheReferenceOnAWideDynamicRange)
{
    std::mt19937 rng (3);

    for (const int irLength : { 1, 2, 5, 16, 31, 64, 100, 288, 513, 558, 600 })
        for (const int numSamples : chunkLengths)
            if (! checkAllVariants (Case (irLength, numSamples, Signal::wideRange, rng)))
                return;
}

TEST (ConvolutionKernel, EveryVariantMatchesTheReferenceOnSubnormals)
{
    // Both run under the same floating-point mode, flushing or not.
    std::mt19937 rng (4);

    for (const int irLength : { 1, 7, 288 })
        for (const int numSamples : { 1, 5, 17, 100, 512 })
            if (! checkAllVariants (Case (irLength, numSamples, Signal::denormal, rng)))
                return;
}

TEST (ConvolutionKernel, CrossfadeWeighsEverySampleByItsOwnDivision)
{
    std::mt19937 rng (5);

    for (const auto& variant : ConvolutionKernel::supportedVariants())
    {
        for (int numSamples = 1; numSamples <= 130; ++numSamples)
        {
            SCOPED_TRACE (std::string (variant.name) + ", chunk " + std::to_string (numSamples));

            const auto oldLeft = randomSignal (numSamples, Signal::wideRange, rng);
            const auto oldRight = randomSignal (numSamples, Signal::wideRange, rng);
            const auto newLeft = randomSignal (numSamples, Signal::wideRange, rng);
            const auto newRight = randomSignal (numSamples, Signal::wideRange, rng);

            auto left = newLeft, right = newRight;
            variant.crossfade (oldLeft.data(), oldRight.data(), left.data(), right.data(), numSamples);

            for (int k = 0; k < numSamples; ++k)
            {
                const auto i = (size_t) k;
                const float w = (float) (k + 1) / (float) numSamples;
                ASSERT_EQ (bitsOf (left[i]), bitsOf ((newLeft[i] - oldLeft[i]) * w + oldLeft[i])) << "sample " << k;
                ASSERT_EQ (bitsOf (right[i]), bitsOf ((newRight[i] - oldRight[i]) * w + oldRight[i])) << "sample " << k;
            }
        }
    }
}

TEST (ConvolutionKernel, CrossfadeRunsFromOneStepOfTheNewSignalToAllOfIt)
{
    for (const auto& variant : ConvolutionKernel::supportedVariants())
    {
        SCOPED_TRACE (variant.name);
        const float oldSignal[] { 0.0f, 0.0f, 0.0f, 0.0f };
        float left[] { 1.0f, 1.0f, 1.0f, 1.0f }, right[] { 2.0f, 2.0f, 2.0f, 2.0f };

        variant.crossfade (oldSignal, oldSignal, left, right, 4);
        EXPECT_EQ (std::vector<float> (left, left + 4), (std::vector<float> { 0.25f, 0.5f, 0.75f, 1.0f }));
        EXPECT_EQ (std::vector<float> (right, right + 4), (std::vector<float> { 0.5f, 1.0f, 1.5f, 2.0f }));

        const float oldOneLeft = 3.0f, oldOneRight = -3.0f;
        float oneLeft = 7.0f, oneRight = -5.0f;
        variant.crossfade (&oldOneLeft, &oldOneRight, &oneLeft, &oneRight, 1);
        EXPECT_EQ (oneLeft, 7.0f);
        EXPECT_EQ (oneRight, -5.0f);
    }
}
