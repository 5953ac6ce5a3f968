/*
 * Checks, through the test access helper, that a newly constructed SpatialEngine holds no table,
 * no response and zero length.
 */
#include "SpatialEngineTestAccess.h"

#include <gtest/gtest.h>

TEST (SpatialEngineConstruction, StartsEmpty)
{
    SpatialEngine engine;
    EXPECT_EQ (SpatialEngineTestAccess::table (engine), nullptr);
    EXPECT_EQ (SpatialEngineTestAccess::irLength (engine), 0);
    EXPECT_FALSE (SpatialEngineTestAccess::hasHrir (engine));
}
