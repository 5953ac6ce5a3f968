#include "SpatialEngine.h"

void SpatialEngine::Table::equaliseDiffuseField (double, int, int)
{
}
