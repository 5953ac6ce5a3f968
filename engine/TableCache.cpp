#include "SpatialEngine.h"

std::mutex SpatialEngine::tableCacheMutex;

std::map<int, std::weak_ptr<SpatialEngine::Table>>& SpatialEngine::tableCache()
{
    static std::map<int, std::weak_ptr<Table>> cache;
    return cache;
}

std::shared_ptr<SpatialEngine::Table> SpatialEngine::getTable (double)
{
    return {};
}
