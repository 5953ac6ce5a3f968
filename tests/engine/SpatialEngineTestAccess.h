#pragma once

#include "SpatialEngine.h"

/** Reaches into the engine's private state, for tests and benchmarks only. */
struct SpatialEngineTestAccess
{
    static juce::MemoryBlock loadSofaData()                                  { return SpatialEngine::loadSofaData(); }
    static std::shared_ptr<SpatialEngine::Table> buildTable (double rate)    { return SpatialEngine::buildTable (rate); }

    static const std::shared_ptr<SpatialEngine::Table>& table (const SpatialEngine& e) { return e.table; }
    static int irLength (const SpatialEngine& e)                             { return e.irLength; }
    static int maxBlockSize (const SpatialEngine& e)                         { return e.maxBlockSize; }
    static bool hasHrir (const SpatialEngine& e)                             { return e.hasHrir; }
    static const std::vector<float>& currentHrir (const SpatialEngine& e)    { return e.currentHrir; }
    static const std::vector<float>& history (const SpatialEngine& e)        { return e.history; }
    static const std::vector<float>& nextHrir (const SpatialEngine& e)       { return e.nextHrir; }
    static const std::vector<float>& fadeLeft (const SpatialEngine& e)       { return e.fadeLeft; }
    static const std::vector<float>& fadeRight (const SpatialEngine& e)      { return e.fadeRight; }
    static float lastAzimuth (const SpatialEngine& e)                        { return e.lastAzimuth; }
    static float lastElevation (const SpatialEngine& e)                      { return e.lastElevation; }

    /** Prepares an engine with a given table, e.g. a synthetic one, instead of the
        cached grid for a sample rate. */
    static bool useTable (SpatialEngine& e, std::shared_ptr<SpatialEngine::Table> t, int blockSize)
    {
        return e.useTable (std::move (t), blockSize);
    }
};
