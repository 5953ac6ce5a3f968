#include "SpatialEngine.h"
#include "HrirTableLayout.h"

#include "ConvolutionKernel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
    // The grid spans azimuths -90..+90 and elevations -70..+70 degrees in 5 degree steps.
    constexpr float maxAzimuth = 90.0f;
    constexpr float maxElevation = 70.0f;
    constexpr float gridStep = 5.0f;

    // A pair is kept until the direction has moved further than this from the one it
    // was interpolated for, so slow automation does not crossfade on every chunk.
    constexpr float directionTolerance = 0.25f;

    /** Holds an angle within [-limit, limit]. A NaN angle would poison the HRIR pair,
        and since no comparison with NaN ever reports a move, the engine would never
        recover from it: it is taken as straight ahead instead. */
    float limitAngle (float angle, float limit) noexcept
    {
        if (std::isnan (angle))
            return 0.0f;

        return juce::jlimit (-limit, limit, angle);
    }

    /** floor (position) as an index into a grid of numPoints lines, held so that the
        index and the one after it both exist. The position is limited before the
        conversion so that no angle can overflow the integer. */
    int lowerGridIndex (float position, int numPoints) noexcept
    {
        const auto lastLowerIndex = numPoints - 2;
        return (int) std::floor (juce::jlimit (0.0f, (float) lastLowerIndex, position));
    }

    /** Whether rendering can read the grid without leaving its data: its counts must
        match its samples, with at least two lines each way to interpolate between. */
    bool isUsableGrid (const SpatialEngine::Table& table) noexcept
    {
        return HrirTableLayout::isWellFormed (table) && table.numAzimuths >= 2 && table.numElevations >= 2;
    }

    /** What an engine without a table renders. */
    void writeSilence (float* leftOutput, float* rightOutput, int numSamples) noexcept
    {
        juce::FloatVectorOperations::clear (leftOutput, numSamples);
        juce::FloatVectorOperations::clear (rightOutput, numSamples);
    }
}

//==============================================================================
bool SpatialEngine::prepare (double sampleRate, int blockSize)
{
    // The old table stays referenced until the new one is in hand, so preparing again at
    // the same rate finds it alive in the cache instead of building it a second time.
    return useTable (getTable (sampleRate), blockSize);
}

bool SpatialEngine::useTable (std::shared_ptr<Table> newTable, int blockSize)
{
    hasHrir = false;

    // The engine counts as prepared only once every buffer has its new size: should a
    // resize throw, it is left without a table, and process() then writes silence.
    table.reset();

    if (newTable == nullptr || ! isUsableGrid (*newTable))
        return false;

    irLength = newTable->irLength;
    maxBlockSize = std::max (1, blockSize);

    const auto pairSize = (size_t) (2 * irLength);
    const auto blockLength = (size_t) maxBlockSize;

    currentHrir.assign (pairSize, 0.0f);
    nextHrir.assign (pairSize, 0.0f);
    history.assign ((size_t) (irLength - 1) + blockLength, 0.0f);
    fadeLeft.assign (blockLength, 0.0f);
    fadeRight.assign (blockLength, 0.0f);

    table = std::move (newTable);
    return true;
}

//==============================================================================
void SpatialEngine::process (const float* input, float* leftOutput, float* rightOutput,
                             int numSamples, float azimuth, float elevation) noexcept
{
    azimuth = limitAngle (azimuth, maxAzimuth);
    elevation = limitAngle (elevation, maxElevation);

    if (numSamples <= 0)
        return;

    if (table == nullptr)
    {
        writeSilence (leftOutput, rightOutput, numSamples);
        return;
    }

    for (int position = 0; position < numSamples; position += maxBlockSize)
    {
        const auto length = std::min (numSamples - position, maxBlockSize);
        renderChunk (input + position, leftOutput + position, rightOutput + position,
                     length, azimuth, elevation);
    }
}

void SpatialEngine::renderChunk (const float* input, float* leftOutput, float* rightOutput,
                                 int numSamples, float azimuth, float elevation) noexcept
{
    if (table == nullptr)
    {
        writeSilence (leftOutput, rightOutput, numSamples);
        return;
    }

    // The input is taken in before any output is written: it may share memory with
    // either output.
    const auto chunkStart = history.begin() + (irLength - 1);
    std::copy (input, input + numSamples, chunkStart);

    const auto moved = std::abs (azimuth - lastAzimuth) > directionTolerance
                    || std::abs (elevation - lastElevation) > directionTolerance;

    // Whatever played before prepare() went with the history, so the first chunk after
    // it has nothing to crossfade from.
    const auto crossfade = hasHrir && moved;

    if (! hasHrir)
    {
        interpolateHrir (azimuth, elevation, currentHrir.data());
        lastAzimuth = azimuth;
        lastElevation = elevation;
        hasHrir = true;
    }

    if (crossfade)
    {
        interpolateHrir (azimuth, elevation, nextHrir.data());

        convolve (currentHrir.data(), fadeLeft.data(), fadeRight.data(), numSamples);
        convolve (nextHrir.data(), leftOutput, rightOutput, numSamples);

        // Each weight is its own division rather than a running sum, so that the last
        // sample of the chunk is exactly the new pair's output.
        ConvolutionKernel::crossfade (fadeLeft.data(), fadeRight.data(), leftOutput, rightOutput, numSamples);

        // The superseded pair's storage is reused for the next change.
        std::swap (currentHrir, nextHrir);
        lastAzimuth = azimuth;
        lastElevation = elevation;
    }
    else
    {
        convolve (currentHrir.data(), leftOutput, rightOutput, numSamples);
    }

    // Keep the last irLength - 1 samples for the next chunk. The ranges overlap when the
    // chunk is shorter than that; a forward copy to a lower address handles it.
    if (numSamples > 0)
        std::copy (history.begin() + numSamples, chunkStart + numSamples, history.begin());
}

void SpatialEngine::interpolateHrir (float azimuth, float elevation, float* destination) const noexcept
{
    const auto a = (azimuth + maxAzimuth) / gridStep;
    const auto b = (elevation + maxElevation) / gridStep;

    const auto ia = lowerGridIndex (a, table->numAzimuths);
    const auto ie = lowerGridIndex (b, table->numElevations);

    const auto fa = juce::jlimit (0.0f, 1.0f, a - (float) ia);
    const auto fe = juce::jlimit (0.0f, 1.0f, b - (float) ie);

    const auto pairSize = 2 * irLength;
    const auto pair = [this] (int column, int row)
    {
        return HrirTableLayout::response (*table, HrirTableLayout::responseIndex (*table, row, column, 0));
    };

    using juce::FloatVectorOperations;

    FloatVectorOperations::copyWithMultiply (destination, pair (ia, ie), (1.0f - fe) * (1.0f - fa), pairSize);
    FloatVectorOperations::addWithMultiply (destination, pair (ia + 1, ie), (1.0f - fe) * fa, pairSize);
    FloatVectorOperations::addWithMultiply (destination, pair (ia, ie + 1), (1.0f - fa) * fe, pairSize);
    FloatVectorOperations::addWithMultiply (destination, pair (ia + 1, ie + 1), fe * fa, pairSize);
}

void SpatialEngine::convolve (const float* hrirPair, float* leftOutput, float* rightOutput,
                              int numSamples) const noexcept
{
    // Every output sample sums its products in tap order, tap 0 first, as the tap-major
    // loop over the chunk would, but with the running sums kept in registers; both ears
    // share one pass over the input.
    ConvolutionKernel::convolvePair (hrirPair, hrirPair + irLength, irLength, history.data(),
                                     leftOutput, rightOutput, numSamples);
}
