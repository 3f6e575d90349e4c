#pragma once

#include <cstdint>

// The width, in byte angles, of the danger a ship marks toward another at the given distance, for a reach of
// two ships' types (full or three quarters of it); the same on every machine.
std::int32_t ApproachWidth(std::int32_t distance, std::int32_t reach, bool narrow);
