#pragma once

#include <cstdint>

// What the 3D scene shows of a battle ship's damage, from its condition in percent: the battle's own
// registration and the battle view share them.
namespace NBattleShipLooks
{
// The hull texture 0 (whole) to 4.
std::int32_t HullLook(std::int32_t condition);
// The ship's fires, 0 (none) to 9.
std::int32_t FireLevel(std::int32_t condition);
// The ship level 0 to 4 from the hull value's share of its rating.
std::int32_t ShipLevel(std::int32_t share);
// The shot kinds' gravity and speed scale for the scene's cannon balls.
constexpr float kShotSettings[4][2] = {{24.0f, 7.0f}, {24.0f, 19.0f / 3.0f}, {24.0f, 17.0f / 3.0f}, {24.0f, 7.5f}};
} // namespace NBattleShipLooks
