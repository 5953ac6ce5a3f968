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
};
