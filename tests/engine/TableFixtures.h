/*
 * Builds small HRIR tables in memory for tests. makeTable sizes a zeroed table, and the impulse
 * and noise makers fill each response that HrirTableLayout locates in it. copyResponse pulls one
 * response out as a vector, and sumOfSquares measures its energy.
 */
#pragma once

#include "SpatialEngine.h"
#include "HrirTableLayout.h"

#include <cmath>
#include <vector>

/** Small hand-made HRIR tables for the table and equaliser tests. */
namespace TableFixtures
{
    inline SpatialEngine::Table makeTable (int numAzimuths, int numElevations, int irLength)
    {
        SpatialEngine::Table table;
        table.numAzimuths = numAzimuths;
        table.numElevations = numElevations;
        table.irLength = irLength;
        /* Each direction has two ears of irLength floats each, so 4 azimuths, 3 elevations and 8
           taps give 2 * 4 * 3 * 8 = 192 zeros; the product is formed in int before the cast. */
        table.data.assign ((size_t) (2 * numAzimuths * numElevations * irLength), 0.0f);
        return table;
    }

    /** Every response of the table becomes the same impulse of the given height at sample 0. */
    inline SpatialEngine::Table makeImpulseTable (int numAzimuths, int numElevations, int irLength, float height)
    {
        auto table = makeTable (numAzimuths, numElevations, irLength);

        for (int r = 0; r < HrirTableLayout::numResponses (table); ++r)
            HrirTableLayout::response (table, r)[0] = height;

        return table;
    }

    /** Each response a different decaying noise burst, reproducible from the seed. */
    inline SpatialEngine::Table makeNoiseTable (int numAzimuths, int numElevations, int irLength, juce::int64 seed)
    {
        auto table = makeTable (numAzimuths, numElevations, irLength);
        juce::Random random (seed);

        for (int r = 0; r < HrirTableLayout::numResponses (table); ++r)
        {
            auto* response = HrirTableLayout::response (table, r);

            for (int n = 0; n < irLength; ++n)
                response[n] = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.0f * (float) n / (float) irLength);
        }

        return table;
    }

    inline std::vector<float> copyResponse (const SpatialEngine::Table& table, int row, int column, int ear)
    {
        const auto* start = HrirTableLayout::response (table, HrirTableLayout::responseIndex (table, row, column, ear));
        return { start, start + table.irLength };
    }

    inline double sumOfSquares (const std::vector<float>& samples)
    {
        /* Squares and sums in double so that long responses lose no precision to float rounding. */
        auto sum = 0.0;

        for (auto s : samples)
            sum += (double) s * (double) s;

        return sum;
    }
}
