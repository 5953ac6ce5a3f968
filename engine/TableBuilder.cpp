#include "SpatialEngine.h"

#include <PelnaBinaryData.h>
#include <mysofa.h>

juce::MemoryBlock SpatialEngine::loadSofaData()
{
    return {};
}

std::shared_ptr<SpatialEngine::Table> SpatialEngine::buildTable (double)
{
    return {};
}
