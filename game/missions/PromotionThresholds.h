#pragma once

#include <cstdint>

// The promotion quotas of a rank level 0 to 9 at the chosen set-up's difficulty; 0 above level 9.
std::uint8_t GetPromotionThresholdA(std::uint32_t level);
std::uint8_t GetPromotionThresholdB(std::uint32_t level);
