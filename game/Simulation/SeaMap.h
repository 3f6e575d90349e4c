#pragma once

#include <cstdint>

// Sea-chart extent: a point on the chart lies in 0..9727 by 0..7679.
constexpr std::int16_t SeaMapWidth = 9728;
constexpr std::int16_t SeaMapHeight = 7680;

// Writes where the ray from (x0, y0) through (x1, y1) leaves the sea chart.
void ClipRayToSeaMap(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t& outX,
                     std::int16_t& outY);
