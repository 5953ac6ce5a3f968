/*
 * Static forwarders to SpatialEngine's private members: the table loading and building steps, the
 * process-wide table cache and each engine's rendering state. They compile only because
 * SpatialEngine grants this struct access. Reads of the cache lock the same mutex the engine uses,
 * and the state getters return references into a live engine, so they change as it processes.
 */
#pragma once

#include "SpatialEngine.h"

/** Reaches into the engine's private state, for tests and benchmarks only. */
struct SpatialEngineTestAccess
{
    static juce::MemoryBlock loadSofaData()                                  { return SpatialEngine::loadSofaData(); }
    static std::shared_ptr<SpatialEngine::Table> buildTable (double rate)    { return SpatialEngine::buildTable (rate); }
    static std::shared_ptr<SpatialEngine::Table> buildTableFromImage (const juce::MemoryBlock& image, double rate)
                                                                             { return SpatialEngine::buildTableFromImage (image, rate); }

    using SofaReader = SpatialEngine::SofaReader;
    static SofaReader openSofaImage (const juce::MemoryBlock& image, double rate, int& filterLength)
                                                                             { return SpatialEngine::openSofaImage (image, rate, filterLength); }
    static std::shared_ptr<SpatialEngine::Table> sampleGrid (MYSOFA_EASY& reader, int filterLength, double rate)
                                                                             { return SpatialEngine::sampleGrid (reader, filterLength, rate); }

    static void placeResponse (const float* response, int filterLength, float delaySeconds,
                               double rate, float* slot, int irLength) noexcept
                                                                             { SpatialEngine::placeResponse (response, filterLength, delaySeconds, rate, slot, irLength); }

    /** Whether the process-wide cache has an entry for this key, live or not. */
    static bool isCached (int key)
    {
        /* The cache's own mutex, so this read cannot overlap a build or an update by getTable. */
        const std::lock_guard<std::mutex> lock (SpatialEngine::tableCacheMutex);
        /* Counts an entry even when the table it points to has been released. */
        return SpatialEngine::tableCache().count (key) != 0;
    }

    /** The live table that the process-wide cache holds for this key, if any. */
    static std::shared_ptr<SpatialEngine::Table> cachedTable (int key)
    {
        const std::lock_guard<std::mutex> lock (SpatialEngine::tableCacheMutex);
        const auto& cache = SpatialEngine::tableCache();
        const auto entry = cache.find (key);
        /* The entry holds a weak pointer; lock() gives null once every holder has released the
           table. */
        return entry != cache.end() ? entry->second.lock() : nullptr;
    }

    /* The returned reference is valid only while the engine lives. */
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
        /* Passes on useTable's result; the renderer tests ignore it. */
        return e.useTable (std::move (t), blockSize);
    }
};
