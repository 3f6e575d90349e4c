#pragma once

#include "FixedPoint32.h"

#include <array>
#include <cstdint>

// The price tables of the town market: the buying and selling curves at stock 0 and the four thresholds, and
// the base prices of the wares and weapon kinds. Set once at program start from exact bit patterns.
extern const std::array<FixedPoint32, 5> BuyCurve;
extern const std::array<FixedPoint32, 5> SellCurve;
extern const std::array<std::uint8_t, 20> WareBasePrice;
extern const std::array<std::uint16_t, 6> WeaponBasePrice;
