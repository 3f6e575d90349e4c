#pragma once

#include <cstdint>

// A ship's condition: its hull in percent of the full hull, computed in 64 bits so that no hull wraps; 0 for a
// record without a full hull.
std::int32_t HullPercent(std::int32_t hull, std::int32_t fullHull);
