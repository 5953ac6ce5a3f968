/*
 * Helpers that build test signals, feed them to a SpatialEngine in consecutive process() calls and
 * compute the references that the renderer tests compare against. render() lays the calls end to
 * end over one input; renderSteady() repeats this with a fresh engine at one direction; slice,
 * crossfade and directFormFir form the expected values.
 */
#pragma once

#include "SpatialEngineTestAccess.h"
#include "HrirTableLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

/** Signals and reference renderings for the engine's tests. */
namespace RendererTestHelpers
{
    using Table = SpatialEngine::Table;
    using Access = SpatialEngineTestAccess;

    /* Column 18 is (0 + 90) / 5 and row 14 is (0 + 70) / 5: straight ahead. */
    constexpr int frontColumn = 18;
    constexpr int frontRow = 14;

    inline std::vector<float> pairOf (const Table& table, int column, int row)
    {
        /* The read takes 2 * irLength floats starting at the left ear's response, so the right
           response must follow it directly in the table. */
        const auto* left = HrirTableLayout::response (table, HrirTableLayout::responseIndex (table, row, column, 0));
        return { left, left + 2 * table.irLength };
    }

    inline std::vector<float> randomSignal (int length, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> signal ((size_t) length);

        for (auto& sample : signal)
            sample = noise (random);

        return signal;
    }

    inline std::vector<float> impulse (int length)
    {
        std::vector<float> signal ((size_t) length, 0.0f);
        /* Needs a length of at least one, since sample 0 is written without a check. */
        signal[0] = 1.0f;
        return signal;
    }

    /** One process() call: its length and direction. */
    struct Call
    {
        int numSamples;
        float azimuth, elevation;
    };

    struct Stereo
    {
        std::vector<float> left, right;
    };

    /** Feeds the signal to the engine through consecutive process() calls. */
    inline Stereo render (SpatialEngine& engine, const std::vector<float>& input, const std::vector<Call>& calls)
    {
        /* The -99 fill shows up any sample that the engine leaves unwritten. */
        Stereo output { std::vector<float> (input.size(), -99.0f), std::vector<float> (input.size(), -99.0f) };
        size_t position = 0;

        for (const auto& call : calls)
        {
            engine.process (input.data() + position, output.left.data() + position,
                            output.right.data() + position, call.numSamples, call.azimuth, call.elevation);
            /* Negative counts advance nothing, so such calls add no samples. */
            position += (size_t) std::max (0, call.numSamples);
        }

        /* The calls must cover the input exactly; a shortfall or an overrun fails here. */
        EXPECT_EQ (position, input.size());
        return output;
    }

    /** The same signal through a fresh engine that never leaves one direction. */
    inline Stereo renderSteady (const std::shared_ptr<Table>& table, int blockSize,
                                const std::vector<float>& input, float azimuth, float elevation)
    {
        SpatialEngine engine;
        Access::useTable (engine, table, blockSize);
        /* One call over the whole input, which the engine cuts into chunks of blockSize. */
        return render (engine, input, { { (int) input.size(), azimuth, elevation } });
    }

    inline std::vector<float> slice (const std::vector<float>& v, size_t start, size_t length)
    {
        /* There is no bounds check: start + length must not exceed the vector's size. */
        return { v.begin() + (std::ptrdiff_t) start, v.begin() + (std::ptrdiff_t) (start + length) };
    }

    inline std::vector<float> crossfade (const std::vector<float>& oldOutput, const std::vector<float>& newOutput,
                                         const std::vector<float>& weights)
    {
        std::vector<float> mixed (weights.size());

        for (size_t k = 0; k < weights.size(); ++k)
            mixed[k] = (newOutput[k] - oldOutput[k]) * weights[k] + oldOutput[k];

        return mixed;
    }

    /** Output sample k = sum over taps i of h[i] * x[k - i], added in tap order from
        tap 0, each product rounded on its own. */
    inline std::vector<float> directFormFir (const float* ir, int irLength, const std::vector<float>& input)
    {
        std::vector<float> output (input.size());

        for (size_t k = 0; k < input.size(); ++k)
        {
            float sum = 0.0f;

            /* The i <= k bound treats samples before the start as zero, as a fresh engine's empty
               history does. */
            for (int i = 0; i < irLength && (size_t) i <= k; ++i)
            {
                const float product = ir[i] * input[k - (size_t) i];
                sum += product;
            }

            output[k] = sum;
        }

        return output;
    }
}
