#pragma once

#include "SpatialEngine.h"

#include <cstddef>

/** Where the responses of a SpatialEngine::Table lie in its data array.

    Response r = 2 * entry + ear (ear 0 left, 1 right) occupies irLength floats from
    r * irLength; entry = row * numAzimuths + column.
*/
namespace HrirTableLayout
{
    inline int numResponses (const SpatialEngine::Table& table) noexcept
    {
        return 2 * table.numAzimuths * table.numElevations;
    }

    inline int responseIndex (const SpatialEngine::Table& table, int row, int column, int ear) noexcept
    {
        return 2 * (row * table.numAzimuths + column) + ear;
    }

    inline std::size_t responseOffset (const SpatialEngine::Table& table, int response) noexcept
    {
        return (std::size_t) response * (std::size_t) table.irLength;
    }

    inline float* response (SpatialEngine::Table& table, int response) noexcept
    {
        return table.data.data() + responseOffset (table, response);
    }

    inline const float* response (const SpatialEngine::Table& table, int response) noexcept
    {
        return table.data.data() + responseOffset (table, response);
    }

    /** True when every count is positive and data holds exactly one irLength run per
        response: the table's operations walk data by these counts and would run off
        its end otherwise. */
    inline bool isWellFormed (const SpatialEngine::Table& table) noexcept
    {
        return table.numAzimuths > 0 && table.numElevations > 0 && table.irLength > 0
            && table.data.size() == responseOffset (table, numResponses (table));
    }
}
