#include "SpatialEngine.h"

std::mutex SpatialEngine::tableCacheMutex;

std::map<int, std::weak_ptr<SpatialEngine::Table>>& SpatialEngine::tableCache()
{
    static std::map<int, std::weak_ptr<Table>> cache;
    return cache;
}

std::shared_ptr<SpatialEngine::Table> SpatialEngine::getTable (double sampleRate)
{
    auto& cache = tableCache();

    // Held through the build as well: a second request for a rate that is being built
    // waits for that table instead of building its own.
    const std::lock_guard<std::mutex> lock (tableCacheMutex);

    auto& entry = cache[juce::roundToInt (sampleRate)];

    if (auto table = entry.lock())
        return table;

    auto table = buildTable (sampleRate);
    entry = table;
    return table;
}
