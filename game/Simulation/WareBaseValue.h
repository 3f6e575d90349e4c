#pragma once

#include <cstdint>

// The per-ware byte of the goods table that the houses' and the trading posts' starting limits are made of,
// GETREIDE to SIEDLER (settlers have none).
inline constexpr std::int16_t WareBaseValue[20] = {8, 20, 26, 20, 37, 30, 24, 14, 4, 40,
                                                   80, 20, 40, 13, 10, 50, 30, 20, 40, 0};
