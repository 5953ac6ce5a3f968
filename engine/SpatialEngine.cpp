#include "SpatialEngine.h"

bool SpatialEngine::prepare (double, int)
{
    return false;
}

void SpatialEngine::process (const float*, float* leftOutput, float* rightOutput,
                             int numSamples, float, float) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        leftOutput[i] = rightOutput[i] = 0.0f;
}

void SpatialEngine::renderChunk (const float*, float*, float*, int, float, float) noexcept
{
}

void SpatialEngine::interpolateHrir (float, float, float*) const noexcept
{
}

void SpatialEngine::convolve (const float*, float*, int) const noexcept
{
}
