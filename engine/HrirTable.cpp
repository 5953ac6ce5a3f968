#include "SpatialEngine.h"
#include "HrirTableLayout.h"

#include <algorithm>
#include <cmath>

void SpatialEngine::Table::symmetrise()
{
    if (! HrirTableLayout::isWellFormed (*this))
    {
        jassertfalse;
        return;
    }

    // Both scratch arrays are obtained before anything is written, so a failed
    // allocation leaves the table as it was.
    const auto length = (size_t) irLength;
    std::vector<float> leftScratch (length), rightScratch (length);

    for (int row = 0; row < numElevations; ++row)
    {
        for (int column = 0; column <= (numAzimuths - 1) / 2; ++column)
        {
            const auto mirror = numAzimuths - 1 - column;

            auto* left        = HrirTableLayout::response (*this, HrirTableLayout::responseIndex (*this, row, column, 0));
            auto* right       = HrirTableLayout::response (*this, HrirTableLayout::responseIndex (*this, row, column, 1));
            auto* mirrorLeft  = HrirTableLayout::response (*this, HrirTableLayout::responseIndex (*this, row, mirror, 0));
            auto* mirrorRight = HrirTableLayout::response (*this, HrirTableLayout::responseIndex (*this, row, mirror, 1));

            // The averages come wholly from the pair's old values, so the near ear of one
            // side and the far ear of the other end up bit for bit the same.
            for (size_t k = 0; k < length; ++k)
            {
                leftScratch[k]  = (left[k] + mirrorRight[k]) * 0.5f;
                rightScratch[k] = (right[k] + mirrorLeft[k]) * 0.5f;
            }

            std::copy (leftScratch.begin(), leftScratch.end(), left);
            std::copy (rightScratch.begin(), rightScratch.end(), right);

            if (mirror != column)
            {
                std::copy (rightScratch.begin(), rightScratch.end(), mirrorLeft);
                std::copy (leftScratch.begin(), leftScratch.end(), mirrorRight);
            }
        }
    }
}

void SpatialEngine::fadeOutTail (float* ir, int length) noexcept
{
    if (length < 1)
        return;

    const auto fadeLength = std::max (length / 8, 1);

    // Single precision throughout, with pi rounded to float: cos (pi) is then exactly
    // -1 in float, so the last sample always ends at exactly zero.
    for (int c = 1; c <= fadeLength; ++c)
    {
        const auto gain = (std::cos ((float) c * 3.1415927f / (float) fadeLength) + 1.0f) * 0.5f;
        ir[length - fadeLength + c - 1] *= gain;
    }
}
