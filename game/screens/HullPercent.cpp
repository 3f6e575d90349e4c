/*
 * Integer percentage that drops the fraction: 1 of 3 gives 33.
 */
#include "HullPercent.h"

std::int32_t HullPercent(std::int32_t hull, std::int32_t fullHull)
{
    if (fullHull == 0)
        return 0;
    return static_cast<std::int32_t>(std::int64_t{hull} * 100 / fullHull);
}
