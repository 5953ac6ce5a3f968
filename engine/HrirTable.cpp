#include "SpatialEngine.h"

void SpatialEngine::Table::symmetrise()
{
}

void SpatialEngine::fadeOutTail (float*, int) noexcept
{
}
